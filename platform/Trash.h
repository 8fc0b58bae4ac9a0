// Moving a file or folder to the user's recycle bin instead of deleting it.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace platform {

// The item could not be moved to the recycle bin; what() is the system's
// text for the reason (for example "No such file or directory").
class TrashError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Moves the file or folder at path to the recycle bin (the freedesktop
// Trash on Linux), from where the user can restore it. Throws TrashError.
void MoveToTrash(const std::filesystem::path &path);

} // namespace platform
