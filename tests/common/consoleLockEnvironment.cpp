// The console lock for every test of a program made with fileclient_test's CONSOLE_LOCK, since the
// operations under test print through it: initialised before the first test, deleted after the last.
#include "Win32Utils.h"

#include <gtest/gtest.h>

namespace {

class ConsoleLockEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Win32Utils::initConsoleLock(); }
    void TearDown() override { Win32Utils::deleteConsoleLock(); }
};

::testing::Environment* const consoleLock =
    ::testing::AddGlobalTestEnvironment(new ConsoleLockEnvironment);

}  // namespace
