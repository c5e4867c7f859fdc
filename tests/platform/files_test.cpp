// CreateFileA and WriteFile as the system uses them: '\' separates folders, CREATE_ALWAYS creates
// or truncates, share mode 0 refuses every other opener while the file is open, and a write
// reports the bytes it wrote.
#include "files.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder of its own, opens files there by their '\' names, and reads the
// same files back by native path with readFile. Both routes must reach one file, so a backslash
// kept as part of a file name shows up as missing content. A handle is closed before its file is
// read back.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("platform_test_" + std::to_string(GetCurrentThreadId()));
        fs::remove_all(folder);
        fs::create_directory(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The file's name as the system writes it: the folder, '\' and the name.
    std::string windowsName(const char* name) const { return folder.string() + "\\" + name; }

    static HANDLE open(const std::string& name, DWORD access, DWORD disposition)
    {
        return CreateFileA(name.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    static DWORD write(HANDLE file, const std::string& bytes)
    {
        // Starts at a count that no caller expects, so a WriteFile that leaves it alone fails the
        // comparison instead of passing by chance.
        DWORD written = 12345;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        return written;
    }

    fs::path folder;
};

TEST_F(Files, CreateAlwaysTakesBackslashAndTruncatesAnExistingFile)
{
    const std::string name = windowsName("stored.txt");
    HANDLE file = open(name, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(write(file, "a longer first text"), 19u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(readFile(folder / "stored.txt"), "a longer first text");

    file = open(name, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(write(file, "short"), 5u);
    EXPECT_TRUE(CloseHandle(file));
    // Had the old bytes stayed, the file would now read "shortger first text".
    EXPECT_EQ(readFile(folder / "stored.txt"), "short");
}

TEST_F(Files, WriteFileReportsEveryByteItWrote)
{
    const std::string name = windowsName("large.bin");
    std::string bytes(1 << 20, '\0');
    // 7 is odd, so the low byte runs through all 256 values before it repeats. Zero, CR and LF are
    // among them, and a write that stops at one or translates it changes the file.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    HANDLE file = open(name, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // An empty write succeeds with a count of 0, and the next write must still start at offset 0.
    EXPECT_EQ(write(file, ""), 0u);
    EXPECT_EQ(write(file, bytes), bytes.size());
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(readFile(folder / "large.bin"), bytes);
}

TEST_F(Files, ShareModeZeroRefusesEveryOtherOpenerWhileTheFileIsOpen)
{
    const std::string name = windowsName("exclusive.txt");
    HANDLE file = open(name, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(write(file, "kept"), 4u);

    const struct {
        DWORD access;
        DWORD disposition;
    } others[] = {{GENERIC_WRITE, CREATE_ALWAYS}, {GENERIC_READ, OPEN_EXISTING}, {GENERIC_WRITE, OPEN_ALWAYS}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.disposition);
        // Cleared for each attempt, so that the nonzero code checked below comes from this refusal
        // and not from an earlier one.
        SetLastError(0);
        EXPECT_EQ(open(name, other.access, other.disposition), INVALID_HANDLE_VALUE);
        EXPECT_NE(GetLastError(), 0u);
    }
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(readFile(folder / "exclusive.txt"), "kept") << "a refused CREATE_ALWAYS truncates nothing";

    file = open(name, GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "once closed, the file opens again";
    EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
