// The handle table, WaitForSingleObject and CloseHandle for every kind of object.
//
// A handle is (generation << indexBits) | index: a slot of the table and the generation the slot
// had when the handle was opened; never null, never INVALID_HANDLE_VALUE. A slot's state word packs
// its generation, whether its handle is open, and how many calls hold it. Holding and letting go
// are one atomic operation each on that word, so a call finds its object without a lock; the word
// shares a cache line with the start of the object, where a mutex keeps its owner. A slot is used
// again only once its handle is closed and no call holds it, and then under the next generation,
// so an old handle never names the new object (until the slot's generation wraps after 2^32 uses).
// The slots are never freed: any value passed as a handle reads valid memory. Reserving a slot and
// freeing it take a lock; they are rare.
#include "objects.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace posix_layer {
namespace {

static_assert(sizeof(std::uintptr_t) == 8, "a handle holds a 32-bit generation beside the slot index");

constexpr unsigned indexBits = 16;
constexpr std::uint32_t slotCount = 1u << 12;  // handles open at once
static_assert(slotCount <= (1u << indexBits), "every index fits its bits");

// The state word: generation in bits 32 to 63, holds in bits 1 to 31, open in bit 0.
constexpr std::uint64_t openBit = 1;
constexpr std::uint64_t oneHold = 2;
constexpr std::uint64_t inUse = 0xFFFFFFFFu;  // the open bit and the holds

struct alignas(64) Slot {
    std::atomic<std::uint64_t> state{0};
    Object* object = nullptr;  // in room, while the handle is open or held
    alignas(objectAlignment) unsigned char room[objectSize] = {};
};
static_assert(sizeof(Slot) == 192, "a slot is three cache lines, its state beside the object's start");

// Constant-initialised and never destroyed, so handles work before main and after it.
Slot slots[slotCount];
std::uint32_t nextFree[slotCount];  // index + 1 of the next free slot after each free one; under tableLock()
std::uint32_t firstFree = 0;        // index + 1 of the free slot to use next, 0 for none; under tableLock()
std::uint32_t everUsed = 0;         // slots [0, everUsed) have been reserved before; under tableLock()

// Made in static storage, not on the heap: a Win32 call fails by its result, never by throwing
// bad_alloc. Never destroyed: handles outlive static destruction.
std::mutex& tableLock()
{
    alignas(std::mutex) static unsigned char room[sizeof(std::mutex)];
    static std::mutex* const lock = new (room) std::mutex;
    return *lock;
}

Slot* slotOf(HANDLE handle)
{
    const auto index = reinterpret_cast<std::uintptr_t>(handle) & ((std::uintptr_t(1) << indexBits) - 1);
    return index < slotCount ? &slots[index] : nullptr;
}

std::uint64_t generationOf(HANDLE handle)
{
    return reinterpret_cast<std::uintptr_t>(handle) >> indexBits;
}

// Adds a hold to the slot of an open handle, closing the handle too when asked. Null with the last
// error set when the handle is not open.
Object* holdOpen(HANDLE handle, bool closing)
{
    Slot* slot = slotOf(handle);
    if (slot != nullptr) {
        const std::uint64_t generation = generationOf(handle);
        // Most calls find their handle open and held by no other call: expecting that state makes the
        // exchange itself the first touch of the slot.
        std::uint64_t state = generation << 32 | openBit;
        while ((state >> 32) == generation && (state & openBit) != 0) {
            const std::uint64_t next = (closing ? state & ~openBit : state) + oneHold;
            if (slot->state.compare_exchange_weak(state, next, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
                return slot->object;
        }
    }
    SetLastError(EBADF);
    return nullptr;
}

// Destroys the object of a slot whose handle is closed and no longer held, and frees the slot.
void recycle(Slot& slot, std::uint64_t state)
{
    slot.object->~Object();
    slot.state.store(((state >> 32) + 1) << 32, std::memory_order_relaxed);  // the next generation
    const auto index = static_cast<std::uint32_t>(&slot - slots);
    std::lock_guard<std::mutex> lock(tableLock());
    nextFree[index] = firstFree;
    firstFree = index + 1;
}

}  // namespace

std::int32_t reserveSlot()
{
    std::lock_guard<std::mutex> lock(tableLock());
    if (firstFree != 0) {
        const std::uint32_t index = firstFree - 1;
        firstFree = nextFree[index];
        return static_cast<std::int32_t>(index);
    }
    if (everUsed < slotCount)
        return static_cast<std::int32_t>(everUsed++);
    SetLastError(EMFILE);
    return -1;
}

void* slotRoom(std::int32_t slot)
{
    return slots[slot].room;
}

HANDLE openSlot(std::int32_t index, Object* object)
{
    Slot& slot = slots[index];
    std::uint64_t generation = slot.state.load(std::memory_order_relaxed) >> 32;
    if (generation == 0)
        generation = 1;  // the slot's first use, or its generation wrapped: 0 would make a null handle
    slot.object = object;
    slot.state.store(generation << 32 | openBit, std::memory_order_release);
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(generation << indexBits | index));
}

Object* hold(HANDLE handle)
{
    return holdOpen(handle, false);
}

void letGo(HANDLE handle)
{
    Slot& slot = *slotOf(handle);
    const std::uint64_t state = slot.state.fetch_sub(oneHold, std::memory_order_acq_rel) - oneHold;
    if ((state & inUse) == 0)
        recycle(slot, state);
}

Object* closeHandle(HANDLE handle)
{
    return holdOpen(handle, true);
}

}  // namespace posix_layer

using namespace posix_layer;

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Object* object = hold(handle);
    if (object == nullptr)
        return WAIT_FAILED;
    const DWORD result = object->wait(milliseconds);
    letGo(handle);
    return result;
}

extern "C" BOOL CloseHandle(HANDLE handle)
{
    Object* object = closeHandle(handle);
    if (object == nullptr)
        return FALSE;
    const bool closed = object->onClose();
    letGo(handle);
    return closed ? TRUE : FALSE;
}
