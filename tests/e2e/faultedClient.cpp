// The client program with one planned platform failure, for the fault sweep: the real fileclient
// (its entry point and main) linked with the fault injection, plus this file.
//
// FILECLIENT_FAULT names the failure as "<function> <n>": the n-th call of that wrapped function
// (a name of fault::Fn, as in wrappedCalls.def) fails, counted from the start of the process.
// Without it the run has no failure. Either way the retry pauses take no time, and as the process
// ends the calls that it made of every wrapped function are written to standard error, one line
// each: "fault calls: <function> <count>". A run that a failure aborts leaves no core file.
#include "fault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

// Plans the failure before any global of the program is constructed, so that the calls made while
// they are (msgQ's CreateMutexA) are counted and can fail too.
struct PlannedFailure {
    PlannedFailure()
    {
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        fault::reset();
        fault::skipSleeps();
        const char* plan = std::getenv("FILECLIENT_FAULT");
        if (plan == nullptr || *plan == '\0')
            return;
        char name[64] = "";
        unsigned long nth = 0;
        if (std::sscanf(plan, "%63s %lu", name, &nth) == 2 && nth > 0)
            for (fault::Fn fn : fault::everyFn)
                if (std::strcmp(fault::nameOf(fn), name) == 0) {
                    fault::fail(fn, nth);
                    return;
                }
        std::fprintf(stderr, "FILECLIENT_FAULT: no such plan: %s\n", plan);
        std::_Exit(125);
    }
};

__attribute__((init_priority(101))) PlannedFailure plannedFailure;

// Runs after every exit-time destructor and atexit handler (msgQ's among them), from the dynamic
// linker's finalisers: the counts include the calls made while the process ends.
__attribute__((destructor)) void reportCalls()
{
    for (fault::Fn fn : fault::everyFn)
        std::fprintf(stderr, "fault calls: %s %lu\n", fault::nameOf(fn), fault::calls(fn));
}

}  // namespace
