// Whether a file is there, and whether nobody else has it open.
#pragma once

#include <filesystem>

namespace platform {

// True when path names an existing file (after following links) that is not
// a folder.
bool FileExists(const std::filesystem::path &path);

// Tries to open the file for reading with exclusive access and closes it at
// once: true when that succeeded, i.e. no other process has the file open
// for reading or writing. Never raises.
//
// Linux: opens the file read-only and non-blocking and takes an open-file
// lease (fcntl F_SETLEASE, F_WRLCK), which the kernel grants only while no
// other open file description refers to the file; the lease is released at
// once. Where no lease can be taken for another reason (a file system
// without leases such as NFS, FUSE or /proc, or a file owned by another user
// without CAP_LEASE), the file counts as free when it could be opened for
// reading. Another process opening the file in the moment the lease is held
// makes the kernel send SIGIO, so SIGIO is ignored from the first call on
// unless the program has a handler of its own for it.
bool TryOpenExclusive(const std::filesystem::path &path);

} // namespace platform
