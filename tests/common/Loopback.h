// Test helper: a connected TCP pair on 127.0.0.1 through an ephemeral port, made with the
// platform's own socket calls in one thread. Winsock must have been started. Both ends are closed
// when the pair goes out of scope.
#ifndef TESTS_COMMON_LOOPBACK_H
#define TESTS_COMMON_LOOPBACK_H

#include "platform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

struct Loopback {
#ifdef _WIN32
    using AddressLength = int;
#else
    using AddressLength = socklen_t;
#endif

    SOCKET client = INVALID_SOCKET;  // made with socket and connect
    SOCKET server = INVALID_SOCKET;  // the listener's accepted end

    Loopback() = default;
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;
    ~Loopback()
    {
        if (client != INVALID_SOCKET)
            closesocket(client);
        if (server != INVALID_SOCKET)
            closesocket(server);
    }

    // Connects the pair; false (with a test failure added) when a step fails.
    bool open()
    {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener == INVALID_SOCKET) {
            ADD_FAILURE() << "socket failed";
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(0);
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        AddressLength length = sizeof address;
        auto* name = reinterpret_cast<sockaddr*>(&address);
        bool ok = bind(listener, name, sizeof address) == 0 && listen(listener, 1) == 0
                  && getsockname(listener, name, &length) == 0;
        if (ok) {
            client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            ok = client != INVALID_SOCKET && connect(client, name, sizeof address) == 0;
        }
        if (ok) {
            server = accept(listener, nullptr, nullptr);
            ok = server != INVALID_SOCKET;
        }
        closesocket(listener);
        if (!ok)
            ADD_FAILURE() << "the loopback pair could not be connected";
        return ok;
    }

    // Receives exactly count bytes on s, or fewer when the connection ends or fails first.
    static std::string receive(SOCKET s, std::size_t count)
    {
        std::string bytes(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            int n = static_cast<int>(recv(s, &bytes[done], static_cast<int>(count - done), 0));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }
};

#endif
