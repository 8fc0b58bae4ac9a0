// Flushing and ejecting a card through its volume handle (\\.\E:). Ejecting
// follows the documented sequence: lock the volume, dismount it, allow the
// medium's removal, eject it.
#include "Devices.h"

#include "Win32.h"

#include <winioctl.h>

#include <cwctype>
#include <system_error>

namespace platform {
namespace {

// "E:\" (or "E:") as the volume's device name "\\.\E:"; empty for anything
// that is not a drive letter's root.
std::wstring volumeDevice(const std::string &root)
{
    const std::wstring wide = win::Wide(root);
    if ((wide.size() != 2 && wide.size() != 3) || !std::iswalpha(wide[0]) || wide[1] != L':'
        || (wide.size() == 3 && wide[2] != L'\\' && wide[2] != L'/'))
        return {};
    return L"\\\\.\\" + wide.substr(0, 2);
}

bool isMounted(const std::string &root)
{
    std::wstring wide = win::Wide(root);
    if (wide.size() == 2)
        wide += L'\\';
    return ::GetDriveTypeW(wide.c_str()) > DRIVE_NO_ROOT_DIR;
}

void control(HANDLE volume, DWORD code, void *input, DWORD inputSize, const char *step)
{
    DWORD returned = 0;
    if (!::DeviceIoControl(volume, code, input, inputSize, nullptr, 0, &returned, nullptr))
        throw EjectError(std::string(step) + ": " + win::ErrorText(::GetLastError()));
}

} // namespace

void FlushDrive(const std::string &root)
{
    const std::wstring device = volumeDevice(root);
    if (device.empty())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), root);
    // Flushing a volume handle needs write access to it, which Windows grants
    // administrators only.
    const win::UniqueHandle volume(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                 nullptr));
    DWORD error = ERROR_SUCCESS;
    if (!volume)
        error = ::GetLastError();
    else if (!::FlushFileBuffers(volume.get()))
        error = ::GetLastError();
    else
        return;
    // Refused to an ordinary user, or not offered by the volume's driver.
    if (error != ERROR_ACCESS_DENIED && error != ERROR_INVALID_FUNCTION)
        throw std::system_error(int(error), std::system_category(), root);
    // Then the root folder's entries instead. Every card file
    // has been flushed by its writer already (CardFile::WaitForData), and
    // Windows writes a removable drive's folders through by default (the
    // quick-removal policy), so a file system that refuses this flush too
    // has nothing more to flush that the program could reach.
    const std::wstring folder = device.substr(4) + L"\\";
    const win::UniqueHandle rootFolder(::CreateFileW(folder.c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!rootFolder) {
        const DWORD folderError = ::GetLastError();
        if (folderError == ERROR_ACCESS_DENIED)
            return;
        throw std::system_error(int(folderError), std::system_category(), root);
    }
    if (!::FlushFileBuffers(rootFolder.get())) {
        const DWORD flushError = ::GetLastError();
        if (flushError != ERROR_ACCESS_DENIED && flushError != ERROR_INVALID_FUNCTION)
            throw std::system_error(int(flushError), std::system_category(), root);
    }
}

void EjectDrive(const std::string &root)
{
    const std::wstring device = volumeDevice(root);
    if (device.empty() || !isMounted(root))
        throw DriveNotFoundError(root);
    const win::UniqueHandle volume(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                 nullptr));
    if (!volume) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw DriveNotFoundError(root);
        throw EjectError(win::ErrorText(error));
    }
    ::FlushFileBuffers(volume.get());
    // Another program with a file open on the card holds the lock off for a
    // moment after closing it: a few tries.
    DWORD lockError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 10; ++attempt) {
        DWORD returned = 0;
        if (::DeviceIoControl(volume.get(), FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr)) {
            lockError = ERROR_SUCCESS;
            break;
        }
        lockError = ::GetLastError();
        ::Sleep(200);
    }
    if (lockError != ERROR_SUCCESS)
        throw EjectError("FSCTL_LOCK_VOLUME: " + win::ErrorText(lockError));
    control(volume.get(), FSCTL_DISMOUNT_VOLUME, nullptr, 0, "FSCTL_DISMOUNT_VOLUME");
    PREVENT_MEDIA_REMOVAL allow{};
    allow.PreventMediaRemoval = FALSE;
    control(volume.get(), IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow, "IOCTL_STORAGE_MEDIA_REMOVAL");
    control(volume.get(), IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, "IOCTL_STORAGE_EJECT_MEDIA");
}

} // namespace platform
