// Connections that cannot be made: no server, a server that takes the first connection only, and
// an address text that is no dotted IPv4 address. The client reports the failure twice (connect's
// report and its own line), writes no closing new lines and ends with status 3.
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace clientTexts;

TEST_F(EndToEnd, NoServerListening)
{
    const ClientRun run = runClient();
    EXPECT_EQ(run.status, 3);
    EXPECT_SAME_TEXT(afterBanner(run.console), connectFailure);
    expectStoredNames({});
}

TEST_F(EndToEnd, ASecondConnectionThatIsRefused)
{
    writeServed(implementationFile, "int x;\n");
    writeServed(headerFile, "");
    ServerOptions options = serving();
    options.refuseSecond = true;
    serve(options);

    const ClientRun run = runClient();
    EXPECT_EQ(run.status, 3);
    EXPECT_SAME_TEXT(afterBanner(run.console), requestDisplays() + everyPair(stored(implementationFile, 7) + stored(headerFile, 0)) +
                                                   disconnectDisplay() + connectFailure);
    expectConnections(finishServer(), {requestBytes() + disconnectBytes()});
    expectStoredNames({implementationFile, headerFile});
}

class NotAnAddress : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotAnAddress, IsRefusedWithoutAConnection)
{
    serve(serving());
    const ClientRun run = runClient({GetParam()});
    EXPECT_EQ(run.status, 3);
    EXPECT_SAME_TEXT(afterBanner(run.console), connectFailure);
    EXPECT_TRUE(finishServer().empty()) << "the server was reached";
    expectStoredNames({});
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, NotAnAddress, ::testing::Values("localhost", "127.0.0.256", "not an address"));

}  // namespace
