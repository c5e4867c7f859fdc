// The collector fixture.
#include "CollectorFixture.h"

#include "files.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The body goes in with its own length, so a NUL inside does not cut it short: seven characters
// with a NUL in fourth place are handed over as 7 bytes.
msgBlock message(msgType type, const std::string& body)
{
    return msgBlock::buildMsg(0, type, static_cast<std::int32_t>(body.size()), body.data());
}

}  // namespace

msgBlock sendFile(const std::string& name)
{
    return message(send_file, name);
}

msgBlock fileData(const std::string& bytes)
{
    return message(file_data, bytes);
}

msgBlock bare(msgType type)
{
    return message(type, "");
}

void CollectorTest::SetUp()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // The full name of a parameterised test contains slashes, which would turn one folder name
    // into nested folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_folder = fs::path(::testing::UnitTest::GetInstance()->original_working_dir()) / "collector-work" / name;
    fs::create_directories(m_folder);
    // tree, stored, place and opens use paths relative to the current directory, so they work only
    // after this step.
    fs::current_path(m_folder);
    freshFolder();
    ASSERT_EQ(msgQ.size(), 0);
}

void CollectorTest::TearDown()
{
    // msgQ outlives the test, so what is left must go before the next SetUp demands an empty
    // queue. size is asked first because deQ throws when there is nothing to take.
    msgBlock left;
    while (msgQ.size() > 0)
        msgQ.deQ(left);
    // Windows does not remove a folder that is a process's current directory, so the process
    // leaves it first.
    fs::current_path(::testing::UnitTest::GetInstance()->original_working_dir());
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

void CollectorTest::freshFolder(bool withCData)
{
    // Only the folder's entries: the folder itself may be another process's current directory.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
        fs::remove_all(entry.path());
    if (withCData)
        fs::create_directory(m_folder / "cData");
}

void CollectorTest::feed(const std::vector<msgBlock>& messages)
{
    for (const msgBlock& m : messages)
        msgQ.enQ(m);
}

std::set<std::string> CollectorTest::tree()
{
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::current_path())) {
        std::string name = fs::relative(entry.path(), fs::current_path()).generic_string();
        entries.insert(entry.is_directory() ? name + "/" : name);
    }
    return entries;
}

std::string CollectorTest::stored(const std::string& name)
{
    return readFile(fs::path("cData") / name);
}

namespace {
// A missing file gives false just as a refused one does. The handle is closed at once, so a probe
// does not keep out the next opener.
bool opens(const std::string& name, DWORD access, DWORD shareMode)
{
    const std::string path = ".\\cData\\" + name;
    HANDLE file = CreateFileA(path.c_str(), access, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}
}  // namespace

bool CollectorTest::isClosed(const std::string& name)
{
    return opens(name, GENERIC_WRITE, 0);
}

bool CollectorTest::opensShared(const std::string& name, DWORD access)
{
    return opens(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

void CollectorTest::place(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps a new line as one byte; the stream's destructor closes the file on return.
    std::ofstream file(fs::path("cData") / name, std::ios::binary);
    file << bytes;
}

