// Wrappers of the Winsock calls: WSAStartup, WSACleanup, socket, connect, send, recv, select,
// ioctlsocket, closesocket. All but the first two report their failures through errno, and
// ioctlsocket and closesocket through the last error too.
#include "plan.h"

#include "platform.h"

#include <algorithm>
#include <cerrno>

using fault::Fn;
using fault::detail::journal;
using fault::detail::next;
using fault::detail::record;

namespace {
// Gives the planned error as an int, for errno and for WSAStartup, which returns its error code
// directly.
int errnoOf(Fn fn)
{
    return static_cast<int>(fault::errorOf(fn));
}
}  // namespace

extern "C" {

int __real_WSAStartup(WORD versionRequested, LPWSADATA data);
int __real_WSACleanup(void);
SOCKET __real_socket(int family, int type, int protocol);
int __real_connect(SOCKET s, const sockaddr* address, socklen_t length);
ssize_t __real_send(SOCKET s, const void* buffer, std::size_t length, int flags);
ssize_t __real_recv(SOCKET s, void* buffer, std::size_t length, int flags);
int __real_select(int count, fd_set* readable, fd_set* writable, fd_set* failed, timeval* timeout);
int __real_ioctlsocket(SOCKET s, long command, u_long* argument);
int __real_closesocket(SOCKET s);

int __wrap_WSAStartup(WORD versionRequested, LPWSADATA data)
{
    const auto decision = next(Fn::WSAStartup);
    // WSAStartup's result is itself the error code, with 0 for success, so a failed call sets
    // neither errno nor the last error.
    const int result = decision.fail ? errnoOf(Fn::WSAStartup) : __real_WSAStartup(versionRequested, data);
    journal(decision, Fn::WSAStartup, versionRequested, result != 0);
    return result;
}

int __wrap_WSACleanup(void)
{
    const auto decision = next(Fn::WSACleanup);
    int result = SOCKET_ERROR;
    if (decision.fail)
        SetLastError(fault::errorOf(Fn::WSACleanup));
    else
        result = __real_WSACleanup();
    journal(decision, Fn::WSACleanup, 0, result == SOCKET_ERROR);
    return result;
}

SOCKET __wrap_socket(int family, int type, int protocol)
{
    const auto decision = next(Fn::socket);
    SOCKET s = INVALID_SOCKET;
    if (decision.fail)
        errno = errnoOf(Fn::socket);
    else
        s = __real_socket(family, type, protocol);
    journal(decision, Fn::socket, s, s == INVALID_SOCKET);
    return s;
}

// A call failed by decision makes no connection attempt and leaves the socket open, so the caller
// still has to close it.
int __wrap_connect(SOCKET s, const sockaddr* address, socklen_t length)
{
    const auto decision = next(Fn::connect);
    int result = SOCKET_ERROR;
    if (decision.fail)
        errno = errnoOf(Fn::connect);
    else
        result = __real_connect(s, address, length);
    journal(decision, Fn::connect, s, result == SOCKET_ERROR);
    return result;
}

ssize_t __wrap_send(SOCKET s, const void* buffer, std::size_t length, int flags)
{
    const auto decision = next(Fn::send);
    ssize_t result = SOCKET_ERROR;
    if (decision.fail)
        errno = errnoOf(Fn::send);
    else
        result = __real_send(s, buffer, std::min(length, decision.limit), flags);
    // record has no decision to look at, so the bypass is tested here; journal makes that test
    // itself. The record takes the full length asked for, not the limited one, so that a short
    // send shows as such.
    if (decision.seen)
        record(Fn::send, {s, buffer, length, flags, static_cast<long>(result)});
    journal(decision, Fn::send, s, result == SOCKET_ERROR);
    return result;
}

ssize_t __wrap_recv(SOCKET s, void* buffer, std::size_t length, int flags)
{
    const auto decision = next(Fn::recv);
    ssize_t result = SOCKET_ERROR;
    if (decision.fail)
        errno = errnoOf(Fn::recv);
    else
        result = __real_recv(s, buffer, std::min(length, decision.limit), flags);
    // Recording has to wait for the real call, because the buffer holds received bytes only then.
    // Only the first result bytes of it come from this call; a result of 0 or -1 means there are
    // none.
    if (decision.seen)
        record(Fn::recv, {s, buffer, length, flags, static_cast<long>(result)});
    journal(decision, Fn::recv, s, result == SOCKET_ERROR);
    return result;
}

int __wrap_select(int count, fd_set* readable, fd_set* writable, fd_set* failed, timeval* timeout)
{
    const auto decision = next(Fn::select);
    int result = 0;
    if (decision.fail) {
        // An injected failure looks like a timeout: result 0 and no socket ready, but without the
        // wait. The sets must be emptied because they still hold the sockets the caller asked
        // about, which FD_ISSET would otherwise show as ready. A set the caller left out is null
        // and is passed over.
        for (fd_set* set : {readable, writable, failed})
            if (set != nullptr)
                FD_ZERO(set);
    } else {
        result = __real_select(count, readable, writable, failed, timeout);
    }
    // Only SOCKET_ERROR counts as failed, so the injected timeout, with its result of 0, is
    // journaled as a call that did not fail.
    journal(decision, Fn::select, 0, result == SOCKET_ERROR);
    return result;
}

int __wrap_ioctlsocket(SOCKET s, long command, u_long* argument)
{
    const auto decision = next(Fn::ioctlsocket);
    int result = SOCKET_ERROR;
    // The socket keeps its mode and argument is not written. The same planned error goes to errno
    // and the last error, so a caller sees it whichever of the two it reads.
    if (decision.fail) {
        errno = errnoOf(Fn::ioctlsocket);
        SetLastError(fault::errorOf(Fn::ioctlsocket));
    } else {
        result = __real_ioctlsocket(s, command, argument);
    }
    journal(decision, Fn::ioctlsocket, s, result == SOCKET_ERROR);
    return result;
}

int __wrap_closesocket(SOCKET s)
{
    const auto decision = next(Fn::closesocket);
    int result = SOCKET_ERROR;
    // The socket is not closed on this path and its descriptor stays in use until a later
    // closesocket passes.
    if (decision.fail) {
        errno = errnoOf(Fn::closesocket);
        SetLastError(fault::errorOf(Fn::closesocket));
    } else {
        result = __real_closesocket(s);
    }
    journal(decision, Fn::closesocket, s, result == SOCKET_ERROR);
    return result;
}

}  // extern "C"
