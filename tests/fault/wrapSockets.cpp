// Wrappers of the Winsock calls: WSAStartup, WSACleanup, socket, connect, send, recv, closesocket.
// The last four pass through to POSIX, so their failures are reported through errno.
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
