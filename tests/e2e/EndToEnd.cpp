// EndToEnd: folders, the server and the client for one end-to-end test.
#include "EndToEnd.h"

#include "FileSource.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

void EndToEnd::SetUp()
{
    // The displays are composed through std::cout, which the server's thread writes to as well.
    clientTexts::prepareClientTexts();

    std::random_device entropy;
    for (;;) {
        root = fs::temp_directory_path() / ("fileclient-e2e-" + std::to_string(entropy()));
        // create_directory returns false for a folder that already exists, so another number is
        // tried and a test never shares its root with an earlier one. Other errors throw and end
        // the loop.
        if (fs::create_directory(root))
            break;
    }
    served = root / "served";
    work = root / "run";
    fs::create_directories(served);
    fs::create_directories(work / "cData");
}

void EndToEnd::TearDown()
{
    // The server runs on a thread of this process, so it is stopped before the folder it serves is
    // removed. A test that called finishServer stops it a second time here, so stop must allow
    // that.
    if (server)
        server->stop();
    if (!HasFailure()) {
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail a test that passed.
        std::error_code ignored;
        fs::remove_all(root, ignored);
        return;
    }
    std::cerr << "kept " << root << "\nclient: " << clientCommand(lastStart) << "\nstatus " << lastRun.status
              << "\n---- console\n" << lastRun.console << "\n---- standard error\n" << lastRun.errors << "\n";
}

ServerOptions EndToEnd::serving() const
{
    ServerOptions options;
    options.folder = served.string();
    return options;
}

void EndToEnd::writeServed(const std::string& name, const std::string& bytes) const
{
    // Binary mode keeps line ends as given. The stream is a temporary that closes at the end of
    // the statement, so the file is complete when writeServed returns.
    std::ofstream(served / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EndToEnd::serve(const ServerOptions& options)
{
    server = std::make_unique<FileServer>(options);
    // A failed ASSERT_TRUE leaves serve only; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(server->start(60)) << "port 1024 stayed in use";
}

ClientRun EndToEnd::runClient(const std::vector<std::string>& arguments, const ClientStart& start)
{
    // Kept for TearDown, which shows the last start and run of a failed test; an earlier run of
    // the same test is overwritten.
    lastStart = start;
    // The leading :: is needed: inside the class the plain name finds this member, which does not
    // take the two folders.
    lastRun = ::runClient(work, root, arguments, start);
    EXPECT_NE(lastRun.status, -1) << "the client could not be started: " << clientCommand(start);
    EXPECT_NE(lastRun.status, 124) << "the client did not end by itself and was stopped";
    EXPECT_NE(lastRun.status, 137) << "the client did not end by itself and was killed";
    return lastRun;
}

std::vector<std::string> EndToEnd::finishServer()
{
    if (!server)
        return {};
    // Stopped first, so that the connections are read after the server has ended.
    server->stop();
    return server->connections();
}

std::string EndToEnd::storedFile(const std::string& name) const
{
    return readFile(work / "cData" / name);
}

void EndToEnd::expectStoredNames(const std::set<std::string>& names, const std::set<std::string>& placed) const
{
    // Lists one level only, by file name; what lies inside a subfolder does not show.
    auto namesIn = [](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        return found;
    };
    std::set<std::string> expected = names;
    expected.insert(placed.begin(), placed.end());
    EXPECT_EQ(namesIn(work / "cData"), expected);
    // Run after the client, these two checks compare whole folders, so one unexpected entry beside
    // cData or in the root is enough to fail them.
    EXPECT_EQ(namesIn(work), std::set<std::string>{"cData"}) << "written beside cData";
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"console.txt", "errors.txt", "run", "served", "status.txt"}))
        << "written outside the client's folder";
    // symlink_status does not follow links, so a link to a regular file fails here too.
    for (const std::string& name : names)
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "cData" / name))) << name << " in cData is not a file";
    for (const std::string& name : placed) {
        const fs::path entry = work / "cData" / name;
        // Placed entries that are not folders are checked by name only, not by content.
        if (fs::is_directory(fs::symlink_status(entry))) {
            EXPECT_TRUE(fs::is_empty(entry)) << "written into the folder " << name;
        }
    }
}

void EndToEnd::expectConnections(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    EXPECT_EQ(actual.size(), expected.size()) << "connections";
    // Compares up to the shorter list, so a missing or extra connection is reported by the count
    // above and the others are still compared.
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        EXPECT_SAME_TEXT(actual[i], expected[i]) << "connection " << i + 1;
}

std::string EndToEnd::afterBanner(const std::string& console)
{
    const std::string banner = consoleTexts::banner;
    // compare stops at the end of a console shorter than the banner and reports a difference, so
    // the substr below runs only when the whole banner is there.
    if (console.compare(0, banner.size(), banner) != 0) {
        ADD_FAILURE() << "the console does not begin with the banner";
        return console;
    }
    return console.substr(banner.size());
}

::testing::AssertionResult sameText(const char* actualExpression, const char* expectedExpression,
                                    const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // at becomes the index of the first difference, or the shorter length when one text begins the
    // other: "abc" against "abcd" gives 3.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // The excerpt begins up to 120 bytes before the difference and is at most 240 long: a
    // difference at byte 500 shows bytes 380 to 619, one at byte 50 starts from 0.
    const std::size_t from = at < 120 ? 0 : at - 120;
    auto around = [from](const std::string& text) {
        // PrintToString escapes control characters, so differences in line ends or zero bytes can
        // be seen.
        return ::testing::PrintToString(text.substr(std::min(from, text.size()), 240));
    };
    return ::testing::AssertionFailure() << actualExpression << " (" << actual.size() << " bytes) differs from "
                                         << expectedExpression << " (" << expected.size() << " bytes) at byte " << at
                                         << "\n  from byte " << from << ": " << around(actual)
                                         << "\n  expected:     " << around(expected);
}

std::string withoutFirst(const std::string& text, const std::string& part, bool& found)
{
    const auto at = text.find(part);
    // Taking "-" out of "a-b-c" gives "ab-c"; when part does not occur, text comes back unchanged.
    found = at != std::string::npos;
    return found ? text.substr(0, at) + text.substr(at + part.size()) : text;
}

std::string generatedBytes(std::uint64_t size)
{
    // Sized beforehand, because read writes straight into the string.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    FileSource::generated(size).read(&bytes[0], bytes.size());
    return bytes;
}

std::string everyByteValue(std::size_t size)
{
    std::string bytes;
    // The fixed seed gives the same bytes on each run with the same standard library.
    std::mt19937 random(1024);
    // The first 256 bytes are the values 0 to 255, so every value occurs only when size is at
    // least 256; the shuffle then moves them about without losing one.
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(i < 256 ? i : random() & 0xFF));
    std::shuffle(bytes.begin(), bytes.end(), random);
    return bytes;
}
