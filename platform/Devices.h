// Preparing a card for removal: flushing its file system and ejecting it.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Writes every cached change of the file system under `root` to the device
// and waits until it is there. Throws std::system_error with the reason
// when the root cannot be opened or a write failed.
void FlushDrive(const std::string &root);

// The drive behind a root could not be reached: the root is not a mounted
// file system (the card was pulled out a moment ago), or the disk service
// does not know its device.
class DriveNotFoundError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The system refused to unmount, eject or power off the drive, or the disk
// service could not be asked. what() is the reason in the system's words.
class EjectError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Ejects the card whose root is `root` through the disk service on the
// system bus: unmounts the card's file system (and any other mounted file
// system on the same drive), then ejects the drive's medium, or powers the
// drive off when it cannot be ejected or ejecting fails. A drive that can do
// neither is done once its file systems are unmounted.
// Throws DriveNotFoundError or EjectError; nothing is retried.
void EjectDrive(const std::string &root);

} // namespace platform
