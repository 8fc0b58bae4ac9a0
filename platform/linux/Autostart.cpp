// Start at log-in through XDG autostart: one .desktop file per title in
// $XDG_CONFIG_HOME/autostart, whose Exec key holds the command line. The
// desktop's own settings may add keys to the file, among them the switches
// that turn the entry off; rewriting the entry keeps them.
#include "Autostart.h"

#include "FileNameEncoding.h"

#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Inside a quoted argument of Exec these four characters take a backslash,
// and a literal percent sign is doubled (it starts a field code).
std::string quoteExecArgument(const std::string &argument)
{
    std::string result = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            result += '\\';
        if (c == '%')
            result += '%';
        result += c;
    }
    return result + "\"";
}

// The escapes of a desktop-entry string value.
std::string escapeValue(const std::string &value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case ' ':
            result += i == 0 ? "\\s" : " "; // a leading blank would be dropped
            break;
        default:
            result += c;
        }
    }
    return result;
}

std::string unescapeValue(const std::string &value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            result += '\\';
            result += next;
        }
    }
    return result;
}

std::string systemText(int error)
{
    return std::strerror(error);
}

constexpr const char *kEntryGroup = "[Desktop Entry]";

std::string trimmed(const std::string &text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// The lines of an existing entry without their line ends; none when the file
// is missing or cannot be read (it is then written anew).
std::vector<std::string> readLines(const fs::path &file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Whether the regular file `file` holds exactly `text`.
bool fileHolds(const fs::path &file, const std::string &text)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != text.size() || error)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string content(text.size(), '\0');
    return in.read(content.data(), static_cast<std::streamsize>(content.size())) && content == text;
}

bool isGroupHeader(const std::string &line)
{
    return line.starts_with('[');
}

// The key of a "key=value" line; empty for comments, blank lines and headers.
std::string keyOf(const std::string &line)
{
    if (line.empty() || line.starts_with('#') || isGroupHeader(line))
        return {};
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
}

std::string valueOf(const std::string &line)
{
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : trimmed(line.substr(equals + 1));
}

// Hidden=true hides the entry on every desktop; X-<desktop>-Autostart-enabled
// is the switch of one desktop's own settings.
bool isSwitchKey(const std::string &key)
{
    return key == "Hidden" || (key.starts_with("X-") && key.ends_with("-Autostart-enabled"));
}

bool switchesOff(const std::string &key, const std::string &value)
{
    if (key == "Hidden")
        return value == "true" || value == "1";
    return value == "false" || value == "0";
}

// The lines of the entry group: from its header to the next group.
std::pair<std::size_t, std::size_t> entryGroup(const std::vector<std::string> &lines)
{
    const auto header = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string &line) { return trimmed(line) == kEntryGroup; });
    if (header == lines.end())
        return {lines.size(), lines.size()};
    const auto end = std::find_if(header + 1, lines.end(), isGroupHeader);
    return {static_cast<std::size_t>(header - lines.begin()), static_cast<std::size_t>(end - lines.begin())};
}

// An existing folder must be a folder we may list; a missing one holds no
// entries.
bool readableFolder(const fs::path &folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found)
        return false;
    if (error)
        throw AutostartError(folder.string() + ": " + error.message());
    if (status.type() != fs::file_type::directory)
        throw AutostartError(folder.string() + ": " + systemText(ENOTDIR));
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        throw AutostartError(folder.string() + ": " + systemText(errno));
    return true;
}

} // namespace

std::filesystem::path AutostartFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fs::path(config.toStdString()) / "autostart";
}

std::filesystem::path AutostartFile(const std::string &title)
{
    return AutostartFolder() / (detail::EncodeFileName(title) + ".desktop");
}

bool AutostartEntryExists(const std::string &title)
{
    if (!readableFolder(AutostartFolder()))
        return false;
    std::error_code error;
    const bool found = fs::exists(fs::symlink_status(AutostartFile(title), error));
    if (error && error != std::errc::no_such_file_or_directory)
        throw AutostartError(AutostartFile(title).string() + ": " + error.message());
    return found;
}

std::optional<std::string> AutostartCommand(const std::string &title)
{
    if (!AutostartEntryExists(title))
        return std::nullopt;
    const fs::path file = AutostartFile(title);
    if (!std::ifstream(file, std::ios::binary))
        throw AutostartError(file.string() + ": " + systemText(errno));
    const std::vector<std::string> lines = readLines(file);
    const auto [header, end] = entryGroup(lines);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (keyOf(lines[i]) != "Exec")
            continue;
        const std::string &line = lines[i];
        std::size_t start = line.find('=') + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        return unescapeValue(line.substr(start));
    }
    return std::nullopt;
}

bool AutostartEntrySwitchedOff(const std::string &title)
{
    if (!AutostartEntryExists(title))
        return false;
    const std::vector<std::string> lines = readLines(AutostartFile(title));
    const auto [header, end] = entryGroup(lines);
    for (std::size_t i = header + 1; i < end; ++i) {
        const std::string key = keyOf(lines[i]);
        if (isSwitchKey(key) && switchesOff(key, valueOf(lines[i])))
            return true;
    }
    return false;
}

void WriteAutostartEntry(const std::string &title, const std::filesystem::path &executable,
                         const std::string &parameters, AutostartSwitches switches)
{
    const fs::path folder = AutostartFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw AutostartError(folder.string() + ": " + error.message());

    const std::string command = quoteExecArgument(executable.string()) + " " + parameters;
    const std::vector<std::pair<std::string, std::string>> ours = {
        {"Type", "Application"},
        {"Name", escapeValue(title)},
        {"Exec", escapeValue(command)},
        {"Terminal", "false"},
    };

    // Our keys take their new values where they stand (a repeated one goes);
    // every other line stays where it is.
    const fs::path file = AutostartFile(title);
    std::vector<std::string> lines = readLines(file);
    auto [header, end] = entryGroup(lines);
    if (header == lines.size()) {
        if (!lines.empty())
            lines.insert(lines.begin(), "");
        lines.insert(lines.begin(), kEntryGroup);
        header = 0;
        end = 1;
    }
    std::vector<std::string> group;
    std::set<std::string> written;
    for (std::size_t i = header + 1; i < end; ++i) {
        const std::string key = keyOf(lines[i]);
        const auto own = std::find_if(ours.begin(), ours.end(), [&](const auto &pair) { return pair.first == key; });
        if (own != ours.end()) {
            if (written.insert(key).second)
                group.push_back(key + "=" + own->second);
            continue;
        }
        if (switches == AutostartSwitches::TurnOn && isSwitchKey(key))
            continue;
        group.push_back(lines[i]);
    }
    // Keys still missing go after the group's last line, before the blank
    // lines that part it from the next group.
    auto at = group.end();
    while (at != group.begin() && trimmed(*(at - 1)).empty())
        --at;
    for (const auto &[key, value] : ours) {
        if (!written.count(key))
            at = group.insert(at, key + "=" + value) + 1;
    }

    std::string text;
    const auto append = [&text](const std::string &line) { text += line + "\n"; };
    std::for_each(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, append);
    std::for_each(group.begin(), group.end(), append);
    std::for_each(lines.begin() + static_cast<std::ptrdiff_t>(end), lines.end(), append);

    // An entry that reads so already is left alone: the program writes it at
    // every start, and a write with its flush to disk costs more than this
    // comparison.
    if (fileHolds(file, text))
        return;

    // Written whole or not at all: a crash never leaves half an entry.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)
        || out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !out.commit()) {
        throw AutostartError(file.string() + ": " + out.errorString().toStdString());
    }
}

void RemoveAutostartEntry(const std::string &title)
{
    const fs::path folder = AutostartFolder();
    if (!readableFolder(folder))
        return;
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw AutostartError(folder.string() + ": " + systemText(errno));
    const fs::path file = AutostartFile(title);
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        throw AutostartError(file.string() + ": " + systemText(errno));
}

} // namespace platform
