// The client's console texts that tests expect, byte for byte, each kept here once.
#ifndef TESTS_COMMON_CONSOLETEXTS_H
#define TESTS_COMMON_CONSOLETEXTS_H

#include <cstdint>
#include <string>

namespace consoleTexts {

// The start-up banner, its credit line included; kept in banner.txt, which the usage test of the
// real program reads as well.
extern const char* const banner;

// The collector's lines for one file: the storing line (no line end), then the wrote line, or the
// incomplete line of a file closed before its end_file came; the open-failure and write-error lines.
inline std::string storing(const std::string& name)
{
    return "\n  -- storing file " + name + " --";
}
inline std::string wrote(std::uint64_t bytes)
{
    return "\n    --- wrote " + std::to_string(bytes) + " bytes ---\n";
}
inline std::string incomplete(const std::string& name, std::uint64_t bytes)
{
    return "\n  --- file " + name + " is incomplete, closed after " + std::to_string(bytes) + " bytes ---\n";
}
inline constexpr const char* cantOpen = "\n--- can't open file for writing ---\n";
inline constexpr const char* writeError = "\n  --- error writing file ---\n";

// The transfers' reports: a send or a receive that gives up, a peer that closed the connection,
// and an operation whose message fails the invariant test.
inline constexpr const char* sendGiveUp = "\n  \n  --- sendMsg failed after 100 attempts ---\n";
inline constexpr const char* receiveGiveUp = "\n  \n  --- recvMsg failed after 10 attempts ---\n";
inline constexpr const char* serverClosed = "\n  --- server closed the connection ---\n";
inline std::string invariantFailure(const std::string& operation)
{
    return "\n  ---- message fails invariant test in " + operation + " ---\n";
}

// The queue's reports, which it prints itself: a node it cannot allocate, a mutex it cannot create,
// and a mutex that operation ("enQ" or "deQ") cannot take or release (failure "wait" or "release").
inline constexpr const char* queueAllocFailure = "\n  --- memory alloc failure in mtqueue::enQ(...) ---\n";
inline constexpr const char* queueCreateFailure = "\n  --- mutex create failure in mtqueue::mtqueue() ---\n";
inline std::string queueMutexFailure(const std::string& failure, const std::string& operation)
{
    return "\n  --- mutex " + failure + " failure in mtqueue::" + operation + "(...) ---\n";
}

// The reports, through errorOut, of a text stream that runs out of memory in trace and in showMsg.
inline constexpr const char* traceStreamFailure = "\n  --- strstream ctor failure in Win32Utils::trace(...) ---\n";
inline constexpr const char* showMsgStreamFailure = "\n  --- strstream ctor failure in showMsg(...) ---\n";

// A connection that cannot be made: connect's report, then the conversation's own line.
inline constexpr const char* connectFailure = "\n    can't connect to server\n  --- can't connect to server ---";
// main's catch-all.
inline constexpr const char* catchAll = "\n --- exception thrown in korvane ---\n";

}  // namespace consoleTexts

#endif
