// EndToEnd: the fixture of the end-to-end tests. Each test runs the real client as a process of
// its own against the test server (in this process, on its own thread), in a fresh folder:
//   <root>/served/   the files that the server serves, written by the test
//   <root>/run/      the client's current folder, holding only an empty cData/ at the start
//   <root>/console.txt, errors.txt, status.txt   the client's output
// The root is removed after a test that passed and kept (and named) after one that failed, whose
// client output is then shown as well.
#ifndef TESTS_E2E_ENDTOEND_H
#define TESTS_E2E_ENDTOEND_H

#include "ClientProcess.h"
#include "FileServer.h"
#include "clientTexts.h"
#include "files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Options that serve <root>/served on port 1024.
    ServerOptions serving() const;
    // Writes a file into <root>/served.
    void writeServed(const std::string& name, const std::string& bytes) const;
    // Starts the server; the test fails when port 1024 cannot be had.
    void serve(const ServerOptions& options);

    // Runs the client in <root>/run, by default with the address 127.0.0.1.
    ClientRun runClient(const std::vector<std::string>& arguments = {"127.0.0.1"}, const ClientStart& start = {});
    // Ends the server (it may have ended on its own) and returns the bytes of each connection.
    std::vector<std::string> finishServer();

    // The bytes stored as <root>/run/cData/<name>.
    std::string storedFile(const std::string& name) const;
    // Expects <root>/run/cData to hold exactly these names, each a file, besides the entries that
    // the test placed there itself (a placed folder still empty), and nothing to have been written
    // anywhere else below the root.
    void expectStoredNames(const std::set<std::string>& names, const std::set<std::string>& placed = {}) const;

    // Expects the bytes of each connection that the server took, in order.
    static void expectConnections(const std::vector<std::string>& actual, const std::vector<std::string>& expected);
    // What follows the banner; a test failure when the console does not begin with it.
    static std::string afterBanner(const std::string& console);

    std::filesystem::path root, served, work;
    std::unique_ptr<FileServer> server;
    ClientStart lastStart;
    ClientRun lastRun;
};

// Expects actual to equal expected; a difference is shown around its first byte, not whole.
#define EXPECT_SAME_TEXT(actual, expected) EXPECT_PRED_FORMAT2(sameText, actual, expected)
::testing::AssertionResult sameText(const char* actualExpression, const char* expectedExpression,
                                    const std::string& actual, const std::string& expected);

// text with the first occurrence of part taken out; found tells whether there was one.
std::string withoutFirst(const std::string& text, const std::string& part, bool& found);
// The bytes that a generated file of size holds.
std::string generatedBytes(std::uint64_t size);
// size bytes of a fixed pseudo-random pattern in which every byte value occurs.
std::string everyByteValue(std::size_t size);

#endif
