// isStorableName: refuses every name that would not be stored as itself inside the storage folder.
#include "fileName.h"

#include <cstddef>

namespace {

// MAX_PATH: the characters of a Windows path and its terminating NUL.
constexpr std::size_t maxPath = 260;

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameLetters(const std::string& text, const char* word)
{
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i)
        if (i >= text.size() || upper(text[i]) != word[i])
            return false;
    return i == text.size();
}

// '0' to '9', or the superscript 1, 2 and 3 of Windows' ANSI code page, which Windows takes too.
bool isDeviceDigit(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

// Windows opens the device for such a name in every folder: it ignores what follows the first
// dot, and blanks before it.
bool isDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (sameLetters(base, device))
            return true;
    if (base.size() == 4 && isDeviceDigit(base[3])) {
        const std::string stem = base.substr(0, 3);
        return sameLetters(stem, "COM") || sameLetters(stem, "LPT");
    }
    return false;
}

bool hasRefusedCharacter(const std::string& name)
{
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 1 && byte <= 31) || std::string("\\/:<>\"|?*").find(c) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

bool isStorableName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    if (std::string(storageFolder).size() + name.size() >= maxPath)
        return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    return !hasRefusedCharacter(name) && !isDeviceName(name);
}
