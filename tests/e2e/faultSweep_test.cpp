// The fault sweep: for each platform call that the fault injection wraps, the client holds a whole
// conversation with the test server once for each chosen call k of that function, with call k
// failing (fileclient_with_fault, faultedClient.cpp): every k of a function that a complete run
// calls a few times, and the first, the last and a spread between of one called some thousands of
// times. After each run:
// - the process ended by itself within the bound, with the status that the failure calls for;
// - its console, less the collector's lines, is the one that the failure calls for, up to its last
//   report; standard error holds the failure's message box or the C++ runtime's end of a thread's
//   uncaught exception, if the failure calls for one, and nothing else (no sanitizer report);
// - nothing was written outside cData, and each file there holds what the collector's lines say:
//   the served bytes whole after a wrote line, the first bytes of them after a write error or an
//   incomplete line (as many as it gives), nothing of another file;
// - a run that completes took every answer and sent every byte of its conversation.
#include "EndToEnd.h"
#include "collectorLines.h"
#include "fault.h"
#include "messageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fault {

// How GoogleTest shows a parameter of the sweep.
void PrintTo(Fn fn, std::ostream* os)
{
    *os << nameOf(fn);
}

}  // namespace fault

namespace {

using fault::Fn;
using namespace clientTexts;
namespace fs = std::filesystem;

// The served files, of 32 and 8 pieces, the last one short: a complete run makes some thousands of
// calls of recv and of the queue's mutex.
const std::map<std::string, std::string>& servedFiles()
{
    static const std::map<std::string, std::string> files = {{implementationFile, everyByteValue(8000)},
                                                             {headerFile, everyByteValue(2000)}};
    return files;
}

// ---- What a run must end with when one call fails

// One way for a run to end: its exit status, its console after the banner, less the collector's
// lines, and its standard error, less the fault layer's counts.
struct Ending {
    int status;
    std::string console;
    std::string errors = "";
};

struct Expected {
    std::vector<Ending> endings;       // one of these
    const char* fileReport = nullptr;  // the collector's line of an answer not stored
    bool banner = true;                // whether the console begins with the banner
};

Expected ending(int status, const std::string& console)
{
    Expected expected;
    expected.endings = {{status, console}};
    return expected;
}

// A run that completes with an answer not stored: status 6 and that answer's line.
Expected notStored(const char* fileReport)
{
    Expected expected = ending(6, completedConsole());
    expected.fileReport = fileReport;
    return expected;
}

// Before the second connection's socket is made or connected: the requests, the collector's
// lines and disconnect.
std::string beforeSecondConnection(unsigned long k)
{
    return k == 1 ? "" : requestDisplays() + disconnectDisplay();
}

// The ends of an exception that no handler catches, on the collector thread: the C++ runtime ends
// the process with SIGABRT (status 128 + 6 from the shell) after its text on standard error.
const int terminated = 134;
const char* const badAllocTerminated =
    "terminate called after throwing an instance of 'std::bad_alloc'\n  what():  std::bad_alloc\n";
const char* const errorOutTerminated = "terminate called after throwing an instance of 'char const*'\n";

// The main thread's console up to each of its displays: where an exception of a display, or of
// what comes between two of them, leaves it.
std::vector<std::string> beforeEachDisplay()
{
    const std::string whole = completedConsole();
    const std::string displayStart = "\n =============================================\n  sending to server";
    std::vector<std::string> prefixes;
    for (auto at = whole.find(displayStart); at != std::string::npos; at = whole.find(displayStart, at + 1))
        prefixes.push_back(whole.substr(0, at));
    return prefixes;
}

// An allocation that fails, wherever it is made:
// - on the main thread, outside the queue: its exception ends in main's catch-all, after the report
//   of showMsg's text stream when the display could not be composed;
// - msgQ's node, which enQ allocates without an exception: the queue's report, status 1;
// - on the collector thread, in storeFile's texts: no handler catches it and the process ends, after
//   the report of trace's text stream when the wrote line could not be composed.
Expected allocationFails()
{
    Expected expected;
    for (const std::string& before : beforeEachDisplay()) {
        expected.endings.push_back({5, before + catchAll});
        expected.endings.push_back({5, before + reported(showMsgStreamFailure) + catchAll});
    }
    expected.endings.push_back({1, requestDisplays() + queueAllocFailure});
    expected.endings.push_back({terminated, requestDisplays(), badAllocTerminated});
    expected.endings.push_back({terminated, requestDisplays() + reported(traceStreamFailure), errorOutTerminated});
    return expected;
}

// msgQ's enQ (main thread) or deQ (collector) ends the process with its report, in the receive loop.
Expected queueEnds(const std::string& failure)
{
    Expected expected;
    expected.endings = {{1, requestDisplays() + queueMutexFailure(failure, "enQ")},
                        {1, requestDisplays() + queueMutexFailure(failure, "deQ")}};
    return expected;
}

// The outcome of a run whose call k of fn fails, from the client's failure rules (the exit status
// table of README). made: the calls of each function in a complete run.
Expected expectedFor(Fn fn, unsigned long k, const std::map<std::string, unsigned long>& made)
{
    switch (fn) {
    case Fn::WSAStartup:
        return ending(5, reported("  error starting sockets\n") + catchAll);
    case Fn::socket:  // the first connection's, then the second's
        return ending(5, beforeSecondConnection(k) + reported("can't create socket") + catchAll);
    case Fn::connect:  // likewise
        return ending(3, beforeSecondConnection(k) + connectFailure);
    case Fn::beginthreadex: {
        Expected expected = ending(4, requestDisplays());
        expected.endings[0].errors = "[debugging] could not start thread to collect files\n";
        return expected;
    }
    case Fn::CreateMutexA: {  // msgQ's, as the process starts
        Expected expected = ending(1, queueCreateFailure);
        expected.banner = false;
        return expected;
    }
    case Fn::newNothrow:  // the nodes of msgQ, in the receive loop
        return ending(1, requestDisplays() + queueAllocFailure);
    case Fn::newThrowing:  // every allocation of the process, the C++ library's own and msgQ's nodes included
        return allocationFails();
    case Fn::CreateFileA: return notStored(cantOpen);
    case Fn::WriteFile: return notStored(writeError);
    case Fn::CloseHandle:
        // Calls 1 to 40 close the answers' files, in order. A file left open refuses every later
        // answer of its name (it is not shared): answers 1 to 38 have one.
        return k <= 38 ? notStored(cantOpen) : ending(0, completedConsole());
    case Fn::WaitForSingleObject: {
        // msgQ's in each enQ and deQ; main's for the collector's end, after its last enQ and
        // while the collector may still take the last messages, whose result is not tested; the
        // last one, msgQ's destruction as the process ends, is not tested either.
        if (k == made.at("WaitForSingleObject"))
            return ending(0, completedConsole());
        Expected expected = queueEnds("wait");
        if (k > made.at("newNothrow"))  // after the enQs: perhaps main's wait for the collector
            expected.endings.push_back({0, completedConsole()});
        return expected;
    }
    case Fn::ReleaseMutex:  // msgQ's; the last one, as the process ends, is not tested
        return k == made.at("ReleaseMutex") ? ending(0, completedConsole()) : queueEnds("release");
    case Fn::send:         // a failed call is made again
    case Fn::recv:         // likewise
    case Fn::select:       // a wait that times out: a failed receive call, made again
    case Fn::ioctlsocket:  // no count of waiting bytes: the wait decides
    case Fn::closesocket:  // not tested
    case Fn::WSACleanup:   // not tested
        return ending(0, completedConsole());
    case Fn::FormatMessageA:  // not swept: see swept
    case Fn::LocalFree:
    case Fn::MessageBoxA:
    case Fn::Sleep:
        break;
    }
    ADD_FAILURE() << "no outcome is known for a failing call of this function";
    return Expected();
}

// Whether a complete run calls fn and a call of it can fail. The system-error box and the message
// boxes are shown only when something else has failed; Sleep cannot fail.
bool swept(Fn fn)
{
    return fn != Fn::FormatMessageA && fn != Fn::LocalFree && fn != Fn::MessageBoxA && fn != Fn::Sleep;
}

class FaultSweep : public EndToEnd, public ::testing::WithParamInterface<Fn> {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        for (const auto& [name, bytes] : servedFiles())
            writeServed(name, bytes);
        // The server's own retry pauses, when a client that has gone leaves answers unsent.
        fault::skipSleeps();
    }

    fault::Guard guard;

    // One whole run of the client with the planned failure ("" for none) against a new server;
    // its checks against expected. Returns the calls that it made of each wrapped function, as the
    // client reported them on ending.
    std::map<std::string, unsigned long> runWith(const std::string& plan, const Expected& expected)
    {
        fs::remove_all(work);
        fs::create_directories(work / "cData");
        serve(serving());
        ClientStart start;
        start.program = FAULTED_CLIENT;
        start.environment = {"FILECLIENT_FAULT=" + plan};
        start.timeLimit = 10;
        const ClientRun run = runClient({"127.0.0.1"}, start);
        const std::vector<std::string> connections = finishServer();

        std::map<std::string, unsigned long> calls;
        std::istringstream errors(run.errors);
        std::string errorText;
        for (std::string line; std::getline(errors, line);) {
            std::istringstream words(line);
            std::string fault, callsWord, name;
            unsigned long count = 0;
            if (words >> fault >> callsWord >> name >> count && fault == "fault" && callsWord == "calls:")
                calls[name] = count;
            else if (line != "Aborted")  // the shell's own line for a command that SIGABRT ended
                errorText += line + "\n";
        }
        expectRun(run, expected, errorText, connections);
        return calls;
    }

    void expectRun(const ClientRun& run, const Expected& expected, const std::string& errorText,
                   const std::vector<std::string>& connections)
    {
        std::string mainText;
        const std::vector<CollectorLine> lines =
            collectorLines(expected.banner ? afterBanner(run.console) : run.console, mainText);
        const auto matches = [&](const Ending& e) {
            return e.status == run.status && e.console == mainText && e.errors == errorText;
        };
        const auto ended = std::find_if(expected.endings.begin(), expected.endings.end(), matches);
        if (ended == expected.endings.end()) {
            ADD_FAILURE() << "the run ended with status " << run.status << " in none of the "
                          << expected.endings.size() << " expected ways; standard error:\n" << errorText
                          << "the console, less the collector's lines:\n" << mainText;
            constexpr std::size_t comparedUpTo = 4;  // a longer list of ways is not compared one by one
            if (expected.endings.size() <= comparedUpTo)
                for (const Ending& e : expected.endings) {
                    EXPECT_EQ(run.status, e.status);
                    EXPECT_SAME_TEXT(mainText, e.console);
                    EXPECT_EQ(errorText, e.errors) << "on standard error";
                }
            return;
        }

        // The files, as the collector's lines say in a run that completes. A run that ends before
        // may have begun a later answer of a file after the file's last line (the process ended
        // between the file's creation and its line): there each file holds the first bytes of the
        // served ones.
        const bool completes = ended->status == 0 || ended->status == 6;
        std::map<std::string, StoredFile> files;
        const std::size_t answers = followAnswers(lines, servedFiles(), files);
        std::set<std::string> present;
        for (const auto& [name, bytes] : servedFiles()) {
            const StoredFile& file = files[name];
            const bool exists = fs::exists(fs::symlink_status(work / "cData" / name));
            if (completes || file.created) {
                EXPECT_EQ(exists, file.created) << name;
            }
            if (!exists)
                continue;
            present.insert(name);
            const std::string kept = storedFile(name);
            if (completes && file.whole)
                EXPECT_SAME_TEXT(kept, bytes) << name;
            else if (completes && file.lengthKnown)
                EXPECT_SAME_TEXT(kept, bytes.substr(0, file.length)) << name;
            else
                EXPECT_SAME_TEXT(kept, bytes.substr(0, kept.size())) << name;
        }
        expectStoredNames(present);
        if (!completes)
            return;
        EXPECT_EQ(answers, 40u) << "answers taken";
        const auto notStored = std::count_if(lines.begin(), lines.end(), [](const CollectorLine& line) {
            return line.kind != CollectorLine::storing && line.kind != CollectorLine::wrote;
        });
        if (expected.fileReport == nullptr)
            EXPECT_EQ(notStored, 0) << "answers not stored";
        else
            EXPECT_NE(run.console.find(expected.fileReport), std::string::npos) << "no line of the answer not stored";
        expectConnections(connections, {requestBytes() + disconnectBytes(), shutDownBytes()});
    }
};

// Every call of a function that a complete run makes at most everyCallUpTo times; of one made more
// often, the first and the last spreadEnds calls and spreadMiddle calls evenly between them.
std::vector<unsigned long> chosenCalls(unsigned long made)
{
    constexpr unsigned long everyCallUpTo = 64, spreadEnds = 10, spreadMiddle = 12;
    std::vector<unsigned long> calls;
    if (made <= everyCallUpTo) {
        for (unsigned long k = 1; k <= made; ++k)
            calls.push_back(k);
        return calls;
    }
    for (unsigned long k = 1; k <= spreadEnds; ++k)
        calls.push_back(k);
    const unsigned long first = spreadEnds + 1, last = made - spreadEnds;
    for (unsigned long i = 1; i <= spreadMiddle; ++i)
        calls.push_back(first + (last - first) * i / (spreadMiddle + 1));
    for (unsigned long k = last + 1; k <= made; ++k)
        calls.push_back(k);
    return calls;
}

TEST_P(FaultSweep, EachFailingCallEndsTheRunAsItShould)
{
    const Fn fn = GetParam();
    const std::string name = fault::nameOf(fn);
    const std::map<std::string, unsigned long> made = runWith("", ending(0, completedConsole()));
    ASSERT_FALSE(HasFailure()) << "a run without failures went wrong";
    ASSERT_EQ(made.count(name), 1u) << "the client reported no count of its calls";
    if (!swept(fn)) {
        if (fn != Fn::Sleep) {
            EXPECT_EQ(made.at(name), 0u) << "a complete run calls " << name << ": sweep it";
        }
        GTEST_SKIP() << "a complete run makes no call of " << name << " that can fail";
    }

    // The first call at least: select is called only when no byte is waiting yet, which a run
    // without failures may never see.
    const std::vector<unsigned long> calls = chosenCalls(std::max(made.at(name), 1ul));
    for (unsigned long k : calls) {
        const std::string plan = name + " " + std::to_string(k);
        SCOPED_TRACE("FILECLIENT_FAULT=" + plan);
        runWith(plan, expectedFor(fn, k, made));
    }
    std::cout << "fault sweep: " << calls.size() << " runs, each failing one of the " << made.at(name)
              << " calls of " << name << " that a complete run makes\n";
}

std::string testNameOf(const ::testing::TestParamInfo<Fn>& call)
{
    return fault::nameOf(call.param);
}

INSTANTIATE_TEST_SUITE_P(EveryWrappedCall, FaultSweep, ::testing::ValuesIn(fault::everyFn), testNameOf);

}  // namespace

