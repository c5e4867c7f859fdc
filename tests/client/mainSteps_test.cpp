// main's steps in their order, as the fault layer's journal shows them: Winsock 1.1 started, the
// connections, the requests, the collector thread, the pause before shutDownServer and the
// clean-up of a completed run; and what each early end closes, and what it leaves undone. main
// runs in this process against a quiet server of its own on 127.0.0.1 port 1024.
#include "ConsoleCapture.h"
#include "InProcessRun.h"
#include "fault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fault::Fn;

// The journal's calls that belong to main's steps, as one text: Winsock's start (with the version
// asked for) and clean-up, the calls of each socket (named 1, 2 in the order they were made), the
// collector thread's start, wait and close, the message box and the pause of 100 ms. A run of the
// same call is written once, with its count, but for receives, whose count depends on how the
// bytes arrive. Other calls (the receive loop's waits, msgQ's mutex, the collector's) are left out.
std::string steps(const std::vector<fault::Call>& journal)
{
    std::map<std::intptr_t, int> sockets;
    std::intptr_t thread = 0;
    std::vector<std::string> shown;
    std::vector<int> counts;
    for (const fault::Call& call : journal) {
        const std::string socket =
            sockets.count(call.subject) != 0 ? std::to_string(sockets[call.subject]) : "?";
        std::string step;
        switch (call.fn) {
        case Fn::WSAStartup: {
            char version[16];
            std::snprintf(version, sizeof version, "0x%04lx", static_cast<unsigned long>(call.subject));
            step = std::string("WSAStartup ") + version;
            break;
        }
        case Fn::WSACleanup: step = "WSACleanup"; break;
        case Fn::socket:
            step = "socket";
            if (!call.failed) {
                sockets[call.subject] = static_cast<int>(sockets.size()) + 1;
                step += " " + std::to_string(sockets.size());
            }
            break;
        case Fn::connect: step = "connect " + socket; break;
        case Fn::send: step = "send " + socket; break;
        case Fn::recv: step = "receive " + socket; break;
        case Fn::closesocket: step = "closesocket " + socket; break;
        case Fn::beginthreadex:
            thread = call.subject;
            step = "thread start";
            break;
        case Fn::WaitForSingleObject:
            if (thread != 0 && call.subject == thread)
                step = "thread wait";
            break;
        case Fn::CloseHandle:
            if (thread != 0 && call.subject == thread)
                step = "thread close";
            break;
        case Fn::MessageBoxA: step = "message box"; break;
        case Fn::Sleep:
            if (call.subject == 100)
                step = "Sleep 100";
            break;
        default: break;
        }
        if (step.empty())
            continue;
        if (call.failed)
            step += " failed";
        if (!shown.empty() && shown.back() == step) {
            ++counts.back();
            continue;
        }
        shown.push_back(step);
        counts.push_back(1);
    }
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        text += (i == 0 ? "" : "; ") + shown[i];
        if (counts[i] > 1 && shown[i].compare(0, 7, "receive") != 0)
            text += " x" + std::to_string(counts[i]);
    }
    return text;
}

// Closes the sockets that the journal shows made and not closed, as the end of the process would:
// the server waits for the client to close its connection.
void closeWhatWasLeftOpen(const std::vector<fault::Call>& journal)
{
    std::vector<std::intptr_t> open;
    for (const fault::Call& call : journal) {
        if (call.fn == Fn::socket && !call.failed)
            open.push_back(call.subject);
        if (call.fn == Fn::closesocket && !call.failed)
            open.erase(std::remove(open.begin(), open.end(), call.subject), open.end());
    }
    for (std::intptr_t s : open)
        closesocket(static_cast<SOCKET>(s));
}

// The bytes that the sends moved, on both connections.
long bytesSent()
{
    long total = 0;
    for (const fault::Transfer& send : fault::transfers(Fn::send))
        total += send.result > 0 ? send.result : 0;
    return total;
}

using MainSteps = InProcessRun;

TEST_F(MainSteps, FollowTheirOrderAndEachEarlyEndClosesWhatItOpened)
{
    ServerOptions refusingSecond = QuietServer::defaultOptions();
    refusingSecond.refuseSecond = true;
    // Nothing is read then: a server that answered would send into a connection already closed.
    ServerOptions silentRefusingSecond = refusingSecond;
    silentRefusingSecond.stallAfter.records = 0;
    const std::string started = "WSAStartup 0x0101; socket 1; connect 1; send 1 x41";
    const struct {
        const char* title;
        bool serving;
        ServerOptions options;
        std::function<void()> plan;
        std::string steps;
        long sent;          // bytes, on both connections
        std::string boxes;  // on standard error
        int status;
    } runs[] = {
        {"a completed run", true, QuietServer::defaultOptions(), [] {},
         started + "; thread start; receive 1; thread wait; thread close; send 1; socket 2; connect 2; Sleep 100; "
                   "send 2; closesocket 1; closesocket 2; WSACleanup",
         904 + 12, "", 0},
        {"no server: the first connection fails", false, {}, [] {},
         "WSAStartup 0x0101; socket 1; connect 1 failed; closesocket 1", 0, "", 3},
        {"a collector thread that cannot start", true, silentRefusingSecond, [] { fault::fail(Fn::beginthreadex, 1); },
         started + "; thread start failed; message box; closesocket 1", 892,
         "[debugging] could not start thread to collect files\n", 4},
        {"a second connection that is refused", true, refusingSecond, [] {},
         started + "; thread start; receive 1; thread wait; thread close; send 1; socket 2; connect 2 failed", 904,
         "", 3},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.title);
        fault::Guard guard;
        std::unique_ptr<QuietServer> server;
        if (run.serving) {
            server = std::make_unique<QuietServer>(run.options);
            ASSERT_TRUE(server->listening()) << "port 1024 is in use";
        }
        fault::startJournal();
        run.plan();

        int status = -1;
        {
            ConsoleCapture console;
            ::testing::internal::CaptureStderr();
            status = runMain();
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), run.boxes);
        }
        const std::vector<fault::Call> journal = fault::journal();
        closeWhatWasLeftOpen(journal);
        server.reset();

        EXPECT_EQ(status, run.status);
        EXPECT_EQ(steps(journal), run.steps);
        EXPECT_EQ(bytesSent(), run.sent);
    }
}

}  // namespace
