// The runtime's thread start, thread IDs and Sleep.
#include "objects.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include <limits.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Starts detached POSIX threads behind Win32-style handles, and supplies thread IDs and Sleep.
// _beginthreadex opens a handle on a Thread object, takes a second hold for the new thread and
// passes the object to run. There run publishes the ID, calls the start function, marks the end
// and drops that hold. The creator's id and any wait block on one mutex and condition variable,
// each testing its own flag.
class Thread : public posix_layer::Object {
public:
    Thread(unsigned (*start)(void*), void* argument)
        : Object(Kind::thread), m_start(start), m_argument(argument)
    {
    }

    // The end flag is never reset, so a wait after the thread has ended returns at once, and a
    // time of 0 only polls. INFINITE needs its own branch, as wait_for would take it as about 49.7
    // days.
    DWORD wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_state);
        auto ended = [this] { return m_ended; };
        if (milliseconds == INFINITE)
            m_changed.wait(lock, ended);
        else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    // Blocks until the new thread has published its ID.
    DWORD id()
    {
        std::unique_lock<std::mutex> lock(m_state);
        m_changed.wait(lock, [this] { return m_idKnown; });
        return m_id;
    }

    static void* run(void* self)
    {
        auto* thread = static_cast<Thread*>(self);
        {
            std::lock_guard<std::mutex> lock(thread->m_state);
            thread->m_id = GetCurrentThreadId();
            thread->m_idKnown = true;
        }
        thread->m_changed.notify_all();
        thread->m_start(thread->m_argument);
        {
            // Setting the flag under the lock keeps a waiter from missing the wake-up between its
            // test and its sleep.
            std::lock_guard<std::mutex> lock(thread->m_state);
            thread->m_ended = true;
        }
        // This must precede letGo: a woken waiter may close the last handle, and then only this
        // thread's hold keeps m_changed alive.
        thread->m_changed.notify_all();
        posix_layer::letGo(thread->m_handle);  // the running thread's hold; the object may end here
        return nullptr;
    }

    // The handle that the running thread holds until it ends; set before the thread starts.
    void setHandle(HANDLE handle) { m_handle = handle; }

private:
    HANDLE m_handle = nullptr;
    unsigned (*m_start)(void*);
    void* m_argument;
    std::mutex m_state;
    std::condition_variable m_changed;
    DWORD m_id = 0;
    bool m_idKnown = false;
    bool m_ended = false;
};

}  // namespace

extern "C" std::uintptr_t _beginthreadex(void* /*security*/, unsigned stackSize, unsigned (*start)(void*),
                                         void* argument, unsigned /*initFlag*/, unsigned* threadId)
{
    if (start == nullptr) {
        errno = EINVAL;
        return 0;
    }
    HANDLE handle = posix_layer::openHandle<Thread>(start, argument);
    if (handle == nullptr) {
        errno = static_cast<int>(GetLastError());
        return 0;
    }
    auto* thread = static_cast<Thread*>(posix_layer::hold(handle));  // held by the running thread
    // run reads the handle without the lock, so it must be stored before pthread_create.
    thread->setHandle(handle);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
    pthread_t native;
    int failed = pthread_create(&native, &attributes, &Thread::run, thread);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        posix_layer::letGo(handle);  // the hold that the thread would have had
        posix_layer::closeHandle(handle);
        posix_layer::letGo(handle);
        // pthread_create returns its error code and does not set errno.
        errno = failed;
        return 0;
    }
    if (threadId != nullptr)
        *threadId = thread->id();
    return reinterpret_cast<std::uintptr_t>(handle);
}

extern "C" DWORD GetCurrentThreadId(void)
{
    return static_cast<DWORD>(gettid());
}

extern "C" void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            pause();
    }
    // 1500 ms becomes 1 s and 500000000 ns, keeping the nanoseconds below one second.
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal makes nanosleep store the unslept time in left, so the loop sleeps only the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
