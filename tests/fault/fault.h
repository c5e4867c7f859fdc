// Test-only fault injection for the native build: makes chosen calls of the platform fail the way
// the platform reports failure, move fewer bytes than asked, or (writes) report bytes they skipped,
// and records what was asked.
//
// A program gets it by linking faultinject (fileclient_test's FAULTS flag). Its link then wraps
// the platform's functions of Fn (GNU ld --wrap), so each call made from the program's own code,
// its objects and static libraries, goes through a wrapper here; calls made inside shared libraries
// are not seen. The two operator new of Fn are replaced instead, as the language allows: every
// allocation of the process reaches them, the C++ library's own too, so that a test can make a
// string or a text stream run out of memory. Without a plan a wrapper or a replacement counts the
// call and passes it on.
//
// Counting: the calls of each function are numbered 1, 2, ... from the last reset(), over all
// threads, in the order they enter the wrapper. Plans name calls relative to now: nth 1 is the
// next call of that function made by any thread.
//
// A failed call fails the platform's way and reaches nothing; wrappedCalls.def lists every
// wrapped call with the way it fails, and says how to wrap one more.
//
// A limited call (send, recv, WriteFile only) passes at most the given number of bytes on to the
// platform and reports what the platform did with them: a short send, receive or write.
// A skipped write (WriteFile only) reaches nothing and succeeds, reporting the given number of
// bytes as written, whatever it was asked for: a stand-in for a file larger than a test can write.
//
// Records, kept from the last reset() in the order the calls returned: every send, recv and
// WriteFile call (transfers) and every Sleep duration (sleeps), at most recordLimit of each
// function; calls() counts them all.
//
// The journal, kept from startJournal() to the next reset() in the order the calls returned, at
// most recordLimit of them: every call of every function but the two operator new, with what it
// acted on and whether it failed, so that a test can see the order of calls across functions (the
// sockets closed, then Winsock cleaned up). Until startJournal() it costs a call one atomic load.
//
// A thread inside a Bypass scope (a test's own peer or server thread) is invisible here: its calls
// are neither counted, planned, recorded nor journalled, and its Sleeps are real.
//
// A held function (hold) makes each of its calls wait, counted but before it does anything, until
// the function is released; a test can thus keep a thread at a call (the collector at its write)
// while it looks at what the others do.
//
// A plan lasts until reset(); once a function has one, each of its calls takes a lock. Otherwise a
// call costs an atomic increment, and for a recorded function one short lock. Every function is
// thread-safe. In a death test, plan inside the statement: the child may be a fresh run of the
// program.
//
// Use:
//   fault::Guard guard;                   // one per test
//   fault::skipSleeps();                  // the retry pauses take no time
//   fault::fail(fault::Fn::send, 1, 99);  // the next 99 sends fail
//   ...                                   // the code under test
//   EXPECT_EQ(fault::calls(fault::Fn::send), 100u);
//   EXPECT_EQ(fault::transfers(fault::Fn::send).back().buffer, record);
//   fault::startJournal();                // then: the order of calls across functions
//   EXPECT_EQ(fault::journal().back().fn, fault::Fn::WSACleanup);
#ifndef TESTS_FAULT_FAULT_H
#define TESTS_FAULT_FAULT_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fault {

// The wrapped functions, in the order of wrappedCalls.def.
enum class Fn {
#define FAULT_CALL(name, symbol, code) name,
#include "wrappedCalls.def"
#undef FAULT_CALL
};
// Every one of them, in the same order, and how many there are.
inline constexpr Fn everyFn[] = {
#define FAULT_CALL(name, symbol, code) Fn::name,
#include "wrappedCalls.def"
#undef FAULT_CALL
};
constexpr std::size_t fnCount = sizeof everyFn / sizeof everyFn[0];

// A count that never runs out: fail(fn, 1, forever) fails every call from the next on.
constexpr unsigned long forever = ~0ul;
// Records kept of each function between resets.
constexpr std::size_t recordLimit = std::size_t{1} << 20;

// One send, recv or WriteFile call as it returned.
struct Transfer {
    std::intptr_t target;  // the socket, or the file's HANDLE
    const void* buffer;    // the buffer the caller passed
    std::size_t length;    // the bytes the caller asked for
    int flags;             // send's or recv's flags; 0 for WriteFile
    long result;           // bytes moved (for WriteFile: reported written), or -1 for a failed call
};

// One call in the journal.
struct Call {
    Fn fn;
    // What the call acted on: the socket (for socket, the one it made; select: 0), the handle (for
    // CreateMutexA, CreateFileA and _beginthreadex, the one they made), WSAStartup's requested
    // version word, Sleep's duration, FormatMessageA's message ID, LocalFree's memory; 0 for
    // WSACleanup and MessageBoxA. A call that failed to make an object names the value it returned.
    std::intptr_t subject;
    bool failed;  // failed the platform's way, planned or not (a planned select times out: no failure)
};

// Forgets every plan, count, record and the journal, stops journalling, releases every held
// function, makes Sleep real again and frees the memory of refused LocalFree calls.
void reset();

// The calls nth to nth + count - 1 from now of fn fail. nth is at least 1.
void fail(Fn fn, unsigned long nth, unsigned long count = 1);
// Each listed call from now of fn fails: fail(Fn::send, {1, 3}) fails the next and the third.
void fail(Fn fn, std::initializer_list<unsigned long> nths);
// The calls nth to nth + count - 1 from now of send, recv or WriteFile move at most bytes.
// A call both failed and limited fails.
void limit(Fn fn, unsigned long nth, std::size_t bytes, unsigned long count = 1);
// The calls nth to nth + count - 1 from now of WriteFile are skipped, each reporting reported bytes
// written. A call both failed and skipped fails; a skip outweighs a limit.
void skipWrites(unsigned long nth, std::uint32_t reported, unsigned long count = 1);

// From now on each call of fn waits, before it does anything, until release(fn) or reset().
// calls(fn) counts a waiting call already.
void hold(Fn fn);
void release(Fn fn);

// The calls of fn since the last reset.
unsigned long calls(Fn fn);
// The recorded calls of send, recv or WriteFile, oldest first.
std::vector<Transfer> transfers(Fn fn);
// The durations that Sleep was asked for, oldest first.
std::vector<std::uint32_t> sleeps();
// While on, Sleep returns at once (after recording its duration); reset() turns it off.
void skipSleeps(bool on = true);

// Journals every call from now on until reset().
void startJournal();
// The journalled calls, oldest first.
std::vector<Call> journal();

// fn's name in Fn ("send", "newThrowing"), a text of static lifetime.
const char* nameOf(Fn fn);

// The error code that a failed call of fn reports (wrappedCalls.def); 0 for functions that
// report none (select, Sleep and the two operator new).
std::uint32_t errorOf(Fn fn);

// fail, limit, skipWrites and transfers throw std::invalid_argument for a function they do not
// serve or an nth of 0.

// Resets on construction and on destruction: one per test keeps plans from leaking into the next.
class Guard {
public:
    Guard() { reset(); }
    ~Guard() { reset(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// While alive, the calls of the thread that made it are invisible to the injection. Nests.
class Bypass {
public:
    Bypass();
    ~Bypass();
    Bypass(const Bypass&) = delete;
    Bypass& operator=(const Bypass&) = delete;
};

}  // namespace fault

#endif
