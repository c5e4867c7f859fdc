// The console lock for every test of the program: the operations under test print through it.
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
