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
// - The destructor frees every node still queued and closes the mutex; no thread may use the queue
//   from then on. A queue is never copied or assigned.
// The results of the waits, the releases and CloseHandle are not tested.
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

    // True once an enQ of some mtqueue<T> could not allocate: the process is then ending inside that
    // enQ, whose thread keeps the queue's mutex for good. Exit-time code asks it so that it never
    // waits for a thread that may be waiting for that mutex.
    static bool endingInEnQ() { return s_endingInEnQ.load(); }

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

    static inline std::atomic<bool> s_endingInEnQ{false};

    static_assert(std::atomic<std::int32_t>::is_always_lock_free, "size is one atomic 32-bit read");
};

template <typename T>
mtqueue<T>::mtqueue() : m_newest(nullptr), m_oldest(nullptr), m_count(0), m_hMutex(nullptr)
{
    m_hMutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (m_hMutex == nullptr) {
        std::cout << "\n  --- mutex create failure in mtqueue::mtqueue() ---\n";
        std::cout.flush();
        std::exit(1);
    }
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
    WaitForSingleObject(m_hMutex, INFINITE);
    node* added = ::new (std::nothrow) node(value, m_newest);
    if (added == nullptr) {
        s_endingInEnQ.store(true);
        std::cout << "\n  --- memory alloc failure in mtqueue::enQ(...) ---\n";
        std::cout.flush();
        std::exit(1);  // the mutex stays taken: this thread owns it until the process has ended
    }
    if (m_oldest == nullptr)
        m_oldest = added;
    else
        m_newest->newer() = added;
    m_newest = added;
    m_count.store(m_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    ReleaseMutex(m_hMutex);
}

template <typename T>
void mtqueue<T>::deQ(T& value)
{
    WaitForSingleObject(m_hMutex, INFINITE);
    if (m_oldest == nullptr) {
        ReleaseMutex(m_hMutex);  // before errorOut takes the console lock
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
    ReleaseMutex(m_hMutex);
}

#endif
