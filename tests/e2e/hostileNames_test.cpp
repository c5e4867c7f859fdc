// A server that announces names which would lead out of cData, which Windows would not store under
// that name, or under which cData already holds something other than a file: each is refused with
// the open-failure text and creates nothing anywhere, the collector goes on with the next answer,
// and the run completes with status 6.
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace clientTexts;

class HostileAnswers : public EndToEnd {
protected:
    // Serves one answer under each refused name, then one under "fine.txt", and expects the
    // open-failure text for each refused one and fine.txt stored; cData then holds fine.txt besides
    // what the test placed there.
    void expectRefusedThenStored(const std::vector<std::string>& refused, const std::set<std::string>& placed = {})
    {
        ServerOptions options = serving();
        options.announced = refused;
        options.announced.push_back("fine.txt");
        serve(options);

        const ClientRun run = runClient();
        EXPECT_EQ(run.status, 6);
        std::string collected;
        for (std::size_t i = 0; i < refused.size(); ++i)
            collected += cantOpen;
        collected += stored("fine.txt", std::strlen(announcedContent));
        EXPECT_SAME_TEXT(afterBanner(run.console), completedConsole(collected));
        EXPECT_EQ(storedFile("fine.txt"), announcedContent);
        expectStoredNames({"fine.txt"}, placed);
        expectConnections(finishServer(), {requestBytes() + disconnectBytes(), shutDownBytes()});
    }
};

TEST_F(HostileAnswers, NamesAreRefused)
{
    expectRefusedThenStored({
        "../escaped", "..\\escaped", "sub/escaped", "sub\\escaped", "C:escaped", (root / "escaped").string(),
        "..", ".", "", "NUL", "con.txt", "COM0", "lpt0.log", "CONOUT$", "conout$.txt", "CONOUT$ .x", "conin$",
        "trailing.", "trailing ", "a*b", "a?b", "a<b", "a|b", "a\"b", "tab\tname", std::string(252, 'n'),
    });
}

// A folder, and natively a FIFO without a reader, a socket and a device: none is opened, and
// nothing waits for them. Wine opens the FIFOs and devices of the Unix folder below it, which
// Windows folders do not hold, so the Windows client meets the folder only.
TEST_F(HostileAnswers, WhatIsNoFileIsNotOpened)
{
    const std::filesystem::path cData = work / "cData";
    std::vector<std::string> placed = {"folder"};
    std::filesystem::create_directory(cData / "folder");
    if (!clientIsEmulated()) {
        const std::string inCData = "cd " + shellWord(cData.string()) + " && ";
        ASSERT_EQ(std::system((inCData + "mkfifo fifo").c_str()), 0);
        ASSERT_EQ(std::system((inCData + "perl -MSocket -e 'socket(S, AF_UNIX, SOCK_STREAM, 0) "
                                         "and bind(S, pack_sockaddr_un(\"socket\")) or exit 1'").c_str()),
                  0);
        std::filesystem::create_symlink("/dev/null", cData / "device");
        placed.insert(placed.end(), {"fifo", "socket", "device"});
    }
    expectRefusedThenStored(placed, {placed.begin(), placed.end()});
}

}  // namespace
