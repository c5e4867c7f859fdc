// The plans, counts and records of the injection, shared by the API and the wrappers.
//
// The operator new wrappers reach this code too, so it never allocates through operator new while
// it holds its lock: its own containers take their memory from malloc, and results are copied out
// of them before anything is allocated for the caller. Its state is built before first use and
// never destroyed, because wrapped calls run before main and during exit.
#include "plan.h"

#include "platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// With the linker's symbol wrapping, the __real_ name reaches the unwrapped LocalFree. reset()
// uses it to give back the kept memory without passing through the injection again.
extern "C" HLOCAL __real_LocalFree(HLOCAL memory);

namespace fault {
namespace {

// Holds no state, so memory taken through one instance may be freed through any other. That is why
// two instances always compare equal, and why containers can swap or take over buffers freely.
template <typename T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        void* memory = std::malloc(n * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }
    friend bool operator==(const MallocAllocator&, const MallocAllocator&) { return true; }
    friend bool operator!=(const MallocAllocator&, const MallocAllocator&) { return false; }
};

template <typename T>
using RawVector = std::vector<T, MallocAllocator<T>>;

// Calls first to last (absolute numbers since the last reset) fail, move at most bytes, or are
// skipped and report bytes.
struct Rule {
    // The kind decides what bytes means: unused (0) for failing, the largest transfer for
    // limiting, the count to report for skipping.
    enum Kind { failing, limiting, skipping };
    unsigned long first;
    unsigned long last;
    Kind kind;
    std::size_t bytes;
};

// The atomics let a wrapped call be counted, and pass when nothing is planned or held for it,
// without taking the mutex.
struct State {
    std::atomic<unsigned long> calls[fnCount]{};
    std::atomic<bool> planned[fnCount]{};  // fn has rules: its calls must look at them
    std::atomic<bool> held[fnCount]{};     // fn's calls wait for released; set and cleared under mutex
    std::atomic<bool> skipSleeps{false};
    std::atomic<bool> keeping{false};     // kept is not empty
    std::atomic<bool> journalling{false};  // calls go into journal

    std::mutex mutex;  // guards everything below
    RawVector<Rule> rules[fnCount];
    RawVector<Transfer> transfers[3];  // send, recv, WriteFile
    RawVector<std::uint32_t> sleeps;
    RawVector<Call> journal;
    RawVector<void*> kept;  // memory of refused LocalFree calls
    std::condition_variable released;  // a held function has been released
};

State& state()
{
    static State* const shared = [] {
        // A new expression here could run the operator new wrapper, which would enter state()
        // again while shared is still being initialised. malloc with placement new avoids that.
        void* memory = std::malloc(sizeof(State));
        if (memory == nullptr)
            std::abort();
        return new (memory) State;
    }();
    return *shared;
}

// Per thread, so a bypass on one thread leaves the calls of the others counted. It is a depth
// rather than a flag so that Bypass objects can nest.
thread_local int bypassDepth = 0;

std::size_t indexOf(Fn fn)
{
    return static_cast<std::size_t>(fn);
}

// The slot of transfers for send, recv and WriteFile; throws for any other function.
std::size_t transferSlot(Fn fn, const char* operation)
{
    switch (fn) {
    case Fn::send: return 0;
    case Fn::recv: return 1;
    case Fn::WriteFile: return 2;
    default: throw std::invalid_argument(std::string(operation) + ": serves send, recv and WriteFile only");
    }
}

// Turns call numbers relative to now into absolute ones. After 5 calls of fn, nth 2 with count 3
// gives first 7 and last 9, both included.
void addRules(Fn fn, std::initializer_list<unsigned long> nths, unsigned long count, Rule::Kind kind,
              std::size_t bytes, const char* operation)
{
    if (fn == Fn::Sleep)
        throw std::invalid_argument(std::string(operation) + ": Sleep cannot fail");
    // Every number is checked before the first rule is added, so a rejected list leaves the plan
    // unchanged.
    for (unsigned long nth : nths)
        if (nth == 0)
            throw std::invalid_argument(std::string(operation) + ": calls are numbered from 1");
    if (count == 0)
        return;

    State& s = state();
    const std::size_t i = indexOf(fn);
    std::lock_guard<std::mutex> lock(s.mutex);
    const unsigned long now = s.calls[i].load(std::memory_order_relaxed);
    constexpr unsigned long most = std::numeric_limits<unsigned long>::max();
    for (unsigned long nth : nths) {
        // Both sums stop at the largest value instead of wrapping round. With 5 calls made, nth 2
        // and the largest possible count, the rule runs from 7 to the maximum, which means every
        // later call.
        const unsigned long first = nth > most - now ? most : now + nth;
        const unsigned long last = count - 1 > most - first ? most : first + (count - 1);
        s.rules[i].push_back(Rule{first, last, kind, bytes});
    }
    s.planned[i].store(true, std::memory_order_release);
}

template <typename T>
void release(RawVector<T>& records)
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    RawVector<T>().swap(records);
}

}  // namespace

namespace detail {

// Decides what happens to one call of fn: it is numbered, waits if fn is held, and is then matched
// against the rules. A bypassed call returns before all of this, so it uses up no number and never
// waits.
Decision next(Fn fn)
{
    Decision decision{true, false, std::numeric_limits<std::size_t>::max(), false, 0};
    if (bypassDepth > 0) {
        decision.seen = false;
        return decision;
    }
    State& s = state();
    const std::size_t i = indexOf(fn);
    // fetch_add returns the old value, so the first call after a reset is number 1, and concurrent
    // calls each get their own number.
    const unsigned long call = s.calls[i].fetch_add(1, std::memory_order_relaxed) + 1;
    // The call is already counted when it waits, so calls() shows that it has arrived. A rule
    // added meanwhile counts from after it: nth 1 then means the next call, not the waiting one.
    if (s.held[i].load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.released.wait(lock, [&] { return !s.held[i].load(std::memory_order_relaxed); });
    }
    if (!s.planned[i].load(std::memory_order_acquire))
        return decision;

    std::lock_guard<std::mutex> lock(s.mutex);
    // All matching rules are combined. Limits of 100 and 40 bytes give 40, and among several
    // skipping rules the last one added sets the reported count.
    for (const Rule& rule : s.rules[i]) {
        if (call < rule.first || call > rule.last)
            continue;
        switch (rule.kind) {
        case Rule::failing: decision.fail = true; break;
        case Rule::limiting: decision.limit = std::min(decision.limit, rule.bytes); break;
        case Rule::skipping:
            decision.skip = true;
            decision.reported = static_cast<std::uint32_t>(rule.bytes);
            break;
        }
    }
    return decision;
}

// Keeps the earliest transfers up to recordLimit and drops later ones. errno is restored because
// growing the vector may change it, and the program must see the value its own call left.
void record(Fn fn, const Transfer& transfer)
{
    const int savedErrno = errno;
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto& records = s.transfers[transferSlot(fn, "record")];
        if (records.size() < recordLimit)
            records.push_back(transfer);
    }
    errno = savedErrno;
}

// The pause is recorded whether or not it is to be skipped; the result tells the caller if
// skipping is on.
bool recordSleep(std::uint32_t milliseconds)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sleeps.size() < recordLimit)
        s.sleeps.push_back(milliseconds);
    return s.skipSleeps.load(std::memory_order_relaxed);
}

void journal(const Decision& decision, Fn fn, std::intptr_t subject, bool failed)
{
    State& s = state();
    if (!decision.seen || !s.journalling.load(std::memory_order_acquire))
        return;
    const int savedErrno = errno;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.journal.size() < recordLimit)
            s.journal.push_back(Call{fn, subject, failed});
    }
    errno = savedErrno;
}

void keep(void* memory)
{
    if (memory == nullptr)
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.kept.push_back(memory);
    s.keeping.store(true, std::memory_order_relaxed);
}

// Takes the address off the kept list, with any duplicates, so that reset() does not free it.
// While nothing is kept, it returns without locking.
void forget(void* memory)
{
    State& s = state();
    if (!s.keeping.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.kept.erase(std::remove(s.kept.begin(), s.kept.end(), memory), s.kept.end());
    s.keeping.store(!s.kept.empty(), std::memory_order_relaxed);
}

}  // namespace detail

// Waiting calls are let go as well: held is cleared under the mutex before the notification. Sleep
// skipping is also switched off, so skipSleeps() has to be called after reset(), not before.
void reset()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (std::size_t i = 0; i < fnCount; ++i) {
        s.planned[i].store(false, std::memory_order_relaxed);
        s.held[i].store(false, std::memory_order_relaxed);
        release(s.rules[i]);
        s.calls[i].store(0, std::memory_order_relaxed);
    }
    for (auto& records : s.transfers)
        release(records);
    release(s.sleeps);
    s.journalling.store(false, std::memory_order_relaxed);
    release(s.journal);
    s.skipSleeps.store(false, std::memory_order_relaxed);
    for (void* memory : s.kept)
        __real_LocalFree(memory);
    release(s.kept);
    s.keeping.store(false, std::memory_order_relaxed);
    s.released.notify_all();
}

void fail(Fn fn, unsigned long nth, unsigned long count)
{
    addRules(fn, {nth}, count, Rule::failing, 0, "fault::fail");
}

// Each number is a separate single failure: {2, 5} fails the second and fifth calls from now and
// lets the third and fourth through.
void fail(Fn fn, std::initializer_list<unsigned long> nths)
{
    addRules(fn, nths, 1, Rule::failing, 0, "fault::fail");
}

void limit(Fn fn, unsigned long nth, std::size_t bytes, unsigned long count)
{
    // Called only for its check, which throws for a function that transfers no bytes before any
    // rule is added.
    transferSlot(fn, "fault::limit");
    addRules(fn, {nth}, count, Rule::limiting, bytes, "fault::limit");
}

void skipWrites(unsigned long nth, std::uint32_t reported, unsigned long count)
{
    addRules(Fn::WriteFile, {nth}, count, Rule::skipping, reported, "fault::skipWrites");
}

void hold(Fn fn)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held[indexOf(fn)].store(true, std::memory_order_release);
}

// The flag changes under the mutex so that a waiting call cannot miss the notification between
// testing the flag and going to sleep.
void release(Fn fn)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held[indexOf(fn)].store(false, std::memory_order_release);
    s.released.notify_all();
}

unsigned long calls(Fn fn)
{
    return state().calls[indexOf(fn)].load(std::memory_order_relaxed);
}

std::vector<Transfer> transfers(Fn fn)
{
    const std::size_t slot = transferSlot(fn, "fault::transfers");
    State& s = state();
    // The result is built from this copy after the lock has ended. Its operator new may come back
    // to next() and need the same mutex, which a thread cannot lock twice.
    RawVector<Transfer> copy;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        copy = s.transfers[slot];
    }
    return std::vector<Transfer>(copy.begin(), copy.end());
}

std::vector<std::uint32_t> sleeps()
{
    State& s = state();
    RawVector<std::uint32_t> copy;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        copy = s.sleeps;
    }
    return std::vector<std::uint32_t>(copy.begin(), copy.end());
}

void skipSleeps(bool on)
{
    state().skipSleeps.store(on, std::memory_order_relaxed);
}

// Adds to what the journal already holds; only reset() empties it and stops the recording.
void startJournal()
{
    state().journalling.store(true, std::memory_order_release);
}

std::vector<Call> journal()
{
    State& s = state();
    RawVector<Call> copy;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        copy = s.journal;
    }
    return std::vector<Call>(copy.begin(), copy.end());
}

const char* nameOf(Fn fn)
{
    // The cases are generated from wrappedCalls.def, so a new entry there gets its name here. The
    // return after the switch serves only values without an entry.
    switch (fn) {
#define FAULT_CALL(name, symbol, code) \
    case Fn::name: return #name;
#include "wrappedCalls.def"
#undef FAULT_CALL
    }
    return "";
}

std::uint32_t errorOf(Fn fn)
{
    switch (fn) {
#define FAULT_CALL(name, symbol, code) \
    case Fn::name: return code;
#include "wrappedCalls.def"
#undef FAULT_CALL
    }
    return 0;
}

// Acts on the constructing thread only, so the object must be destroyed on that same thread for
// the depth to balance.
Bypass::Bypass()
{
    ++bypassDepth;
}

Bypass::~Bypass()
{
    --bypassDepth;
}

}  // namespace fault
