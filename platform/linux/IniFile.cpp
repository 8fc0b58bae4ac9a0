// A small INI writer that edits one line of a file in place, as profile
// writers do, instead of rewriting the file in a normalised form.
#include "IniFile.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Strips spaces and tabs only. The backward search stops at begin, so a text of nothing but blanks
// gives an empty string.
std::string trimmed(const std::string &text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), blank).base();
    return std::string(begin, end);
}

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

struct Line
{
    std::string text;   // without its line end
    std::string ending; // "\r\n", "\n" or "" for a last line without one
};

// Joining text and ending of the lines in order gives back the content byte for byte, which is how
// WriteIniString leaves other lines untouched. "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}; empty
// content gives no lines.
std::vector<Line> splitLines(const std::string &content)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t newline = content.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        // The first test keeps an empty line from looking at the byte before its own start.
        const bool crlf = newline > start && content[newline - 1] == '\r';
        lines.push_back({content.substr(start, newline - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    return lines;
}

// The section a line opens, if it is a section header.
std::optional<std::string> sectionName(const std::string &line)
{
    const std::string text = trimmed(line);
    if (text.size() < 2 || text.front() != '[')
        return std::nullopt;
    // Whatever follows the first ']' is ignored, so "[ a ] x" opens section "a".
    const std::size_t close = text.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return trimmed(text.substr(1, close - 1));
}

// The key of a "key=value" line, if it is one.
std::optional<std::string> keyName(const std::string &line)
{
    const std::string text = trimmed(line);
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return std::nullopt;
    // A line without '=' is no key, so WriteIniString leaves it alone and ReadIniString passes
    // over it.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    return trimmed(text.substr(0, equals));
}

// A missing file is an ordinary case and gives nullopt: the writer then starts a new file and the
// reader returns its fallback. Other failures to open the file throw, so that the writer does not
// take an unreadable file for an empty one.
std::optional<std::string> readContent(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return std::nullopt;
        throw IniFileError(path.string() + ": " + std::strerror(errno));
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkName(const std::string &what, const std::string &text, const std::string &forbidden)
{
    if (text.find_first_of(forbidden) != std::string::npos)
        throw IniFileError("INI " + what + " holds a character it cannot hold: " + text);
}

} // namespace

void WriteIniString(const fs::path &path, const std::string &section, const std::string &key, const std::string &value)
{
    checkName("section", section, std::string("\r\n]\0", 4));
    checkName("key", key, std::string("\r\n=\0", 4));
    checkName("value", value, std::string("\r\n\0", 3));
    if (trimmed(key).empty() || trimmed(key).front() == '[' || trimmed(key).front() == ';')
        throw IniFileError("INI key cannot be used: " + key);

    const std::optional<std::string> content = readContent(path);
    std::vector<Line> lines = content ? splitLines(*content) : std::vector<Line>{};
    const std::string ending = (content && content->find("\r\n") == std::string::npos
                                && content->find('\n') != std::string::npos)
                                   ? "\n"
                                   : "\r\n";
    const std::string keyLine = trimmed(key) + "=" + value;

    std::optional<std::size_t> sectionAt;
    std::size_t insertAt = lines.size();
    bool replaced = false;
    for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
        if (const auto name = sectionName(lines[i].text)) {
            if (sectionAt)
                break; // the end of the wanted section
            if (equalsIgnoringCase(*name, trimmed(section))) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!sectionAt)
            continue;
        if (const auto name = keyName(lines[i].text); name && equalsIgnoringCase(*name, trimmed(key))) {
            lines[i].text = keyLine;
            replaced = true;
        } else if (!trimmed(lines[i].text).empty()) {
            insertAt = i + 1; // new keys go after the section's last line
        }
    }
    if (!replaced) {
        if (!lines.empty() && lines.back().ending.empty())
            lines.back().ending = ending;
        if (!sectionAt) {
            std::string header(1, '[');
            header += trimmed(section);
            header += ']';
            lines.push_back({std::move(header), ending});
            insertAt = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{keyLine, ending});
    }

    std::string text;
    for (const Line &line : lines)
        text += line.text + line.ending;
    // Written whole or not at all.
    QSaveFile out(QString::fromStdString(path.string()));
    if (!out.open(QIODevice::WriteOnly)
        || out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !out.commit()) {
        throw IniFileError(path.string() + ": " + out.errorString().toStdString());
    }
}

// The fallback stands for a missing file, section or key. A key with nothing after its '=' is
// found and gives an empty string instead.
std::string ReadIniString(const fs::path &path, const std::string &section, const std::string &key,
                          const std::string &fallback)
{
    const std::optional<std::string> content = readContent(path);
    if (!content)
        return fallback;
    bool inSection = false;
    for (const Line &line : splitLines(*content)) {
        if (const auto name = sectionName(line.text)) {
            // Set anew at each header, so a section that appears twice is searched in both places,
            // the earlier one first.
            inSection = equalsIgnoringCase(*name, trimmed(section));
            continue;
        }
        if (!inSection)
            continue;
        const std::string text = trimmed(line.text);
        // Cuts at the first '=', so "k=a=b" gives "a=b".
        if (const auto name = keyName(text); name && equalsIgnoringCase(*name, trimmed(key)))
            return trimmed(text.substr(text.find('=') + 1));
    }
    return fallback;
}

} // namespace platform
