// A server that ends the conversation before its done: it closes the connection at some point of
// its answers, or sends a header whose length no record can have. The client ends at once with a
// failure status and its report; what arrived whole is stored, an open file is reported
// incomplete, and nothing is written outside cData.
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using namespace clientTexts;

// The served files: CSocket.cpp in three pieces (its answer is records 0 to 4), CSocket.h in two
// (records 5 to 8).
const std::string& implementation()
{
    static const std::string bytes = everyByteValue(600);
    return bytes;
}
const std::string& header()
{
    static const std::string bytes = everyByteValue(300);
    return bytes;
}

struct Ending {
    const char* label;
    ServerOptions::Cut cut;      // for a close
    std::int64_t badLengthAfter;  // for a bad header, when 0 or more
    std::string collected;        // the collector's lines
    std::map<std::string, std::string> stored;
};

std::vector<Ending> endings()
{
    const std::string bothStored = stored(implementationFile, 600) + stored(headerFile, 300);
    const std::map<std::string, std::string> both = {{implementationFile, implementation()}, {headerFile, header()}};
    const std::map<std::string, std::string> headerCut = {{implementationFile, implementation()},
                                                          {headerFile, header().substr(0, 256)}};
    const std::string headerIncomplete = stored(implementationFile, 600) + incomplete(headerFile, 256);
    return {
        {"CloseBeforeAnyAnswer", {0, 0}, -1, "", {}},
        {"CloseBetweenAnswers", {9, 0}, -1, bothStored, both},
        {"CloseInsideAFile", {7, 0}, -1, headerIncomplete, headerCut},
        {"CloseInsideABody", {6, 12 + 100}, -1, stored(implementationFile, 600) + incomplete(headerFile, 0),
         {{implementationFile, implementation()}, {headerFile, ""}}},
        {"CloseInsideAHeader", {7, 5}, -1, headerIncomplete, headerCut},
        {"BadLengthBetweenAnswers", {}, 9, bothStored, both},
        {"BadLengthInsideAFile", {}, 7, headerIncomplete, headerCut},
    };
}

void PrintTo(const Ending& e, std::ostream* os)
{
    *os << e.label;
}

class ServerEnds : public EndToEnd, public ::testing::WithParamInterface<Ending> {};

TEST_P(ServerEnds, EndsTheClientWithWhatArrivedStored)
{
    const Ending& e = GetParam();
    const bool badLength = e.badLengthAfter >= 0;
    writeServed(implementationFile, implementation());
    writeServed(headerFile, header());
    ServerOptions options = serving();
    options.closeAfter = e.cut;
    options.badLengthAfter = e.badLengthAfter;
    serve(options);

    const ClientRun run = runClient();
    const std::string console = afterBanner(run.console);
    ASSERT_EQ(console.substr(0, requestDisplays().size()), requestDisplays());
    std::string rest = console.substr(requestDisplays().size());
    // The main thread's report and the collector's last lines may come in either order.
    bool reported = false;
    if (badLength) {
        EXPECT_EQ(run.status, 5);
        const auto failure = rest.find(unpackFailure);
        EXPECT_NE(failure, std::string::npos) << "no invariant report";
        EXPECT_GT(rest.find(catchAll), failure) << "no catch-all text after it";
        rest = withoutFirst(withoutFirst(rest, unpackFailure, reported), catchAll, reported);
    } else {
        EXPECT_EQ(run.status, 1);
        rest = withoutFirst(rest, serverClosed, reported);
        EXPECT_TRUE(reported) << "no report of the closed connection";
    }
    EXPECT_SAME_TEXT(rest, e.collected);

    // No disconnect, no second connection.
    expectConnections(finishServer(), {requestBytes()});
    std::set<std::string> names;
    for (const auto& file : e.stored) {
        names.insert(file.first);
        EXPECT_SAME_TEXT(storedFile(file.first), file.second) << file.first;
    }
    expectStoredNames(names);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ServerEnds, ::testing::ValuesIn(endings()));

}  // namespace
