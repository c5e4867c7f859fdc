// main's receive loop when the collector writes more slowly than the server sends: with the
// collector's writes held back, the loop stops queueing at queueHighWater messages and only polls,
// and once the writes go on it drains, and the run completes with the file byte for byte. main
// runs in this process, on a thread of its own, against a quiet server on port 1024.
#include "ConsoleCapture.h"
#include "FileSource.h"
#include "InProcessRun.h"
#include "collector.h"
#include "consoleTexts.h"
#include "fault.h"
#include "files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using fault::Fn;

// Twice the mark in file_data records.
constexpr std::uint64_t fileSize = std::uint64_t{2} * queueHighWater * 256;

// Yields until done() holds; a test failure, and false, as soon as msgQ holds more than the mark.
template <typename Condition>
bool waitWithinTheMark(Condition done)
{
    while (!done()) {
        if (msgQ.size() > queueHighWater) {
            ADD_FAILURE() << "msgQ holds " << msgQ.size() << " messages, more than the mark";
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

using HighWater = InProcessRun;

TEST_F(HighWater, TheReceiveLoopWaitsAtTheMarkUntilTheCollectorDrains)
{
    fault::Guard guard;
    fault::hold(Fn::WriteFile);
    ServerOptions options;
    options.generated = {{"CSocket.cpp", fileSize}};
    options.answerOnce = true;
    QuietServer server(options);
    ASSERT_TRUE(server.listening()) << "port 1024 is in use";

    ConsoleCapture console;
    std::atomic<int> status{-1};
    std::thread client([&status] { status = runMain(); });

    // The collector is held at its first write; the loop fills msgQ up to the mark, then polls
    // it: only the receive loop sleeps while the collector is held.
    const bool held = waitWithinTheMark([] { return fault::calls(Fn::WriteFile) > 0 && msgQ.size() == queueHighWater; });
    const unsigned long polls = fault::calls(Fn::Sleep);
    const bool waited = held && waitWithinTheMark([polls] { return fault::calls(Fn::Sleep) >= polls + 3; });
    EXPECT_TRUE(waited);
    EXPECT_EQ(msgQ.size(), queueHighWater);

    fault::release(Fn::WriteFile);
    client.join();
    EXPECT_EQ(status.load(), 0);
    EXPECT_NE(console.text().find(consoleTexts::wrote(fileSize)), std::string::npos);
    std::string expected(fileSize, '\0');
    FileSource::generated(fileSize).read(&expected[0], expected.size());
    EXPECT_TRUE(readFile("cData/CSocket.cpp") == expected) << "the stored file differs";
}

}  // namespace
