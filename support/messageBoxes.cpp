// The system-error and thread-ID message boxes.
#include "Win32Utils.h"

namespace Win32Utils {

void showSystemError(const char* caption, DWORD code)
{
    char* description = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&description), 0, nullptr);
    if (length == 0) {
        // The system has no description for the code, and no buffer was allocated to free.
        MessageBoxA(nullptr, "the system has no description of this error", caption, MB_OK);
        return;
    }
    MessageBoxA(nullptr, description, caption, MB_OK);
    LocalFree(description);
}

void showThreadID(HWND owner, const char* caption)
{
    std::string text = makeString("thread ID = ", GetCurrentThreadId());
    MessageBoxA(owner, text.c_str(), caption, MB_OK);
}

void reportMakeStringFailure()
{
    showSystemError("construct ostrstream failed in makeString", GetLastError());
    throw "\n --- strstream ctor failed in Win32Utils::makeString(...) ---\n";
}

}  // namespace Win32Utils
