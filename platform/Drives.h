// The drives the system has mounted: their roots, whether they are removable
// cards, their size and the limits of their file systems.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One mounted file system, as the drive list shows it.
struct DriveInfo
{
    // The mount point with a trailing '/', e.g. "/media/anna/KORT/". This is
    // the drive's root: every path on the drive begins with it.
    std::string root;
    // What was mounted (e.g. "/dev/sdb1"), as the mount table names it.
    std::string source;
    // The file system type, e.g. "vfat", "exfat", "ext4".
    std::string fileSystem;
    // The device number of the mounted file system.
    unsigned int major = 0;
    unsigned int minor = 0;
    // The whole disk the file system lies on ("sdb", "mmcblk0"), or empty
    // when the device is not a block device the system knows.
    std::string disk;
    // True for a card or stick: the disk reports removable media, or it is
    // an SD card (a built-in eMMC is not). A device without a disk is never
    // removable, nor is any drive on a disk that holds the system: a mount
    // at "/", "/boot", "/boot/efi", "/home", "/usr" or "/var", or swap.
    bool removable = false;
    // Total size in bytes, read for removable drives only; -1 for other
    // drives and when the size cannot be read (a card pulled out).
    std::int64_t totalSize = -1;
    // The name the card goes by, read for removable drives only (empty for
    // the others): the file system's volume label as the disk service or
    // the system's label links know it, else the mount folder's name
    // ("KORT" for "/media/anna/KORT/"). Looked up once per mounted card.
    std::string label;
};

// Every mounted file system, one entry per mount point, ordered by root.
// When two file systems are mounted on the same point, the one on top (the
// visible one) is listed. Throws std::system_error when the mount table
// cannot be read.
std::vector<DriveInfo> ListDrives();

// The drive that holds `path`: the mount whose root is the longest leading
// part of the path, compared after lexical normalisation ("." and ".."
// resolved, no links followed). Empty for a relative path. The path need
// not exist. Throws as ListDrives does.
std::optional<DriveInfo> FindDrive(const std::filesystem::path &path);

// The root of the file system mounted at "/", i.e. "/": the system drive
// that is never to be erased.
std::string SystemDriveRoot();

// Space of the file system under `root`, in bytes; -1 for what cannot be
// read. A file system that reports no blocks at all (some FUSE file systems
// do not implement statfs) has total 0 and available -1: its size is
// unknown, not zero.
struct DriveSpace
{
    std::int64_t total = -1;
    std::int64_t available = -1;
};
DriveSpace GetDriveSpace(const std::string &root);

// The largest file a file system of type `fileSystem` (as in
// DriveInfo::fileSystem) can hold, or -1 when it sets no limit that matters
// to a book: FAT file systems hold files of at most 4 GiB - 1 byte.
std::int64_t MaxFileSize(const std::string &fileSystem);

} // namespace platform
