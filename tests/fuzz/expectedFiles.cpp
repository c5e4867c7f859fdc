// expectedFiles: the storage rules, applied to a list of messages.
#include "expectedFiles.h"

#include "fileName.h"

std::map<std::string, std::string> expectedFiles(const std::vector<FedMessage>& messages)
{
    std::map<std::string, std::string> files;
    // The content of the file being written, or null between files. It points into the map, which
    // is sound because inserting into a std::map moves no existing element.
    std::string* open = nullptr;
    for (const FedMessage& m : messages) {
        if (open != nullptr) {
            if (m.type == file_data) {
                *open += m.body;
                continue;
            }
            if (m.type == end_file) {
                open = nullptr;
                continue;
            }
            if (m.type != send_file && m.type != done)
                continue;
            open = nullptr;  // incomplete; the message is taken as between files
        }
        if (m.type == done)
            break;
        if (m.type == send_file) {
            // A body "a\0b" names "a". Without a NUL, find returns npos and substr takes the whole
            // body.
            const std::string name = m.body.substr(0, m.body.find('\0'));
            if (isStorableName(name)) {
                open = &files[name];
                open->clear();
            }
        }
    }
    return files;
}
