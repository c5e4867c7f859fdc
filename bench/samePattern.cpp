// samePattern: the least a program can do to receive as the client receives, for scripts/bench to
// time the client against. No codec, no handle table, no checks beyond what the stream needs.
//
//   same_pattern 127.0.0.1
//
// It has the client's conversation on port 1024 (the forty requests and done, one send per record;
// after the server's done: disconnect, a second connection, 100 ms, shutDownServer) and its receive
// pattern. The main thread makes per record a 12-byte recv and a body recv, each after the client's
// bounded wait (a look at the bytes waiting, then a select when there are none); it waits in 1 ms
// polls while 32768 records are queued, and then puts the record on a list of heap nodes, one per
// record, guarded by a recursive mutex that spins briefly before it blocks; like the client's queue
// it holds the mutex over the node's allocation and the copy in. A collector thread polls the count
// every 50 ms while the list is empty, takes the oldest record (copy out and freeing under the
// mutex) and writes each file_data body to its file below ./cData/ with one write (an unbuffered
// stream). It prints nothing; exit status 0 once the server's done has been received and handled, 1
// when a connection or the stream fails, 2 without an address.
#include "platform.h"
#include "receiveWait.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::int32_t headerSize = 12;
constexpr std::int32_t maxBody = 256;
constexpr std::int32_t highWater = 32768;  // records queued at most, as the client's msgQ
enum : std::int32_t { disconnectType = 0, sendFileType = 2, doneType = 4, fileDataType = 5, endFileType = 7,
                      shutDownType = 8 };

void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins on try_lock a while, then blocks.
class SpinningMutex {
public:
    void lock()
    {
        for (int round = 0; round < 1000; ++round) {
            if (m_mutex.try_lock())
                return;
            cpuPause();
        }
        m_mutex.lock();
    }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// A received record as the queue keeps it: header fields and body.
struct Record {
    std::int32_t clientID;
    std::int32_t type;
    std::int32_t length;
    char body[maxBody];
};

static_assert(offsetof(Record, body) == headerSize, "a record is received as its wire bytes");

struct Node {
    Node* newer;
    Record record;
};

// The queue from the main thread to the collector. As in the client, each end holds the lock for its
// whole operation: the allocation and the copy in, the copy out and the freeing.
SpinningMutex queueLock;
Node* oldest = nullptr;
Node* newest = nullptr;
std::atomic<std::int32_t> count{0};

void put(const Record& record)
{
    std::lock_guard<SpinningMutex> lock(queueLock);
    auto* node = new Node;
    node->newer = nullptr;
    std::memcpy(&node->record, &record, headerSize + static_cast<std::size_t>(record.length));
    if (newest == nullptr)
        oldest = node;
    else
        newest->newer = node;
    newest = node;
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Takes the oldest record, polling every 50 ms while there is none.
void take(Record& record)
{
    while (count.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<SpinningMutex> lock(queueLock);
    Node* node = oldest;
    std::memcpy(&record, &node->record, headerSize + static_cast<std::size_t>(node->record.length));
    oldest = node->newer;
    if (oldest == nullptr)
        newest = nullptr;
    delete node;
    count.store(count.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

void collect()
{
    std::FILE* file = nullptr;
    Record record;
    do {
        take(record);
        if (record.type == sendFileType && file == nullptr) {
            const std::string name(record.body, static_cast<std::size_t>(record.length));
            const std::string path = "./cData/" + name;
            file = std::fopen(path.c_str(), "wb");
            if (file != nullptr)
                std::setvbuf(file, nullptr, _IONBF, 0);  // one write per body, as WriteFile
        } else if (record.type == fileDataType && file != nullptr) {
            std::fwrite(record.body, 1, static_cast<std::size_t>(record.length), file);
        } else if (record.type == endFileType && file != nullptr) {
            std::fclose(file);
            file = nullptr;
        }
    } while (record.type != doneType);
}

bool receive(SOCKET s, char* bytes, std::int32_t wanted)
{
    while (wanted > 0) {
        if (!bytesArrive(s))  // the client's bounded wait
            return false;
        const auto got = recv(s, bytes, wanted, 0);
        if (got <= 0)
            return false;
        bytes += got;
        wanted -= static_cast<std::int32_t>(got);
    }
    return true;
}

bool sendRecord(SOCKET s, std::int32_t clientID, std::int32_t type, const std::string& body)
{
    char record[headerSize + maxBody];
    const auto length = static_cast<std::int32_t>(body.size());
    std::memcpy(record, &clientID, 4);
    std::memcpy(record + 4, &type, 4);
    std::memcpy(record + 8, &length, 4);
    std::memcpy(record + headerSize, body.data(), body.size());
    return send(s, record, headerSize + length, 0) == headerSize + length;
}

SOCKET connectTo(const char* address)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(1024);
    server.sin_addr.s_addr = inet_addr(address);
    if (s != INVALID_SOCKET && connect(s, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0)
        return s;
    return INVALID_SOCKET;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    SOCKET first = connectTo(argv[1]);
    if (first == INVALID_SOCKET)
        return 1;
    for (int pair = 0; pair < 20; ++pair) {
        sendRecord(first, 0, sendFileType, "CSocket.cpp");
        sendRecord(first, 0, sendFileType, "CSocket.h");
    }
    sendRecord(first, 0, doneType, "");

    std::thread collector(collect);
    Record record;
    do {
        // A broken stream ends the process at once, collector and all.
        if (!receive(first, reinterpret_cast<char*>(&record), headerSize))
            std::_Exit(1);
        if (record.length < 0 || record.length > maxBody)
            std::_Exit(1);
        if (record.length > 0 && !receive(first, record.body, record.length))
            std::_Exit(1);
        while (count.load() >= highWater)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        put(record);
    } while (record.type != doneType);
    collector.join();

    sendRecord(first, 0, disconnectType, "");
    SOCKET second = connectTo(argv[1]);
    if (second == INVALID_SOCKET)
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sendRecord(second, 1, shutDownType, "");
    closesocket(first);
    closesocket(second);
    WSACleanup();
    return 0;
}
