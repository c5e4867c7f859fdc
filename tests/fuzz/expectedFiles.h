// What cData/ holds after the collector has taken a sequence of messages into an empty cData/,
// worked out from the messages alone, for receive_fuzz to compare with what the client stored.
//
// Between files, a send_file opens the file its body names (up to a NUL) when the client accepts
// the name (isStorableName): the file is then empty. A done ends everything; other messages are
// dropped. While a file is open, each file_data appends its body; end_file closes it; a send_file
// or a done closes it as it stands and is then taken as between files; other messages are dropped.
// A file named again is overwritten.
#ifndef TESTS_FUZZ_EXPECTEDFILES_H
#define TESTS_FUZZ_EXPECTEDFILES_H

#include "replyFeed.h"

#include <map>
#include <string>
#include <vector>

// Name to bytes.
std::map<std::string, std::string> expectedFiles(const std::vector<FedMessage>& messages);

#endif
