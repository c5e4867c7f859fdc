// The thread-ID and system-error message boxes. Natively a box writes "[caption] text\n" to
// standard error, so its text can be read back; under Wine a box shows nothing and returns.
#include "Win32Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

[[maybe_unused]] std::string threadIdBox(const char* caption, DWORD id)
{
    return std::string("[") + caption + "] thread ID = " + std::to_string(id) + "\n";
}

TEST(MessageBoxes, ShowThreadIdShowsTheCallingThreadsId)
{
    DWORD mainId = GetCurrentThreadId();
    DWORD otherId = 0;
    ::testing::internal::CaptureStderr();
    Win32Utils::showThreadID(nullptr, "main");
    std::thread other([&otherId] {
        otherId = GetCurrentThreadId();
        Win32Utils::showThreadID(nullptr, "other");
    });
    other.join();
    const std::string boxes = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(mainId, otherId);
#ifndef _WIN32
    EXPECT_EQ(boxes, threadIdBox("main", mainId) + threadIdBox("other", otherId));
#endif
}

#ifndef _WIN32
TEST(MessageBoxes, ShowSystemErrorShowsTheSystemsDescription)
{
    const DWORD permissionDenied = 13;  // the native layer's codes are errno values
    ::testing::internal::CaptureStderr();
    Win32Utils::showSystemError("opening", permissionDenied);
    Win32Utils::showSystemError("unknown", 999999);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[opening] Permission denied\n"
              "[unknown] the system has no description of this error\n");
}
#endif

}  // namespace
