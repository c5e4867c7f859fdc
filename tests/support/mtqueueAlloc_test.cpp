// The failures that end the process in mtqueue: a node that cannot be allocated (the text on
// standard output, then exit with status 1, while the queue's mutex is still held; the queue's own
// exit-time destruction on that thread goes through), and a mutex that cannot be created, taken or
// released. No text needs the console lock, which this program never initialises.
#include "ConsoleCapture.h"
#include "consoleTexts.h"
#include "fault.h"
#include "mtqueue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace consoleTexts;

// Says on standard error when a queued copy is destroyed.
struct Announced {
    bool announce = false;
    ~Announced()
    {
        if (announce)
            std::fputs("<queued value freed>", stderr);
    }
};

TEST(MtqueueDeathTest, NodeThatCannotBeAllocatedEndsTheProcessWithStatus1)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            static mtqueue<Announced> q;  // destroyed by exit, on the thread that holds its mutex
            Announced value;
            value.announce = true;
            q.enQ(value);
            fault::fail(fault::Fn::newNothrow, 1);
            q.enQ(value);
            value.announce = false;
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "^" + literally(queueAllocFailure) + "<queued value freed>$");
}

// Without its mutex the queue would run enQ and deQ unguarded: its constructor ends the process.
TEST(MtqueueDeathTest, QueueWhoseMutexCannotBeCreatedEndsTheProcessWithStatus1)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            fault::fail(fault::Fn::CreateMutexA, 1);
            mtqueue<Announced> q;
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "^" + literally(queueCreateFailure) + "$");
}

// A wait that fails would let the operation change the list unguarded; a mutex that cannot be
// released would stay with this thread, and every other would wait for it for good.
TEST(MtqueueDeathTest, MutexThatCannotBeTakenOrReleasedEndsTheProcessWithStatus1)
{
    const struct {
        fault::Fn failing;
        const char* failure;
        const char* operationName;
        void (*operation)(mtqueue<int>&);
    } cases[] = {
        {fault::Fn::WaitForSingleObject, "wait", "enQ", [](mtqueue<int>& q) { q.enQ(1); }},
        {fault::Fn::ReleaseMutex, "release", "enQ", [](mtqueue<int>& q) { q.enQ(1); }},
        {fault::Fn::WaitForSingleObject, "wait", "deQ",
         [](mtqueue<int>& q) {
             int taken = 0;
             q.deQ(taken);
         }},
        {fault::Fn::ReleaseMutex, "release", "deQ",
         [](mtqueue<int>& q) {
             int taken = 0;
             q.deQ(taken);
         }},
    };
    for (const auto& c : cases) {
        const std::string text = queueMutexFailure(c.failure, c.operationName);
        SCOPED_TRACE(text);
        EXPECT_EXIT(
            {
                routeConsoleToStderr();
                static mtqueue<int> q;
                q.enQ(0);
                fault::fail(c.failing, 1);
                c.operation(q);
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(1), "^" + literally(text) + "$");
    }
}

}  // namespace
