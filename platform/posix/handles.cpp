// The handle registry, WaitForSingleObject and CloseHandle for every kind of object.
#include "objects.h"

#include <cerrno>
#include <mutex>
#include <unordered_set>

namespace posix_layer {
namespace {

std::mutex& registryMutex()
{
    static std::mutex* mutex = new std::mutex;  // never destroyed: handles outlive static destruction
    return *mutex;
}

std::unordered_set<Object*>& registry()
{
    static auto* open = new std::unordered_set<Object*>;
    return *open;
}

}  // namespace

HANDLE openHandle(Object* object)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(object);
    return object;
}

Object* lookup(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = registry().find(static_cast<Object*>(handle));
    if (found == registry().end()) {
        SetLastError(EBADF);
        return nullptr;
    }
    (*found)->retain();
    return *found;
}

Object* unregister(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = registry().find(static_cast<Object*>(handle));
    if (found == registry().end())
        return nullptr;
    Object* object = *found;
    registry().erase(found);
    return object;
}

}  // namespace posix_layer

using namespace posix_layer;

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Object* object = lookup(handle);
    if (object == nullptr)
        return WAIT_FAILED;
    DWORD result = object->wait(milliseconds);
    object->release();
    return result;
}

extern "C" BOOL CloseHandle(HANDLE handle)
{
    Object* object = unregister(handle);
    if (object == nullptr) {
        SetLastError(EBADF);
        return FALSE;
    }
    bool closed = object->onClose();
    object->release();
    return closed ? TRUE : FALSE;
}
