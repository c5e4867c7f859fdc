// The collector where the platform fails: writes that fail or write less, a thread that cannot
// start, and the ends of the process that only injection can bring about.
#include "CollectorFixture.h"
#include "ConsoleCapture.h"
#include "consoleTexts.h"
#include "fault.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using fault::Fn;
using namespace consoleTexts;

struct FaultyRun {
    const char* title;
    std::function<void()> plan;
    std::vector<msgBlock> messages;
    std::string console;
    std::map<std::string, std::string> files;  // the whole of cData/ afterwards
    bool allStored;                             // every answer begun was stored up to its end_file
};

using CollectorFaults = CollectorTest;

TEST_F(CollectorFaults, WritesThatFailOrFallShort)
{
    const std::vector<FaultyRun> runs = {
        {"a failed write closes the file with what it holds and drops the rest of its answer",
         [] { fault::fail(Fn::WriteFile, 2); },
         {sendFile("a"), fileData("abc"), fileData("def"), fileData("ghi"), bare(end_file),
          sendFile("b"), fileData("z"), bare(end_file), bare(done)},
         storing("a") + writeError + storing("b") + wrote(1),
         {{"a", "abc"}, {"b", "z"}},
         false},
        {"the total is what the writes reported, not what the bodies held",
         [] { fault::limit(Fn::WriteFile, 1, 2); },
         {sendFile("a"), fileData("hello"), fileData("xyz"), bare(end_file), bare(done)},
         storing("a") + wrote(5),
         {{"a", "hexyz"}},
         true},
    };
    for (const FaultyRun& run : runs) {
        SCOPED_TRACE(run.title);
        fault::Guard guard;
        freshFolder();
        feed(run.messages);
        run.plan();

        ConsoleCapture console;
        collectFiles(nullptr);

        EXPECT_EQ(console.text(), run.console);
        EXPECT_EQ(everyAnswerStored(), run.allStored);
        std::set<std::string> expectedTree = {"cData/"};
        for (const auto& file : run.files) {
            expectedTree.insert("cData/" + file.first);
            EXPECT_EQ(stored(file.first), file.second) << file.first;
            EXPECT_TRUE(isClosed(file.first)) << file.first;
        }
        EXPECT_EQ(tree(), expectedTree);
        EXPECT_EQ(msgQ.size(), 0);
    }
}

// Files past 2 GiB and 4 GiB, with writes that are skipped but report that many bytes: the totals
// of the wrote and the incomplete line are the true sums.
TEST_F(CollectorFaults, TotalsPastTwoAndFourGiBAreExact)
{
    const std::uint32_t most = 0xFFFFFFFFu;  // the most bytes one write can report
    const struct {
        const char* title;
        std::vector<std::uint32_t> reports;  // one write for each
        msgBlock last;                       // what follows the data
        std::string console;
    } runs[] = {
        {"one byte past 2 GiB", {0x7FFFFFFFu, 1}, bare(end_file), storing("big") + wrote(2147483648u)},
        {"one byte past 4 GiB", {most, 1}, bare(end_file), storing("big") + wrote(4294967296u)},
        {"three writes of 4 GiB", {most, most, most}, bare(end_file), storing("big") + wrote(12884901885u)},
        {"incomplete past 4 GiB", {most, 1}, bare(done), storing("big") + incomplete("big", 4294967296u)},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.title);
        fault::Guard guard;
        freshFolder();
        msgQ.enQ(sendFile("big"));
        for (std::size_t i = 0; i < run.reports.size(); ++i) {
            fault::skipWrites(i + 1, run.reports[i]);
            msgQ.enQ(fileData("x"));
        }
        feed({run.last, bare(done)});

        ConsoleCapture console;
        collectFiles(nullptr);

        EXPECT_EQ(console.text(), run.console);
        EXPECT_EQ(stored("big"), "");
        EXPECT_EQ(fault::calls(Fn::WriteFile), run.reports.size());
        msgBlock left;
        while (msgQ.size() > 0)
            msgQ.deQ(left);
    }
}

TEST_F(CollectorFaults, AnEmptyQueueIsPolledEvery50ms)
{
    fault::Guard guard;
    fault::skipSleeps();
    HANDLE collector = startCollector();
    ASSERT_NE(collector, nullptr);
    while (fault::calls(Fn::Sleep) < 3)
        std::this_thread::yield();
    msgQ.enQ(bare(done));
    EXPECT_EQ(WaitForSingleObject(collector, INFINITE), WAIT_OBJECT_0);
    CloseHandle(collector);

    const std::vector<std::uint32_t> sleeps = fault::sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 50u), static_cast<std::ptrdiff_t>(sleeps.size()));
}

using CollectorFaultsDeathTest = CollectorTest;

TEST_F(CollectorFaultsDeathTest, ThreadThatCannotStartLeavesNothingToDrain)
{
    EXPECT_EXIT(
        {
            fault::fail(Fn::beginthreadex, 1);
            if (startCollector() != nullptr)
                std::_Exit(3);
            std::exit(0);  // the drain must not wait for a collector that never ran
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CollectorFaultsDeathTest, ExitWhilePollingAnEmptyQueue)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            fault::skipSleeps();
            startCollector();
            while (fault::calls(Fn::Sleep) < 2)  // it has found the queue empty and polled again
                std::this_thread::yield();
            std::fputs("<exit>", stderr);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "^<exit>$");
}

// The queue's allocation failure while the collector takes messages as fast as they come: enQ's
// thread keeps msgQ's mutex, so there is no drain; the process still ends with enQ's status.
TEST_F(CollectorFaultsDeathTest, AllocationFailureEndsAtOnceWhileTheCollectorRuns)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            fault::skipSleeps();
            startCollector();
            fault::fail(Fn::newNothrow, 500);
            for (int i = 0; i < 1000; ++i)
                msgQ.enQ(bare(generic));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), literally(queueAllocFailure) + "$");
}

// The collector's deQ that cannot release msgQ's mutex ends the process from the collector's own
// thread: the drain does not wait for that thread.
TEST_F(CollectorFaultsDeathTest, ReleaseFailureInTheCollectorEndsAtOnce)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            msgQ.enQ(bare(generic));
            fault::fail(Fn::ReleaseMutex, 1);
            WaitForSingleObject(startCollector(), INFINITE);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), literally(queueMutexFailure("release", "deQ")) + "$");
}

}  // namespace
