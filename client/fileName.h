// The rule for a name that a server gives to a file: whether Windows would store it as a file of
// exactly that name directly inside the storage folder. The rule is the same in every build,
// whatever the local file system would accept, so both builds refuse the same names.
#ifndef CLIENT_FILENAME_H
#define CLIENT_FILENAME_H

#include <string>

// The storage folder, relative to the current directory; a file's path is this and its name.
inline constexpr char storageFolder[] = ".\\cData\\";

// False for:
// - an empty name, "." and "..";
// - a name holding a backslash, a forward slash or a colon (another folder, a drive, a stream);
// - a Windows device name: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9 (also
//   with the superscript digits 1, 2, 3 of the ANSI code page), in any case, alone or before a
//   dot, blanks before the dot included;
// - a name that ends in a dot or a blank, which Windows would store under another name (dots
//   alone would name the folder itself);
// - a name holding a character that Windows refuses in names: < > " | ? * or a byte from 1 to 31;
// - a name of 252 bytes or more: its path, storageFolder and the name, would have MAX_PATH (260)
//   characters or more, and a Windows path holds at most 259 and its terminating NUL.
// True for every other name; its bytes are taken as they are.
bool isStorableName(const std::string& name);

#endif
