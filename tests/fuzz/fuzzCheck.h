// The verdict of a fuzz target's own checks: a broken promise is a finding. It is written to
// standard error and the process aborts, which libFuzzer reports as a crash and keeps the input.
#ifndef TESTS_FUZZ_FUZZCHECK_H
#define TESTS_FUZZ_FUZZCHECK_H

#include <string>

[[noreturn]] void fuzzFailure(const std::string& what);

inline void fuzzCheck(bool holds, const char* what)
{
    if (!holds)
        fuzzFailure(what);
}

#endif
