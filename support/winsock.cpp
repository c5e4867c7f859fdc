// Winsock 1.1 start-up and clean-up.
#include "Win32Utils.h"

namespace Win32Utils {

void startSockets()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        errorOut("  error starting sockets\n", true);
}

void stopSockets()
{
    WSACleanup();
}

}  // namespace Win32Utils
