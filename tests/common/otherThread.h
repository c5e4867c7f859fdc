// Test helper: what another thread sees of a mutex.
#ifndef TESTS_COMMON_OTHERTHREAD_H
#define TESTS_COMMON_OTHERTHREAD_H

#include "platform.h"

#include <thread>

// What another thread gets from WaitForSingleObject(mutex, 0); it releases what it takes.
inline DWORD takeFromAnotherThread(HANDLE mutex)
{
    DWORD result = WAIT_FAILED;
    std::thread([&] {
        result = WaitForSingleObject(mutex, 0);
        if (result == WAIT_OBJECT_0)
            ReleaseMutex(mutex);
    }).join();
    return result;
}

#endif
