// The quiet server and the working folder of a test that runs main in its own process.
#include "InProcessRun.h"

#include "Conversation.h"
#include "ServerConnection.h"
#include "fault.h"
#include "fileclientMain.h"

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace fs = std::filesystem;

// The socket listens before the constructor returns, so a client may connect at once: the system
// holds the connection until serve accepts it.
QuietServer::QuietServer(ServerOptions options) : m_options(std::move(options))
{
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(1024);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    m_listening = bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                  && listen(m_listener, 2) == 0;
    // serve reads m_listener and m_options, so its thread starts last; when bind or listen fails
    // no thread runs and listening() gives false.
    if (m_listening)
        m_thread = std::thread([this] { serve(); });
}

QuietServer::~QuietServer()
{
    // Joining comes first because serve uses m_listener and may replace it. The wait lasts until
    // the client has made each connection that serve accepts.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
}

ServerOptions QuietServer::defaultOptions()
{
    ServerOptions options;
    options.generated = {{"CSocket.cpp", 600}, {"CSocket.h", 100}};
    return options;
}

void QuietServer::serve()
{
    fault::Bypass unseen;
    const std::atomic<bool> stopping{false};
    const auto ignored = [](const char*, std::size_t) {};
    ServerConnection first(accept(m_listener, nullptr, nullptr), ignored);
    if (m_options.refuseSecond) {
        closesocket(m_listener);
        // Keeps the destructor from closing the same socket a second time.
        m_listener = INVALID_SOCKET;
    }
    converse(first, m_options, stopping);
    if (m_options.refuseSecond)
        return;
    ServerConnection second(accept(m_listener, nullptr, nullptr), ignored);
    second.drain();
}

void InProcessRun::SetUp()
{
    // The thread ID gives test processes that run at the same time separate folders.
    m_folder = fs::temp_directory_path() / ("in_process_run_" + std::to_string(GetCurrentThreadId()));
    // A run that ended without TearDown may have left files here under the same ID.
    fs::remove_all(m_folder);
    fs::create_directories(m_folder / "cData");
    m_previous = fs::current_path();
    fs::current_path(m_folder);
}

void InProcessRun::TearDown()
{
    // The folder must stop being the current directory before Windows lets it be removed.
    fs::current_path(m_previous);
    fs::remove_all(m_folder);
}

int InProcessRun::runMain()
{
    char program[] = "fileclient";
    char address[] = "127.0.0.1";
    // The closing null is not counted, so argc is 2.
    char* argv[] = {program, address, nullptr};
    return fileclientMain(2, argv);
}
