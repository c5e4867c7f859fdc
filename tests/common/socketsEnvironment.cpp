// Winsock for every test of a program made with fileclient_test's SOCKETS: started before the first
// test, cleaned up after the last.
#include "Win32Utils.h"

#include <gtest/gtest.h>

namespace {

class SocketsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Win32Utils::startSockets(); }
    void TearDown() override { Win32Utils::stopSockets(); }
};

::testing::Environment* const sockets = ::testing::AddGlobalTestEnvironment(new SocketsEnvironment);

}  // namespace
