// makeString: an optional prefix followed by the value's decimal digits, for the thread-ID type.
#include "Win32Utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MakeStringCase {
    const char* prefix;
    DWORD value;
    const char* expected;
};

TEST(MakeString, PrefixThenDigits)
{
    const MakeStringCase cases[] = {
        {nullptr, 1234, "1234"},
        {"", 1234, "1234"},
        {"thread ID = ", 0, "thread ID = 0"},
        {"thread ID = ", 4294967295u, "thread ID = 4294967295"},
        {nullptr, 4294967295u, "4294967295"},
    };
    for (const MakeStringCase& c : cases) {
        EXPECT_EQ(Win32Utils::makeString(c.prefix, c.value), c.expected)
            << (c.prefix ? c.prefix : "(null)") << c.value;
    }
}

}  // namespace
