// A thread started with _beginthreadex leaves a handle that stays valid after the thread has
// ended, until it is closed: it can be waited on then, again and again.
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Started {
    DWORD id = 0;
};

unsigned WINAPI run(void* argument)
{
    static_cast<Started*>(argument)->id = GetCurrentThreadId();
    return 0;
}

TEST(Thread, ItsHandleStaysValidAfterTheThreadHasEndedUntilItIsClosed)
{
    Started started;
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &run, &started, 0, &id));
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);

    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(started.id, id) << "the thread ran, and reported its own ID";
    EXPECT_NE(started.id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the ended thread's handle is still valid";
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
}

}  // namespace
