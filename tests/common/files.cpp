// The whole of a file.
#include "files.h"

#include <fstream>
#include <iterator>

std::string readFile(const std::filesystem::path& path)
{
    // Binary, since Windows text mode would turn CR LF into LF and spoil byte-for-byte
    // comparisons.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
