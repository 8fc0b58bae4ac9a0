// Tells when the table of mounted file systems changes, so that a card shows
// as soon as it is mounted instead of at the next poll of the drives.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

class MountTableWatcher
{
public:
    // Opens the mount table that ListDrives reads. Never raises: a table
    // that cannot be opened gives a watcher with neither a handle nor a file.
    MountTableWatcher();
    ~MountTableWatcher();
    MountTableWatcher(const MountTableWatcher &) = delete;
    MountTableWatcher &operator=(const MountTableWatcher &) = delete;

    // A handle that signals an exceptional condition each time the table
    // changes (wait for it with poll and POLLPRI, or a socket notifier of the
    // exception kind); -1 when the table is an ordinary file instead.
    std::intptr_t ChangeHandle() const { return FHandle; }

    // The ordinary file that stands for the table (a fake table written by
    // tests), to be watched as a file; empty when ChangeHandle() serves.
    const std::filesystem::path &TableFile() const { return FTableFile; }

    // True when the table changed since the previous call (or since the
    // watcher was made), waiting at most timeoutMs for a change. The
    // condition is reported once per change, to whoever waits on the handle
    // first. Always false for a table file.
    bool WaitForChange(int timeoutMs);

private:
    std::intptr_t FHandle = -1;
    std::filesystem::path FTableFile;
};

} // namespace platform
