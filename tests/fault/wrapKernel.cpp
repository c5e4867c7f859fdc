// Wrappers of the Win32 kernel, user interface and runtime calls: mutexes, waits, handles, error
// texts, files, message boxes, the thread start and Sleep.
#include "plan.h"

#include "platform.h"

#include <cerrno>
#include <cstdint>
#include <thread>

using fault::Fn;
using fault::detail::journal;
using fault::detail::next;

namespace {
// Fails a call that reports through the thread's last error.
void setError(Fn fn)
{
    // Serves the calls that report through the last error; _beginthreadex sets errno instead and
    // does not come through here.
    SetLastError(fault::errorOf(fn));
}

// Turns a handle or pointer into the integer that the journal takes as its subject. A null handle
// gives 0 and INVALID_HANDLE_VALUE gives -1, so a failed CreateMutexA is journaled with 0 and a
// failed CreateFileA with -1.
std::intptr_t subjectOf(const void* handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}
}  // namespace

extern "C" {

// With the linker's --wrap option, a call of X goes to __wrap_X and __real_X names the original X.
// The wrappers must call the __real_ names, since the plain name would lead back into the wrapper.
// C linkage keeps these spellings exact.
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

// The pattern of the wrappers here: next is asked once and first, because it counts the call; the
// call is then failed without reaching the system, or passed on; the journal comes last because it
// needs the outcome. Here even its subject, the new handle, exists only after the call.
HANDLE __wrap_CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name)
{
    const auto decision = next(Fn::CreateMutexA);
    HANDLE mutex = nullptr;
    if (decision.fail)
        setError(Fn::CreateMutexA);
    else
        mutex = __real_CreateMutexA(attributes, initialOwner, name);
    journal(decision, Fn::CreateMutexA, subjectOf(mutex), mutex == nullptr);
    return mutex;
}

DWORD __wrap_WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    const auto decision = next(Fn::WaitForSingleObject);
    DWORD result = WAIT_FAILED;
    if (decision.fail)
        setError(Fn::WaitForSingleObject);
    else
        result = __real_WaitForSingleObject(handle, milliseconds);
    // Only WAIT_FAILED counts as a failure; a wait that ends in WAIT_TIMEOUT or WAIT_ABANDONED is
    // journaled as a success.
    journal(decision, Fn::WaitForSingleObject, subjectOf(handle), result == WAIT_FAILED);
    return result;
}

// A call failed by decision never reaches the mutex, so the calling thread still owns it
// afterwards.
BOOL __wrap_ReleaseMutex(HANDLE mutex)
{
    const auto decision = next(Fn::ReleaseMutex);
    BOOL result = FALSE;
    if (decision.fail)
        setError(Fn::ReleaseMutex);
    else
        result = __real_ReleaseMutex(mutex);
    journal(decision, Fn::ReleaseMutex, subjectOf(mutex), !result);
    return result;
}

BOOL __wrap_CloseHandle(HANDLE handle)
{
    const auto decision = next(Fn::CloseHandle);
    BOOL result = FALSE;
    if (decision.fail)
        setError(Fn::CloseHandle);
    else
        result = __real_CloseHandle(handle);
    journal(decision, Fn::CloseHandle, subjectOf(handle), !result);
    return result;
}

DWORD __wrap_FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                            DWORD size, va_list* arguments)
{
    const auto decision = next(Fn::FormatMessageA);
    DWORD length = 0;
    if (decision.fail)
        setError(Fn::FormatMessageA);
    else
        length = __real_FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
    // The subject is the message ID, as there is no handle. A length of 0 is how FormatMessageA
    // reports failure, and a call failed by decision leaves the buffer untouched.
    journal(decision, Fn::FormatMessageA, messageId, length == 0);
    return length;
}

HLOCAL __wrap_LocalFree(HLOCAL memory)
{
    const auto decision = next(Fn::LocalFree);
    // LocalFree reports failure by returning the pointer it was given and success by returning
    // null, so the refused case starts out with the right result.
    HLOCAL result = memory;
    if (decision.fail) {
        fault::detail::keep(memory);
        setError(Fn::LocalFree);
    } else {
        // Must come before the real call: once the memory is freed, another thread may be given
        // the same address, and a late forget could then drop an entry that belongs to the new
        // block.
        fault::detail::forget(memory);
        result = __real_LocalFree(memory);
    }
    journal(decision, Fn::LocalFree, subjectOf(memory), result != nullptr);
    return result;
}

HANDLE __wrap_CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile)
{
    const auto decision = next(Fn::CreateFileA);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (decision.fail)
        setError(Fn::CreateFileA);
    else
        file = __real_CreateFileA(name, access, shareMode, attributes, disposition, flags, templateFile);
    journal(decision, Fn::CreateFileA, subjectOf(file), file == INVALID_HANDLE_VALUE);
    return file;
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
        // The cast cannot truncate, since it is made only when limit is below count, itself a
        // DWORD. With count 12, a limit of 5 passes on 5 bytes and SIZE_MAX passes on all 12.
        const DWORD asked = decision.limit < count ? static_cast<DWORD>(decision.limit) : count;
        result = __real_WriteFile(file, buffer, asked, &done, overlapped);
    }
    if (written != nullptr)
        *written = done;
    if (decision.seen) {
        // The record holds the count asked for beside the bytes reported, so a write of 12 cut to
        // 5 is recorded as 12 and 5. A failed write gives -1, which keeps it apart from a
        // successful write of 0 bytes.
        const long moved = result ? static_cast<long>(done) : -1;
        fault::detail::record(Fn::WriteFile, {subjectOf(file), buffer, count, 0, moved});
    }
    journal(decision, Fn::WriteFile, subjectOf(file), !result);
    return result;
}

int __wrap_MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const auto decision = next(Fn::MessageBoxA);
    int result = 0;
    if (decision.fail)
        setError(Fn::MessageBoxA);
    else
        result = __real_MessageBoxA(owner, text, caption, type);
    journal(decision, Fn::MessageBoxA, 0, result == 0);
    return result;
}

std::uintptr_t __wrap__beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                                     void* argument, unsigned initFlag, unsigned* threadId)
{
    const auto decision = next(Fn::beginthreadex);
    std::uintptr_t thread = 0;
    // _beginthreadex reports failure by returning 0 with the cause in errno. On this path start
    // never runs, so whatever argument points to stays with the caller.
    if (decision.fail)
        errno = static_cast<int>(fault::errorOf(Fn::beginthreadex));
    else
        thread = __real__beginthreadex(security, stackSize, start, argument, initFlag, threadId);
    journal(decision, Fn::beginthreadex, static_cast<std::intptr_t>(thread), thread == 0);
    return thread;
}

void __wrap_Sleep(DWORD milliseconds)
{
    const auto decision = next(Fn::Sleep);
    // The test of seen comes first, so a bypassed thread records nothing and really sleeps.
    // Yielding in place of the skipped Sleep still gives other threads a chance to run when the
    // caller polls in a loop.
    if (decision.seen && fault::detail::recordSleep(milliseconds))
        std::this_thread::yield();
    else
        __real_Sleep(milliseconds);
    journal(decision, Fn::Sleep, milliseconds, false);
}

}  // extern "C"
