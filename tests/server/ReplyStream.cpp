// ReplyStream: the answers, record by record.
#include "ReplyStream.h"

#include <algorithm>
#include <cstring>

// Turns one conversation's requests into reply records through a state machine that next() runs
// until it has a record to hand out. The constructor fills two parallel lists, names and client
// IDs, from the announced names or from the requests, and m_answer indexes both. In startAnswer,
// openAnswer picks the source of the bytes; data then sends it piece by piece and end closes the
// answer before the next one starts. When the names run out, done is sent once and finished makes
// every later call return false.
const char* const announcedContent = "a file announced under a name of the server's choosing\n";

namespace {

// The name a request carries: its body up to the first zero byte.
std::string requestedName(const msgBlock& request)
{
    const char* body = request.contents();
    return std::string(body, std::find(body, body + request.bodyLength(), '\0'));
}

msgBlock withText(std::int32_t clientID, msgType type, const std::string& text)
{
    return msgBlock::buildMsg(clientID, type, static_cast<std::int32_t>(text.size()), text.data());
}

// A name that stays inside the folder: no separator, no drive, not the folder or its parent.
bool staysInside(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

ReplyStream::ReplyStream(const ServerOptions& options, const std::vector<msgBlock>& requests,
                         std::int32_t doneClientID)
    : m_options(options), m_requests(requests), m_doneClientID(doneClientID)
{
    if (options.loneDone) {
        m_step = Step::done;
    } else if (!options.announced.empty()) {
        m_names = options.announced;
        // An announced file answers no request, so its records take the client ID of done.
        m_ids.assign(m_names.size(), doneClientID);
    } else {
        for (const msgBlock& request : requests) {
            m_names.push_back(requestedName(request));
            m_ids.push_back(request.clientID());
        }
    }
}

bool ReplyStream::openAnswer(const std::string& name)
{
    m_sent = 0;
    m_announcing = !m_options.announced.empty();
    if (m_announcing)
        return true;
    // The name is recorded before it is known to be servable, so with answerOnce a repeated name
    // gets file_error even when its first try failed too.
    if (m_options.answerOnce && !m_answered.insert(name).second)
        return false;
    // Generated names are looked up first, so they win over a file of the same name in the folder
    // and skip the staysInside check.
    const auto generated = m_options.generated.find(name);
    if (generated != m_options.generated.end())
        m_source = FileSource::generated(generated->second);
    else if (staysInside(name))
        m_source = FileSource::fromFile(m_options.folder + "/" + name);
    else
        m_source = FileSource();
    return m_source.isOpen();
}

bool ReplyStream::next(msgBlock& m)
{
    for (;;) {
        switch (m_step) {
        case Step::startAnswer: {
            if (m_answer == m_names.size()) {
                m_step = Step::done;
                continue;
            }
            const std::string& name = m_names[m_answer];
            if (!openAnswer(name)) {
                m = withText(m_ids[m_answer], file_error, name);
                // A file_error is the whole answer, so the index moves on and the step stays
                // startAnswer.
                ++m_answer;
                return true;
            }
            m = withText(m_ids[m_answer], send_file, name);
            m_step = Step::data;
            return true;
        }
        case Step::data: {
            char piece[msgBlock::maxLength];
            std::size_t wanted = sizeof piece;
            if (m_options.unfinishedAfter >= 0) {
                const auto limit = static_cast<std::uint64_t>(m_options.unfinishedAfter);
                // The inner min keeps the subtraction from wrapping. With unfinishedAfter at 300,
                // a long file is asked for 256, then 44, then 0 bytes, and the 0 ends its data.
                wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, limit - std::min(limit, m_sent)));
            }
            std::size_t count = 0;
            if (m_announcing) {
                const std::size_t total = std::strlen(announcedContent);
                count = std::min(wanted, total - static_cast<std::size_t>(std::min<std::uint64_t>(m_sent, total)));
                std::memcpy(piece, announcedContent + m_sent, count);
            } else if (wanted > 0) {
                count = m_source.read(piece, wanted);
            }
            if (count == 0) {
                m_source = FileSource();
                // With a limit set, end_file is left out even when the file ran out before the
                // limit, so the index that Step::end would advance is advanced here.
                m_step = m_options.unfinishedAfter >= 0 ? Step::startAnswer : Step::end;
                if (m_step == Step::startAnswer)
                    ++m_answer;
                continue;
            }
            m_sent += count;
            m = msgBlock::buildMsg(m_ids[m_answer], file_data, static_cast<std::int32_t>(count), piece);
            return true;
        }
        case Step::end:
            m = msgBlock::buildMsg(m_ids[m_answer], end_file, 0, nullptr);
            ++m_answer;
            m_step = Step::startAnswer;
            return true;
        case Step::done:
            m = withText(m_options.doneClientID.value_or(m_doneClientID), done, m_options.doneBody);
            m_step = Step::finished;
            return true;
        case Step::finished:
            return false;
        }
    }
}
