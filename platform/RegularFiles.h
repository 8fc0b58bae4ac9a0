// Small files that must be regular files: what a path names, and reading it
// whole without ever opening, waiting on or reading anything else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// What a path names, links followed.
enum class FileKind { Missing, Regular, Folder, Fifo, CharacterDevice, BlockDevice, Socket, Unknown };

// The kind of what path names after following links: Missing when nothing
// is there (a link to nothing included), Unknown when it cannot be examined
// (no permission on a folder on the way, a loop of links). Never raises.
FileKind KindOfFile(const std::filesystem::path &path);

struct SmallFile
{
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Failed };
    Outcome outcome = Outcome::Failed;
    FileKind kind = FileKind::Unknown; // what the path named, links followed
    std::uintmax_t size = 0;           // bytes found (Read, TooLarge)
    std::error_code error;             // why it failed (Failed)
    std::string content;               // the bytes (Read)
};

// Reads the whole of a regular file (links followed) that holds at most
// maxBytes. Anything else is refused without being read: NotRegular for a
// folder, FIFO, device or socket, TooLarge for a file of more bytes (also
// one that grows past the limit while it is read). Never raises.
//
// Linux: stat first, so that nothing but a regular file is opened at all;
// then open(O_RDONLY | O_NONBLOCK) and fstat, so that a FIFO or device put in
// the file's place in between neither blocks the open nor is read.
SmallFile ReadSmallRegularFile(const std::filesystem::path &path, std::uintmax_t maxBytes);

} // namespace platform
