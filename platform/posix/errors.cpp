// The thread's last error and the system's text for an error code.
//
// The layer's error codes are errno values, so their text is the C library's description.
#include "objects.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
thread_local DWORD lastError = 0;

// The description of an error code, or null when the system has none.
const char* describe(DWORD code)
{
    if (code == 0)
        return "Success";
    if (code > 4095 || strerrorname_np(static_cast<int>(code)) == nullptr)
        return nullptr;
    return strerror(static_cast<int>(code));
}
}  // namespace

void posix_layer::setLastErrorFromErrno()
{
    lastError = static_cast<DWORD>(errno);
}

extern "C" DWORD GetLastError(void)
{
    return lastError;
}

extern "C" void SetLastError(DWORD code)
{
    lastError = code;
}

// The system asks only for the text of an error code in a buffer allocated here; any other call
// is refused.
extern "C" DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/,
                                LPSTR buffer, DWORD /*size*/, va_list* /*arguments*/)
{
    const DWORD needed = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if ((flags & needed) != needed || buffer == nullptr) {
        SetLastError(EINVAL);
        return 0;
    }
    const char* text = describe(messageId);
    if (text == nullptr) {
        SetLastError(ENOENT);
        return 0;
    }
    std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) {
        SetLastError(ENOMEM);
        return 0;
    }
    std::memcpy(copy, text, length + 1);
    *reinterpret_cast<char**>(buffer) = copy;
    return static_cast<DWORD>(length);
}

extern "C" HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}
