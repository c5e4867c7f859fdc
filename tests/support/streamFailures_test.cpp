// Text streams that run out of memory: the reports of trace, of showMsg's display and of
// makeString, and the bound on errorOut's nested reports when the stream that reports a failure
// fails too. Every allocation of the process can be failed (fault.h), the text streams' own
// buffers included. The console lock is the program's (fileclient_test's CONSOLE_LOCK).
#include "ConsoleCapture.h"
#include "Win32Utils.h"
#include "consoleTexts.h"
#include "fault.h"
#include "messageTestSupport.h"
#include "msgBlock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

namespace {

using fault::Fn;

const char* const errorOutThrown = "\n --- Win32Utils::errorOut(...) ---\n";
const std::string traceFailure = reported(consoleTexts::traceStreamFailure);
const std::string showMsgFailure = reported(consoleTexts::showMsgStreamFailure);

// The next allocation fails, or every one from the next on.
void failTheNextAllocation()
{
    fault::fail(Fn::newThrowing, 1);
}
void failEveryAllocation()
{
    fault::fail(Fn::newThrowing, 1, fault::forever);
}

TEST(StreamFailures, AreReportedOnceAndNestedReportsStopAfterOneLevel)
{
    const msgBlock request = makeMsg(0, send_file, "CSocket.cpp");
    const struct {
        const char* title;
        std::function<void()> operation;  // composes a text longer than a stream holds unallocated
        std::function<void()> plan;
        std::string console;
        std::string boxes;  // on standard error
        const char* thrown;
    } cases[] = {
        {"trace", [] { Win32Utils::trace("  --- wrote ", 12345, " bytes ---\n"); }, failTheNextAllocation,
         traceFailure, "", errorOutThrown},
        // errorOut's own trace fails as well: one level of report, which prints nothing, then the throw.
        {"trace, and the trace of its report", [] { Win32Utils::trace("  --- wrote ", 12345, " bytes ---\n"); },
         failEveryAllocation, "", "", errorOutThrown},
        {"showMsg", [&request] { request.showMsg("sending to server"); }, failTheNextAllocation, showMsgFailure, "",
         errorOutThrown},
        {"showMsg, and the trace of its report", [&request] { request.showMsg("sending to server"); },
         failEveryAllocation, "", "", errorOutThrown},
        // makeString shows the thread's last error in a box and throws its own text.
        {"makeString", [] { Win32Utils::makeString("thread ID = ", DWORD{4294967295u}); }, failTheNextAllocation,
         "", "[construct ostrstream failed in makeString] Cannot allocate memory\n",
         "\n --- strstream ctor failed in Win32Utils::makeString(...) ---\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ConsoleCapture console;
        ::testing::internal::CaptureStderr();
        const char* thrown = "nothing";  // nothing is allocated until the plan is forgotten
        {
            fault::Guard guard;
            SetLastError(ENOMEM);
            c.plan();
            try {
                c.operation();
            } catch (const char* text) {
                thrown = text;
            } catch (const std::bad_alloc&) {
                thrown = "std::bad_alloc";
            }
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.boxes);
        EXPECT_EQ(console.text(), c.console);
        EXPECT_STREQ(thrown, c.thrown);

        // The next report is whole again: no nesting is left over.
        console.clear();
        Win32Utils::errorOut("next", false);
        EXPECT_EQ(console.text(), reported("next"));
    }
}

}  // namespace
