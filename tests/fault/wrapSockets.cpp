// Wrappers of the Winsock calls: WSAStartup, WSACleanup, socket, connect, send, recv, select,
// ioctlsocket, closesocket. All but the first two report their failures through errno, and
// ioctlsocket and closesocket through the last error too.
#include "plan.h"

#include "platform.h"

#include <algorithm>
#include <cerrno>

using fault::Fn;
using fault::detail::next;
using fault::detail::record;

namespace {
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
    if (next(Fn::WSAStartup).fail)
        return errnoOf(Fn::WSAStartup);
    return __real_WSAStartup(versionRequested, data);
}

int __wrap_WSACleanup(void)
{
    if (next(Fn::WSACleanup).fail) {
        SetLastError(fault::errorOf(Fn::WSACleanup));
        return SOCKET_ERROR;
    }
    return __real_WSACleanup();
}

SOCKET __wrap_socket(int family, int type, int protocol)
{
    if (next(Fn::socket).fail) {
        errno = errnoOf(Fn::socket);
        return INVALID_SOCKET;
    }
    return __real_socket(family, type, protocol);
}

int __wrap_connect(SOCKET s, const sockaddr* address, socklen_t length)
{
    if (next(Fn::connect).fail) {
        errno = errnoOf(Fn::connect);
        return SOCKET_ERROR;
    }
    return __real_connect(s, address, length);
}

ssize_t __wrap_send(SOCKET s, const void* buffer, std::size_t length, int flags)
{
    const auto decision = next(Fn::send);
    ssize_t result = SOCKET_ERROR;
    if (decision.fail)
        errno = errnoOf(Fn::send);
    else
        result = __real_send(s, buffer, std::min(length, decision.limit), flags);
    if (decision.seen)
        record(Fn::send, {s, buffer, length, flags, static_cast<long>(result)});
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
    if (decision.seen)
        record(Fn::recv, {s, buffer, length, flags, static_cast<long>(result)});
    return result;
}

int __wrap_select(int count, fd_set* readable, fd_set* writable, fd_set* failed, timeval* timeout)
{
    if (next(Fn::select).fail) {
        for (fd_set* set : {readable, writable, failed})
            if (set != nullptr)
                FD_ZERO(set);
        return 0;
    }
    return __real_select(count, readable, writable, failed, timeout);
}

int __wrap_ioctlsocket(SOCKET s, long command, u_long* argument)
{
    if (next(Fn::ioctlsocket).fail) {
        errno = errnoOf(Fn::ioctlsocket);
        SetLastError(fault::errorOf(Fn::ioctlsocket));
        return SOCKET_ERROR;
    }
    return __real_ioctlsocket(s, command, argument);
}

int __wrap_closesocket(SOCKET s)
{
    if (next(Fn::closesocket).fail) {
        errno = errnoOf(Fn::closesocket);
        SetLastError(fault::errorOf(Fn::closesocket));
        return SOCKET_ERROR;
    }
    return __real_closesocket(s);
}

}  // extern "C"
