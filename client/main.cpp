// fileclient: fetches files from a file server over TCP and stores them below .\cData\.
//
// The file has two halves. The collector (msgQ, collectFiles, storeFile; see collector.h) takes the
// server's messages off msgQ on a thread of its own and stores the files they carry. The
// conversation (main) shows the banner, starts the console lock and Winsock, checks the command
// line, sends forty file requests and done on a first connection, hands every reply through msgQ
// to the collector, then sends disconnect and, on a second connection, shutDownServer, and cleans
// up. Exit status: see exitStatus.
#include "CClientSocket.h"
#include "collector.h"
#include "fileName.h"

#include "Win32Utils.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

// ---- The collector: msgQ, the collector thread, the files it stores and its exit-time drain

mtqueue<msgBlock> msgQ;

namespace {

// How long the collector sleeps before it looks at an empty msgQ again.
const DWORD collectorPoll = 50;  // milliseconds

// What a running collector thread shares with the exit-time drain. Never destroyed: the collector
// may still run while the process ends.
struct CollectorRun {
    std::mutex lock;
    std::condition_variable changed;
    bool running = false;             // a thread of startCollector has not yet left collectFiles
    std::atomic<bool> ending{false};  // the process is ending: stop once msgQ is empty
};

CollectorRun& collectorRun()
{
    static CollectorRun* const run = new CollectorRun;
    return *run;
}

// Whether every answer that the running collector began, with a send_file it took, was stored up
// to its end_file. Written by the collector, read by main once the collector has ended.
std::atomic<bool> answersStored{true};

// A send_file or done that storeFile took while its file was open, for collectFiles to act on next.
// Collector thread only.
msgBlock handedBack;
bool hasHandedBack = false;

// Takes the next message into m: one handed back first, otherwise the oldest on msgQ, polling
// while it is empty. False, with nothing taken, once the process is ending and msgQ is empty.
bool takeMessage(msgBlock& m)
{
    if (hasHandedBack) {
        m = handedBack;
        hasHandedBack = false;
        return true;
    }
    for (;;) {
        // Read before the count: every enQ came before the drain set it, so once it is seen the
        // count shows all that will ever be queued.
        const bool ending = collectorRun().ending.load();
        if (msgQ.size() > 0) {
            msgQ.deQ(m);
            return true;
        }
        if (ending)
            return false;
        Sleep(collectorPoll);
    }
}

// The exit-time drain that collector.h describes. startCollector registers it with atexit after
// msgQ's construction has registered msgQ's destruction, so it runs before that destruction.
void drainCollector()
{
    CollectorRun& run = collectorRun();
    std::unique_lock<std::mutex> lock(run.lock);
    if (!run.running)
        return;
    if (mtqueue<msgBlock>::endingInQueue())
        std::_Exit(1);  // the queue's status; its text is out, and every console text is flushed
    run.ending.store(true);
    run.changed.wait(lock, [&run] { return !run.running; });
}

void closeIncomplete(HANDLE file, const std::string& name, std::int64_t total)
{
    CloseHandle(file);
    const std::string line =
        "\n  --- file " + name + " is incomplete, closed after " + std::to_string(total) + " bytes ---\n";
    Win32Utils::consoleOut(line.c_str());
}

}  // namespace

unsigned WINAPI collectFiles(void* /*unused*/)
{
    answersStored.store(true);
    msgBlock m;
    while (takeMessage(m) && m.type() != done) {
        if (m.type() == send_file && !storeFile(m))
            answersStored.store(false);
    }
    CollectorRun& run = collectorRun();
    std::lock_guard<std::mutex> lock(run.lock);
    run.running = false;
    run.changed.notify_all();
    return 0;
}

bool storeFile(msgBlock request)
{
    const char* const body = request.contents();
    const std::string name(body, std::find(body, body + request.bodyLength(), '\0'));

    HANDLE file = INVALID_HANDLE_VALUE;
    if (isStorableName(name)) {
        const std::string path = storageFolder + name;
        file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        Win32Utils::consoleOut("\n--- can't open file for writing ---\n");
        return false;
    }
    Win32Utils::consoleOut(("\n  -- storing file " + name + " --").c_str());

    std::int64_t total = 0;
    for (;;) {
        if (!takeMessage(request)) {
            closeIncomplete(file, name, total);
            return false;
        }
        switch (request.type()) {
        case file_data: {
            DWORD written = 0;
            if (!WriteFile(file, request.contents(), static_cast<DWORD>(request.bodyLength()), &written, nullptr)) {
                Win32Utils::consoleOut("\n  --- error writing file ---\n");
                CloseHandle(file);
                return false;
            }
            total += written;
            break;
        }
        case end_file:
            Win32Utils::trace("  --- wrote ", total, " bytes ---\n");
            CloseHandle(file);
            return true;
        case send_file:
        case done:
            // This file's end_file will not come; the message belongs to what follows.
            handedBack = request;
            hasHandedBack = true;
            closeIncomplete(file, name, total);
            return false;
        default:
            break;  // dropped without output
        }
    }
}

bool everyAnswerStored()
{
    return answersStored.load();
}

HANDLE startCollector()
{
    static const bool armed = std::atexit(drainCollector) == 0;
    if (!armed)
        return nullptr;  // a collector that could outlive msgQ unguarded is not started
    CollectorRun& run = collectorRun();
    {
        std::lock_guard<std::mutex> lock(run.lock);
        run.running = true;
    }
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, collectFiles, nullptr, 0, nullptr);
    if (thread == 0) {
        std::lock_guard<std::mutex> lock(run.lock);
        run.running = false;
    }
    return reinterpret_cast<HANDLE>(thread);
}

// ---- The conversation: main, its connections, its requests and its receive loop

namespace {

// What main returns; the process ends with status 1 on its own when a receive gives up, the server
// closes the connection or the queue cannot allocate.
enum exitStatus : int {
    completed = 0,  // every message sent whole, and every answer that began stored whole
    usage = 2,
    cannotConnect = 3,
    collectorNotStarted = 4,
    exceptionThrown = 5,
    completedWithLosses = 6,  // completed, but some files were not stored or a message was not sent
};

const unsigned short serverPort = 1024;
const int requestPairs = 20;
// Each pair asks for the implementation file of CSocket, then its header file.
const char* const requestedFiles[] = {"CSocket.cpp", "CSocket.h"};
const char* const sendingTitle = "sending to server";
// How long main waits between making the second connection and sending shutDownServer on it.
const DWORD shutDownPause = 100;  // milliseconds
// How long the receive loop sleeps before it looks again at a msgQ that holds queueHighWater.
const DWORD roomPoll = 1;  // milliseconds

// Waits while msgQ holds queueHighWater messages, until the collector has taken one. The collector
// takes messages until it takes done, which only this thread queues, so it drains.
void waitForRoomInQueue()
{
    while (msgQ.size() >= queueHighWater)
        Sleep(roomPoll);
}

// Creates the connection's socket and connects it to the server; reports a failure.
bool connectToServer(CClientSocket& connection, const char* address)
{
    connection.create();
    if (connection.connect(std::string(address), serverPort))
        return true;
    Win32Utils::consoleOut("\n  --- can't connect to server ---");
    return false;
}

// Shows message and sends it; false when the send gave up before the whole record had gone.
bool showAndSend(CClientSocket& connection, const msgBlock& message)
{
    message.showMsg(sendingTitle);
    return connection.sendMsg(message) == CSocket::headerSize + message.length();
}

// Makes message a new message of the given kind with no body, shows it and sends it; false when
// the send gave up.
bool sendEmpty(CClientSocket& connection, msgBlock& message, std::int32_t clientID, msgType type)
{
    message = msgBlock::buildMsg(clientID, type, 0, nullptr);
    return showAndSend(connection, message);
}

void showBanner()
{
    std::cout << "\n ----------------------------------------\n";
    std::cout << "\n             Welcome ! \n";
    std::cout << "\n          Server is started\n";
    std::cout << "\n      fileclient: files from a file server\n";
    std::cout << "\n ----------------------------------------\n";
    std::cout << "\n ===================================";
    std::cout << "\n  messenger client requesting files ";
    std::cout << "\n ===================================\n";
}

}  // namespace

int main(int argc, char* argv[])
{
    try {
        showBanner();
        Win32Utils::initConsoleLock();
        Win32Utils::startSockets();

        CClientSocket first;
        msgBlock sendMessage;
        msgBlock receiveMessage;

        if (argc < 2) {
            std::cout << "\n  please supply an IP address as a command line argument\n";
            std::cout << "\n  use 127.0.0.1 to specify the client machine\n\n";
            return usage;
        }

        if (!connectToServer(first, argv[1])) {
            first.close();
            return cannotConnect;
        }
        bool allSent = true;
        for (int pair = 0; pair < requestPairs; ++pair) {
            for (const char* name : requestedFiles) {
                sendMessage = msgBlock::buildMsg(0, send_file, 0, nullptr);
                msgBlock::stringToMsgBlock(sendMessage, name);
                allSent = showAndSend(first, sendMessage) && allSent;
            }
        }
        allSent = sendEmpty(first, sendMessage, 0, done) && allSent;

        HANDLE collector = startCollector();
        if (collector == nullptr) {
            MessageBoxA(nullptr, "could not start thread to collect files", "debugging", MB_OK);
            first.close();
            return collectorNotStarted;
        }
        // Every reply goes to the collector, the server's done included: it ends the collector.
        do {
            first.recvMsg(receiveMessage);
            waitForRoomInQueue();
            msgQ.enQ(receiveMessage);
        } while (receiveMessage.type() != done);
        WaitForSingleObject(collector, INFINITE);
        CloseHandle(collector);

        allSent = sendEmpty(first, sendMessage, 0, disconnect) && allSent;
        CClientSocket second;
        if (!connectToServer(second, argv[1]))
            return cannotConnect;
        Sleep(shutDownPause);
        allSent = sendEmpty(second, sendMessage, 1, shutDownServer) && allSent;
        first.close();
        second.close();

        Win32Utils::stopSockets();
        Win32Utils::deleteConsoleLock();
        std::cout << "\n" << std::endl;
        return allSent && everyAnswerStored() ? completed : completedWithLosses;
    } catch (...) {
        Win32Utils::consoleOut("\n --- exception thrown in korvane ---\n");
        return exceptionThrown;
    }
}
