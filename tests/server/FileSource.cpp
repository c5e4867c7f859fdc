// FileSource: regular files read through a stream, generated files computed as they are read.
#include "FileSource.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// SplitMix64's finaliser: eight well-mixed bytes for each group of eight offsets.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

std::uint8_t generatedByte(std::uint64_t offset)
{
    // Eight neighbouring offsets share one mixed 64-bit value and each takes its own byte of it,
    // lowest first: offset 19 is group 2, remainder 3, so mix(2) is shifted right by 24 bits.
    return static_cast<std::uint8_t>(mix(offset / 8) >> (8 * (offset % 8)));
}

FileSource FileSource::fromFile(const std::string& path)
{
    FileSource source;
    std::error_code error;
    // With an error_code the check reports a failed lookup as false instead of throwing, so a
    // missing path and a directory both give a source that is not open.
    if (!std::filesystem::is_regular_file(path, error))
        return source;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (*file)
        source.m_file = std::move(file);
    return source;
}

FileSource FileSource::generated(std::uint64_t size)
{
    FileSource source;
    source.m_generated = true;
    source.m_size = size;
    return source;
}

std::size_t FileSource::read(char* buffer, std::size_t max)
{
    if (m_generated) {
        // m_position never passes m_size, so the difference cannot wrap. A size of 300 read with
        // max 256 gives 256, then 44, then 0.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(max, m_size - m_position));
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = static_cast<char>(generatedByte(m_position + i));
        m_position += count;
        return count;
    }
    if (m_file == nullptr)
        return 0;
    m_file->read(buffer, static_cast<std::streamsize>(max));
    return static_cast<std::size_t>(m_file->gcount());
}
