// ReplyStream: the records with which the test server answers one conversation's requests, made
// one at a time as they are sent, so that a file of any size is never held whole.
//
// The stream, unless the options say otherwise: for each send_file request, in order, the answer
// send_file (body: the name), the file in file_data pieces of 256 bytes (the last one shorter, none
// for an empty file) and end_file; or, for a name it cannot serve, one file_error (body: the name).
// Then one done. Every record carries the client ID of the request it answers (done: that of the
// client's done, unless the options give its client ID and body). A name is served only when it names a regular file directly inside the folder,
// or a generated file.
#ifndef TESTS_SERVER_REPLYSTREAM_H
#define TESTS_SERVER_REPLYSTREAM_H

#include "FileSource.h"
#include "ServerOptions.h"
#include "msgBlock.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ReplyStream {
public:
    // requests: the client's send_file messages in order; the reference must outlive the stream.
    ReplyStream(const ServerOptions& options, const std::vector<msgBlock>& requests, std::int32_t doneClientID);

    // The next record into m; false once the stream has ended.
    bool next(msgBlock& m);

private:
    enum class Step { startAnswer, data, end, done, finished };

    // Opens what the next answer sends; false when it cannot be served.
    bool openAnswer(const std::string& name);

    const ServerOptions& m_options;
    const std::vector<msgBlock>& m_requests;
    std::int32_t m_doneClientID;
    std::vector<std::string> m_names;  // of the answers, in order
    std::vector<std::int32_t> m_ids;   // their client IDs
    std::set<std::string> m_answered;

    Step m_step = Step::startAnswer;
    std::size_t m_answer = 0;   // index into m_names
    FileSource m_source;        // of the answer being sent
    std::uint64_t m_sent = 0;   // its data bytes so far
    bool m_announcing = false;  // the answer sends announcedContent
};

#endif
