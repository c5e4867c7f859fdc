// mtqueue<T>: a first-in, first-out queue that any thread may use at any time. It keeps its own
// copies of the values put on it in a doubly linked list of nodes, guarded by one Win32 mutex.
//
// Contract:
// - enQ adds a copy at the newest end, deQ takes the oldest into the caller's object; each holds the
//   mutex for its whole operation, so values leave in the order they entered, whatever the threads.
// - There is no wait for a value: a taker polls size and calls deQ only when it is above zero.
//   deQ on an empty queue releases the mutex, then reports "deQ on empty Q" through
//   Win32Utils::errorOut, which throws; the queue is unchanged and stays usable.
// - size reads the count without the mutex, as one atomic 32-bit read: the count before or after
//   any concurrent operation, never a torn value.
// - Copies are made by assignment only (T needs a default constructor and assignment from a
//   constant T); T's copy constructor is never used. The queue owns its nodes and each node its value.
// - A node that cannot be allocated ends the process: the text goes straight to standard output
//   (not through the console lock), then exit(1) with the mutex still held. The mutex is re-entrant
//   for its owner, so a queue destroyed by that exit on the same thread does not block.
// - A queue whose mutex cannot be created ends the process the same way, with its own text, from
//   its constructor: without the mutex it could not keep any of these promises. For msgQ that is
//   before main, while the console lock does not exist yet.
// - So does an enQ or deQ whose wait for the mutex fails (it would change the list unguarded), or
//   that cannot release the mutex (every other thread would wait for it for good), each with its
//   own text.
// - The destructor frees every node still queued and closes the mutex; no thread may use the queue
//   from then on. A queue is never copied or assigned.
// The results of the destructor's wait and release and of CloseHandle are not tested.
#ifndef SUPPORT_MTQUEUE_H
#define SUPPORT_MTQUEUE_H

#include "Win32Utils.h"
#include "platform.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>

template <typename T>
class mtqueue {
public:
    mtqueue();
    ~mtqueue();
    mtqueue(const mtqueue&) = delete;
    mtqueue& operator=(const mtqueue&) = delete;

    void enQ(const T& value);
    void deQ(T& value);
    std::int32_t size() const { return m_count.load(); }

    // True once an mtqueue<T> has ended the process (a node that could not be allocated, a mutex
    // that could not be taken or released): its thread may keep the queue's mutex for good.
    // Exit-time code asks it so that it never waits for a thread that may be waiting for that mutex.
    static bool endingInQueue() { return s_endingInQueue.load(); }

private:
    friend struct mtqueueTestAccess;  // defined only by the tests, which look at the list itself

    class node {
    public:
        node(const T& value, node* const& older) : m_newer(nullptr), m_older(older), m_value()
        {
            m_value = value;
        }
        ~node() {}
        node(const node&) = delete;
        node& operator=(const node&) = delete;

        T& value() { return m_value; }
        node*& newer() { return m_newer; }
        node*& older() { return m_older; }

    private:
        node* m_newer;
        node* m_older;
        T m_value;
    };

    node* m_newest;
    node* m_oldest;
    std::atomic<std::int32_t> m_count;
    HANDLE m_hMutex;

    // Writes text straight to standard output, flushes it and ends the process with status 1.
    [[noreturn]] static void endProcess(const char* text);
    // Take and release the mutex; a call that fails ends the process with the failure text.
    void take(const char* failure);
    void release(const char* failure);

    static inline std::atomic<bool> s_endingInQueue{false};

    static_assert(std::atomic<std::int32_t>::is_always_lock_free, "size is one atomic 32-bit read");
};

template <typename T>
mtqueue<T>::mtqueue() : m_newest(nullptr), m_oldest(nullptr), m_count(0), m_hMutex(nullptr)
{
    m_hMutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (m_hMutex == nullptr)
        endProcess("\n  --- mutex create failure in mtqueue::mtqueue() ---\n");
}

template <typename T>
void mtqueue<T>::endProcess(const char* text)
{
    s_endingInQueue.store(true);
    std::cout << text;
    std::cout.flush();
    std::exit(1);  // a mutex that this thread holds stays taken until the process has ended
}

template <typename T>
void mtqueue<T>::take(const char* failure)
{
    if (WaitForSingleObject(m_hMutex, INFINITE) != WAIT_OBJECT_0)
        endProcess(failure);
}

template <typename T>
void mtqueue<T>::release(const char* failure)
{
    if (!ReleaseMutex(m_hMutex))
        endProcess(failure);
}

template <typename T>
mtqueue<T>::~mtqueue()
{
    WaitForSingleObject(m_hMutex, INFINITE);
    node* current = m_newest;
    while (current != nullptr) {
        node* older = current->older();
        delete current;
        current = older;
    }
    m_oldest = nullptr;
    m_newest = nullptr;
    m_count.store(0);
    ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
}

template <typename T>
void mtqueue<T>::enQ(const T& value)
{
    take("\n  --- mutex wait failure in mtqueue::enQ(...) ---\n");
    node* added = ::new (std::nothrow) node(value, m_newest);
    if (added == nullptr)
        endProcess("\n  --- memory alloc failure in mtqueue::enQ(...) ---\n");
    if (m_oldest == nullptr)
        m_oldest = added;
    else
        m_newest->newer() = added;
    m_newest = added;
    m_count.store(m_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    release("\n  --- mutex release failure in mtqueue::enQ(...) ---\n");
}

template <typename T>
void mtqueue<T>::deQ(T& value)
{
    take("\n  --- mutex wait failure in mtqueue::deQ(...) ---\n");
    const char* const releaseFailure = "\n  --- mutex release failure in mtqueue::deQ(...) ---\n";
    if (m_oldest == nullptr) {
        release(releaseFailure);  // before errorOut takes the console lock
        Win32Utils::errorOut("\n  --- deQ on empty Q ---\n", true);
        return;
    }
    value = m_oldest->value();
    if (m_oldest == m_newest) {
        delete m_oldest;
        m_oldest = nullptr;
        m_newest = nullptr;
    } else {
        node* taken = m_oldest;
        m_oldest = taken->newer();
        delete taken;
        m_oldest->older() = nullptr;
    }
    m_count.store(m_count.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    release(releaseFailure);
}

#endif
