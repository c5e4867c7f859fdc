// What a client's console says of the files it stored: the collector's lines, answer by answer,
// and what each file of cData must hold after them. For the end-to-end tests of runs that may end
// anywhere.
#ifndef TESTS_E2E_COLLECTORLINES_H
#define TESTS_E2E_COLLECTORLINES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One of the collector's lines: the storing line of a file, its wrote line, its write error, its
// incomplete line, or the open-failure line of an answer.
struct CollectorLine {
    enum Kind { storing, wrote, writeError, incomplete, cantOpen };
    CollectorLine(Kind kind_, std::string name_ = "", std::uint64_t bytes_ = 0);

    Kind kind;
    std::string name;     // storing, incomplete
    std::uint64_t bytes;  // wrote, incomplete
};

// The collector's lines of console, in order; rest becomes the console without them.
std::vector<CollectorLine> collectorLines(const std::string& console, std::string& rest);

// What a stored file must hold after the collector's lines: nothing (never created), the served
// bytes whole, or their first bytes (length of them, when known).
struct StoredFile {
    bool created = false;
    bool whole = false;
    bool lengthKnown = false;
    std::uint64_t length = 0;
};

// Follows the lines answer by answer (the server answers the requests in order, so answer i names
// the file of request i: the implementation file, then the header file, twenty times), with test
// failures for lines out of that order and for wrote lines that differ from the size of served,
// the bytes served under each name. Fills files and returns how many answers ended with a line.
std::size_t followAnswers(const std::vector<CollectorLine>& lines, const std::map<std::string, std::string>& served,
                          std::map<std::string, StoredFile>& files);

#endif
