// What the client under test should send and print, made with the system's own message record,
// codec and display, so that the tests compare with the real formats rather than copies of them.
//
// The displays are composed by capturing std::cout: call prepareClientTexts once while no other
// thread writes to the console (before a server starts), then use the rest from any thread.
#ifndef TESTS_E2E_CLIENTTEXTS_H
#define TESTS_E2E_CLIENTTEXTS_H

#include <cstdint>
#include <string>

namespace clientTexts {

constexpr const char* implementationFile = "CSocket.cpp";
constexpr const char* headerFile = "CSocket.h";

void prepareClientTexts();

// The client's bytes: the 40 requests and done (892 bytes), then disconnect, on the first
// connection; shutDownServer on the second.
const std::string& requestBytes();
const std::string& disconnectBytes();
const std::string& shutDownBytes();

// The console: the banner up to its end (the credit line is the client's own), the displays of
// the 41 messages before the replies, and those of disconnect and shutDownServer.
extern const char* const bannerStart;
extern const char* const bannerEnd;
const std::string& requestDisplays();
const std::string& disconnectDisplay();
const std::string& shutDownDisplay();
extern const char* const closingNewLines;

// The collector's lines for one answer.
std::string stored(const std::string& name, std::uint64_t bytes);
// The lines of one pair of answers, repeated for each of the 20 pairs of requests.
std::string everyPair(const std::string& pairLines);
std::string incomplete(const std::string& name, std::uint64_t bytes);
extern const char* const openFailure;

// Failure texts.
extern const char* const serverClosed;
extern const char* const receiveGiveUp;
extern const char* const connectFailure;  // connect's report and the conversation's line
extern const char* const unpackFailure;   // errorOut's report of a bad received length
extern const char* const catchAll;

}  // namespace clientTexts

#endif
