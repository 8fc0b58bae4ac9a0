/*
 * Reads the table of swap areas into entries that tell swap files from other areas. ReadSwapTable
 * loads the text from the path SwapTablePath chooses, and ParseSwaps works on text alone. A table
 * that cannot be opened gives an empty list, just as one without swap does.
 */
#include "SwapTable.h"

#include "MountTable.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::detail {
namespace {

// Runs of blanks and tabs count as one separator. The fields are views into line, valid only while
// its text lives.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos)
            break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

} // namespace

std::string SwapTablePath()
{
    const char *custom = std::getenv("TELLMO_SWAPS");
    // A variable set to nothing counts as unset.
    if (custom != nullptr && *custom != '\0')
        return custom;
    return "/proc/swaps";
}

std::vector<SwapEntry> ParseSwaps(std::string_view text)
{
    // A line: path type size used priority; the path escapes blanks, tabs,
    // line ends and backslashes as the mount table does.
    std::vector<SwapEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const auto fields = splitFields(text.substr(pos, end - pos));
        pos = end + 1;
        if (fields.size() < 2)
            continue;
        SwapEntry entry;
        // Decoded only after splitting: "/my\040swap" must stay one field.
        entry.path = DecodeMountField(fields[0]);
        // This also drops the table's heading line, which does not start with '/'.
        if (entry.path.empty() || entry.path.front() != '/')
            continue;
        entry.isFile = fields[1] == "file";
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<SwapEntry> ReadSwapTable()
{
    std::ifstream in(SwapTablePath(), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSwaps(text.str());
}

} // namespace platform::detail
