// Test helpers: messages and wire records as the tests write them, and what the system makes of a
// message (its record, its display), made with the system's own codec and display.
#ifndef TESTS_COMMON_RECORDS_H
#define TESTS_COMMON_RECORDS_H

#include "msgBlock.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes written as in a hex dump: hex("01 00 FF").
std::string hex(const char* dump);

// A 32-bit value least significant byte first.
std::string le32(std::uint32_t v);

// A record as a peer writes it: the header's three fields and whatever body bytes follow.
std::string record(std::int32_t clientID, std::uint32_t type, std::int32_t length, const std::string& body = "");

// The request for one file, made as the client makes it: the name followed by a zero byte that
// is not part of the message.
msgBlock request(const char* name);

// size bytes that differ from their neighbours and from the '@' fill.
std::string pattern(std::size_t size);

// The record that pack makes of m.
std::string packed(const msgBlock& m);

// What showMsg puts on the console for m under title.
std::string display(const msgBlock& m, const char* title);

#endif
