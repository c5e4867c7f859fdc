// The wait before each receive call of a connection (see receiveWait.h).
#include "receiveWait.h"

namespace {

// How long one receive call waits for its first byte. Ten failed calls end a stalled transfer,
// while a server that sends now and then goes on.
#ifdef FILECLIENT_RECEIVE_WAIT_MS
constexpr long receiveWaitMs = FILECLIENT_RECEIVE_WAIT_MS;
#else
constexpr long receiveWaitMs = 3000;
#endif

}  // namespace

bool bytesArrive(SOCKET s)
{
    u_long waiting = 0;
    if (ioctlsocket(s, FIONREAD, &waiting) == 0 && waiting > 0)
        return true;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{};
    wait.tv_sec = receiveWaitMs / 1000;
    wait.tv_usec = receiveWaitMs % 1000 * 1000;
    return select(static_cast<int>(s) + 1, &readable, nullptr, nullptr, &wait) > 0;
}
