// What the client under test should send and print, made with the system's own message record,
// codec and display, so that the tests compare with the real formats rather than copies of them;
// the console texts it shares with the other tests are consoleTexts' (tests/common).
//
// The displays are composed by capturing std::cout: call prepareClientTexts once while no other
// thread writes to the console (before a server starts), then use the rest from any thread.
#ifndef TESTS_E2E_CLIENTTEXTS_H
#define TESTS_E2E_CLIENTTEXTS_H

#include "consoleTexts.h"

#include <cstdint>
#include <string>

namespace clientTexts {

using namespace consoleTexts;

constexpr const char* implementationFile = "CSocket.cpp";
constexpr const char* headerFile = "CSocket.h";

void prepareClientTexts();

// The client's bytes: the 40 requests and done (892 bytes), then disconnect, on the first
// connection; shutDownServer on the second.
const std::string& requestBytes();
const std::string& disconnectBytes();
const std::string& shutDownBytes();

// The console after the banner: the displays of the 41 messages before the replies, and those of
// disconnect and shutDownServer.
const std::string& requestDisplays();
const std::string& disconnectDisplay();
const std::string& shutDownDisplay();
// The console after the banner of a run that completes: the 41 displays, the collector's lines
// (collected), the displays of disconnect and shutDownServer and the two closing new lines.
std::string completedConsole(const std::string& collected = "");

// The collector's lines for one answer: stored up to its end_file, or closed before it.
std::string stored(const std::string& name, std::uint64_t bytes);
std::string storedIncomplete(const std::string& name, std::uint64_t bytes);
// The lines of one pair of answers, repeated for each of the 20 pairs of requests.
std::string everyPair(const std::string& pairLines);

// errorOut's report of a bad received length.
extern const std::string unpackFailure;

}  // namespace clientTexts

#endif
