// Processes from /proc: names from the executable link, falling back to the
// kernel's command name for processes whose link cannot be read.
#include "Processes.h"

#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <sstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The kernel keeps at most this many characters of a command name.
constexpr std::size_t kCommandNameLimit = 15;

fs::path procDir(std::uint32_t processId)
{
    return fs::path("/proc") / std::to_string(processId);
}

// The whole of a /proc file, or nothing when it cannot be read. A process
// may end between the open and the read, which then fails with ESRCH; read
// through a stream that failure would be thrown (libstdc++'s filebuf throws
// on a read error whatever the stream's exception mask).
std::string readSmallFile(const fs::path &file)
{
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            return text;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        text.append(buffer, std::size_t(n));
    }
}

// The target of /proc/<id>/exe. The kernel appends " (deleted)" when the
// image was removed or replaced (an upgrade while the program runs); the
// process still runs that program, so the suffix is dropped.
fs::path executableLink(const fs::path &dir)
{
    std::error_code error;
    fs::path target = fs::read_symlink(dir / "exe", error);
    if (error)
        return {};
    static const std::string deleted = " (deleted)";
    std::string text = target.string();
    if (text.size() > deleted.size() && text.ends_with(deleted) && !fs::exists(target, error))
        target = fs::path(text.substr(0, text.size() - deleted.size()));
    return target;
}

std::string commandName(const fs::path &dir)
{
    std::string name = readSmallFile(dir / "comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    if (name.size() < kCommandNameLimit)
        return name;
    // A name of full length may have been cut: the first argument usually
    // holds the whole file name the program was started under.
    const std::string cmdline = readSmallFile(dir / "cmdline");
    const std::string first = cmdline.substr(0, cmdline.find('\0'));
    const std::string base = fs::path(first).filename().string();
    if (base.size() > name.size() && base.starts_with(name))
        return base;
    return name;
}

std::string processName(const fs::path &dir)
{
    const fs::path exe = executableLink(dir);
    if (!exe.empty() && !exe.filename().empty())
        return exe.filename().string();
    return commandName(dir);
}

bool isProcessIdInRange(std::uint32_t processId)
{
    // 0 and negative pid_t values address groups of processes in kill().
    return processId != 0 && processId <= static_cast<std::uint32_t>(INT_MAX);
}

} // namespace

std::vector<ProcessEntry> ProcessSnapshot()
{
    std::vector<ProcessEntry> result;
    const UniqueDir proc(::opendir("/proc"));
    if (!proc)
        return result;
    while (const dirent *entry = ::readdir(proc.get())) {
        const std::string_view text(entry->d_name);
        if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::uint32_t id = 0;
        try {
            const unsigned long value = std::stoul(std::string(text));
            if (value > UINT32_MAX)
                continue;
            id = static_cast<std::uint32_t>(value);
        } catch (const std::exception &) {
            continue;
        }
        std::string name = processName(procDir(id));
        if (name.empty())
            continue; // vanished while the table was read
        result.push_back({id, std::move(name)});
    }
    std::sort(result.begin(), result.end(), [](const ProcessEntry &a, const ProcessEntry &b) { return a.id < b.id; });
    return result;
}

std::filesystem::path ProcessExecutablePath(std::uint32_t processId)
{
    if (!isProcessIdInRange(processId))
        return {};
    return executableLink(procDir(processId));
}

bool IsProcessAlive(std::uint32_t processId)
{
    if (!isProcessIdInRange(processId))
        return false;
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended stays in the table as a zombie until its
    // parent reaps it; it no longer runs.
    const std::string stat = readSmallFile(procDir(processId) / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return true; // exists (kill said so) but /proc hides its details
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

bool IsProcessOfCurrentUser(std::uint32_t processId)
{
    if (!isProcessIdInRange(processId))
        return false;
    // "Uid:" lists the real, effective, saved and file-system user ids.
    std::istringstream status(readSmallFile(procDir(processId) / "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:"))
            continue;
        const std::size_t start = line.find_first_not_of(" \t", 4);
        if (start == std::string::npos)
            return false;
        const std::size_t end = line.find_first_of(" \t", start);
        const std::string real = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        return real == std::to_string(::getuid());
    }
    return false;
}

std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId)
{
    if (!isProcessIdInRange(processId))
        return std::nullopt;
    // Field 22 of stat; the fields after the command name (which may hold
    // blanks and parentheses) start at field 3.
    const std::string stat = readSmallFile(procDir(processId) / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::size_t pos = close + 1;
    for (int field = 3; field <= 22; ++field) {
        pos = stat.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            return std::nullopt;
        const std::size_t end = std::min(stat.find(' ', pos), stat.size());
        if (field == 22) {
            std::uint64_t ticks = 0;
            for (std::size_t i = pos; i < end; ++i) {
                if (stat[i] < '0' || stat[i] > '9')
                    return std::nullopt;
                ticks = ticks * 10 + static_cast<std::uint64_t>(stat[i] - '0');
            }
            return ticks;
        }
        pos = end;
    }
    return std::nullopt;
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(::getpid());
}

std::filesystem::path CurrentProcessExecutable()
{
    return executableLink("/proc/self");
}

bool IsCurrentProcessElevated()
{
    return ::geteuid() == 0;
}

} // namespace platform
