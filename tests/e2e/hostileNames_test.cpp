// A server that announces names which would lead out of cData, or which Windows would not store
// under that name: each is refused with the open-failure text and creates nothing anywhere, and
// the collector goes on with the next answer.
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace clientTexts;

TEST_F(EndToEnd, HostileNamesAreRefused)
{
    const std::vector<std::string> hostile = {
        "../escaped", "..\\escaped", "sub/escaped", "sub\\escaped", "C:escaped", (root / "escaped").string(),
        "..", ".", "", "NUL", "con.txt", "trailing.", "trailing ", "a*b", "a?b", "a<b", "a|b", "a\"b", "tab\tname",
    };
    ServerOptions options = serving();
    options.announced = hostile;
    options.announced.push_back("fine.txt");
    serve(options);

    const ClientRun run = runClient();
    EXPECT_EQ(run.status, 0);
    std::string collected;
    for (std::size_t i = 0; i < hostile.size(); ++i)
        collected += openFailure;
    collected += stored("fine.txt", std::strlen(announcedContent));
    EXPECT_SAME_TEXT(afterBanner(run.console),
              requestDisplays() + collected + disconnectDisplay() + shutDownDisplay() + closingNewLines);
    EXPECT_EQ(storedFile("fine.txt"), announcedContent);
    expectStoredNames({"fine.txt"});
    expectConnections(finishServer(), {requestBytes() + disconnectBytes(), shutDownBytes()});
}

}  // namespace
