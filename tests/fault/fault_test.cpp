// The fault injection itself: a planned call fails the platform's way and reaches nothing, a limited
// call moves fewer bytes, and calls are counted, recorded and journalled over all threads.
#include "Loopback.h"
#include "fault.h"
#include "files.h"
#include "otherThread.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using fault::Fn;
namespace fs = std::filesystem;

int* volatile sink;  // keeps the compiler from dropping the allocations under test

// A test with the injection reset, Winsock started and a folder of its own for files.
class Faults : public ::testing::Test {
public:
    // Public, unlike the rest of the fixture, because the lambdas in the FailCase table are not
    // members and reach the folder through the Faults& they are given.
    std::string path(const char* name) const { return (folder / name).string(); }

protected:
    // The reset comes last so that the calls made by the set-up itself are not counted: a test
    // that plans nth 1 means its own first call. Clearing the folder first removes whatever an
    // earlier run with the same thread id left there.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        folder = fs::temp_directory_path() / ("fault_test_" + std::to_string(GetCurrentThreadId()));
        fs::remove_all(folder);
        fs::create_directory(folder);
        fault::reset();
    }
    // The reset comes first: a plan or a hold left over from the test could otherwise make
    // WSACleanup fail or wait, or an allocation of the file removal throw.
    void TearDown() override
    {
        fault::reset();
        fs::remove_all(folder);
        WSACleanup();
    }

    fs::path folder;
};

// A check runs with the first call of fn planned to fail. It must not call fn earlier on a visible
// thread, for that call would use up the plan; preparations that need fn go inside a Bypass.
struct FailCase {
    Fn fn;
    const char* name;
    std::function<void(Faults&)> check;  // makes the failing call first, then shows its effect
};

// Runs a table of cases, each with one planned failure. A check looks at the reported failure,
// then proves that the platform was not reached: outputs keep their marker values, or the same
// call made again succeeds because nothing had changed.
TEST_F(Faults, EachFunctionFailsThePlatformsWayAndReachesNothing)
{
    const FailCase cases[] = {
        {Fn::WSAStartup, "WSAStartup",
         [](Faults&) {
             WSADATA data;
             // Fills the structure with a pattern, so that a single byte written by the failing
             // call would show in the loop below.
             std::memset(&data, 0x5A, sizeof data);
             // The error is the return value itself here; the other Winsock calls return
             // SOCKET_ERROR or INVALID_SOCKET and leave the code in errno or GetLastError.
             EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 10091);
             for (std::size_t i = 0; i < sizeof data; ++i)
                 ASSERT_EQ(reinterpret_cast<unsigned char*>(&data)[i], 0x5A) << "byte " << i;
         }},
        {Fn::WSACleanup, "WSACleanup",
         [](Faults&) {
             // As the failing cleanup reaches nothing, the WSAStartup of SetUp is still open for
             // the WSACleanup of TearDown to match.
             EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
             EXPECT_EQ(GetLastError(), 10050u);
         }},
        {Fn::socket, "socket",
         [](Faults&) {
             // Cleared first, so that the value checked afterwards can only come from the planned
             // failure and not from an earlier call.
             errno = 0;
             EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
             EXPECT_EQ(errno, EMFILE);
         }},
        {Fn::connect, "connect",
         [](Faults&) {
             // A real listener is needed, for without the plan the first connect would succeed; a
             // refusal then can only come from the injection.
             SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
             sockaddr_in address{};
             address.sin_family = AF_INET;
             address.sin_addr.s_addr = inet_addr("127.0.0.1");
             socklen_t length = sizeof address;
             auto* name = reinterpret_cast<sockaddr*>(&address);
             ASSERT_EQ(bind(listener, name, length), 0);
             ASSERT_EQ(listen(listener, 1), 0);
             // The address was bound with port 0, which lets the platform choose a free port. This
             // call writes the chosen port back into address, and both connects below use it.
             ASSERT_EQ(getsockname(listener, name, &length), 0);
             SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
             errno = 0;
             EXPECT_EQ(connect(client, name, length), SOCKET_ERROR);
             EXPECT_EQ(errno, ECONNREFUSED);
             // A socket that had connected would refuse a second connect.
             EXPECT_EQ(connect(client, name, length), 0);
             closesocket(client);
             closesocket(listener);
         }},
        {Fn::send, "send",
         [](Faults&) {
             Loopback pair;
             ASSERT_TRUE(pair.open());
             errno = 0;
             // This send takes the plan and the next one passes. Had "lost" reached the socket, it
             // would come out ahead of "sent" and the four bytes received below would be the wrong
             // ones.
             EXPECT_EQ(send(pair.client, "lost", 4, 0), SOCKET_ERROR);
             EXPECT_EQ(errno, ENOBUFS);
             EXPECT_EQ(send(pair.client, "sent", 4, 0), 4);
             fault::Bypass peer;
             EXPECT_EQ(Loopback::receive(pair.server, 4), "sent");
         }},
        {Fn::recv, "recv",
         [](Faults&) {
             Loopback pair;
             ASSERT_TRUE(pair.open());
             {
                 // The scope has to end before the recv under test: a thread inside a Bypass is
                 // not subject to plans, so that recv would really read the bytes.
                 fault::Bypass peer;
                 ASSERT_EQ(send(pair.server, "kept", 4, 0), 4);
             }
             // The dashes mark the buffer as untouched: a recv that had reached the socket would
             // have replaced them with "kept".
             char buffer[4] = {'-', '-', '-', '-'};
             errno = 0;
             EXPECT_EQ(recv(pair.client, buffer, 4, 0), SOCKET_ERROR);
             EXPECT_EQ(errno, EAGAIN);
             EXPECT_EQ(std::string(buffer, 4), "----");
             // The bytes are still queued in the socket, so the failed recv took nothing from it.
             EXPECT_EQ(Loopback::receive(pair.client, 4), "kept");
         }},
        {Fn::select, "select",
         [](Faults&) {
             Loopback pair;
             ASSERT_TRUE(pair.open());
             fd_set readable;
             FD_ZERO(&readable);
             FD_SET(pair.client, &readable);
             timeval minute{60, 0};  // a real wait on the idle socket would hold the test that long
             // A planned select behaves like one that timed out: it returns 0 and clears the set,
             // but without waiting. The first argument is the highest descriptor in the sets plus
             // one.
             EXPECT_EQ(select(pair.client + 1, &readable, nullptr, nullptr, &minute), 0);
             EXPECT_FALSE(FD_ISSET(pair.client, &readable));
             {
                 fault::Bypass peer;
                 ASSERT_EQ(send(pair.server, "x", 1, 0), 1);
             }
             // The timed-out call removed the socket from the set, so it must be added again. With
             // one byte waiting, the real select then returns 1 at once.
             FD_SET(pair.client, &readable);
             EXPECT_EQ(select(pair.client + 1, &readable, nullptr, nullptr, &minute), 1);
         }},
        {Fn::ioctlsocket, "ioctlsocket",
         [](Faults&) {
             Loopback pair;
             ASSERT_TRUE(pair.open());
             {
                 fault::Bypass peer;
                 ASSERT_EQ(send(pair.server, "x", 1, 0), 1);
             }
             // A marker value: with one byte waiting, a call that reached the socket would have
             // stored 1 here.
             u_long waiting = 99;
             errno = 0;
             EXPECT_EQ(ioctlsocket(pair.client, FIONREAD, &waiting), SOCKET_ERROR);
             EXPECT_EQ(errno, ENOTSOCK);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOTSOCK));
             EXPECT_EQ(waiting, 99u);
             EXPECT_EQ(Loopback::receive(pair.client, 1), "x");
         }},
        {Fn::closesocket, "closesocket",
         [](Faults&) {
             SOCKET s;
             {
                 // Only the making of the socket is hidden. If the Bypass lasted longer, the
                 // closesocket under test would ignore the plan and really close the socket.
                 fault::Bypass setUp;
                 s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
             }
             errno = 0;
             EXPECT_EQ(closesocket(s), SOCKET_ERROR);
             EXPECT_EQ(errno, EIO);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
             // Closing a descriptor that is already closed fails, so a success here shows that the
             // first call left it open.
             EXPECT_EQ(closesocket(s), 0) << "the socket stays open";
         }},
        {Fn::CreateMutexA, "CreateMutexA",
         [](Faults&) {
             EXPECT_EQ(CreateMutexA(nullptr, FALSE, nullptr), nullptr);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOMEM));
         }},
        {Fn::WaitForSingleObject, "WaitForSingleObject",
         [](Faults&) {
             // Made without an owner (FALSE), so a wait that went through would have given it to
             // this thread.
             HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
             EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_FAILED);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
             // The check needs another thread because a mutex lets its owner take it again: a
             // second wait from this thread would succeed whether or not the first had taken it.
             EXPECT_EQ(takeFromAnotherThread(mutex), WAIT_OBJECT_0) << "nothing was taken";
             CloseHandle(mutex);
         }},
        {Fn::ReleaseMutex, "ReleaseMutex",
         [](Faults&) {
             // Made already owned by this thread (TRUE), so that a real release would succeed and
             // the failure can only be the planned one.
             HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
             EXPECT_FALSE(ReleaseMutex(mutex));
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(EPERM));
             // The timeout in the other thread shows that this thread still owns the mutex, which
             // is also why the real release that follows succeeds.
             EXPECT_EQ(takeFromAnotherThread(mutex), WAIT_TIMEOUT) << "the mutex stays taken";
             EXPECT_TRUE(ReleaseMutex(mutex));
             CloseHandle(mutex);
         }},
        {Fn::CloseHandle, "CloseHandle",
         [](Faults&) {
             HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
             EXPECT_FALSE(CloseHandle(mutex));
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
             EXPECT_TRUE(CloseHandle(mutex)) << "the handle stays open";
         }},
        {Fn::FormatMessageA, "FormatMessageA",
         [](Faults&) {
             char unset = 0;
             // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer
             // through &text, hence the cast. The address of unset is a marker that shows whether
             // that happened.
             char* text = &unset;
             EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, EACCES,
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                                      nullptr),
                       0u);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOMEM));
             EXPECT_EQ(text, &unset) << "no buffer was handed out";
         }},
        {Fn::LocalFree, "LocalFree",
         [](Faults&) {
             char* text = nullptr;
             // This call is real, since the plan concerns LocalFree alone; it provides genuine
             // memory to refuse.
             ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, EACCES,
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                                      nullptr),
                       0u);
             // LocalFree reports failure by returning the pointer it was given; success would be
             // null.
             EXPECT_EQ(LocalFree(text), text);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
             EXPECT_STREQ(text, std::strerror(EACCES)) << "the memory is still there";
             // reset() frees it; the address sanitizer's leak check sees to that.
         }},
        {Fn::CreateFileA, "CreateFileA",
         [](Faults& test) {
             const std::string name = test.path("never");
             EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr),
                       INVALID_HANDLE_VALUE);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(EACCES));
             // CREATE_ALWAYS would have made the file, so its absence shows that the call went no
             // further.
             EXPECT_FALSE(fs::exists(name));
         }},
        {Fn::WriteFile, "WriteFile",
         [](Faults& test) {
             const std::string name = test.path("empty");
             HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
             ASSERT_NE(file, INVALID_HANDLE_VALUE);
             // Unlike the outputs of the other failing calls, this one is overwritten: a failed
             // WriteFile reports 0 bytes, so the 99 must be gone.
             DWORD written = 99;
             EXPECT_FALSE(WriteFile(file, "abc", 3, &written, nullptr));
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOSPC));
             EXPECT_EQ(written, 0u);
             CloseHandle(file);
             EXPECT_EQ(readFile(name), "");
         }},
        {Fn::MessageBoxA, "MessageBoxA",
         [](Faults&) {
             ::testing::internal::CaptureStderr();
             const int result = MessageBoxA(nullptr, "text", "caption", MB_OK);
             const std::string shown = ::testing::internal::GetCapturedStderr();
             EXPECT_EQ(result, 0);
             EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOMEM));
             EXPECT_EQ(shown, "");
         }},
        {Fn::beginthreadex, "_beginthreadex",
         [](Faults&) {
             // Static because the thread function must convert to a plain function pointer and
             // therefore cannot capture; atomic because a thread that did start would write it
             // while this one reads it.
             static std::atomic<bool> ran{false};
             unsigned id = 12345;
             errno = 0;
             // Failure is a handle of 0 with the reason in errno; the id variable keeps its marker
             // 12345.
             const std::uintptr_t handle = _beginthreadex(
                 nullptr, 0, [](void*) -> unsigned { ran = true; return 0; }, nullptr, 0, &id);
             EXPECT_EQ(handle, 0u);
             EXPECT_EQ(errno, EAGAIN);
             EXPECT_EQ(id, 12345u);
             EXPECT_FALSE(ran);
         }},
        {Fn::newNothrow, "operator new(nothrow)",
         [](Faults&) {
             // The nothrow form reports failure as a null pointer, so nothing has to be caught.
             sink = new (std::nothrow) int(1);
             EXPECT_EQ(sink, nullptr);
         }},
        {Fn::newThrowing, "operator new",
         [](Faults&) {
             bool threw = false;
             try {
                 sink = new int(1);
             } catch (const std::bad_alloc&) {
                 threw = true;
             }
             EXPECT_TRUE(threw);
         }},
        {Fn::newThrowing, "operator new inside the C++ library",
         [](Faults&) {
             std::string text;
             // 100 characters do not fit in the string's internal buffer, so reserve has to
             // allocate, and it does so inside the library. After the exception the string is
             // unchanged, with the capacity of an empty one.
             EXPECT_THROW(text.reserve(100), std::bad_alloc);
             EXPECT_EQ(text.capacity(), std::string().capacity());
         }},
    };
    for (const FailCase& c : cases) {
        // Keep this ahead of the plan: every allocation of the process counts for newThrowing, so
        // one made between fail and the check, such as for this trace text, would take the planned
        // failure.
        SCOPED_TRACE(c.name);
        // Drops whatever the previous case left, its counts included, and frees the memory whose
        // LocalFree was refused.
        fault::reset();
        fault::fail(c.fn, 1);
        c.check(*this);
    }
}

TEST_F(Faults, APlannedCallFailsAndTheCallsAroundItPass)
{
    // Of the three calls below, the second fails and its neighbours succeed. A failed call is
    // counted like any other, hence the total of 3.
    fault::fail(Fn::CreateMutexA, 2);
    HANDLE first = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE second = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE third = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(fault::calls(Fn::CreateMutexA), 3u);
    CloseHandle(first);
    CloseHandle(third);
}

TEST_F(Faults, ARunOfCallsFailsFromItsFirstCallOn)
{
    // The plan starts at the second call and has no end: the first socket is real, and the three
    // made in the loop are refused.
    fault::fail(Fn::socket, 2, fault::forever);
    SOCKET first = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(first, INVALID_SOCKET);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    closesocket(first);

    fault::reset();
    // A bounded run this time: calls 1 and 2 fail and the third passes. The reset before it is
    // needed because the endless plan would otherwise still hold.
    fault::fail(Fn::socket, 1, 2);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    SOCKET third = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(third, INVALID_SOCKET);
    closesocket(third);
}

// The loop of a sender that retries: the records show what each call was offered.
TEST_F(Faults, ALimitedSendMovesFewerBytesAndRetriesAreRecorded)
{
    Loopback pair;
    ASSERT_TRUE(pair.open());
    // Forgets the calls made while opening the pair, so that the records and counts checked at the
    // end hold the sender's loop alone.
    fault::reset();
    // Call 1 moves 3 of the 8 bytes, calls 2 and 3 fail, and call 4 has no plan and moves what is
    // left.
    fault::limit(Fn::send, 1, 3);
    fault::fail(Fn::send, {2, 3});

    const char bytes[] = "abcdefgh";
    std::size_t done = 0;
    while (done < 8) {
        // A failed call returns -1 and leaves done as it was, so the same bytes are offered again.
        // In numbers, done goes 0, 3, 3, 3, 8 over four calls.
        const auto n = send(pair.client, bytes + done, 8 - done, 0);
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    {
        // Received under a Bypass, so that the count of recv stays 0 for the last check of the
        // test.
        fault::Bypass peer;
        EXPECT_EQ(Loopback::receive(pair.server, 8), "abcdefgh");
    }

    const auto sent = fault::transfers(Fn::send);
    ASSERT_EQ(sent.size(), 4u);
    // The buffer is compared by address, not by content: bytes + 3 proves that the retries
    // continued after the 3 bytes that were moved.
    const struct {
        const char* buffer;
        std::size_t length;
        long result;
    } expected[] = {{bytes, 8, 3}, {bytes + 3, 5, -1}, {bytes + 3, 5, -1}, {bytes + 3, 5, 5}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].target, pair.client);
        EXPECT_EQ(sent[i].buffer, expected[i].buffer);
        EXPECT_EQ(sent[i].length, expected[i].length);
        EXPECT_EQ(sent[i].flags, 0);
        EXPECT_EQ(sent[i].result, expected[i].result);
    }
    EXPECT_EQ(fault::calls(Fn::send), 4u);
    EXPECT_EQ(fault::calls(Fn::recv), 0u) << "the bypassed peer is not counted";
}

TEST_F(Faults, ALimitedRecvTakesFewerBytesAndLeavesTheRest)
{
    Loopback pair;
    ASSERT_TRUE(pair.open());
    {
        fault::Bypass peer;
        ASSERT_EQ(send(pair.server, "0123456789", 10, 0), 10);
    }
    fault::reset();
    fault::limit(Fn::recv, 1, 4);

    char buffer[10];
    // MSG_PEEK reads without removing, so all ten bytes are still there for the receive that
    // follows, although this call saw just the first 4.
    ASSERT_EQ(recv(pair.client, buffer, 10, MSG_PEEK), 4);
    EXPECT_EQ(Loopback::receive(pair.client, 10), "0123456789");
    const auto received = fault::transfers(Fn::recv);
    // The receive above is not bypassed, so its calls are recorded too. How many it needs is left
    // open; the peek is the first record in any case.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].flags, MSG_PEEK);
    EXPECT_EQ(received[0].length, 10u);
    EXPECT_EQ(received[0].result, 4);
}

TEST_F(Faults, ALimitedWriteFileWritesFewerBytesAndASkippedOneNoneAndBothReportWhatTheyWereTold)
{
    const struct {
        const char* title;
        // Kept as a function, because a plan made while the table is built would be wiped by the
        // Guard at the start of each run.
        std::function<void()> plan;  // for the first of two writes
        DWORD reported;
        const char* contents;
    } runs[] = {
        {"limited to 3 bytes", [] { fault::limit(Fn::WriteFile, 1, 3); }, 3u, "abcxy"},
        {"skipped, reporting 2^32 - 1 bytes", [] { fault::skipWrites(1, 0xFFFFFFFFu); }, 0xFFFFFFFFu, "xy"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.title);
        // Starts each run with empty records, which lets the check below expect exactly two
        // writes, and forgets the run's plan when it ends.
        fault::Guard guard;
        const std::string name = path("written");
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        run.plan();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "abcdefgh", 8, &written, nullptr));
        EXPECT_EQ(written, run.reported);
        // The plan covers one call, so this write goes through whole and lands right after what
        // the first one really wrote: "abc" then "xy" when limited, "xy" alone when skipped.
        EXPECT_TRUE(WriteFile(file, "xy", 2, &written, nullptr));
        EXPECT_EQ(written, 2u);
        CloseHandle(file);
        EXPECT_EQ(readFile(name), run.contents);

        const auto writes = fault::transfers(Fn::WriteFile);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].target, reinterpret_cast<std::intptr_t>(file));
        EXPECT_EQ(writes[0].length, 8u);
        // Where long has 64 bits, the skipped write's count stays 4294967295 and cannot be
        // confused with the -1 that marks a failed call.
        EXPECT_EQ(writes[0].result, static_cast<long>(run.reported));
    }
}

TEST_F(Faults, CallsOfAllThreadsAreNumberedInOneSequence)
{
    constexpr int threads = 4;
    constexpr int each = 50;
    // Four threads make 200 calls in all, so number 101 exists only in a shared sequence: no
    // single thread gets beyond its 50th call. Which thread meets the failure does not matter.
    fault::fail(Fn::CreateMutexA, 101);
    std::atomic<int> failed{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&] {
            for (int i = 0; i < each; ++i) {
                HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
                if (mutex == nullptr)
                    ++failed;
                else
                    CloseHandle(mutex);
            }
        });
    for (auto& thread : running)
        thread.join();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(fault::calls(Fn::CreateMutexA), static_cast<unsigned long>(threads * each));
    // The refused call gave no handle to close, so there is one CloseHandle fewer: 199.
    EXPECT_EQ(fault::calls(Fn::CloseHandle), static_cast<unsigned long>(threads * each - 1));
}

TEST_F(Faults, AHeldFunctionKeepsItsCallsUntilReleased)
{
    struct {
        const char* name;
        std::function<void()> letGo;
    } cases[] = {
        {"release", [] { fault::release(Fn::CreateMutexA); }},
        {"reset", [] { fault::reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the count back to 0. With the count of the previous case still standing, the
        // waiting loop below would end before the new thread had made its call.
        fault::reset();
        fault::hold(Fn::CreateMutexA);
        std::atomic<bool> returned{false};
        std::thread caller([&returned] {
            CloseHandle(CreateMutexA(nullptr, FALSE, nullptr));
            returned = true;
        });
        // A held call is counted before it waits, so a count above 0 means that the other thread
        // has entered CreateMutexA.
        while (fault::calls(Fn::CreateMutexA) == 0)
            std::this_thread::yield();
        {
            // Without the Bypass this thread would be held as well, and since it is the one that
            // lets go, the test would never end.
            fault::Bypass invisible;
            HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
            EXPECT_NE(mutex, nullptr) << "a bypassed thread is not held";
            CloseHandle(mutex);
        }
        EXPECT_FALSE(returned) << "the held call went on";
        // Must come before the join, which waits for a thread that cannot finish while its call is
        // held.
        c.letGo();
        caller.join();
        EXPECT_TRUE(returned);
    }
}

TEST_F(Faults, SleepsAreRecordedAndCanBeSkipped)
{
    fault::skipSleeps();
    Sleep(60000);  // would hold the test for a minute if it were real
    Sleep(50);
    // Skipping affects the waiting alone: both durations are still recorded, in the order they
    // were asked for.
    EXPECT_EQ(fault::sleeps(), (std::vector<std::uint32_t>{60000, 50}));
    EXPECT_EQ(fault::calls(Fn::Sleep), 2u);
}

TEST_F(Faults, TheJournalKeepsTheCallsOfEveryFunctionInTheOrderTheyReturned)
{
    // Made before the journal starts, so its creation is missing from the expected list while its
    // closing is the last entry.
    SOCKET before = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    fault::startJournal();
    // The planned failure keeps connect from reaching the platform, so the address below needs
    // neither a port nor a listener.
    fault::fail(Fn::connect, 1);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
    Sleep(0);
    closesocket(s);
    closesocket(before);

    const std::vector<fault::Call> journal = fault::journal();
    // Each entry names what the call acted on: the new descriptor for socket, the descriptor
    // passed in for connect and closesocket, and the duration, 0, for Sleep.
    const fault::Call expected[] = {
        {Fn::socket, s, false}, {Fn::connect, s, true}, {Fn::Sleep, 0, false},
        {Fn::closesocket, s, false}, {Fn::closesocket, before, false},
    };
    ASSERT_EQ(journal.size(), std::size(expected));
    for (std::size_t i = 0; i < journal.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(journal[i].fn, expected[i].fn);
        EXPECT_EQ(journal[i].subject, expected[i].subject);
        EXPECT_EQ(journal[i].failed, expected[i].failed);
    }
    fault::reset();
    // Made after the reset, so an entry for it would mean that journalling had gone on.
    Sleep(0);
    EXPECT_TRUE(fault::journal().empty()) << "reset ends the journal";
}

TEST_F(Faults, ResetAndBypassLeaveCallsUntouched)
{
    fault::fail(Fn::CreateMutexA, 1);
    // The plan is pending for the next visible call, but this thread's call passes it by. The
    // count of 0 afterwards shows that the call did not use up a number either.
    std::thread([] {
        fault::Bypass invisible;
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        EXPECT_NE(mutex, nullptr) << "a bypassed thread's call is not planned";
        CloseHandle(mutex);
    }).join();
    EXPECT_EQ(fault::calls(Fn::CreateMutexA), 0u);

    {
        // Its constructor drops the plan made at the top of the test, and its destructor the one
        // made inside this block, so the call after the block succeeds.
        fault::Guard guard;
        fault::fail(Fn::CreateMutexA, 1);
    }
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_NE(mutex, nullptr) << "the guard forgot the plan";
    // Counted from the reset in the guard's destructor, so this is call number 1.
    EXPECT_EQ(fault::calls(Fn::CreateMutexA), 1u);
    CloseHandle(mutex);
}

TEST_F(Faults, APlanMadeInADeathTestsStatementReachesTheDyingProcess)
{
    // The exit code carries the result out of the child process: 1 if the allocation was refused
    // as planned, 0 if it went through, which would fail the expectation.
    EXPECT_EXIT(
        {
            fault::fail(Fn::newNothrow, 1);
            sink = new (std::nothrow) int(1);
            std::exit(sink == nullptr ? 1 : 0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(Faults, PlansThatCannotBeKeptAreRefused)
{
    // Each line breaks one rule: Sleep has no way to fail, calls are numbered from 1 so there is
    // no call 0, CreateMutexA moves no bytes that could be limited, and Sleep keeps durations
    // rather than transfers.
    EXPECT_THROW(fault::fail(Fn::Sleep, 1), std::invalid_argument);
    EXPECT_THROW(fault::fail(Fn::send, 0), std::invalid_argument);
    EXPECT_THROW(fault::limit(Fn::CreateMutexA, 1, 3), std::invalid_argument);
    EXPECT_THROW(fault::transfers(Fn::Sleep), std::invalid_argument);
}

}  // namespace
