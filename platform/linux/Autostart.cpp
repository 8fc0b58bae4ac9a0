// Start at log-in through XDG autostart: one .desktop file per title in
// $XDG_CONFIG_HOME/autostart, whose Exec key holds the command line.
#include "Autostart.h"

#include "FileNameEncoding.h"

#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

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
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case ' ':
            result += i == 0 ? "\\s" : " "; // a leading blank would be dropped
            break;
        default: result += c;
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
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        case 't': result += '\t'; break;
        case '\\': result += '\\'; break;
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
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw AutostartError(file.string() + ": " + systemText(errno));
    bool inEntry = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        if (key != "Exec")
            continue;
        std::size_t start = equals + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        return unescapeValue(line.substr(start));
    }
    return std::nullopt;
}

void WriteAutostartEntry(const std::string &title, const std::filesystem::path &executable,
                         const std::string &parameters)
{
    const fs::path folder = AutostartFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw AutostartError(folder.string() + ": " + error.message());

    const std::string command = quoteExecArgument(executable.string()) + " " + parameters;
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" + escapeValue(title) + "\n"
                       "Exec=" + escapeValue(command) + "\n"
                       "Terminal=false\n";

    // Written whole or not at all: a crash never leaves half an entry.
    const fs::path file = AutostartFile(title);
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
