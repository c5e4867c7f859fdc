// Win32 mutexes (owned by a thread, re-entrant for their owner) and critical sections.
#include "objects.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One step of a busy wait: the processor's hint that this thread spins.
inline void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class Mutex : public posix_layer::Object {
public:
    explicit Mutex(bool owned) : Object(Kind::mutex)
    {
        if (owned) {
            m_owner.store(std::this_thread::get_id());
            m_depth = 1;
        }
    }

    DWORD wait(DWORD milliseconds) override
    {
        const std::thread::id self = std::this_thread::get_id();
        // One exchange takes a free mutex or, failing, tells who owns it.
        std::thread::id owner;
        if (m_owner.compare_exchange_strong(owner, self)) {
            m_depth = 1;
            return WAIT_OBJECT_0;
        }
        if (owner == self) {
            ++m_depth;
            return WAIT_OBJECT_0;
        }
        // Holders keep a mutex only briefly: a short spin on its owner takes it without the cost of
        // sleeping, and without a system call.
        for (int round = 0; milliseconds != 0 && round < spinRounds; ++round) {
            if (m_owner.load(std::memory_order_relaxed) == std::thread::id() && tryTake(self))
                return WAIT_OBJECT_0;
            cpuPause();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        std::unique_lock<std::mutex> lock(m_sleep);
        m_sleepers.fetch_add(1);
        bool taken = tryTake(self);
        while (!taken) {
            if (milliseconds == INFINITE)
                m_freed.wait(lock);
            else if (m_freed.wait_until(lock, deadline) == std::cv_status::timeout) {
                taken = tryTake(self);
                break;
            }
            taken = tryTake(self);
        }
        m_sleepers.fetch_sub(1);
        return taken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    bool release()
    {
        if (m_owner.load() != std::this_thread::get_id()) {
            SetLastError(EPERM);
            return false;
        }
        if (--m_depth > 0)
            return true;
        m_owner.store(std::thread::id());
        // A sleeper counted before this store sees the mutex free or is woken here; one counted
        // after it finds the mutex free when it tries before sleeping.
        if (m_sleepers.load() > 0) {
            std::lock_guard<std::mutex> lock(m_sleep);
            m_freed.notify_one();
        }
        return true;
    }

private:
    // Some tens of microseconds of pauses: far longer than a holder keeps the mutex while it runs.
    static constexpr int spinRounds = 1000;

    bool tryTake(std::thread::id self)
    {
        std::thread::id none;
        if (!m_owner.compare_exchange_strong(none, self))
            return false;
        m_depth = 1;
        return true;
    }

    std::atomic<std::thread::id> m_owner{std::thread::id()};
    int m_depth = 0;  // times taken by the owner and not yet released; the owner's alone
    std::atomic<int> m_sleepers{0};
    std::mutex m_sleep;
    std::condition_variable m_freed;
};

}  // namespace

extern "C" HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL initialOwner, LPCSTR name)
{
    if (name != nullptr) {
        SetLastError(ENOTSUP);  // named mutexes are not offered
        return nullptr;
    }
    return posix_layer::openHandle<Mutex>(initialOwner != FALSE);
}

extern "C" BOOL ReleaseMutex(HANDLE handle)
{
    posix_layer::Object* object = posix_layer::hold(handle);
    if (object == nullptr)
        return FALSE;
    bool released = false;
    if (object->kind() != posix_layer::Object::Kind::mutex)
        SetLastError(EINVAL);
    else
        released = static_cast<Mutex*>(object)->release();
    posix_layer::letGo(handle);
    return released ? TRUE : FALSE;
}

extern "C" void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

extern "C" void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_lock(&section->mutex);
}

extern "C" void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_unlock(&section->mutex);
}

extern "C" void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_destroy(&section->mutex);
}
