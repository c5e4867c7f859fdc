// Test helper: the whole of a file.
#ifndef TESTS_COMMON_FILES_H
#define TESTS_COMMON_FILES_H

#include <filesystem>
#include <string>

// The bytes of the file at path, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

#endif
