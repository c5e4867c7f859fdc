// A server that ends the conversation before its done: it closes the connection at some point of
// its answers, sends a header whose length no record can have, or stops sending with the
// connection open. The client ends with a failure status and its report (at once, or once its
// receive calls have waited in vain: the client with the short receive wait runs those); what
// arrived whole is stored, an open file is reported incomplete, and nothing is written outside
// cData.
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

enum class How { close, badLength, stall };

struct Ending {
    const char* label;
    How how;
    ServerOptions::Cut at;  // where the server ends (for a bad header: after at.records)
    std::string collected;  // the collector's lines
    std::map<std::string, std::string> stored;
};

std::vector<Ending> endings()
{
    const std::string bothStored = stored(implementationFile, 600) + stored(headerFile, 300);
    const std::map<std::string, std::string> both = {{implementationFile, implementation()}, {headerFile, header()}};
    const std::map<std::string, std::string> headerCut = {{implementationFile, implementation()},
                                                          {headerFile, header().substr(0, 256)}};
    const std::string headerIncomplete = stored(implementationFile, 600) + storedIncomplete(headerFile, 256);
    const std::string bodyIncomplete = stored(implementationFile, 600) + storedIncomplete(headerFile, 0);
    const std::map<std::string, std::string> bodyCut = {{implementationFile, implementation()}, {headerFile, ""}};
    return {
        {"CloseBeforeAnyAnswer", How::close, {0, 0}, "", {}},
        {"CloseBetweenAnswers", How::close, {9, 0}, bothStored, both},
        {"CloseInsideAFile", How::close, {7, 0}, headerIncomplete, headerCut},
        {"CloseInsideABody", How::close, {6, 12 + 100}, bodyIncomplete, bodyCut},
        {"CloseInsideAHeader", How::close, {7, 5}, headerIncomplete, headerCut},
        {"BadLengthBetweenAnswers", How::badLength, {9, 0}, bothStored, both},
        {"BadLengthInsideAFile", How::badLength, {7, 0}, headerIncomplete, headerCut},
        {"SilentAfterTheRequests", How::stall, {0, 0}, "", {}},
        {"StallInsideAFile", How::stall, {7, 0}, headerIncomplete, headerCut},
        {"StallInsideABody", How::stall, {6, 12 + 100}, bodyIncomplete, bodyCut},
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
    writeServed(implementationFile, implementation());
    writeServed(headerFile, header());
    ServerOptions options = serving();
    switch (e.how) {
    case How::close: options.closeAfter = e.at; break;
    case How::badLength: options.badLengthAfter = e.at.records; break;
    case How::stall: options.stallAfter = e.at; break;
    }
    serve(options);

    ClientStart start;
    start.shortWait = e.how == How::stall;
    const ClientRun run = runClient({"127.0.0.1"}, start);
    const std::string console = afterBanner(run.console);
    ASSERT_EQ(console.substr(0, requestDisplays().size()), requestDisplays());
    std::string rest = console.substr(requestDisplays().size());
    // The main thread's report and the collector's last lines may come in either order.
    bool reported = false;
    if (e.how == How::badLength) {
        EXPECT_EQ(run.status, 5);
        const auto failure = rest.find(unpackFailure);
        EXPECT_NE(failure, std::string::npos) << "no invariant report";
        EXPECT_GT(rest.find(catchAll), failure) << "no catch-all text after it";
        rest = withoutFirst(withoutFirst(rest, unpackFailure, reported), catchAll, reported);
    } else {
        EXPECT_EQ(run.status, 1);
        rest = withoutFirst(rest, e.how == How::close ? serverClosed : receiveGiveUp, reported);
        EXPECT_TRUE(reported) << "no report of the connection's end";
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
