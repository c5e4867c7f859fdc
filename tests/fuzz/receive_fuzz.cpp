// receive_fuzz: libFuzzer target for the client's receive path. An input is what a server sends:
// its first byte sets how many bytes each receive call hands over at most (0: as many as asked
// for), the rest is the byte stream. The stream goes, as the client runs it, through recvMsg on the
// main loop's connection and msgQ into collectFiles, which stores files into a cData/ of the
// target's own (storeSandbox.h).
//
// The stream is fed up to the first point where a reply ends (replyFeed.h); a fatal report of
// recvMsg ends the receiving and is followed by a done, as the process's exit would let the
// collector finish what is queued. Then the collector runs to its end on this thread. Findings,
// besides the sanitizers' reports and leaks: a receive past the fed bytes or a report where none is
// due; more receive calls than one for a header and one for a body; a message left on msgQ; any
// entry of the sandbox outside cData/ or a folder inside it; stored files other than those that
// the stream names, or with other bytes (expectedFiles.h).
#include "CSocket.h"
#include "collector.h"
#include "expectedFiles.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "replyFeed.h"
#include "storeSandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

StoreSandbox* sandbox = nullptr;

// The receive calls that the client makes for these messages when each call hands over all it
// asks for: one for each header, one for each body that is not empty.
std::size_t receivesNeeded(const std::vector<FedMessage>& messages)
{
    std::size_t calls = 0;
    for (const FedMessage& m : messages)
        calls += m.body.empty() ? 1 : 2;
    return calls;
}

// The main thread's receive loop: every record onto msgQ, up to and including done. False when
// recvMsg reported a fatal error.
bool receiveAll()
{
    CSocket connection;
    connection.attach(replyFeed::connection);
    msgBlock received;
    try {
        do {
            connection.recvMsg(received);
            msgQ.enQ(received);
        } while (received.type() != done);
    } catch (const char*) {
        return false;
    }
    return true;
}

std::string describe(const std::map<std::string, std::string>& files)
{
    std::string text;
    for (const auto& [name, bytes] : files)
        text += "\n  '" + name + "': " + std::to_string(bytes.size()) + " bytes";
    return text.empty() ? "\n  none" : text;
}

// Crash reports are written while an input runs, in the sandbox's work folder: unless the command
// line says where they go, they go to the folder the target was started in.
void keepArtifactsOutside(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0)
            return;
    static std::string prefix = "-artifact_prefix=" + (std::filesystem::current_path() / "").string();
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(prefix.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    keepArtifactsOutside(argc, argv);
    quietConsole();
    static StoreSandbox folders("receive_fuzz");
    sandbox = &folders;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0];
    const ServerReply reply = frameReply(reinterpret_cast<const char*>(data) + 1, size - 1);

    replyFeed::start(reply.fed, chunk);
    sandbox->enter();
    const bool completed = receiveAll();
    fuzzCheck(completed == (reply.ending != ServerReply::Ending::badLength),
              "recvMsg reports a length outside 0 to 256 and nothing else");
    fuzzCheck(replyFeed::taken() == reply.fed.size(), "the client reads the reply to its end");
    fuzzCheck(chunk != 0 || replyFeed::calls() == receivesNeeded(reply.messages),
              "one receive for a header and one for a body");
    if (!completed)
        msgQ.enQ(msgBlock::buildMsg(0, done, 0, nullptr));

    collectFiles(nullptr);
    fuzzCheck(msgQ.size() == 0, "the collector takes every message up to done");
    const std::map<std::string, std::string> stored = sandbox->stored();
    sandbox->leave();

    const std::map<std::string, std::string> expected = expectedFiles(reply.messages);
    if (stored != expected)
        fuzzFailure("stored files" + describe(stored) + "\nexpected" + describe(expected));
    return 0;
}
