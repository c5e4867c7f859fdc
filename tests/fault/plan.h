// The wrappers' side of the injection: what to do with one call, and where to record it.
// Nothing here allocates through operator new, so the operator new replacements may use all of it.
#ifndef TESTS_FAULT_PLAN_H
#define TESTS_FAULT_PLAN_H

#include "fault.h"

#include <cstddef>
#include <cstdint>

namespace fault {
namespace detail {

struct Decision {
    bool seen;          // false on a bypassed thread: pass the call on and record nothing
    bool fail;          // fail the call the platform's way
    std::size_t limit;  // the most bytes to pass on (SIZE_MAX when unlimited)
    bool skip;          // a WriteFile: pass nothing on and report reported bytes written
    std::uint32_t reported;
};

// Counts a call of fn (unless the thread is bypassed) and says what to do with it.
Decision next(Fn fn);

// Records a send, recv or WriteFile call that has returned.
void record(Fn fn, const Transfer& transfer);
// Records a Sleep duration; true when the Sleep is to return at once.
bool recordSleep(std::uint32_t milliseconds);
// Journals a call that has returned, when the journal is kept and the call was seen.
void journal(const Decision& decision, Fn fn, std::intptr_t subject, bool failed);

// Memory whose LocalFree was refused, for reset() to free; and memory about to be freed by a
// LocalFree that passed, which reset() must then leave alone.
void keep(void* memory);
void forget(void* memory);

}  // namespace detail
}  // namespace fault

#endif
