// A header field of a wire record read straight from its bytes, without the codec under test:
// 32 bits, least significant byte first.
#ifndef TESTS_FUZZ_RECORDFIELD_H
#define TESTS_FUZZ_RECORDFIELD_H

#include <cstdint>

inline std::int32_t recordField(const char* bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(value);
}

#endif
