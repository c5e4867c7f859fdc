// What the client under test should send and print.
#include "clientTexts.h"

#include "CSocket.h"
#include "ConsoleCapture.h"
#include "msgBlock.h"

namespace clientTexts {

namespace {

struct Texts {
    std::string requests, disconnect, shutDown;
    std::string requestDisplays, disconnectDisplay, shutDownDisplay;
};

Texts& texts()
{
    static Texts t;
    return t;
}

std::string packed(const msgBlock& m)
{
    char record[CSocket::maxRecordSize];
    return std::string(record, static_cast<std::size_t>(CSocket::pack(record, sizeof record, m)));
}

std::string display(const msgBlock& m)
{
    ConsoleCapture console;
    m.showMsg("sending to server");
    return console.text();
}

msgBlock request(const char* name)
{
    msgBlock m = msgBlock::buildMsg(0, send_file, 0, nullptr);
    msgBlock::stringToMsgBlock(m, name);
    return m;
}

}  // namespace

const char* const bannerStart = "\n ----------------------------------------\n"
                                "\n             Welcome ! \n"
                                "\n          Server is started\n";
const char* const bannerEnd = "\n ==================================="
                              "\n  messenger client requesting files "
                              "\n ===================================\n";
const char* const closingNewLines = "\n\n";
const char* const openFailure = "\n--- can't open file for writing ---\n";
const char* const serverClosed = "\n  --- server closed the connection ---\n";
const char* const receiveGiveUp = "\n  \n  --- recvMsg failed after 10 attempts ---\n";
const char* const connectFailure = "\n    can't connect to server\n  --- can't connect to server ---";
const char* const unpackFailure = "\n    \n  ---- message fails invariant test in unpack ---\n";
const char* const catchAll = "\n --- exception thrown in korvane ---\n";

void prepareClientTexts()
{
    Texts& t = texts();
    if (!t.requests.empty())
        return;
    for (int pair = 0; pair < 20; ++pair) {
        for (const char* name : {implementationFile, headerFile}) {
            const msgBlock m = request(name);
            t.requests += packed(m);
            t.requestDisplays += display(m);
        }
    }
    const msgBlock doneMsg = msgBlock::buildMsg(0, done, 0, nullptr);
    t.requests += packed(doneMsg);
    t.requestDisplays += display(doneMsg);
    const msgBlock disconnectMsg = msgBlock::buildMsg(0, disconnect, 0, nullptr);
    t.disconnect = packed(disconnectMsg);
    t.disconnectDisplay = display(disconnectMsg);
    const msgBlock shutDownMsg = msgBlock::buildMsg(1, shutDownServer, 0, nullptr);
    t.shutDown = packed(shutDownMsg);
    t.shutDownDisplay = display(shutDownMsg);
}

const std::string& requestBytes() { return texts().requests; }
const std::string& disconnectBytes() { return texts().disconnect; }
const std::string& shutDownBytes() { return texts().shutDown; }
const std::string& requestDisplays() { return texts().requestDisplays; }
const std::string& disconnectDisplay() { return texts().disconnectDisplay; }
const std::string& shutDownDisplay() { return texts().shutDownDisplay; }

std::string stored(const std::string& name, std::uint64_t bytes)
{
    return "\n  -- storing file " + name + " --\n    --- wrote " + std::to_string(bytes) + " bytes ---\n";
}

std::string everyPair(const std::string& pairLines)
{
    std::string lines;
    for (int pair = 0; pair < 20; ++pair)
        lines += pairLines;
    return lines;
}

std::string incomplete(const std::string& name, std::uint64_t bytes)
{
    return "\n  -- storing file " + name + " --\n  --- file " + name + " is incomplete, closed after " +
           std::to_string(bytes) + " bytes ---\n";
}

}  // namespace clientTexts
