// The message record: construction, copies, comparison, the invariant, kind names and min.
#include "msgBlock.h"

#include <cstring>

// Gives messages value behaviour: copying, assigning and comparing take their byte count from
// bodyLength(), which reads this object's m_length, so the length is set or checked before
// contents are touched.
const char* const msgTypeNames[msgTypeCount] = {
    "disconnect", "generic", "send_file", "listening", "done",
    "file_data", "file_error", "end_file", "shutDownServer",
};

namespace {

const char fill = '@';

// The nine kinds in value order; msgTypeNames has the same order.
const msgType kinds[msgTypeCount] = {
    disconnect, generic, send_file, listening, done, file_data, file_error, end_file, shutDownServer,
};

}  // namespace

msgBlock::msgBlock() : m_clientID(-1), m_type(generic), m_length(0), m_guard(fill)
{
    std::memset(m_contents, fill, sizeof m_contents);
}

msgBlock::msgBlock(const msgBlock& other)
    : m_clientID(other.m_clientID), m_type(other.m_type), m_length(other.m_length), m_guard(fill)
{
    // The initialiser list has already set m_length. A length of 300 gives n = 256 and no fill; -5
    // gives n = 0 and 256 fill bytes.
    const auto n = static_cast<std::size_t>(bodyLength());
    std::memcpy(m_contents, other.m_contents, n);
    std::memset(m_contents + n, fill, sizeof m_contents - n);
}

msgBlock& msgBlock::operator=(const msgBlock& other)
{
    // Self-assignment would hand memcpy overlapping ranges, which it does not allow.
    if (this == &other)
        return *this;
    m_clientID = other.m_clientID;
    m_type = other.m_type;
    m_length = other.m_length;
    // Must follow the m_length assignment, or the old length would set the count.
    std::memcpy(m_contents, other.m_contents, static_cast<std::size_t>(bodyLength()));
    return *this;
}

bool msgBlock::operator==(const msgBlock& other) const
{
    // Equal lengths are established first, so one bodyLength() bounds both sides.
    return m_clientID == other.m_clientID && m_type == other.m_type && m_length == other.m_length &&
           std::memcmp(m_contents, other.m_contents, static_cast<std::size_t>(bodyLength())) == 0;
}

bool msgBlock::operator!=(const msgBlock& other) const
{
    return !(*this == other);
}

bool msgBlock::invariant() const
{
    return 0 <= m_length && m_length <= maxLength && m_guard == fill;
}

const char* msgBlock::msgTypeToString(msgType t)
{
    // Searches by value instead of indexing with t, which may be any 32-bit number: 9 or -1 simply
    // matches nothing.
    for (int p = 0; p < msgTypeCount; ++p) {
        if (kinds[p] == t)
            return msgTypeNames[p];
    }
    return "unknown message type";
}

std::int32_t min(std::int32_t a, std::int32_t b)
{
    return a < b ? a : b;
}
