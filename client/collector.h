// The client's receiving end: the global queue msgQ, which the main thread fills with every message
// from the server, and the collector thread, which takes them off in order and stores the files
// they carry below .\cData\ relative to the current directory. Defined in main.cpp.
//
// Contract:
// - The collector is the only thread that takes from msgQ and the only one that touches files.
//   It ends once it has taken a done; every file it opened is closed by then.
// - Start it with startCollector only: that also arms the exit-time drain. When the process ends
//   while the collector runs, through exit(1) from a receive that gives up or finds the connection
//   closed, or through main's return (after its catch-all too), the collector first stores every
//   message already queued (an open file whose end_file never came is closed and reported
//   incomplete) and ends, and only then is msgQ destroyed. Through exit(1) from msgQ itself (an enQ
//   that cannot allocate, an enQ or deQ that cannot release the mutex), whose thread keeps msgQ's
//   mutex, the process ends at once with status 1, and msgQ is not destroyed under the collector.
#ifndef CLIENT_COLLECTOR_H
#define CLIENT_COLLECTOR_H

#include "msgBlock.h"
#include "mtqueue.h"
#include "platform.h"

#include <cstdint>

extern mtqueue<msgBlock> msgQ;

// The most messages that msgQ holds: main's receive loop queues no more while it holds this many,
// so that a collector slower than the network slows the server down through TCP instead of
// filling memory (some 10 MiB of nodes at the mark). A full-speed receive queues some 20,000
// messages while the collector sleeps one poll on an empty queue: a mark well above that is
// never reached while the collector keeps up.
constexpr std::int32_t queueHighWater = 32768;

// The collector thread's routine; the argument is not used. Takes messages off msgQ, polling
// every 50 ms while it is empty: a send_file goes to storeFile, a done ends it, anything else
// is dropped without output.
unsigned WINAPI collectFiles(void* unused);

// Stores the file that request (a send_file) names, taking its data off msgQ until its end_file.
// True when the file has been written up to its end_file; false when the name is refused, the file
// cannot be created, a write fails, or the file ends incomplete (a send_file or done came first,
// which collectFiles then takes next, or the process is ending).
bool storeFile(msgBlock request);

// Whether every answer that the last run of collectFiles began (each send_file it took) was
// stored up to its end_file: false once storeFile has failed in that run. Safe to read from any
// thread; final once the run has ended.
bool everyAnswerStored();

// Arms the exit-time drain, then starts the collector thread on collectFiles. Returns the thread's
// handle, which the caller waits on and closes, or null when the thread cannot be started.
HANDLE startCollector();

#endif
