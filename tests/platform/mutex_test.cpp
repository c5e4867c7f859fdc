// A Win32 mutex belongs to the thread that took it: that thread may take it again without blocking,
// and other threads get it only once it has been released as often as it was taken.
#include "otherThread.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

BOOL releaseFromAnotherThread(HANDLE mutex)
{
    BOOL result = TRUE;
    std::thread([&] { result = ReleaseMutex(mutex); }).join();
    return result;
}

TEST(Mutex, ItsOwnerTakesItAgainAndOthersWaitUntilItIsReleasedAsOftenAsTaken)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);  // taken once, by creation
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "the owner takes it again at once";
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);

    EXPECT_EQ(takeFromAnotherThread(mutex), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(releaseFromAnotherThread(mutex)) << "only the owner releases it";
    for (int held = 3; held > 1; --held) {
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_EQ(takeFromAnotherThread(mutex), static_cast<DWORD>(WAIT_TIMEOUT)) << "still taken " << held - 1;
    }
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(takeFromAnotherThread(mutex), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex)) << "a free mutex cannot be released";
    EXPECT_TRUE(CloseHandle(mutex));
}

}  // namespace
