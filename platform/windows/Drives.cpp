// Drives as Windows lists them: every drive letter with a mounted file
// system. A card is a drive of type DRIVE_REMOVABLE other than the system
// drive; its size and label are read for cards only.
#include "Drives.h"

#include "Win32.h"

#include <winioctl.h>

#include <algorithm>
#include <cwctype>

namespace platform {
namespace {

// The drive is cut from the path of the Windows directory: "D:\Windows" gives "D:\". A failed
// call, a path too long for the buffer or one without a drive letter falls back to "C:\", so
// callers always get a root in the three-character form they compare with.
std::wstring systemRoot()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, not a written length, so a
    // length of MAX_PATH or more means the folder text can't be used.
    if (length < 2 || length >= MAX_PATH || folder[1] != L':')
        return L"C:\\";
    return {folder[0], L':', L'\\'};
}

// Case is ignored, so "e:\" matches "E:\". The sizes must be compared first, because std::equal
// takes no end for b and would read past it.
bool sameRoot(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(x) == std::towupper(y);
           });
}

// "PhysicalDriveN" for the disk behind a drive letter, when the system tells.
std::string diskOf(const std::wstring &root)
{
    // The trailing backslash has to go: "E:\" becomes "\\.\E:", the volume itself, while "\\.\E:\"
    // would name its root folder.
    const std::wstring device = L"\\\\.\\" + root.substr(0, 2);
    // Desired access 0 is enough to query the device number and, unlike reading or writing the
    // volume, needs no administrator rights.
    const win::UniqueHandle volume(
        ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume)
        return {};
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    if (!::DeviceIoControl(volume.get(), IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                           nullptr))
        return {};
    return "PhysicalDrive" + std::to_string(number.DeviceNumber);
}

} // namespace

std::vector<DriveInfo> ListDrives()
{
    std::vector<DriveInfo> drives;
    wchar_t buffer[512] = {};
    const DWORD length = ::GetLogicalDriveStringsW(DWORD(std::size(buffer) - 1), buffer);
    if (length == 0 || length >= std::size(buffer))
        return drives;
    const std::wstring system = systemRoot();
    // Errors such as "no disk in drive" never become dialogs.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The buffer holds the roots one after another, each ended by a null, with an empty string
    // last. "C:\" takes three characters and its null, so the next root starts four further on.
    for (const wchar_t *root = buffer; *root; root += std::wcslen(root) + 1) {
        const std::wstring rootText = root;
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN)
            continue;
        wchar_t label[MAX_PATH + 1] = {};
        wchar_t fileSystem[MAX_PATH + 1] = {};
        DWORD serial = 0;
        // A reader without a card has a letter but no file system.
        if (!::GetVolumeInformationW(root, label, MAX_PATH + 1, &serial, nullptr, nullptr, fileSystem, MAX_PATH + 1))
            continue;
        DriveInfo drive;
        drive.root = win::Utf8(rootText);
        wchar_t volumeName[64] = {};
        // Some drives, such as network drives, have no volume name; the root then stands in as the
        // source.
        drive.source = ::GetVolumeNameForVolumeMountPointW(root, volumeName, DWORD(std::size(volumeName)))
                           ? win::Utf8(volumeName)
                           : drive.root;
        drive.fileSystem = win::Utf8(fileSystem);
        // The 32-bit serial number is split in halves: 0x1234ABCD gives major 0x1234 and minor
        // 0xABCD.
        drive.major = serial >> 16;
        drive.minor = serial & 0xffff;
        drive.removable = type == DRIVE_REMOVABLE && !sameRoot(rootText, system);
        if (drive.removable) {
            drive.disk = diskOf(rootText);
            drive.totalSize = GetDriveSpace(drive.root).total;
            // A card without a label is shown by its letter, "E:".
            drive.label = label[0] ? win::Utf8(label) : drive.root.substr(0, 2);
        }
        drives.push_back(std::move(drive));
    }
    ::SetErrorMode(oldMode);
    std::sort(drives.begin(), drives.end(), [](const DriveInfo &a, const DriveInfo &b) { return a.root < b.root; });
    return drives;
}

std::optional<DriveInfo> FindDrive(const std::filesystem::path &path)
{
    if (!path.is_absolute())
        return std::nullopt;
    // Normalizing resolves ".." and turns "/" into "\", so "E:/a/../b" becomes "E:\b" and can be
    // compared with the root "E:\".
    const std::wstring normal = path.lexically_normal().native();
    std::optional<DriveInfo> best;
    for (DriveInfo &drive : ListDrives()) {
        const std::wstring root = win::Wide(drive.root);
        if (normal.size() < root.size())
            continue;
        // The longest matching root wins. The drive is moved from here, which is fine because the
        // comparison uses the separate copy in root.
        if (sameRoot(std::wstring_view(normal).substr(0, root.size()), root)
            && (!best || root.size() > best->root.size()))
            best = std::move(drive);
    }
    return best;
}

std::string SystemDriveRoot()
{
    return win::Utf8(systemRoot());
}

// A failed query leaves the space as DriveSpace initializes it. The available figure is what the
// calling user may use, which a quota can make smaller than the free space.
DriveSpace GetDriveSpace(const std::string &root)
{
    DriveSpace space;
    ULARGE_INTEGER available{}, total{};
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (::GetDiskFreeSpaceExW(win::Wide(root).c_str(), &available, &total, nullptr)) {
        space.total = std::int64_t(total.QuadPart);
        space.available = total.QuadPart == 0 ? -1 : std::int64_t(available.QuadPart);
    }
    ::SetErrorMode(oldMode);
    return space;
}

// Names are compared in lower case and in full: "FAT32" gives 4294967295, one byte short of 4 GiB,
// while "exFAT" and "NTFS" match nothing and give -1.
std::int64_t MaxFileSize(const std::string &fileSystem)
{
    std::string name = fileSystem;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "fat" || name == "fat12" || name == "fat16" || name == "fat32" || name == "vfat" || name == "msdos")
        return 4294967295LL;
    return -1;
}

} // namespace platform
