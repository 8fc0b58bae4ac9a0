// Processes through the tool-help snapshot and process handles.
#include "Processes.h"

#include "Win32.h"

#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {
namespace {

// The handle is opened as not inheritable, so programs started later don't get it, and the
// returned owner closes it. The access asked for decides which calls the handle is good for later.
win::UniqueHandle openProcess(std::uint32_t id, DWORD access)
{
    // Id 0 is the idle process, which OpenProcess cannot open, so it gives the empty handle
    // straight away.
    if (id == 0)
        return {};
    return win::UniqueHandle(::OpenProcess(access, FALSE, id));
}

// A handle to a running process for querying it: full query rights where
// granted (Wine wants them for tokens and times), else the limited ones.
// Empty when the process is gone, also when it has ended but others still
// hold handles to it.
win::UniqueHandle openRunning(std::uint32_t id)
{
    // Both attempts ask for SYNCHRONIZE because the wait below needs that right.
    win::UniqueHandle process = openProcess(id, PROCESS_QUERY_INFORMATION | SYNCHRONIZE);
    if (!process)
        process = openProcess(id, PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE);
    // A process object becomes signalled when the process ends. A wait of 0 ms therefore returns
    // at once, and only WAIT_TIMEOUT means the process is still running; a failed wait counts as
    // gone.
    if (process && ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT)
        return {};
    return process;
}

// The user SID of a token, as bytes.
std::vector<unsigned char> tokenUser(HANDLE process)
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw))
        return {};
    const win::UniqueHandle token(raw);
    // The first call passes no buffer and is expected to fail; it is made for the size it leaves
    // behind. A size still at 0 means the query itself failed, and the result is empty.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    // The Sid pointer leads into buffer itself, so the SID's bytes are copied out before buffer is
    // destroyed on return.
    const SID *sid = static_cast<const SID *>(reinterpret_cast<const TOKEN_USER *>(buffer.data())->User.Sid);
    const DWORD length = ::GetLengthSid(const_cast<SID *>(sid));
    const auto *bytes = reinterpret_cast<const unsigned char *>(sid);
    return std::vector<unsigned char>(bytes, bytes + length);
}

} // namespace

std::vector<ProcessEntry> ProcessSnapshot()
{
    std::vector<ProcessEntry> processes;
    // A failed snapshot comes back as INVALID_HANDLE_VALUE, not null; UniqueHandle treats both as
    // empty, and the caller gets an empty list.
    const win::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return processes;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the structure's size beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        std::string name = win::Utf8(entry.szExeFile);
        if (!name.empty())
            processes.push_back({std::uint32_t(entry.th32ProcessID), std::move(name)});
    }
    // The entries are put in ascending order of id, whatever order the snapshot had.
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry &a, const ProcessEntry &b) { return a.id < b.id; });
    return processes;
}

std::filesystem::path ProcessExecutablePath(std::uint32_t processId)
{
    const win::UniqueHandle process = openRunning(processId);
    if (!process)
        return {};
    // size goes in as the room in the buffer, in characters, and comes back as the path's length
    // without the closing null, which is what the buffer is cut to.
    std::wstring buffer(32768, L'\0');
    DWORD size = DWORD(buffer.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size))
        return {};
    buffer.resize(size);
    return buffer;
}

bool IsProcessAlive(std::uint32_t processId)
{
    // Waiting needs no query right, so SYNCHRONIZE alone is requested. A process that cannot be
    // opened with it gives false.
    const win::UniqueHandle process = openProcess(processId, SYNCHRONIZE);
    return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

bool IsProcessOfCurrentUser(std::uint32_t processId)
{
    const win::UniqueHandle process = openRunning(processId);
    if (!process)
        return false;
    const std::vector<unsigned char> theirs = tokenUser(process.get());
    // An empty SID means the token could not be read. Without this check two failed reads would
    // compare equal and pass for the same user.
    return !theirs.empty() && theirs == tokenUser(::GetCurrentProcess());
}

std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId)
{
    const win::UniqueHandle process = openRunning(processId);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !::GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return std::nullopt;
    // The creation time stays fixed while the process lives, so together with the id it tells a
    // process from a later one that was given the same id.
    return win::FileTimeTicks(created);
}

std::uint32_t CurrentProcessId()
{
    return ::GetCurrentProcessId();
}

std::filesystem::path CurrentProcessExecutable()
{
    return win::RunningExecutable();
}

bool IsCurrentProcessElevated()
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    const win::UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)
           && elevation.TokenIsElevated != 0;
}

} // namespace platform
