// The wait before each receive call of a connection: a call that sees neither a byte nor the
// connection's end within 3 s has failed. CSocket's receives make it, and so does the benchmarks'
// same-pattern program, so that both make the same system calls. The end-to-end tests build a
// client with a shorter wait by compiling receiveWait.cpp with FILECLIENT_RECEIVE_WAIT_MS.
#ifndef SOCKET_RECEIVEWAIT_H
#define SOCKET_RECEIVEWAIT_H

#include "platform.h"

// Whether bytes, or the connection's end, reach s within the receive wait. Bytes already waiting,
// as they are for most calls, are seen with one cheap look (FIONREAD); otherwise Winsock 1.1's
// select waits for them, and leaves the socket as it was when it times out (a receive time-out
// option would not).
bool bytesArrive(SOCKET s);

#endif
