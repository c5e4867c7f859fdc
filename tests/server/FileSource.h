// FileSource: the bytes of one file that the test server sends, handed out piece by piece so that
// no file is ever held in memory whole. Either a regular file, read as it is, or a generated file
// of a given size whose bytes are generatedByte(0), generatedByte(1) ...
//
// A source is read once, from its first byte to its last; it owns its open file and closes it.
#ifndef TESTS_SERVER_FILESOURCE_H
#define TESTS_SERVER_FILESOURCE_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

// The byte at offset of every generated file: a long-period pattern in which every byte value
// occurs and no piece of 256 bytes repeats its neighbours, so that a lost, doubled or misplaced
// piece shows.
std::uint8_t generatedByte(std::uint64_t offset);

class FileSource {
public:
    // A regular file; !isOpen() when path names none or it cannot be opened.
    static FileSource fromFile(const std::string& path);
    static FileSource generated(std::uint64_t size);

    bool isOpen() const { return m_file != nullptr || m_generated; }
    // Fills buffer with up to max next bytes and returns their count; 0 at the end (or for a
    // file that fails to read on).
    std::size_t read(char* buffer, std::size_t max);

private:
    std::unique_ptr<std::ifstream> m_file;
    bool m_generated = false;
    std::uint64_t m_size = 0;      // of a generated file
    std::uint64_t m_position = 0;  // next offset of a generated file
};

#endif
