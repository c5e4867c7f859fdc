// main's frame when Winsock cannot be started: the banner, the report, the catch-all text, and
// none of the clean-up.
#include "ConsoleCapture.h"
#include "consoleTexts.h"
#include "fault.h"
#include "fileclientMain.h"

#include <gtest/gtest.h>

namespace {

using namespace consoleTexts;

TEST(Frame, WinsockThatCannotStartEndsInTheCatchAllWithoutCleanUp)
{
    // Without an argument too: the argument check comes after Winsock's start.
    char program[] = "fileclient";
    char address[] = "127.0.0.1";
    char* withArgument[] = {program, address, nullptr};
    char* withoutArgument[] = {program, nullptr};
    struct {
        int argc;
        char** argv;
    } runs[] = {{2, withArgument}, {1, withoutArgument}};

    for (const auto& run : runs) {
        fault::Guard guard;
        fault::fail(fault::Fn::WSAStartup, 1);
        ConsoleCapture console;
        const int status = fileclientMain(run.argc, run.argv);

        EXPECT_EQ(console.text(), std::string(banner) + "\n      error starting sockets\n" + catchAll);
        EXPECT_NE(status, 0);
        EXPECT_EQ(fault::calls(fault::Fn::WSACleanup), 0u);
        EXPECT_EQ(fault::calls(fault::Fn::socket), 0u);
    }
}

}  // namespace
