// Kernel objects behind the layer's HANDLEs: mutexes, threads and files.
//
// A HANDLE is the address of an Object that is registered as open. An Object lives while its
// handle is open, while a thread waits on it, and (for a thread) while the thread runs; the last
// of these to end deletes it. So a handle closed under a pending wait never frees the object that
// the waiter still uses, and a thread's handle stays valid after the thread has ended.
#ifndef PLATFORM_POSIX_OBJECTS_H
#define PLATFORM_POSIX_OBJECTS_H

#include "win32.h"

#include <atomic>

namespace posix_layer {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Waits until the object is signalled (a mutex: taken by the caller; a thread: ended).
    // Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED with the last error set.
    virtual DWORD wait(DWORD milliseconds) = 0;
    // Runs once, when the handle is closed; false with the last error set on failure.
    virtual bool onClose() { return true; }

    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    virtual ~Object() = default;

private:
    std::atomic<int> m_refs{1};  // the open handle
};

// Registers a new object (holding one reference, the handle's) and returns its handle.
HANDLE openHandle(Object* object);
// The object of an open handle, retained for the caller, or null with the last error set.
Object* lookup(HANDLE handle);
// Unregisters the handle; the caller then owns the handle's reference. Null when not open.
Object* unregister(HANDLE handle);

// Sets the thread's last error from errno.
void setLastErrorFromErrno();

}  // namespace posix_layer

#endif
