// WriteFile, slowed: in a client linked with --wrap=WriteFile (fileclient_slowdisk), every WriteFile
// first takes BENCH_WRITE_DELAY_US microseconds (default 100), as a slow disk or a network share
// would, and then writes as usual; so the collector falls behind the network. The delay is spent
// spinning: a sleep that short would take some 50 us more than asked.
#include "platform.h"

#include <chrono>
#include <cstdlib>

extern "C" BOOL __real_WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);

namespace {

const std::chrono::microseconds delay = [] {
    const char* text = std::getenv("BENCH_WRITE_DELAY_US");
    return std::chrono::microseconds(text != nullptr ? std::atol(text) : 100);
}();

}  // namespace

extern "C" BOOL __wrap_WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
    }
    return __real_WriteFile(file, buffer, count, written, overlapped);
}
