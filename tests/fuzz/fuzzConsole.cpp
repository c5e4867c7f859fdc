// quietConsole: the console lock, and a standard output that drops what it is given.
#include "fuzzConsole.h"

#include "Win32Utils.h"

#include <iostream>
#include <streambuf>

namespace {

class DroppingBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace

void quietConsole()
{
    static DroppingBuffer* const sink = new DroppingBuffer;  // never destroyed: std::cout outlives statics
    Win32Utils::initConsoleLock();
    std::cout.rdbuf(sink);
}
