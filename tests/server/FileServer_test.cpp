// The test file server: what it answers for each option (ReplyStream), and how it handles its
// connections, cuts and ends (FileServer), against a peer that plays the client over loopback on
// an ephemeral port.
#include "CSocket.h"
#include "FileServer.h"
#include "Loopback.h"
#include "ReplyStream.h"
#include "records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A record in short: its type, then the body for a name or its length for data.
std::string describe(const msgBlock& m)
{
    // Types without a case below show their name alone, so a body on an end_file or done would not
    // be visible here.
    std::string text = msgBlock::msgTypeToString(m.type());
    if (m.type() == send_file || m.type() == file_error)
        text += ":" + msgBlock::msgBlockToString(m);
    else if (m.type() == file_data)
        text += ":" + std::to_string(m.length());
    return text;
}

// The records in a byte stream, described one after the other and separated by blanks; a record
// cut short shows as "partial:<bytes>".
std::string describeStream(const std::string& bytes, std::string* data = nullptr)
{
    std::string text;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::int32_t length = 0;
        // With fewer than 12 bytes left there is no whole header to read: length stays 0, size
        // becomes 12, and the check below reports the rest as partial.
        if (bytes.size() - at >= 12)
            CSocket::readMsgLength(bytes.data() + at, length);
        // A negative length counts as an empty body, since the cast to an unsigned type would
        // otherwise make it huge.
        const std::size_t size = 12 + static_cast<std::size_t>(std::max(length, 0));
        if (bytes.size() - at < size || length > msgBlock::maxLength) {
            text += (text.empty() ? "" : " ") + std::string("partial:") + std::to_string(bytes.size() - at);
            // Without a whole record there is no telling where the next one starts, so the
            // description ends here.
            break;
        }
        msgBlock m;
        CSocket::unpack(bytes.data() + at, static_cast<std::int32_t>(size), m);
        text += (text.empty() ? "" : " ") + describe(m);
        if (data != nullptr && m.type() == file_data)
            data->append(m.contents(), static_cast<std::size_t>(m.length()));
        at += size;
    }
    return text;
}

// All that a client sends before it reads. done goes last because the server answers nothing until
// it has come; requests({}) is the 12-byte done alone.
std::string requests(const std::vector<std::string>& names)
{
    std::string bytes;
    for (const std::string& name : names)
        bytes += packed(request(name.c_str()));
    return bytes + packed(msgBlock::buildMsg(0, done, 0, nullptr));
}

// A folder of files to serve: a.txt of 300 bytes, empty.txt of none; removed afterwards.
class ServedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("fileserver_test-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        // 300 bytes need two data records, 256 and 44, so the tests see both a full one and a
        // remainder.
        write("a.txt", pattern(300));
        write("empty.txt", "");
        // With port 0 the system picks a free port; connectPeer asks the server which one it got.
        options.port = 0;
        options.folder = folder.string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a server looks for it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    fs::path folder;
    ServerOptions options;
};

using FileServerReplies = ServedFolder;

// The records of the stream for these requests, described.
std::string stream(const ServerOptions& options, const std::vector<std::string>& names, std::string* data = nullptr)
{
    std::vector<msgBlock> sent;
    for (const std::string& name : names)
        sent.push_back(request(name.c_str()));
    // The records come straight from ReplyStream, with no socket or thread in between. data, when
    // given, is appended to and not cleared first.
    ReplyStream replies(options, sent, 0);
    std::string text;
    msgBlock m;
    while (replies.next(m)) {
        text += (text.empty() ? "" : " ") + describe(m);
        if (data != nullptr && m.type() == file_data)
            data->append(m.contents(), static_cast<std::size_t>(m.length()));
    }
    return text;
}

TEST_F(FileServerReplies, AnswerEachRequestAsTheOptionsSay)
{
    // A file, a missing name, an empty file, a path that leaves the folder, and the first file
    // again; the repeat is what tells "answer once" from "plain".
    const std::vector<std::string> asked = {"a.txt", "missing", "empty.txt", "../a.txt", "a.txt"};
    const struct {
        const char* label;
        void (*set)(ServerOptions&);
        const char* expected;
    } cases[] = {
        {"plain", [](ServerOptions&) {},
         "send_file:a.txt file_data:256 file_data:44 end_file file_error:missing send_file:empty.txt end_file "
         "file_error:../a.txt send_file:a.txt file_data:256 file_data:44 end_file done"},
        {"lone done", [](ServerOptions& o) { o.loneDone = true; }, "done"},
        {"answer once", [](ServerOptions& o) { o.answerOnce = true; },
         "send_file:a.txt file_data:256 file_data:44 end_file file_error:missing send_file:empty.txt end_file "
         "file_error:../a.txt file_error:a.txt done"},
        {"unfinished", [](ServerOptions& o) { o.unfinishedAfter = 100; },
         "send_file:a.txt file_data:100 file_error:missing send_file:empty.txt file_error:../a.txt "
         "send_file:a.txt file_data:100 done"},
        {"announced", [](ServerOptions& o) { o.announced = {"../x", ""}; },
         "send_file:../x file_data:55 end_file send_file: file_data:55 end_file done"},
        {"generated", [](ServerOptions& o) { o.generated["missing"] = 513; },
         "send_file:a.txt file_data:256 file_data:44 end_file send_file:missing file_data:256 file_data:256 "
         "file_data:1 end_file send_file:empty.txt end_file file_error:../a.txt send_file:a.txt file_data:256 "
         "file_data:44 end_file done"},
    };
    // Each row changes a copy, so its setting does not reach the next row. Generating 513 bytes
    // gives records of 256, 256 and 1; unfinishedAfter 100 cuts a.txt after 100 bytes and leaves
    // out every end_file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServerOptions o = options;
        c.set(o);
        EXPECT_EQ(stream(o, asked), c.expected);
    }
}

TEST_F(FileServerReplies, CarryTheFileBytesInOrder)
{
    std::string data;
    stream(options, {"a.txt", "empty.txt", "a.txt"}, &data);
    EXPECT_EQ(data, pattern(300) + pattern(300));

    ServerOptions o = options;
    o.generated["g"] = 70000;
    std::string generated;
    stream(o, {"g"}, &generated);
    // The size comes first, because the loop runs only over the bytes received and would accept a
    // stream that is too short.
    ASSERT_EQ(generated.size(), 70000u);
    for (std::size_t i = 0; i < generated.size(); ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(generated[i]), generatedByte(i)) << "at " << i;

    std::string announced;
    o.announced = {"x"};
    // a.txt is asked for, but the announced names take the place of the requests, so none of its
    // bytes appear.
    stream(o, {"a.txt"}, &announced);
    EXPECT_EQ(announced, announcedContent);
}

// The server on its own thread, and a peer that plays the client.
class FileServerRuns : public ServedFolder {
protected:
    void TearDown() override
    {
        // The serving thread must end before the folder it serves is removed. After a wait in the
        // test, stop finds the listener closed and no thread to join.
        if (server)
            server->stop();
        ServedFolder::TearDown();
    }

    void startServer()
    {
        // The server keeps its own copy of the options, so a test sets them before this call. Once
        // start returns true the port is listening and a peer can connect at once.
        server = std::make_unique<FileServer>(options);
        ASSERT_TRUE(server->start(5));
    }

    // A new connection to the server; INVALID_SOCKET when it is refused.
    SOCKET connectPeer()
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port());
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        // Success means only that the system has queued the connection; the serving thread may
        // still be busy with an earlier one.
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        peers.push_back(s);
        return s;
    }

    static void sendAll(SOCKET s, const std::string& bytes)
    {
        ASSERT_EQ(static_cast<std::size_t>(send(s, bytes.data(), bytes.size(), 0)), bytes.size());
    }
    // Everything up to the server's close, or the first count bytes.
    static std::string receive(SOCKET s, std::size_t count = 1 << 20) { return Loopback::receive(s, count); }

    std::unique_ptr<FileServer> server;
    std::vector<SOCKET> peers;

    // The peers close only here, after TearDown has waited for the server. The server reads a
    // connection until the client's end, so a test must shut down its sending side itself or that
    // wait does not finish.
    ~FileServerRuns() override
    {
        for (SOCKET s : peers)
            closesocket(s);
    }
};

TEST_F(FileServerRuns, AnswersAConversationAndEndsOnAShutdownRequest)
{
    startServer();
    const std::string asked = requests({"a.txt", "missing"});
    const std::string disconnectRecord = packed(msgBlock::buildMsg(0, disconnect, 0, nullptr));
    // Client ID 1 differs from stopRequestClientID, so the server keeps this request among its
    // connections, unlike the one that stop sends.
    const std::string shutDownRecord = packed(msgBlock::buildMsg(1, shutDownServer, 0, nullptr));

    const SOCKET first = connectPeer();
    sendAll(first, asked);
    // After done the server holds the connection open until the client ends, so the peer asks
    // below for the exact number of bytes; reading up to the close would block.
    const std::string expected = "send_file:a.txt file_data:256 file_data:44 end_file file_error:missing done";
    // send_file 17, the data 268 and 56, end_file 12, file_error 19, done 12.
    EXPECT_EQ(describeStream(receive(first, 384)), expected);
    sendAll(first, disconnectRecord);

    // This connection waits in the backlog: the server turns to it only after the first one's
    // sending side is shut down below.
    const SOCKET second = connectPeer();
    sendAll(second, shutDownRecord);
    shutdown(first, SHUT_WR);
    shutdown(second, SHUT_WR);
    server->wait();

    EXPECT_EQ(server->connections(), (std::vector<std::string>{asked + disconnectRecord, shutDownRecord}));
    EXPECT_EQ(receive(first), "") << "nothing follows done";
    EXPECT_EQ(connectPeer(), INVALID_SOCKET) << "the listener is closed";
}

TEST_F(FileServerRuns, MisbehavesWhereTheOptionsSay)
{
    // closeAfter and stallAfter give the whole records to send, then the bytes of the next one.
    // {1, 200} sends the 17-byte send_file and 200 of the 268 bytes that follow; the full answer
    // has five records, so {99, 0} cuts nothing.
    const struct {
        const char* label;
        void (*set)(ServerOptions&);
        const char* expected;  // everything the peer receives up to the server's close
    } cases[] = {
        {"close between records", [](ServerOptions& o) { o.closeAfter = {2, 0}; }, "send_file:a.txt file_data:256"},
        {"close inside a header", [](ServerOptions& o) { o.closeAfter = {1, 5}; }, "send_file:a.txt partial:5"},
        {"close inside a body", [](ServerOptions& o) { o.closeAfter = {1, 200}; }, "send_file:a.txt partial:200"},
        {"close before anything", [](ServerOptions& o) { o.closeAfter = {0, 0}; }, ""},
        {"close past the end", [](ServerOptions& o) { o.closeAfter = {99, 0}; },
         "send_file:a.txt file_data:256 file_data:44 end_file done"},
        {"bad length", [](ServerOptions& o) { o.badLengthAfter = 1; }, "send_file:a.txt partial:12"},
        {"stall inside a body", [](ServerOptions& o) { o.stallAfter = {1, 200}; }, "send_file:a.txt partial:200"},
        {"stall before anything", [](ServerOptions& o) { o.stallAfter = {0, 0}; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.set(options);
        startServer();
        const std::string asked = requests({"a.txt"});
        const SOCKET peer = connectPeer();
        sendAll(peer, asked);
        // The client's end: the server reads no further, and a server that waits for the client
        // to close after its last record (done, the bad header, or the stall) finds it closed.
        shutdown(peer, SHUT_WR);
        const std::string answers = receive(peer);
        EXPECT_EQ(describeStream(answers), c.expected);
        if (options.badLengthAfter >= 0) {
            std::int32_t length = 0;
            // The bad header follows the send_file record for a.txt, 12 header bytes and 5 of
            // name, so it starts at 17. No row sets badLength, so 257 is its default.
            CSocket::readMsgLength(answers.data() + 17, length);
            EXPECT_EQ(length, 257);
        }
        // stop joins the serving thread, so the list compared next is complete, and its own
        // request is taken off that list.
        server->stop();
        EXPECT_EQ(server->connections(), std::vector<std::string>{asked});
        server.reset();
        // The row changed the fixture's own options, so the next one starts from defaults, with
        // port and folder filled in again.
        options = ServerOptions{};
        options.port = 0;
        options.folder = folder.string();
    }
}

TEST_F(FileServerRuns, RefusesTheSecondConnectionWhenToldTo)
{
    options.refuseSecond = true;
    startServer();
    const SOCKET first = connectPeer();
    sendAll(first, requests({}));
    // The server closes its listener before it starts this conversation, so once done has arrived
    // the next connect is sure to be refused.
    EXPECT_EQ(describeStream(receive(first, 12)), "done");
    EXPECT_EQ(connectPeer(), INVALID_SOCKET);
    shutdown(first, SHUT_WR);
    server->wait();
    EXPECT_EQ(server->connections(), std::vector<std::string>{requests({})});
}

TEST_F(FileServerRuns, StopEndsAnIdleServerAndKeepsNoConnectionForIt)
{
    startServer();
    // stop connects like a client would, so the server adds an entry for it and removes that entry
    // again on seeing the stop request's client ID.
    server->stop();
    EXPECT_TRUE(server->connections().empty());
}

}  // namespace
