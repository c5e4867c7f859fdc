// The collector: message sequences from the server, the files they leave in cData/ and the console
// text; the collector thread's normal run; and every way the process can end while it runs.
#include "CollectorFixture.h"
#include "ConsoleCapture.h"
#include "consoleTexts.h"

#include "Win32Utils.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace consoleTexts;

// Every byte value once, NUL, CR and LF among them.
std::string allBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

struct Sequence {
    const char* title;
    std::vector<msgBlock> messages;           // all queued before collectFiles runs
    std::string console;
    std::map<std::string, std::string> files;   // the whole of cData/ afterwards
    bool allStored = true;                      // every answer begun was stored up to its end_file
    std::map<std::string, std::string> before = {};  // cData/ beforehand
    std::int32_t left = 0;                      // messages still queued after the collector ended
};

class CollectorSequences : public CollectorTest {
protected:
    // One answer of four bytes under name, from a fresh cData/: the collector stores it.
    void expectStored(const std::string& name)
    {
        EXPECT_EQ(collectOneAnswer(name), storing(name) + wrote(4));
        EXPECT_EQ(tree(), (std::set<std::string>{"cData/", "cData/" + name}));
        EXPECT_EQ(stored(name), "data");
        EXPECT_TRUE(everyAnswerStored());
    }

    // Likewise, but the collector refuses the name and creates nothing anywhere.
    void expectRefused(const std::string& name)
    {
        EXPECT_EQ(collectOneAnswer(name), cantOpen);
        EXPECT_EQ(tree(), std::set<std::string>{"cData/"});
        EXPECT_FALSE(everyAnswerStored());
        EXPECT_EQ(msgQ.size(), 0);
    }

private:
    std::string collectOneAnswer(const std::string& name)
    {
        freshFolder();
        feed({sendFile(name), fileData("data"), bare(end_file), bare(done)});
        ConsoleCapture console;
        collectFiles(nullptr);
        return console.text();
    }
};

TEST_F(CollectorSequences, StoreWhatTheAnswersCarryAndEndOnDone)
{
    const std::vector<Sequence> sequences = {
        {"one answer, stored byte for byte",
         {sendFile("CSocket.cpp"), fileData("int x;\r\n"), fileData(allBytes()), bare(end_file), bare(done)},
         storing("CSocket.cpp") + wrote(264),
         {{"CSocket.cpp", "int x;\r\n" + allBytes()}}},
        {"a file asked for twice holds the last answer",
         {sendFile("a.h"), fileData("first"), bare(end_file), sendFile("b.h"), fileData("bee"), bare(end_file),
          sendFile("a.h"), fileData("second"), bare(end_file), bare(done)},
         storing("a.h") + wrote(5) + storing("b.h") + wrote(3) + storing("a.h") + wrote(6),
         {{"a.h", "second"}, {"b.h", "bee"}}},
        {"an answer without data makes an empty file",
         {sendFile("empty"), bare(end_file), bare(done)},
         storing("empty") + wrote(0),
         {{"empty", ""}}},
        {"an overwrite leaves nothing of a longer old file",
         {sendFile("old.txt"), fileData("short"), bare(end_file), bare(done)},
         storing("old.txt") + wrote(5),
         {{"old.txt", "short"}},
         true,
         {{"old.txt", std::string(1000, 'L')}}},
        {"a NUL in the body ends the name",
         {sendFile(std::string("abc\0def", 7)), fileData("x"), bare(end_file), bare(done)},
         storing("abc") + wrote(1),
         {{"abc", "x"}}},
        {"a full body without a NUL is the whole name, too long for the folder",
         {sendFile(std::string(256, 'n')), fileData("x"), bare(end_file), bare(done)},
         cantOpen,
         {},
         false},
        {"stray messages without an open file are dropped silently",
         {fileData("x"), bare(end_file), bare(file_error), bare(generic), bare(listening), bare(disconnect),
          bare(shutDownServer), bare(done)},
         "",
         {}},
        {"other messages while a file is open are dropped silently",
         {sendFile("a"), fileData("1"), bare(file_error), bare(generic), bare(listening), bare(disconnect),
          bare(shutDownServer), fileData("2"), bare(end_file), bare(done)},
         storing("a") + wrote(2),
         {{"a", "12"}}},
        {"done with no file ever stored",
         {bare(done)},
         "",
         {}},
        {"a refused answer's data is dropped and the next answer stored",
         {sendFile("../up"), fileData("x"), bare(end_file), sendFile("next"), fileData("y"), bare(end_file), bare(done)},
         std::string(cantOpen) + storing("next") + wrote(1),
         {{"next", "y"}},
         false},
        {"a send_file while a file is open starts its own file",
         {sendFile("a"), fileData("12"), sendFile("b"), fileData("xyz"), bare(end_file), bare(done)},
         storing("a") + incomplete("a", 2) + storing("b") + wrote(3),
         {{"a", "12"}, {"b", "xyz"}},
         false},
        {"a done while a file is open ends the collector",
         {sendFile("a"), fileData("12"), bare(done), sendFile("later"), bare(end_file)},
         storing("a") + incomplete("a", 2),
         {{"a", "12"}},
         false,
         {},
         2},
    };

    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.title);
        freshFolder();
        std::set<std::string> expectedTree = {"cData/"};
        for (const auto& file : s.before) {
            place(file.first, file.second);
        }
        for (const auto& file : s.files)
            expectedTree.insert("cData/" + file.first);
        feed(s.messages);

        ConsoleCapture console;
        collectFiles(nullptr);

        EXPECT_EQ(console.text(), s.console);
        EXPECT_EQ(everyAnswerStored(), s.allStored);
        EXPECT_EQ(tree(), expectedTree);
        for (const auto& file : s.files) {
            EXPECT_EQ(stored(file.first), file.second) << file.first;
            EXPECT_TRUE(isClosed(file.first)) << file.first;
        }
        EXPECT_EQ(msgQ.size(), s.left);
        msgBlock left;
        while (msgQ.size() > 0)
            msgQ.deQ(left);
    }
}

TEST_F(CollectorSequences, RefusedNamesCreateNothingAnywhere)
{
    const std::vector<std::string> names = {
        "", ".", "..", "...", "a\\b", "a/b", "..\\up", "../up", "\\root", "/root", "c:x", "C:\\x", "x:",
        "CON", "con", "Prn", "aux", "NUL", "nul.txt", "CON.tar.gz", "CON.", "CON .txt", "con  ",
        "COM1", "com9.log", "LPT1", "lpt9", "COM\xB9", "LPT\xB2.x", "COM0", "lpt0.txt", "Com0 .x",
        "CONIN$", "conin$", "CONOUT$", "conout$.txt", "CONOUT$ .x", "ConIn$  .log",
        "name.", "name ", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "a\x01z", "tab\there", "a\x1f",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE("name \"" + name + "\"");
        expectRefused(name);
    }
}

// .\cData\ and the name make a path of fewer than MAX_PATH (260) characters up to 251 bytes.
TEST_F(CollectorSequences, NamesAreStoredUpTo251Bytes)
{
    for (std::size_t length = 0; length <= 256; ++length) {
        SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
        const std::string name(length, 'n');
        if (length >= 1 && length <= 251)
            expectStored(name);
        else
            expectRefused(name);
    }
}

TEST_F(CollectorSequences, NamesLikeRefusedOnesAreStored)
{
    const std::vector<std::string> names = {
        "CONSOLE", "COM10", "LPT", "xNUL", "NUL_", "con-1", "aux1", ".profile", "a..b", "a b", "$x", "CSocket.h",
        "COM00", "CONIN", "CONOUT", "CONOUT$$", "xCONIN$", "CONIN$x.txt",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE("name \"" + name + "\"");
        expectStored(name);
    }
}

TEST_F(CollectorSequences, WithoutCDataEveryAnswerIsRefusedAndDoneStillEnds)
{
    freshFolder(false);
    feed({sendFile("a"), fileData("x"), bare(end_file), sendFile("b"), bare(end_file), bare(done)});

    ConsoleCapture console;
    collectFiles(nullptr);

    EXPECT_EQ(console.text(), std::string(cantOpen) + cantOpen);
    EXPECT_FALSE(everyAnswerStored());
    EXPECT_EQ(tree(), std::set<std::string>{});
    EXPECT_EQ(msgQ.size(), 0);
}

// The collector thread as main runs it: started first, fed while it polls, waited on and closed.
TEST_F(CollectorSequences, ThreadTakesMessagesQueuedWhileItPolls)
{
    ConsoleCapture console;
    HANDLE collector = startCollector();
    ASSERT_NE(collector, nullptr);
    for (const msgBlock& m : {sendFile("a"), fileData("one "), fileData("two"), bare(end_file)})
        msgQ.enQ(m);
    while (msgQ.size() > 0)  // the first answer is taken before the second is queued
        std::this_thread::yield();
    for (const msgBlock& m : {sendFile("b"), fileData("three"), bare(end_file), bare(done)})
        msgQ.enQ(m);
    EXPECT_EQ(WaitForSingleObject(collector, INFINITE), WAIT_OBJECT_0);
    CloseHandle(collector);

    EXPECT_EQ(console.text(), storing("a") + wrote(7) + storing("b") + wrote(5));
    EXPECT_EQ(stored("a"), "one two");
    EXPECT_EQ(stored("b"), "three");
}

// While the collector writes a file it holds it alone: another opener is refused, even one that
// shares the file for reading and writing; once it is closed, that opener is let in.
TEST_F(CollectorSequences, ThreadHoldsTheFileItWritesForItselfAlone)
{
    ConsoleCapture console;
    HANDLE collector = startCollector();
    ASSERT_NE(collector, nullptr);
    feed({sendFile("a"), fileData("held")});
    while (msgQ.size() > 0)  // the file has been created before its data was taken
        std::this_thread::yield();
    EXPECT_FALSE(opensShared("a", GENERIC_READ));
    EXPECT_FALSE(opensShared("a", GENERIC_WRITE));

    feed({bare(end_file), bare(done)});
    EXPECT_EQ(WaitForSingleObject(collector, INFINITE), WAIT_OBJECT_0);
    CloseHandle(collector);
    EXPECT_TRUE(opensShared("a", GENERIC_READ));
    EXPECT_EQ(stored("a"), "held");
}

// Ends of the process while the collector runs: what was queued is stored first.
using CollectorExitDeathTest = CollectorTest;

void waitUntilTaken()
{
    while (msgQ.size() > 0)
        std::this_thread::yield();
}

TEST_F(CollectorExitDeathTest, ExitStoresEverythingAlreadyQueued)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            feed({sendFile("a"), fileData("hello"), bare(end_file), sendFile("b"), fileData("xy")});
            startCollector();
            std::exit(1);  // as a receive that gives up, or a server that closed the connection
        },
        ::testing::ExitedWithCode(1), literally(storing("a") + wrote(5) + storing("b") + incomplete("b", 2)));
    EXPECT_EQ(stored("a"), "hello");
    EXPECT_EQ(stored("b"), "xy");
}

TEST_F(CollectorExitDeathTest, ExitInsideAFileClosesItIncomplete)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            feed({sendFile("a"), fileData("hello")});
            startCollector();
            waitUntilTaken();  // the file is open and its data taken
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), literally(storing("a") + incomplete("a", 5)));
    EXPECT_EQ(stored("a"), "hello");
    EXPECT_TRUE(isClosed("a"));
}

TEST_F(CollectorExitDeathTest, ExitWhilePollingAnEmptyQueueEndsAtOnce)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            feed({sendFile("a"), fileData("hello"), bare(end_file)});
            startCollector();
            waitUntilTaken();
            while (!isClosed("a"))  // stored: the collector goes back to polling
                std::this_thread::yield();
            std::fputs("<exit>", stderr);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), literally(storing("a") + wrote(5) + "<exit>") + "$");
    EXPECT_EQ(stored("a"), "hello");
}

// main's catch-all as in main.cpp, reached while the collector is inside a file; the runtime ends
// the process with exit and main's result.
int mainEndingInItsCatchAll()
{
    try {
        msgQ.enQ(sendFile("a"));
        msgQ.enQ(fileData("hello"));
        startCollector();
        waitUntilTaken();
        throw "a failed check";
    } catch (...) {
        Win32Utils::consoleOut(catchAll);
        return 5;
    }
}

TEST_F(CollectorExitDeathTest, MainsReturnAfterItsCatchAllStoresFirst)
{
    EXPECT_EXIT(
        {
            routeConsoleToStderr();
            std::exit(mainEndingInItsCatchAll());
        },
        ::testing::ExitedWithCode(5),
        literally(storing("a") + catchAll + incomplete("a", 5)));
    EXPECT_EQ(stored("a"), "hello");
}

}  // namespace
