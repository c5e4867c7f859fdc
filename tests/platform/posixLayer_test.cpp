// What only our layer promises: message boxes without a window go to standard error, and the
// error codes are errno values whose text is the C library's.
#include "platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(PosixLayer, aMessageBoxWritesItsCaptionAndTextToStandardError)
{
    ::testing::internal::CaptureStderr();
    const int result = MessageBoxA(nullptr, "the text", "the caption", MB_OK);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, IDOK);
    const auto caption = shown.find("the caption");
    const auto text = shown.find("the text");
    ASSERT_NE(caption, std::string::npos) << shown;
    ASSERT_NE(text, std::string::npos) << shown;
    EXPECT_LT(caption, text);
}

TEST(PosixLayer, formatMessageGivesTheCLibrarysTextOrNothing)
{
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char* text = nullptr;
    ASSERT_GT(FormatMessageA(flags, nullptr, EACCES, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0u);
    EXPECT_STREQ(text, std::strerror(EACCES));
    LocalFree(text);

    char unset = 0;
    text = &unset;
    EXPECT_EQ(FormatMessageA(flags, nullptr, 0x7FFF, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0u);
    EXPECT_EQ(text, &unset) << "no buffer for a code without text";
}

}  // namespace
