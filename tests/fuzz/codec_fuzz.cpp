// codec_fuzz: libFuzzer target for the codec of wire records: the header readers, unpack and pack.
//
// The input is read as records one behind the other, as they follow each other on a connection,
// up to the first record with a length outside 0 to 256 or the first incomplete one. Each record is
// handed over in a buffer of exactly its size, so that AddressSanitizer reports any byte read or
// written past it. For every record:
// - the readers give the header's three little-endian fields and the positions just behind them;
// - a length N from 0 to 256: unpack reads the record into a message whose content holds other
//   bytes and returns 12 + N; the header and the first N content bytes are the record's, the bytes
//   from N on and the guard are as they were; pack writes the message back as the same record;
// - another length: unpack, given the header alone, reports it (the character-string exception is
//   the expected end of the input); the message holds the header and its old content. pack then
//   writes a negative length as 0 with nothing behind it, and reports a length above 256 after the
//   header; the caller's message keeps its length either way.
#include "CSocket.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "msgBlock.h"
#include "recordField.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A message whose 256 content bytes are known and differ from what a record is likely to hold.
msgBlock filledMessage(char (&content)[msgBlock::maxLength])
{
    msgBlock m;
    for (std::int32_t i = 0; i < msgBlock::maxLength; ++i) {
        content[i] = static_cast<char>(0xA5 ^ i);
        m.setChar(i, content[i]);
    }
    return m;
}

bool sameBytes(const char* a, const char* b, std::int32_t count)
{
    return count <= 0 || std::memcmp(a, b, static_cast<std::size_t>(count)) == 0;
}

void checkReaders(const std::vector<char>& record)
{
    const char* start = record.data();
    std::int32_t clientID = 0;
    msgType type = generic;
    std::int32_t length = 0;
    fuzzCheck(CSocket::readClientID(start, clientID) == start + 4, "readClientID returns the start + 4");
    fuzzCheck(CSocket::readMsgType(start, type) == start + 8, "readMsgType returns the start + 8");
    fuzzCheck(CSocket::readMsgLength(start, length) == start + 12, "readMsgLength returns the start + 12");
    fuzzCheck(clientID == recordField(start), "readClientID reads bytes 0 to 3");
    fuzzCheck(static_cast<std::int32_t>(type) == recordField(start + 4), "readMsgType reads bytes 4 to 7");
    fuzzCheck(length == recordField(start + 8), "readMsgLength reads bytes 8 to 11");
}

void checkHeader(const msgBlock& m, const char* record)
{
    fuzzCheck(m.clientID() == recordField(record), "unpack stores the client ID");
    fuzzCheck(static_cast<std::int32_t>(m.type()) == recordField(record + 4), "unpack stores the type");
    fuzzCheck(m.length() == recordField(record + 8), "unpack stores the length");
}

// A record whose length lies from 0 to 256, in a buffer of exactly 12 + N bytes.
void checkWholeRecord(const std::vector<char>& record)
{
    char before[msgBlock::maxLength];
    msgBlock m = filledMessage(before);
    const auto length = static_cast<std::int32_t>(record.size()) - CSocket::headerSize;

    fuzzCheck(CSocket::unpack(record.data(), 272, m) == CSocket::headerSize + length, "unpack returns 12 + N");
    checkHeader(m, record.data());
    fuzzCheck(m.invariant(), "an unpacked record gives a valid message");
    fuzzCheck(sameBytes(m.contents(), record.data() + CSocket::headerSize, length), "unpack copies the body");
    fuzzCheck(sameBytes(m.contents() + length, before + length, msgBlock::maxLength - length),
              "unpack leaves the content from N on");

    std::vector<char> packed(record.size());
    fuzzCheck(CSocket::pack(packed.data(), 272, m) == CSocket::headerSize + length, "pack returns 12 + N");
    fuzzCheck(packed == record, "pack writes the record that unpack read");
}

// A record whose length lies outside 0 to 256, given as its 12 header bytes.
void checkBadLength(const std::vector<char>& header)
{
    char before[msgBlock::maxLength];
    msgBlock m = filledMessage(before);
    bool reported = false;
    try {
        CSocket::unpack(header.data(), 272, m);
    } catch (const char*) {
        reported = true;
    }
    fuzzCheck(reported, "unpack reports a length outside 0 to 256");
    checkHeader(m, header.data());
    fuzzCheck(sameBytes(m.contents(), before, msgBlock::maxLength), "a refused record changes no content byte");

    const std::int32_t length = m.length();
    std::vector<char> packed(CSocket::headerSize);
    reported = false;
    std::int32_t written = 0;
    try {
        written = CSocket::pack(packed.data(), 272, m);
    } catch (const char*) {
        reported = true;
    }
    fuzzCheck(m.length() == length, "pack leaves the caller's message alone");
    fuzzCheck(sameBytes(packed.data(), header.data(), 8), "pack writes the client ID and the type");
    if (length < 0) {
        fuzzCheck(!reported && written == CSocket::headerSize, "a negative length packs to 12 bytes");
        fuzzCheck(recordField(packed.data() + 8) == 0, "a negative length is written as 0");
    } else {
        fuzzCheck(reported, "pack reports a length above 256");
        fuzzCheck(recordField(packed.data() + 8) == length, "pack writes the header before it reports");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    quietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* const bytes = reinterpret_cast<const char*>(data);
    std::size_t offset = 0;
    while (size - offset >= static_cast<std::size_t>(CSocket::headerSize)) {
        const char* record = bytes + offset;
        const std::int32_t length = recordField(record + 8);
        if (length < 0 || length > msgBlock::maxLength) {
            const std::vector<char> header(record, record + CSocket::headerSize);
            checkReaders(header);
            checkBadLength(header);
            break;
        }
        const std::size_t recordSize = static_cast<std::size_t>(CSocket::headerSize + length);
        if (size - offset < recordSize)
            break;
        const std::vector<char> whole(record, record + recordSize);
        checkReaders(whole);
        checkWholeRecord(whole);
        offset += recordSize;
    }
    return 0;
}
