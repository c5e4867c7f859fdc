// A critical section admits one thread at a time, and the thread inside may enter it again: it is
// free for other threads only once that thread has left it as often as it entered.
#include "platform.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, ItsOwnerEntersAgainAndOthersWaitUntilItHasLeftAsOftenAsEntered)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    constexpr int threads = 4;
    constexpr int rounds = 1000;
    // Read inside, then written after a yield while the section is still held once: a thread let
    // in too early loses an update.
    int count = 0;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&section, &count] {
            for (int i = 0; i < rounds; ++i) {
                EnterCriticalSection(&section);
                EnterCriticalSection(&section);
                const int seen = count;
                LeaveCriticalSection(&section);
                std::this_thread::yield();
                count = seen + 1;
                LeaveCriticalSection(&section);
            }
        });
    for (std::thread& thread : running)
        thread.join();
    EXPECT_EQ(count, threads * rounds);
    DeleteCriticalSection(&section);
}

}  // namespace
