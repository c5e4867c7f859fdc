// Wrappers of the Win32 kernel, user interface and runtime calls: mutexes, waits, handles, error
// texts, files, message boxes, the thread start and Sleep.
#include "plan.h"

#include "platform.h"

#include <cerrno>
#include <thread>

using fault::Fn;
using fault::detail::next;

namespace {
// Fails a call that reports through the thread's last error.
void setError(Fn fn)
{
    SetLastError(fault::errorOf(fn));
}
}  // namespace

extern "C" {

HANDLE __real_CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
DWORD __real_WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL __real_ReleaseMutex(HANDLE mutex);
BOOL __real_CloseHandle(HANDLE handle);
DWORD __real_FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                            DWORD size, va_list* arguments);
HLOCAL __real_LocalFree(HLOCAL memory);
HANDLE __real_CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL __real_WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
int __real_MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
std::uintptr_t __real__beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                                     void* argument, unsigned initFlag, unsigned* threadId);
void __real_Sleep(DWORD milliseconds);

HANDLE __wrap_CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name)
{
    if (next(Fn::CreateMutexA).fail) {
        setError(Fn::CreateMutexA);
        return nullptr;
    }
    return __real_CreateMutexA(attributes, initialOwner, name);
}

DWORD __wrap_WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (next(Fn::WaitForSingleObject).fail) {
        setError(Fn::WaitForSingleObject);
        return WAIT_FAILED;
    }
    return __real_WaitForSingleObject(handle, milliseconds);
}

BOOL __wrap_ReleaseMutex(HANDLE mutex)
{
    if (next(Fn::ReleaseMutex).fail) {
        setError(Fn::ReleaseMutex);
        return FALSE;
    }
    return __real_ReleaseMutex(mutex);
}

BOOL __wrap_CloseHandle(HANDLE handle)
{
    if (next(Fn::CloseHandle).fail) {
        setError(Fn::CloseHandle);
        return FALSE;
    }
    return __real_CloseHandle(handle);
}

DWORD __wrap_FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                            DWORD size, va_list* arguments)
{
    if (next(Fn::FormatMessageA).fail) {
        setError(Fn::FormatMessageA);
        return 0;
    }
    return __real_FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}

HLOCAL __wrap_LocalFree(HLOCAL memory)
{
    if (next(Fn::LocalFree).fail) {
        fault::detail::keep(memory);
        setError(Fn::LocalFree);
        return memory;
    }
    fault::detail::forget(memory);
    return __real_LocalFree(memory);
}

HANDLE __wrap_CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (next(Fn::CreateFileA).fail) {
        setError(Fn::CreateFileA);
        return INVALID_HANDLE_VALUE;
    }
    return __real_CreateFileA(name, access, shareMode, attributes, disposition, flags, templateFile);
}

BOOL __wrap_WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    const auto decision = next(Fn::WriteFile);
    DWORD done = 0;
    BOOL result = FALSE;
    if (decision.fail) {
        setError(Fn::WriteFile);
    } else if (decision.skip) {
        done = decision.reported;
        result = TRUE;
    } else {
        const DWORD asked = decision.limit < count ? static_cast<DWORD>(decision.limit) : count;
        result = __real_WriteFile(file, buffer, asked, &done, overlapped);
    }
    if (written != nullptr)
        *written = done;
    if (decision.seen) {
        const long moved = result ? static_cast<long>(done) : -1;
        fault::detail::record(Fn::WriteFile,
                              {reinterpret_cast<std::intptr_t>(file), buffer, count, 0, moved});
    }
    return result;
}

int __wrap_MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (next(Fn::MessageBoxA).fail) {
        setError(Fn::MessageBoxA);
        return 0;
    }
    return __real_MessageBoxA(owner, text, caption, type);
}

std::uintptr_t __wrap__beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                                     void* argument, unsigned initFlag, unsigned* threadId)
{
    if (next(Fn::beginthreadex).fail) {
        errno = static_cast<int>(fault::errorOf(Fn::beginthreadex));
        return 0;
    }
    return __real__beginthreadex(security, stackSize, start, argument, initFlag, threadId);
}

void __wrap_Sleep(DWORD milliseconds)
{
    if (next(Fn::Sleep).seen && fault::detail::recordSleep(milliseconds)) {
        std::this_thread::yield();
        return;
    }
    __real_Sleep(milliseconds);
}

}  // extern "C"
