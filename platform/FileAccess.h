// Whether a file is there, whether nobody else has it open, and what tells
// one version of a file from another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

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

// What tells one version of a file from another without reading it: a file
// written again, or replaced by another one under the same name, differs in
// at least one of these.
struct FileIdentity
{
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // last modification, ns since 1970-01-01 UTC
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the file at path (links followed); empty when there is no
// such file or it cannot be examined. Never raises.
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path &path);

// What one look at a file tells a scan that runs every few seconds: `free`
// is what FileExists and TryOpenExclusive tell together (the file is there,
// is no folder, and nobody else has it open), and while it is free,
// `identity` is the file's identity at that moment. Never raises.
//
// Linux: one open, fstat and lease on the same descriptor instead of the
// stat, open, lease and stat of the three calls; the lease ends with the
// close.
struct FileLook
{
    bool free = false;
    FileIdentity identity; // valid only when free
};
FileLook LookAtFile(const std::filesystem::path &path);

} // namespace platform
