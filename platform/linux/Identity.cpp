#include "Identity.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string UserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

std::string ComputerName()
{
    // The last byte is held back, so the zeroed array stays terminated even if the name fills the
    // rest.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return name;
}

} // namespace platform
