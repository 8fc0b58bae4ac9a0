#include "MountTable.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform::detail {
namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The fields are views into line and last only as long as its text. Several spaces in a row count
// as one.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

bool parseDeviceNumber(std::string_view text, unsigned int &major, unsigned int &minor)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const char *first = text.data();
    const char *mid = first + colon;
    const char *last = first + text.size();
    const auto a = std::from_chars(first, mid, major);
    const auto b = std::from_chars(mid + 1, last, minor);
    return a.ec == std::errc() && a.ptr == mid && b.ec == std::errc() && b.ptr == last && colon > 0 && mid + 1 < last;
}

} // namespace

std::string MountTablePath()
{
    const char *custom = std::getenv("TELLMO_MOUNTINFO");
    if (custom != nullptr && *custom != '\0')
        return custom;
    return "/proc/self/mountinfo";
}

// The kernel writes blanks and backslashes in these fields as octal escapes: \040 is 0 * 64 + 4 *
// 8 + 0 = 32, a space. Anything that is not a full escape, or is above 0xff such as \777, is
// copied as it stands.
std::string DecodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xff) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    // A line: id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        const auto fields = splitFields(line);
        // Six fixed fields, the "-" and three fields after it make ten at least.
        if (fields.size() < 10)
            continue;
        // The number of optional fields varies, so the "-" has to be searched for from index 6.
        // With none of them it is at 6, the type at 7 and the source at 8.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator + 2 >= fields.size())
            continue;

        MountEntry entry;
        if (!parseDeviceNumber(fields[2], entry.major, entry.minor))
            continue;
        entry.mountPoint = DecodeMountField(fields[4]);
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/')
            continue;
        // "/mnt/" becomes "/mnt", but the root stays "/".
        while (entry.mountPoint.size() > 1 && entry.mountPoint.back() == '/')
            entry.mountPoint.pop_back();
        entry.fileSystem = DecodeMountField(fields[separator + 1]);
        entry.source = DecodeMountField(fields[separator + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountEntry> ReadMountTable()
{
    const std::string path = MountTablePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Opening a stream need not set errno, and an error code of 0 would read as success.
        const int error = errno != 0 ? errno : ENOENT;
        throw std::system_error(error, std::generic_category(), "cannot read the mount table " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::system_error(EIO, std::generic_category(), "cannot read the mount table " + path);
    // The entries own their strings, so they outlive this temporary text.
    return ParseMountInfo(text.str());
}

} // namespace platform::detail
