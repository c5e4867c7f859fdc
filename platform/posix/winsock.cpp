// Winsock start-up and clean-up, closing a socket and the count of bytes waiting on one. The other
// socket calls are POSIX's own.
#include "objects.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
std::atomic<int> startups{0};

// Winsock's own error codes for its start-up.
constexpr int versionNotSupported = 10092;
constexpr int notInitialised = 10093;
constexpr int badAddress = 10014;
}  // namespace

extern "C" int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (data == nullptr)
        return badAddress;
    if ((versionRequested & 0xFF) == 0)
        return versionNotSupported;
    // A send to a peer that has gone must fail with SOCKET_ERROR, as on Windows, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::memset(data, 0, sizeof *data);
    data->wVersion = versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 32767;
    data->iMaxUdpDg = 65467;
    startups.fetch_add(1);
    return 0;
}

extern "C" int WSACleanup(void)
{
    int current = startups.load();
    while (current > 0 && !startups.compare_exchange_weak(current, current - 1)) {
    }
    if (current == 0) {
        SetLastError(notInitialised);
        return SOCKET_ERROR;
    }
    return 0;
}

extern "C" int closesocket(SOCKET s)
{
    if (::close(s) != 0) {
        posix_layer::setLastErrorFromErrno();
        return SOCKET_ERROR;
    }
    return 0;
}

// Serves FIONREAD only: the bytes that a receive would find waiting now.
extern "C" int ioctlsocket(SOCKET s, long command, u_long* argument)
{
    int waiting = 0;
    if (command != FIONREAD) {
        SetLastError(EINVAL);
        return SOCKET_ERROR;
    }
    if (::ioctl(s, FIONREAD, &waiting) != 0) {
        posix_layer::setLastErrorFromErrno();
        return SOCKET_ERROR;
    }
    *argument = static_cast<u_long>(waiting);
    return 0;
}
