// Test fixture for the collector: each test runs in its own working folder with an empty cData/,
// which is the process's current directory while the test runs, and finds msgQ empty. The folder
// lies below GoogleTest's original working directory and is named after the test, so that the
// child of a death test, whichever way it is started, works in the same folder as its parent.
//
// The program's console lock is initialised around all of its tests (fileclient_test's CONSOLE_LOCK).
#ifndef TESTS_CLIENT_COLLECTORFIXTURE_H
#define TESTS_CLIENT_COLLECTORFIXTURE_H

#include "collector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The server's messages, with client ID 0.
msgBlock sendFile(const std::string& name);
msgBlock fileData(const std::string& bytes);
msgBlock bare(msgType type);

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Empties the working folder and, unless told otherwise, makes an empty cData/ in it.
    void freshFolder(bool withCData = true);

    static void feed(const std::vector<msgBlock>& messages);
    // Every entry below the working folder, as "cData/name"; folders end in '/'.
    static std::set<std::string> tree();
    // The bytes of cData/name.
    static std::string stored(const std::string& name);
    // Whether cData/name can be opened with no other opener, which its writer's open would refuse.
    static bool isClosed(const std::string& name);
    // Whether cData/name opens for access by an opener that shares it for reading and writing.
    static bool opensShared(const std::string& name, DWORD access);
    // Writes cData/name with bytes, as a file already there before the run.
    static void place(const std::string& name, const std::string& bytes);

    std::filesystem::path m_folder;
};

#endif
