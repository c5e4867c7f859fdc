// The console of a fuzz target: the console lock is initialised, and standard output goes to a
// sink that takes every text whole and keeps nothing, so that millions of inputs print nothing
// while every console text is still composed and written as in a run. Standard error, where
// libFuzzer and the sanitizers report, is left alone.
#ifndef TESTS_FUZZ_FUZZCONSOLE_H
#define TESTS_FUZZ_FUZZCONSOLE_H

// Call once, before the first input. The lock and the sink live until the process ends.
void quietConsole();

#endif
