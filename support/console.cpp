// The console lock, the locked console writer and the error reporter.
#include "Win32Utils.h"

#include <iostream>

namespace Win32Utils {

CRITICAL_SECTION consoleLock;

const char* const traceStreamFailure = "\n  --- strstream ctor failure in Win32Utils::trace(...) ---\n";

namespace {
// The one object every fatal report throws; no handler reads it.
const char* const errorOutThrown = "\n --- Win32Utils::errorOut(...) ---\n";

// Reports in progress on this thread: trace may fail again while errorOut prints through it.
thread_local int reportDepth = 0;
}  // namespace

void initConsoleLock()
{
    InitializeCriticalSection(&consoleLock);
}

void deleteConsoleLock()
{
    DeleteCriticalSection(&consoleLock);
}

void consoleOut(const char* text)
{
    EnterCriticalSection(&consoleLock);
    std::cout << text;
    std::cout.flush();
    LeaveCriticalSection(&consoleLock);
}

void errorOut(const char* text, bool throwing)
{
    if (reportDepth > 0)
        throw errorOutThrown;  // the stream failed again while reporting its own failure
    ++reportDepth;
    try {
        trace("  ", text, "");
    } catch (...) {
        --reportDepth;
        throw;
    }
    --reportDepth;
    if (throwing)
        throw errorOutThrown;
}

}  // namespace Win32Utils
