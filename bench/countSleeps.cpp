// Sleep, counted: in a client linked with --wrap=Sleep (fileclient_sleeps), every Sleep is counted
// by its duration and then made as usual. When the process ends through the runtime, one line goes
// to standard error:
//   sleeps: 100 ms x <count>, 50 ms x <count>, other x <count> (<total> ms)
// so that a benchmark can tell a run's fixed pauses without tracing the process, which slows it.
#include "platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" void __real_Sleep(DWORD milliseconds);

namespace {

std::atomic<unsigned> hundreds{0};
std::atomic<unsigned> fifties{0};
std::atomic<unsigned> others{0};
std::atomic<unsigned long> otherMilliseconds{0};

void report()
{
    std::fprintf(stderr, "sleeps: 100 ms x %u, 50 ms x %u, other x %u (%lu ms)\n", hundreds.load(), fifties.load(),
                 others.load(), otherMilliseconds.load());
}

const bool reporting = std::atexit(report) == 0;

}  // namespace

extern "C" void __wrap_Sleep(DWORD milliseconds)
{
    if (milliseconds == 100) {
        ++hundreds;
    } else if (milliseconds == 50) {
        ++fifties;
    } else {
        ++others;
        otherMilliseconds += milliseconds;
    }
    __real_Sleep(milliseconds);
}
