// Windows mounts every file system on a card by itself and gives it a drive
// letter: there is nothing left unmounted for the program to mount.
#include "CardMounting.h"

namespace platform {

std::vector<CardFileSystem> ListCardFileSystems()
{
    return {};
}

std::string MountCardFileSystem(const std::string &id)
{
    throw MountError("Windows monterar kort själv; " + id + " kan inte monteras av programmet");
}

} // namespace platform
