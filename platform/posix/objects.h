// Kernel objects behind the layer's HANDLEs: mutexes, threads and files.
//
// A HANDLE names a slot of the layer's handle table together with the slot's generation, so a
// handle that was closed, or never opened, names no object: every call fails on it, in every
// thread, and reads no freed memory. Finding a handle's object takes no lock.
//
// An object lives in its handle's slot, from the opening of the handle until the handle is closed
// and no call holds it any more. So a handle closed under a pending wait never destroys the object
// that the waiter still uses, and a thread, which holds its own handle while it runs, keeps its
// object after its handle has been closed.
#ifndef PLATFORM_POSIX_OBJECTS_H
#define PLATFORM_POSIX_OBJECTS_H

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace posix_layer {

class Object {
public:
    enum class Kind { mutex, thread, file };

    explicit Object(Kind kind) : m_kind(kind) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Run by the table only, once the handle is closed and no call holds it.
    virtual ~Object() = default;

    Kind kind() const { return m_kind; }

    // Waits until the object is signalled (a mutex: taken by the caller; a thread: ended).
    // Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED with the last error set.
    virtual DWORD wait(DWORD milliseconds) = 0;
    // Runs once, when the handle is closed; false with the last error set on failure.
    virtual bool onClose() { return true; }

private:
    const Kind m_kind;
};

// The room for an object in a slot, beside the slot's own state in the first cache line.
constexpr std::size_t objectSize = 176;
constexpr std::size_t objectAlignment = 16;

// A free slot, reserved for openHandle, or -1 with the last error set when every handle is in use.
std::int32_t reserveSlot();
// The room of a reserved slot.
void* slotRoom(std::int32_t slot);
// Opens the handle of a reserved slot, whose room now holds object.
HANDLE openSlot(std::int32_t slot, Object* object);

// Opens a handle for a new T made from the arguments in the handle's slot. Null, with the last error
// set and no T made, when every handle is in use.
template <typename T, typename... Arguments>
HANDLE openHandle(Arguments&&... arguments)
{
    static_assert(sizeof(T) <= objectSize && alignof(T) <= objectAlignment, "the object fits a slot");
    const std::int32_t slot = reserveSlot();
    if (slot < 0)
        return nullptr;
    return openSlot(slot, new (slotRoom(slot)) T(std::forward<Arguments>(arguments)...));
}

// The object of an open handle, held for the caller until it calls letGo with the same handle; null
// with the last error set when the handle is not open. Any value may be passed.
Object* hold(HANDLE handle);
// Ends a hold that hold or closeHandle granted. The last hold of a closed handle destroys its object
// and frees its slot.
void letGo(HANDLE handle);
// Closes an open handle: from now on holds of it fail. Returns its object, held for the caller like
// hold's result, or null with the last error set when the handle is not open.
Object* closeHandle(HANDLE handle);

// Sets the thread's last error from errno.
void setLastErrorFromErrno();

}  // namespace posix_layer

#endif
