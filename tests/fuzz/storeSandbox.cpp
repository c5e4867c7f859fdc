// StoreSandbox: making, emptying, checking and removing the sandbox's folders.
#include "storeSandbox.h"

#include "fuzzCheck.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether folder holds exactly one entry, the folder name.
bool holdsOnly(const fs::path& folder, const std::string& name)
{
    // The count starts at zero, so an empty folder is refused as well as one with a second entry.
    int entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // symlink_status does not follow links, so a symbolic link named like the folder fails
        // even when it points to a real folder.
        if (entry.path().filename() != name || !fs::is_directory(entry.symlink_status()))
            return false;
        ++entries;
    }
    return entries == 1;
}

// Binary mode keeps the bytes as stored; text mode on Windows would turn each CR LF into one LF.
std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    fuzzCheck(in.good(), "a stored file can be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

StoreSandbox::StoreSandbox(const std::string& prefix)
{
    std::random_device random;
    // create_directory gives false when the folder already exists, so a number in use leads to
    // another draw; other failures throw.
    do {
        m_root = fs::temp_directory_path() / (prefix + "-" + std::to_string(random()));
    } while (!fs::create_directory(m_root));
    m_work = m_root / "work";
    m_store = m_work / "cData";
    fs::create_directories(m_store);
}

StoreSandbox::~StoreSandbox()
{
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void StoreSandbox::enter()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(m_store))
        fs::remove_all(entry.path());
    // The folder is saved before the change. A second enter without leave between them would save
    // work/ itself, and leave would no longer lead out of the sandbox.
    m_previous = fs::current_path();
    fs::current_path(m_work);
}

void StoreSandbox::leave()
{
    fs::current_path(m_previous);
}

std::map<std::string, std::string> StoreSandbox::stored() const
{
    fuzzCheck(holdsOnly(m_root, "work"), "nothing is written beside the work folder");
    fuzzCheck(holdsOnly(m_work, "cData"), "nothing is written beside cData");
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_store)) {
        // The link itself is looked at, not its target, so a link to a regular file is a finding
        // too.
        if (!fs::is_regular_file(entry.symlink_status()))
            fuzzFailure("cData holds only files: " + entry.path().filename().string());
        files[entry.path().filename().string()] = contents(entry.path());
    }
    return files;
}
