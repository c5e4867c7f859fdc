// The last error belongs to each thread; FormatMessageA hands out the system's text for an error
// code in a buffer that LocalFree frees.
#include "platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

TEST(Errors, EachThreadHasItsOwnLastError)
{
    // The two threads hand over with atomics alone, so no other platform call touches the codes.
    std::atomic<bool> set{false};
    std::atomic<bool> done{false};
    DWORD atStart = 99;
    DWORD afterSet = 99;
    std::thread other([&] {
        while (!set)
            std::this_thread::yield();
        atStart = GetLastError();
        SetLastError(222);
        afterSet = GetLastError();
        done = true;
    });
    SetLastError(111);
    set = true;
    while (!done)
        std::this_thread::yield();
    const DWORD mine = GetLastError();
    other.join();
    EXPECT_EQ(atStart, 0u);
    EXPECT_EQ(afterSet, 222u);
    EXPECT_EQ(mine, 111u);
}

TEST(Errors, FormatMessageHandsOutTheSystemsTextForLocalFreeToFree)
{
#ifdef _WIN32
    const DWORD code = 5;  // ERROR_ACCESS_DENIED
#else
    const DWORD code = EACCES;
#endif
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_GT(length, 0u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), length);
    EXPECT_EQ(LocalFree(text), nullptr);  // the address sanitizer's leak check sees that it freed
}

}  // namespace
