/*
 * Turns a statistics snapshot into lines of plain words and back again. format() writes a header,
 * seven "from" lines, an "after" line for each pair of roots that has counts, and one "recent"
 * line; parse() accepts those entries in any order after the header. Inside the program degrees
 * run from 0 to 6, in the text from 1 to 7. read() and write() join the two to the disk through
 * TextFile, which also supplies the reasons when the disk fails.
 */
#include "stat/HistoryFile.h"

#include "util/file/TextFile.h"

#include <sstream>
#include <vector>

namespace {

// Far above what the program writes (about 20 kB at most): a larger file is not a history.
constexpr std::size_t MAX_SIZE = 1 << 20;
// Must stay two words with one space between them: parse() splits the header into words and joins
// the first two again to compare.
const char* const MAGIC = "pallomex history";

// Splits at any run of white space, so tabs, repeated spaces and a carriage return at the line's
// end make no difference.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Takes digits only, with no sign, and leaves out alone on failure. Ten digits are enough for the
// largest 32-bit value, 4294967295, and cannot overflow the 64-bit sum; the range check then turns
// away 4294967296 and above.
bool number(const std::string& word, std::uint32_t& out)
{
    if (word.empty() || word.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned int>(c - '0');
    }
    if (value > 0xffffffffu)
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Exactly one character: "3" gives 2, while "0", "8" and "03" are refused.
bool degree(const std::string& word, unsigned int& out)
{
    if (word.size() != 1 || word[0] < '1' || word[0] > '7')
        return false;
    out = static_cast<unsigned int>(word[0] - '1');
    return true;
}

} // namespace

std::string HistoryFile::defaultPath()
{
    return TextFile::dataHome() + "/pallomex/history.txt";
}

HistoryFile::HistoryFile(std::string path)
    : _path(std::move(path))
{
}

std::string HistoryFile::format(const PadStatistics::Snapshot& snapshot)
{
    std::ostringstream out;
    out << MAGIC << ' ' << VERSION << '\n';
    out << "# What the chord suggestions learned. Degrees 1 to 7; counts of the next root 1 to "
           "7.\n";
    for (unsigned int from = 0; from < 7; ++from) {
        out << "from " << from + 1;
        // This table has the next root as its row, the reverse of the order in the text: from
        // degree 2 to degree 5 is entry 7 * 4 + 1 = 29.
        for (unsigned int to = 0; to < 7; ++to)
            out << ' ' << snapshot.transitions[7 * to + from];
        out << '\n';
    }
    const std::array<std::uint32_t, 343>& pairs = snapshot.learned.pairs;
    for (unsigned int first = 0; first < 7; ++first)
        for (unsigned int second = 0; second < 7; ++second) {
            // The seven counts of a pair lie side by side: after degrees 2 and 5 they start at 49
            // * 1 + 7 * 4 = 77.
            const std::uint32_t* counts = &pairs[49 * first + 7 * second];
            bool any = false;
            for (unsigned int next = 0; next < 7; ++next)
                any = any || counts[next] != 0;
            // Pairs without counts are left out to keep the file short. parse() does not ask for
            // them, so the round trip relies on a fresh Snapshot holding zeros there.
            if (!any)
                continue;
            out << "after " << first + 1 << ' ' << second + 1;
            for (unsigned int next = 0; next < 7; ++next)
                out << ' ' << counts[next];
            out << '\n';
        }
    // Roots and breaks share one line in their stored order: 0, BREAK, 4 becomes "recent 1 | 5".
    // An empty history still writes the bare word, which parse() requires.
    out << "recent";
    for (std::uint8_t root : snapshot.learned.history) {
        if (root == LearnedModel::BREAK)
            out << " |";
        else
            out << ' ' << static_cast<unsigned int>(root) + 1;
    }
    out << '\n';
    return out.str();
}

HistoryFile::Read HistoryFile::parse(
    const std::string& text, PadStatistics::Snapshot& snapshot, std::string& reason)
{
    // Everything is collected here and copied out only after the last check, so each early return
    // leaves the caller's snapshot untouched.
    PadStatistics::Snapshot read;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool header = false;
    bool recent = false;
    std::array<bool, 7> from {};
    std::array<bool, 49> after {};
    const auto bad = [&](const std::string& what) {
        reason = "line " + std::to_string(lineNumber) + ": " + what;
        return Read::BAD;
    };
    // For faults of the file as a whole, such as a missing entry, where a line number would mean
    // nothing.
    const auto whole = [&](const std::string& what) {
        reason = what;
        return Read::BAD;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::vector<std::string> words = wordsOf(line);
        // The test for no words comes first, as words[0] does not exist on a blank line. Blank
        // lines and comments may also stand before the header, and they count in the line numbers.
        if (words.empty() || words[0][0] == '#')
            continue;
        if (!header) {
            std::uint32_t version = 0;
            if (words.size() != 3 || words[0] + ' ' + words[1] != MAGIC
                || !number(words[2], version) || version == 0)
                return bad(
                    "not a history file (it starts with \"pallomex history\" and a version)");
            // Decided before any entry is read, since a later version may hold entries this code
            // does not know. With VERSION at 1, a 2 gives NEWER, while a 0 has already been
            // refused as BAD.
            if (version > static_cast<std::uint32_t>(VERSION)) {
                reason = "written by a later version of the program (file version "
                    + std::to_string(version) + ")";
                return Read::NEWER;
            }
            header = true;
            continue;
        }
        const std::string& key = words[0];
        if (key == "from") {
            unsigned int root = 0;
            // Nine words are the key, the degree and seven counts. The size is tested first, so
            // the words used after it are known to exist.
            if (words.size() != 9 || !degree(words[1], root))
                return bad("\"from\" takes a degree 1 to 7 and seven counts");
            // Without this check a second line for the same degree would silently replace the
            // first.
            if (from[root])
                return bad("degree " + words[1] + " given twice");
            from[root] = true;
            for (unsigned int to = 0; to < 7; ++to)
                if (!number(words[2 + to], read.transitions[7 * to + root]))
                    return bad("bad count \"" + words[2 + to] + "\"");
        } else if (key == "after") {
            unsigned int first = 0, second = 0;
            if (words.size() != 10 || !degree(words[1], first) || !degree(words[2], second))
                return bad("\"after\" takes two degrees 1 to 7 and seven counts");
            if (after[7 * first + second])
                return bad("the pair " + words[1] + " " + words[2] + " given twice");
            // One flag for each pair: degrees 2 and 5 use 7 * 1 + 4 = 11.
            after[7 * first + second] = true;
            for (unsigned int next = 0; next < 7; ++next)
                if (!number(words[3 + next], read.learned.pairs[49 * first + 7 * second + next]))
                    return bad("bad count \"" + words[3 + next] + "\"");
        } else if (key == "recent") {
            if (recent)
                return bad("\"recent\" given twice");
            recent = true;
            // Breaks count towards the limit as well as roots. The subtraction cannot go below
            // zero, because the key itself is one of the words.
            if (words.size() - 1 > LearnedModel::HISTORY)
                return bad("more than " + std::to_string(LearnedModel::HISTORY) + " recent roots");
            for (std::size_t i = 1; i < words.size(); ++i) {
                unsigned int root = 0;
                if (words[i] == "|")
                    read.learned.history.push_back(LearnedModel::BREAK);
                else if (degree(words[i], root))
                    read.learned.history.push_back(static_cast<std::uint8_t>(root));
                else
                    return bad("bad recent root \"" + words[i] + "\"");
            }
        } else {
            // An unknown key makes the whole file BAD, so a new kind of entry needs a higher
            // VERSION; a program with the lower one then answers NEWER instead.
            return bad("unknown entry \"" + key + "\"");
        }
    }
    if (!header)
        return whole("the file is empty");
    // format() writes all seven lines even when their counts are zero, so a missing one means the
    // file is incomplete.
    for (unsigned int root = 0; root < 7; ++root)
        if (!from[root])
            return whole("no counts from degree " + std::to_string(root + 1));
    // format() writes this entry last, so its absence also reveals a file cut off at the end of an
    // earlier line.
    if (!recent)
        return whole("no \"recent\" entry");
    snapshot = read;
    return Read::LOADED;
}

HistoryFile::Read HistoryFile::read(PadStatistics::Snapshot& snapshot, std::string& reason) const
{
    std::string text;
    switch (TextFile(_path).read(text, reason, MAX_SIZE)) {
    case TextFile::Read::MISSING:
        return Read::MISSING;
    case TextFile::Read::FAILED:
        // The reason has already been filled in by TextFile, which was also given the size limit.
        return Read::BAD;
    case TextFile::Read::LOADED:
        break;
    }
    return parse(text, snapshot, reason);
}

bool HistoryFile::write(const PadStatistics::Snapshot& snapshot, std::string& reason) const
{
    return TextFile(_path).write(format(snapshot), reason);
}

std::string HistoryFile::moveAside(std::string& reason) const
{
    return TextFile(_path).moveAside(reason);
}
