// Win32Utils: the console writer, diagnostics, message boxes, number text and Winsock start-up
// that both threads of the system share.
//
// Console texts are NUL-terminated strings written byte for byte; they carry their own new lines.
// consoleOut holds consoleLock for one text and its flush, so texts of different threads never mix.
// consoleOut, trace and errorOut may be called only while the console lock is initialised.
#ifndef SUPPORT_WIN32UTILS_H
#define SUPPORT_WIN32UTILS_H

#include "platform.h"

#include <sstream>
#include <string>

namespace Win32Utils {

// The process-wide console lock; entered and left only by consoleOut.
extern CRITICAL_SECTION consoleLock;

void initConsoleLock();
void deleteConsoleLock();

// Writes text to standard output up to its NUL and flushes, holding consoleLock. Throws nothing.
void consoleOut(const char* text);

// Prints text on a new line after four blanks; with throwing set it then throws the address of
// one static text (the reported text is not carried). A stream failure while reporting a stream
// failure throws at once, so nested reports stop after one level.
void errorOut(const char* text, bool throwing);

// The text of a stream that cannot be started or written; reported through errorOut.
extern const char* const traceStreamFailure;

// Writes "\n  ", leading, value (signed decimal for integers) and trailing as one console text.
// The line is composed outside the lock; a stream that is not good is reported as fatal, and
// nothing of the line is printed then.
template <typename T>
void trace(const char* leading, T value, const char* trailing)
{
    std::ostringstream line;
    if (!line.good())
        errorOut(traceStreamFailure, true);
    line << "\n  " << leading << value << trailing;
    if (!line.good())
        errorOut(traceStreamFailure, true);
    consoleOut(line.str().c_str());
}

// Starts Winsock 1.1; a failure is reported as fatal. stopSockets ignores the clean-up's result.
void startSockets();
void stopSockets();

// Shows the system's description of code, a Win32 error code, in a message box under caption.
void showSystemError(const char* caption, DWORD code);

// Shows "thread ID = " and the calling thread's ID in a message box under caption, owned by owner.
void showThreadID(HWND owner, const char* caption);

// Shows the system-error box for the thread's last error, then throws the makeString failure text.
[[noreturn]] void reportMakeStringFailure();

// Returns prefix (nothing when null) followed by value as the stream inserts it by default.
// A stream that is not good, after opening or after writing, is reported with
// reportMakeStringFailure; no string is made from a missing text.
template <typename T>
std::string makeString(const char* prefix, const T& value)
{
    std::ostringstream text;
    if (!text.good())
        reportMakeStringFailure();
    if (prefix != nullptr)
        text << prefix;
    text << value;
    if (!text.good())
        reportMakeStringFailure();
    return text.str();
}

}  // namespace Win32Utils

#endif
