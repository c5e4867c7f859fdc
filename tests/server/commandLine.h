// The fileserver program's command line: the options of ServerOptions, and where to put what the
// clients sent. usageText tells them.
#ifndef TESTS_SERVER_COMMANDLINE_H
#define TESTS_SERVER_COMMANDLINE_H

#include "ServerOptions.h"

#include <string>
#include <vector>

struct CommandLine {
    ServerOptions options;
    // When not empty: the bytes of connection i (from 1) are written to <recordFolder>/connection-<i>.bin;
    // the folder is made when missing.
    std::string recordFolder;
    bool help = false;
};

extern const char* const usageText;

// Reads the arguments after the program's name into line; false with a reason in error otherwise.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error);

#endif
