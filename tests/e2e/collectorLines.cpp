// The collector's lines of a console and the files they describe.
#include "collectorLines.h"

#include "clientTexts.h"

#include <gtest/gtest.h>

#include <regex>
#include <utility>

using namespace clientTexts;

CollectorLine::CollectorLine(Kind kind_, std::string name_, std::uint64_t bytes_)
    : kind(kind_), name(std::move(name_)), bytes(bytes_)
{
}

std::vector<CollectorLine> collectorLines(const std::string& console, std::string& rest)
{
    // Group 1 is the name in a storing line, group 2 the count in a wrote line, groups 3 and 4 the
    // name and count of an incomplete line. The other two lines have no group. Names exclude '\n',
    // so a match cannot run on into later lines.
    static const std::regex line(R"(\n  -- storing file ([^\n]*?) --|\n    --- wrote (\d+) bytes ---\n)"
                                 R"(|\n  --- error writing file ---\n)"
                                 R"(|\n  --- file ([^\n]*) is incomplete, closed after (\d+) bytes ---\n)"
                                 R"(|\n--- can't open file for writing ---\n)");
    std::vector<CollectorLine> lines;
    rest.clear();
    auto from = console.cbegin();
    for (std::sregex_iterator it(console.begin(), console.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        // Keeps the text between the previous match and this one, so the main thread's output
        // stays in order even when the collector's lines fall in the middle of it.
        rest.append(from, m[0].first);
        from = m[0].second;
        // The group that took part tells the kind; the two lines without groups are told apart by
        // comparing the whole match with writeError.
        if (m[1].matched)
            lines.emplace_back(CollectorLine::storing, m[1].str());
        else if (m[2].matched)
            lines.emplace_back(CollectorLine::wrote, "", std::stoull(m[2].str()));
        else if (m[3].matched)
            lines.emplace_back(CollectorLine::incomplete, m[3].str(), std::stoull(m[4].str()));
        else if (m.str() == writeError)
            lines.emplace_back(CollectorLine::writeError);
        else
            lines.emplace_back(CollectorLine::cantOpen);
    }
    rest.append(from, console.cend());
    return lines;
}

std::size_t followAnswers(const std::vector<CollectorLine>& lines, const std::map<std::string, std::string>& served,
                          std::map<std::string, StoredFile>& files)
{
    const char* const requested[] = {implementationFile, headerFile};
    std::size_t answer = 0;
    std::string open;  // the file being stored
    for (const CollectorLine& line : lines) {
        // Even indexes are the implementation file and odd ones the header: answer 3 (the fourth)
        // names the header file.
        const std::string name = requested[answer % 2];
        switch (line.kind) {
        case CollectorLine::storing:
            EXPECT_EQ(line.name, name) << "answer " << answer + 1 << " stored under another name";
            EXPECT_EQ(open, "") << "a file stored inside another";
            open = line.name;
            // Replaces what an earlier answer of the same name left. The length starts as a known
            // 0 until a later line says more.
            files[open] = {true, false, true, 0};
            break;
        case CollectorLine::wrote:
            // at throws when served lacks the name, so it must hold both requested files.
            EXPECT_EQ(line.bytes, served.at(name).size()) << "answer " << answer + 1;
            files[name].whole = true;
            break;
        // The line gives no count, so how much reached the file is unknown.
        case CollectorLine::writeError: files[name].lengthKnown = false; break;
        case CollectorLine::incomplete: files[name].length = line.bytes; break;
        // The entry from an earlier answer of this name still describes the file.
        case CollectorLine::cantOpen: break;  // nothing created or changed
        }
        // Any line but a storing line ends its answer and moves on to the next request's name. A
        // cantOpen line may come with no file open; the others need a storing line of the same
        // name before them.
        if (line.kind != CollectorLine::storing) {
            EXPECT_TRUE(line.kind == CollectorLine::cantOpen || open == name) << "a line of no open file";
            open.clear();
            ++answer;
        }
    }
    // An answer cut off after its storing line is not counted in the result.
    if (!open.empty())
        files[open].lengthKnown = false;  // the process ended while the file was open
    return answer;
}
