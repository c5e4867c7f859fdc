// mtqueue: order, the list's two ends, its own copies, the empty-queue report, what a taken
// msgBlock changes, and freeing what is still queued.
#include "ConsoleCapture.h"
#include "msgBlock.h"
#include "mtqueue.h"
#include "otherThread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// The list as the queue keeps it.
struct mtqueueTestAccess {
    template <typename T>
    static const void* newest(const mtqueue<T>& q) { return q.m_newest; }
    template <typename T>
    static const void* oldest(const mtqueue<T>& q) { return q.m_oldest; }
    template <typename T>
    static HANDLE mutex(const mtqueue<T>& q) { return q.m_hMutex; }

    // Whether the links agree with both ends and the count, walked from each end.
    template <typename T>
    static bool wellLinked(mtqueue<T>& q)
    {
        using node = typename mtqueue<T>::node;
        std::int32_t forward = 0;
        node* last = nullptr;
        for (node* n = q.m_newest; n != nullptr; n = n->older()) {
            if (n->newer() != last)
                return false;
            last = n;
            ++forward;
        }
        if (last != q.m_oldest)
            return false;
        std::int32_t backward = 0;
        for (node* n = q.m_oldest; n != nullptr; n = n->newer())
            ++backward;
        return forward == q.size() && backward == q.size();
    }
};

namespace {

using access = mtqueueTestAccess;

// Counts live instances. It has no copy constructor, so a queue that used one would not compile.
struct Counted {
    static int live;
    int value = 0;
    Counted() { ++live; }
    explicit Counted(int v) : value(v) { ++live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted& other) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(Mtqueue, NewQueueIsEmpty)
{
    mtqueue<int> q;
    EXPECT_EQ(q.size(), 0);
    EXPECT_EQ(access::newest(q), nullptr);
    EXPECT_EQ(access::oldest(q), nullptr);
}

TEST(Mtqueue, OneValueInAndOutLeavesBothEndsNull)
{
    mtqueue<int> q;
    int taken = 0;
    for (int value : {7, 8}) {
        q.enQ(value);
        EXPECT_EQ(q.size(), 1);
        EXPECT_NE(access::newest(q), nullptr);
        EXPECT_EQ(access::newest(q), access::oldest(q));
        EXPECT_TRUE(access::wellLinked(q));

        q.deQ(taken);
        EXPECT_EQ(taken, value);
        EXPECT_EQ(q.size(), 0);
        EXPECT_EQ(access::newest(q), nullptr);
        EXPECT_EQ(access::oldest(q), nullptr);
    }
}

TEST(Mtqueue, KeepsItsOwnCopiesInOrder)
{
    mtqueue<std::string> q;
    std::string value;
    for (const char* text : {"one", "two", "three", "four"}) {
        value = text;
        q.enQ(value);
        value = "changed after enQ";
        EXPECT_TRUE(access::wellLinked(q));
    }
    for (const char* text : {"one", "two", "three", "four"}) {
        q.deQ(value);
        EXPECT_EQ(value, text);
        EXPECT_TRUE(access::wellLinked(q));
    }
    EXPECT_EQ(q.size(), 0);
}

// One thread puts while another takes; the taker sees every value once, in order, and every count
// it reads is a count the queue has had.
TEST(Mtqueue, OrderHoldsAcrossTwoThreadsRunningAtOnce)
{
    constexpr int count = 20000;
    mtqueue<int> q;
    std::thread producer([&q] {
        for (int i = 0; i < count; ++i)
            q.enQ(i);
    });
    int taken = 0;
    while (taken < count) {
        const std::int32_t size = q.size();
        ASSERT_GE(size, 0);
        ASSERT_LE(size, count - taken);
        if (size == 0) {
            std::this_thread::yield();
            continue;
        }
        int value = -1;
        q.deQ(value);
        ASSERT_EQ(value, taken);
        ++taken;
    }
    producer.join();
    EXPECT_EQ(q.size(), 0);
}

TEST(Mtqueue, DeQOnEmptyReportsThrowsAndLeavesTheQueueUsable)
{
    mtqueue<int> q;
    int value = 42;
    {
        ConsoleCapture console;
        EXPECT_THROW(q.deQ(value), const char*);
        EXPECT_EQ(console.text(), "\n    \n  --- deQ on empty Q ---\n");
    }
    EXPECT_EQ(value, 42);
    EXPECT_EQ(q.size(), 0);

    // The mutex is free: another thread takes it at once, and puts a value.
    EXPECT_EQ(takeFromAnotherThread(access::mutex(q)), WAIT_OBJECT_0);
    std::thread([&q] { q.enQ(5); }).join();
    q.deQ(value);
    EXPECT_EQ(value, 5);
}

TEST(Mtqueue, TakenMsgBlockChangesOnlyWhatAssignmentCopies)
{
    mtqueue<msgBlock> q;
    q.enQ(msgBlock::buildMsg(3, file_data, 3, "abc"));

    msgBlock receiver = msgBlock::buildMsg(9, generic, 200, std::string(200, 'Z').c_str());
    for (std::int32_t i = 200; i < msgBlock::maxLength; ++i)
        receiver.setChar(i, 'Y');
    q.deQ(receiver);

    EXPECT_EQ(receiver.clientID(), 3);
    EXPECT_EQ(receiver.type(), file_data);
    EXPECT_EQ(receiver.length(), 3);
    EXPECT_EQ(std::string(receiver.contents(), 3), "abc");
    EXPECT_EQ(std::string(receiver.contents() + 3, 197), std::string(197, 'Z'));
    EXPECT_EQ(std::string(receiver.contents() + 200, 56), std::string(56, 'Y'));
    EXPECT_TRUE(receiver.invariant());
}

// AddressSanitizer's leak check sees the nodes themselves; the count sees their values.
TEST(Mtqueue, DestroyingAQueueFreesWhatItHoldsAndClosesItsMutex)
{
    HANDLE mutex = nullptr;
    {
        mtqueue<Counted> q;
        Counted value(1);
        for (int i = 0; i < 3; ++i)
            q.enQ(value);
        EXPECT_EQ(Counted::live, 4);
        q.deQ(value);
        EXPECT_EQ(Counted::live, 3);
        mutex = access::mutex(q);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
}

}  // namespace
