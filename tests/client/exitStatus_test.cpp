// main's exit status where the platform fails: a run that completes exits 0 when every message
// went out whole and every answer that began was stored up to its end_file, and 6 otherwise. main
// runs in this process against a quiet server of its own on 127.0.0.1 port 1024, on a thread that
// the injection does not see.
#include "ConsoleCapture.h"
#include "InProcessRun.h"
#include "consoleTexts.h"
#include "fault.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using fault::Fn;
using namespace consoleTexts;

using ExitStatus = InProcessRun;

TEST_F(ExitStatus, IsSixWhenAWriteFailsOrASendGivesUpAndZeroOtherwise)
{
    const struct {
        const char* title;
        std::function<void()> plan;
        std::string report;  // on the console
        int status;
    } runs[] = {
        {"a run without failures", [] {}, wrote(100), 0},
        {"a write that fails", [] { fault::fail(Fn::WriteFile, 1); }, writeError, 6},
        {"a request whose send gives up", [] { fault::fail(Fn::send, 1, 100); }, sendGiveUp, 6},
        // 40 requests, done and disconnect come before it.
        {"a shutDownServer whose send gives up", [] { fault::fail(Fn::send, 43, 100); }, sendGiveUp, 6},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.title);
        fault::Guard guard;
        fault::skipSleeps();
        QuietServer server;
        ASSERT_TRUE(server.listening()) << "port 1024 is in use";
        run.plan();

        ConsoleCapture console;
        const int status = runMain();

        EXPECT_EQ(status, run.status);
        EXPECT_NE(console.text().find(run.report), std::string::npos) << console.text();
    }
}

}  // namespace
