// fileserver: the test file server as a program, for the demo and the benchmarks. See usageText.
//
// Prints "fileserver: listening on 127.0.0.1 port <port>" once it takes connections, and at the end
// one line per connection with the number of bytes the client sent. Exit status: 0 after a
// shutdown request (or the one conversation of --refuse-second), 1 when it cannot listen or a
// record file cannot be written, 2 for a bad command line.
#include "FileServer.h"
#include "Win32Utils.h"
#include "commandLine.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char* argv[])
{
    CommandLine line;
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
        std::cerr << "fileserver: " << error << "\n" << usageText;
        return 2;
    }
    if (line.help) {
        std::cout << usageText;
        return 0;
    }

    Win32Utils::initConsoleLock();
    Win32Utils::startSockets();
    FileServer server(line.options);
    if (!server.listen())
        return 1;
    Win32Utils::consoleOut(("fileserver: listening on 127.0.0.1 port " + std::to_string(server.port()) + "\n").c_str());
    server.serve();

    int status = 0;
    const std::vector<std::string> connections = server.connections();
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        std::cout << "fileserver: connection " << number << ": " << connections[i].size()
                  << " bytes from the client\n";
        if (!line.recordFolder.empty()) {
            const std::string path = line.recordFolder + "/connection-" + number + ".bin";
            std::error_code ignored;
            std::filesystem::create_directories(line.recordFolder, ignored);
            std::ofstream file(path, std::ios::binary);
            file.write(connections[i].data(), static_cast<std::streamsize>(connections[i].size()));
            if (!file) {
                std::cerr << "fileserver: cannot write " << path << "\n";
                status = 1;
            }
        }
    }
    std::cout.flush();
    Win32Utils::stopSockets();
    Win32Utils::deleteConsoleLock();
    return status;
}
