// The running processes of the system: a snapshot of ids and executable
// names, the executable path of one process, liveness and elevation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry
{
    std::uint32_t id = 0;
    // The executable's file name with extension and without folder, as the
    // kernel reports it for that process; never empty in a snapshot.
    std::string name;
};

// Every process of every user that this process can see, in ascending id
// order. Processes without a name (none on Linux) are left out. An empty
// list when the process table cannot be read.
std::vector<ProcessEntry> ProcessSnapshot();

// The full path of the executable image of the process, or an empty path
// when the process is gone or its image cannot be read (another user's
// process without root rights, a kernel thread, a zombie).
std::filesystem::path ProcessExecutablePath(std::uint32_t processId);

// True while the process exists and has not ended; false for an id that
// does not exist, for a process that has ended but was not yet reaped, and
// for ids that name no single process (0 and ids beyond the system's range).
bool IsProcessAlive(std::uint32_t processId);

// True when the process runs as the user running the calling process (the
// same real user id on Linux); false for another user's process and for a
// process that is gone.
bool IsProcessOfCurrentUser(std::uint32_t processId);

// When the process started, as a count that orders the processes of one
// system by their start (clock ticks since boot on Linux); nothing when the
// process is gone or its start cannot be read.
std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId);

// The id of the calling process.
std::uint32_t CurrentProcessId();

// The full path of the running executable.
std::filesystem::path CurrentProcessExecutable();

// True when the calling process runs with administrator rights (effective
// user id 0 on Linux).
bool IsCurrentProcessElevated();

} // namespace platform
