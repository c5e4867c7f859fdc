// main's exit status where the platform fails: a run that completes exits 0 when every message
// went out whole and every answer that began was stored up to its end_file, and 6 otherwise. main
// runs in this process against a quiet server of its own on 127.0.0.1 port 1024, on a thread that
// the injection does not see.
#include "ConsoleCapture.h"
#include "Conversation.h"
#include "ServerConnection.h"
#include "fault.h"
#include "fileclientMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using fault::Fn;

// Takes the client's two connections on port 1024: the first is answered with generated files,
// the second only read; then it ends. Shows nothing on the console, so that it never meets the
// console lock that main deletes as it ends.
class QuietServer {
public:
    QuietServer()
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
        if (m_listening)
            m_thread = std::thread([this] { serve(); });
    }
    ~QuietServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        closesocket(m_listener);
    }

    bool listening() const { return m_listening; }

private:
    void serve()
    {
        fault::Bypass unseen;
        ServerOptions options;
        options.generated = {{"CSocket.cpp", 600}, {"CSocket.h", 100}};
        const std::atomic<bool> stopping{false};
        const auto ignored = [](const char*, std::size_t) {};
        ServerConnection first(accept(m_listener, nullptr, nullptr), ignored);
        converse(first, options, stopping);
        ServerConnection second(accept(m_listener, nullptr, nullptr), ignored);
        second.drain();
    }

    SOCKET m_listener;
    bool m_listening = false;
    std::thread m_thread;
};

class ExitStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("exit_status_test_" + std::to_string(GetCurrentThreadId()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "cData");
        m_previous = fs::current_path();
        fs::current_path(m_folder);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }

    fs::path m_folder, m_previous;
};

TEST_F(ExitStatus, isSixWhenAWriteFailsOrASendGivesUpAndZeroOtherwise)
{
    const struct {
        const char* title;
        std::function<void()> plan;
        const char* report;  // on the console
        int status;
    } runs[] = {
        {"a run without failures", [] {}, "\n    --- wrote 100 bytes ---\n", 0},
        {"a write that fails", [] { fault::fail(Fn::WriteFile, 1); }, "\n  --- error writing file ---\n", 6},
        {"a request whose send gives up", [] { fault::fail(Fn::send, 1, 100); },
         "\n  --- sendMsg failed after 100 attempts ---\n", 6},
        // 40 requests, done and disconnect come before it.
        {"a shutDownServer whose send gives up", [] { fault::fail(Fn::send, 43, 100); },
         "\n  --- sendMsg failed after 100 attempts ---\n", 6},
    };
    char program[] = "fileclient";
    char address[] = "127.0.0.1";
    char* argv[] = {program, address, nullptr};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.title);
        fault::Guard guard;
        fault::skipSleeps();
        QuietServer server;
        ASSERT_TRUE(server.listening()) << "port 1024 is in use";
        run.plan();

        ConsoleCapture console;
        const int status = fileclientMain(2, argv);

        EXPECT_EQ(status, run.status);
        EXPECT_NE(console.text().find(run.report), std::string::npos) << console.text();
    }
}

}  // namespace
