// Flushing a card: syncfs writes every dirty page of the file system and,
// since Linux 5.8, reports a write-back error that happened on it.
#include "Devices.h"

#include "UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

void FlushDrive(const std::string &root)
{
    const UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        throw std::system_error(errno, std::generic_category(), "cannot open " + root);
    if (::syncfs(fd.get()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot flush " + root);
}

} // namespace platform
