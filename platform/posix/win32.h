// Our Win32 and Winsock 1.1 layer over POSIX: the declarations of every platform call the system
// makes, with the types, constants and behaviour it relies on. Reached only through platform.h.
//
// Promises:
// - Widths are the platform's: DWORD is 32 bits, HANDLE a pointer, SOCKET a descriptor.
// - Sockets pass through to POSIX (socket, send, recv, connect, bind, listen, accept, htons,
//   inet_addr); closesocket closes the descriptor. WSAStartup makes send on a connection that the
//   peer has closed fail with SOCKET_ERROR instead of raising SIGPIPE.
// - select passes through too, with fd_set, FD_ZERO, FD_SET and timeval; a set holds sockets
//   below FD_SETSIZE. Its first argument, which Winsock ignores, must be the highest socket + 1.
// - ioctlsocket serves FIONREAD only: the bytes waiting on a socket, 0 once only its end is left.
// - Descriptors 0, 1 and 2 are open from the start of the process (on /dev/null when it was
//   started without them), so no socket or file ever takes the place of a standard stream.
// - A mutex is owned by the thread that took it and may be taken again by its owner without
//   blocking; it is free once released as often as taken. ReleaseMutex by a non-owner fails.
// - A critical section may be entered again by its owner, like a Win32 one.
// - _beginthreadex gives a handle that stays valid after the thread has ended, until it has been
//   closed with CloseHandle; WaitForSingleObject on it returns once the thread has ended.
// - CloseHandle serves mutexes, threads and files. An object lives until its last handle is closed
//   and no thread waits on it any more, so closing a handle under a pending wait is safe.
// - A closed handle, or any value that was never a handle, names no object in any thread, also
//   once a new object has taken the closed one's place: every call fails on it (last error EBADF).
//   A call on a handle of another kind fails (last error EINVAL). At most 4096 handles are open at
//   once; one more fails with EMFILE.
// - CreateFileA maps '\' to '/'; CREATE_ALWAYS creates or truncates; share mode 0 refuses any other
//   opener (within and across processes) while the file is open, and is refused while another
//   opener has it open. Any other share mode is taken as sharing everything. It never waits, and it
//   opens regular files only: a name under which a FIFO, a socket, a device or a folder exists fails.
// - A synchronous WriteFile on a disk file writes everything or fails, and reports the bytes written.
// - GetLastError is per thread; the layer's error codes are errno values, and FormatMessageA gives
//   the system's text for them in a buffer that it allocates and LocalFree frees; a call without
//   FORMAT_MESSAGE_FROM_SYSTEM and FORMAT_MESSAGE_ALLOCATE_BUFFER fails.
// - MessageBoxA has no window: it writes its caption and text to standard error and returns IDOK.
#ifndef PLATFORM_POSIX_WIN32_H
#define PLATFORM_POSIX_WIN32_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include <pthread.h>

// ---- types
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef void* HWND;
typedef void* HLOCAL;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Calling conventions mean nothing here.
#define WINAPI

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- waits and handles
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define INVALID_HANDLE_VALUE ((HANDLE)(std::intptr_t)-1)

// ---- files
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u

// ---- messages and errors
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define MB_OK 0x00000000u
#define IDOK 1

// ---- Winsock 1.1
typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | (((WORD)((BYTE)(high))) << 8)))
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// ---- critical sections: re-entrant for their owner
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

extern "C" {

// Winsock start-up and clean-up; closing a socket; the bytes waiting on one.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup(void);
int closesocket(SOCKET s);
// FIONREAD only; u_long and FIONREAD are POSIX's own.
int ioctlsocket(SOCKET s, long command, u_long* argument);

// Kernel objects.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Errors and threads.
DWORD GetLastError(void);
void SetLastError(DWORD code);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments);
HLOCAL LocalFree(HLOCAL memory);
DWORD GetCurrentThreadId(void);
void Sleep(DWORD milliseconds);

// Files.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);

// The user interface.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The runtime's thread start.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                              void* argument, unsigned initFlag, unsigned* threadId);

}  // extern "C"

#endif
