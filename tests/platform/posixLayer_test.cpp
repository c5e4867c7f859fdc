// What only our layer promises: message boxes without a window go to standard error, the error
// codes are errno values whose text is the C library's, and CreateFileA opens regular files only,
// without waiting, where a Unix folder holds other kinds of entry.
#include "platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The tests here share no state, and each compares a call with what the system itself shows:
// captured standard error, strerror, or a folder of entries that are not regular files. Only the
// last one touches the disk, and it makes and removes its own folder.
TEST(PosixLayer, AMessageBoxWritesItsCaptionAndTextToStandardError)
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

TEST(PosixLayer, FormatMessageGivesTheCLibrarysTextOrNothing)
{
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of the caller's
    // pointer, hence the cast of &text; the caller then owns the buffer and releases it with
    // LocalFree.
    ASSERT_GT(FormatMessageA(flags, nullptr, EACCES, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0u);
    EXPECT_STREQ(text, std::strerror(EACCES));
    LocalFree(text);

    // A known address to start from, so that a failing call that stores anything in text, even
    // null, is caught.
    char unset = 0;
    text = &unset;
    EXPECT_EQ(FormatMessageA(flags, nullptr, 0x7FFF, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0u);
    EXPECT_EQ(text, &unset) << "no buffer for a code without text";
}

TEST(PosixLayer, CreateFileAOpensNothingButARegularFileAndNeverWaits)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("posix_layer_test_" + std::to_string(GetCurrentThreadId()));
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(std::system(("mkfifo '" + folder.string() + "/fifo' '" + folder.string() + "/read fifo'").c_str()), 0);
    // With a reader present, a write-only open of "read fifo" would succeed, so only the entry's
    // type can refuse it. "fifo" has no reader, and a plain open for writing would block there.
    std::fstream reader(folder / "read fifo", std::ios::in | std::ios::out);  // a FIFO's reader, at once
    ASSERT_TRUE(reader.is_open());
    // An open follows the link to a device that accepts writes, so this entry needs the type check
    // too.
    fs::create_symlink("/dev/null", folder / "device");
    fs::create_directory(folder / "folder");

    for (const char* name : {"fifo", "read fifo", "device", "folder"}) {
        for (const DWORD disposition : {CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS}) {
            SCOPED_TRACE(std::string(name) + ", disposition " + std::to_string(disposition));
            SetLastError(0);
            const std::string path = folder.string() + "\\" + name;
            EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr),
                      INVALID_HANDLE_VALUE);
            EXPECT_NE(GetLastError(), 0u);
        }
    }
    reader.close();
    fs::remove_all(folder);
}

}  // namespace
