// What the client under test should send and print.
#include "clientTexts.h"

#include "messageTestSupport.h"
#include "records.h"

namespace clientTexts {

namespace {

// Part of each expected display, so it must match the title that the client passes to showMsg.
const char* const sendingTitle = "sending to server";

struct Texts {
    std::string requests, disconnect, shutDown;
    std::string requestDisplays, disconnectDisplay, shutDownDisplay;
};

Texts& texts()
{
    // Made on the first call, so it exists whichever static object asks for it first. Its strings
    // stay empty until prepareClientTexts fills them.
    static Texts t;
    return t;
}

}  // namespace

const std::string unpackFailure = reported(invariantFailure("unpack"));

void prepareClientTexts()
{
    Texts& t = texts();
    // Each test's SetUp calls this; without the early return, a second call would append the 41
    // messages again.
    if (!t.requests.empty())
        return;
    // With a 12-byte header and names of 11 and 9 bytes, a pair takes 23 + 21 = 44 bytes; 20 pairs
    // and the bare header of done make 880 + 12 = 892.
    for (int pair = 0; pair < 20; ++pair) {
        for (const char* name : {implementationFile, headerFile}) {
            const msgBlock m = request(name);
            t.requests += packed(m);
            t.requestDisplays += display(m, sendingTitle);
        }
    }
    const msgBlock doneMsg = msgBlock::buildMsg(0, done, 0, nullptr);
    t.requests += packed(doneMsg);
    t.requestDisplays += display(doneMsg, sendingTitle);
    const msgBlock disconnectMsg = msgBlock::buildMsg(0, disconnect, 0, nullptr);
    t.disconnect = packed(disconnectMsg);
    t.disconnectDisplay = display(disconnectMsg, sendingTitle);
    // The client ID is 1 here, on the second connection, and 0 in the messages of the first.
    const msgBlock shutDownMsg = msgBlock::buildMsg(1, shutDownServer, 0, nullptr);
    t.shutDown = packed(shutDownMsg);
    t.shutDownDisplay = display(shutDownMsg, sendingTitle);
}

const std::string& requestBytes() { return texts().requests; }
const std::string& disconnectBytes() { return texts().disconnect; }
const std::string& shutDownBytes() { return texts().shutDown; }
const std::string& requestDisplays() { return texts().requestDisplays; }
const std::string& disconnectDisplay() { return texts().disconnectDisplay; }
const std::string& shutDownDisplay() { return texts().shutDownDisplay; }

std::string completedConsole(const std::string& collected)
{
    // Needs prepareClientTexts to have run; before it the three displays are empty and the result
    // would be wrong without any error.
    return requestDisplays() + collected + disconnectDisplay() + shutDownDisplay() + "\n\n";
}

std::string stored(const std::string& name, std::uint64_t bytes)
{
    return storing(name) + wrote(bytes);
}

std::string storedIncomplete(const std::string& name, std::uint64_t bytes)
{
    return storing(name) + incomplete(name, bytes);
}

std::string everyPair(const std::string& pairLines)
{
    std::string lines;
    // The count must equal the number of pairs in prepareClientTexts, as each request gets its own
    // answer.
    for (int pair = 0; pair < 20; ++pair)
        lines += pairLines;
    return lines;
}

}  // namespace clientTexts
