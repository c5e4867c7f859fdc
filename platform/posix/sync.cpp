// Win32 mutexes (owned by a thread, re-entrant for their owner) and critical sections.
#include "objects.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class Mutex : public posix_layer::Object {
public:
    explicit Mutex(bool owned)
    {
        if (owned) {
            m_owner = std::this_thread::get_id();
            m_depth = 1;
        }
    }

    DWORD wait(DWORD milliseconds) override
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_state);
        if (m_depth > 0 && m_owner == self) {
            ++m_depth;
            return WAIT_OBJECT_0;
        }
        auto isFree = [this] { return m_depth == 0; };
        if (milliseconds == INFINITE)
            m_freed.wait(lock, isFree);
        else if (!m_freed.wait_for(lock, std::chrono::milliseconds(milliseconds), isFree))
            return WAIT_TIMEOUT;
        m_owner = self;
        m_depth = 1;
        return WAIT_OBJECT_0;
    }

    bool release()
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (m_depth == 0 || m_owner != std::this_thread::get_id()) {
            SetLastError(EPERM);
            return false;
        }
        if (--m_depth == 0)
            m_freed.notify_one();
        return true;
    }

private:
    std::mutex m_state;
    std::condition_variable m_freed;
    std::thread::id m_owner;
    int m_depth = 0;  // times taken by m_owner and not yet released
};

}  // namespace

extern "C" HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL initialOwner, LPCSTR name)
{
    if (name != nullptr) {
        SetLastError(ENOTSUP);  // named mutexes are not offered
        return nullptr;
    }
    return posix_layer::openHandle(new Mutex(initialOwner != FALSE));
}

extern "C" BOOL ReleaseMutex(HANDLE handle)
{
    posix_layer::Object* object = posix_layer::lookup(handle);
    if (object == nullptr)
        return FALSE;
    auto* mutex = dynamic_cast<Mutex*>(object);
    bool released = false;
    if (mutex == nullptr)
        SetLastError(EINVAL);
    else
        released = mutex->release();
    object->release();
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
