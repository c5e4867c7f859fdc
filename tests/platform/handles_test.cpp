// Our layer's handles: a closed handle, or any value that was never a handle, names no object in
// any thread, also once a new object has taken the closed one's place; a call on a handle of
// another kind fails; and handles are made without operator new.
#include "fault.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Every call on a handle that names no object fails: a wait, a release, a write and a close.
void expectNoObject(HANDLE handle)
{
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
    EXPECT_FALSE(ReleaseMutex(handle));
    DWORD written = 7;
    EXPECT_FALSE(WriteFile(handle, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(CloseHandle(handle));
}

unsigned WINAPI returnAtOnce(void* /*unused*/)
{
    return 0;
}

TEST(Handles, AClosedHandleNamesNoObjectInAnyThreadAlsoOnceANewObjectTakesItsPlace)
{
    HANDLE closed = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    expectNoObject(closed);
    std::thread([closed] { expectNoObject(closed); }).join();

    HANDLE next = CreateMutexA(nullptr, TRUE, nullptr);  // owned by this thread, so a wait would succeed
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, closed);
    expectNoObject(closed);
    EXPECT_TRUE(ReleaseMutex(next)) << "the new mutex is still taken once";
    EXPECT_TRUE(CloseHandle(next));
}

TEST(Handles, AValueThatWasNeverAHandleNamesNoObject)
{
    int local = 0;
    for (HANDLE never : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(1),
                         reinterpret_cast<HANDLE>(0x10000), static_cast<HANDLE>(&local)}) {
        SCOPED_TRACE(never);
        expectNoObject(never);
    }
    // Whatever a handle is made of, a change of any one bit of a live one names no object.
    HANDLE live = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(live, nullptr);
    const auto value = reinterpret_cast<std::uintptr_t>(live);
    for (unsigned bit = 0; bit < 8 * sizeof(HANDLE); ++bit) {
        SCOPED_TRACE(bit);
        expectNoObject(reinterpret_cast<HANDLE>(value ^ (std::uintptr_t(1) << bit)));
    }
    EXPECT_EQ(WaitForSingleObject(live, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(live));
    EXPECT_TRUE(CloseHandle(live));
}

TEST(Handles, ACallOnAHandleOfAnotherKindFails)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("handles_test_" + std::to_string(GetCurrentThreadId()))).string();
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &returnAtOnce, nullptr, 0, nullptr));
    ASSERT_NE(thread, nullptr);

    for (HANDLE notAMutex : {file, thread}) {
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(notAMutex));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
    }
    for (HANDLE notAFile : {mutex, thread}) {
        DWORD written = 7;
        SetLastError(0);
        EXPECT_FALSE(WriteFile(notAFile, "x", 1, &written, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
        EXPECT_EQ(written, 0u);
    }
    EXPECT_TRUE(ReleaseMutex(mutex)) << "the mutex is still taken by this thread";
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    for (HANDLE handle : {file, mutex, thread})
        EXPECT_TRUE(CloseHandle(handle));
    std::filesystem::remove(path);
}

// Another thread takes and releases the mutex over and over while this one closes its handle: each
// of its calls works or fails cleanly, and every call that starts after the close fails.
TEST(Handles, AHandleClosedWhileAnotherThreadUsesItFailsThereFromTheCloseOn)
{
    for (int round = 0; round < 50; ++round) {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        ASSERT_NE(mutex, nullptr);
        std::atomic<bool> used{false};
        std::atomic<bool> closed{false};
        bool workedAfterClose = false;
        DWORD failure = WAIT_OBJECT_0;
        std::thread user([&] {
            for (;;) {
                const bool afterClose = closed.load();
                const DWORD result = WaitForSingleObject(mutex, 0);
                if (result != WAIT_OBJECT_0) {
                    failure = result;
                    return;
                }
                ReleaseMutex(mutex);
                used.store(true);
                if (afterClose) {
                    workedAfterClose = true;
                    return;
                }
            }
        });
        while (!used.load())
            std::this_thread::yield();
        ASSERT_TRUE(CloseHandle(mutex));
        closed.store(true);
        user.join();
        EXPECT_FALSE(workedAfterClose) << "round " << round;
        EXPECT_EQ(failure, WAIT_FAILED) << "round " << round;
    }
}

// A Win32 call fails by its result, never by throwing bad_alloc: the first handle of a process,
// which sets the table up, takes no memory from operator new either.
TEST(HandlesDeathTest, TheFirstHandleOfAProcessTakesNoMemoryFromOperatorNew)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a new process, whose table is not set up yet
    EXPECT_EXIT(
        {
            fault::fail(fault::Fn::newThrowing, 1, fault::forever);
            HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
            std::_Exit(mutex != nullptr && CloseHandle(mutex) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
