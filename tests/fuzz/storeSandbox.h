// StoreSandbox: the folders in which receive_fuzz lets the client store files, made anew for the
// process below the system's temporary folder and removed with the sandbox:
//   <temp>/<prefix>-<random>/                  the root, which holds work/ only
//   <temp>/<prefix>-<random>/work/             the current folder while an input runs; holds cData/ only
//   <temp>/<prefix>-<random>/work/cData/       emptied before each input
// A file written anywhere but directly inside cData/ shows as a stray entry of work/ or the root.
#ifndef TESTS_FUZZ_STORESANDBOX_H
#define TESTS_FUZZ_STORESANDBOX_H

#include <filesystem>
#include <map>
#include <string>

class StoreSandbox {
public:
    explicit StoreSandbox(const std::string& prefix);
    ~StoreSandbox();
    StoreSandbox(const StoreSandbox&) = delete;
    StoreSandbox& operator=(const StoreSandbox&) = delete;

    // Empties cData/ and makes work/ the current folder.
    void enter();
    // Back to the current folder of before enter.
    void leave();

    // The files in cData/, name to bytes. Anything else in the sandbox is a finding: another entry
    // of the root or of work/, or an entry of cData/ that is not a regular file.
    std::map<std::string, std::string> stored() const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_work;
    std::filesystem::path m_store;
    std::filesystem::path m_previous;
};

#endif
