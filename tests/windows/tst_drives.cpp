// Drives: the removable drive the test script mapped (a folder the Wine
// prefix lists as a floppy-type drive, with a volume label file), the system
// drive, and the drive that holds a path.
#include "Check.h"
#include "Fixture.h"

#include "Devices.h"
#include "Drives.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace {

// Roots are compared as exact strings, so the caller must spell the root as ListDrives() does. No
// match gives nullopt, which the cases check before they use the drive.
std::optional<platform::DriveInfo> listed(const std::string &root)
{
    for (const platform::DriveInfo &drive : platform::ListDrives())
        if (drive.root == root)
            return drive;
    return std::nullopt;
}

// An empty root means that the script handed over no card, so the case is skipped with the reason
// instead of failing.
std::string card()
{
    const std::string root = fixture::CardRoot();
    if (root.empty())
        check::Skip("no removable drive given (--card E:)");
    return root;
}

} // namespace

TEST_CASE(drives_list_the_card_as_removable_with_label_and_size)
{
    const auto drive = listed(card());
    CHECK(drive.has_value());
    if (!drive)
        return;
    CHECK(drive->removable);
    CHECK_EQ(drive->label, std::string("KORT"));
    CHECK(drive->totalSize > 0);
    CHECK(!drive->fileSystem.empty());
}

TEST_CASE(drives_never_take_the_system_drive_for_a_card)
{
    const std::string system = platform::SystemDriveRoot();
    // Three characters are letter, colon and backslash, as in "C:\". The path table further down
    // relies on this form when it appends "Windows" without a separator.
    CHECK_EQ(system.size(), std::size_t(3));
    const auto drive = listed(system);
    CHECK(drive.has_value());
    if (drive) {
        CHECK(!drive->removable);
        CHECK(drive->label.empty());
        // A drive that is not removable is listed with -1 as its size, so a negative size means
        // "not given" and must not be used as a byte count.
        CHECK_EQ(drive->totalSize, std::int64_t(-1));
    }
    const auto drives = platform::ListDrives();
    CHECK(std::is_sorted(drives.begin(), drives.end(), [](const auto &a, const auto &b) { return a.root < b.root; }));
}

TEST_CASE(drives_space_of_the_card_and_of_no_drive)
{
    const platform::DriveSpace space = platform::GetDriveSpace(card());
    CHECK(space.total > 0);
    CHECK(space.available >= 0 && space.available <= space.total);
    // Q: has to stay unmapped on the test machine; the path and device cases count on it too.
    // Asking for its space gives -1 twice and no exception.
    const platform::DriveSpace none = platform::GetDriveSpace("Q:\\");
    CHECK_EQ(none.total, std::int64_t(-1));
    CHECK_EQ(none.available, std::int64_t(-1));
}

TEST_CASE(drives_find_the_drive_of_a_path)
{
    const std::string root = card();
    const std::string letter = root.substr(0, 1);
    const std::string lower(1, char(std::tolower(static_cast<unsigned char>(letter[0]))));
    struct Row
    {
        const char *name;
        std::string path;
        std::string expected; // empty: no drive
    };
    // With the card at E:\, the drive-relative row is "E:bok.zip", which depends on the current
    // folder of E: and so names no drive. Going up from a root stays at that root, so the dot-dot
    // row must still give the card, even though its folder lies on another drive.
    const Row rows[] = {
        {"file on the card", root + "Böcker\\bok.zip", root},
        {"other letter case", lower + ":\\böcker", root},
        {"the root itself", root, root},
        {"drive-relative path", letter + ":bok.zip", ""},
        {"dot-dot back onto the system drive", root + "..\\..\\", root},
        {"system drive", platform::SystemDriveRoot() + "Windows", platform::SystemDriveRoot()},
        {"relative path", "Böcker\\bok.zip", ""},
        {"unmapped letter", "Q:\\x", ""},
    };
    for (const Row &row : rows) {
        check::Row scope(row.name);
        // The bytes are handed over as char8_t so that the path decodes them as UTF-8. A plain
        // std::string would be read in the process's code page, which can garble "Böcker".
        const auto found = platform::FindDrive(std::filesystem::path(std::u8string(row.path.begin(), row.path.end())));
        CHECK_EQ(found ? found->root : std::string(), row.expected);
    }
}

TEST_CASE(drives_largest_file_by_file_system)
{
    // FAT keeps a file's size in 32 bits, hence 2^32 - 1 = 4294967295 bytes. The answer -1 means
    // no such limit, also for an empty name, and "fat32" shows that letter case does not matter.
    const std::pair<const char *, std::int64_t> rows[] = {
        {"FAT32", 4294967295LL}, {"FAT", 4294967295LL}, {"fat32", 4294967295LL}, {"exFAT", -1}, {"NTFS", -1}, {"", -1},
    };
    for (const auto &[fileSystem, expected] : rows) {
        check::Row scope(fileSystem);
        CHECK_EQ(platform::MaxFileSize(fileSystem), expected);
    }
}

TEST_CASE(devices_refuse_a_drive_that_is_not_there)
{
    // Ejecting reports an unmapped letter and a malformed root with the same error type, while
    // flushing reports its failures as std::system_error.
    CHECK_THROWS(platform::EjectDrive("Q:\\"), platform::DriveNotFoundError);
    CHECK_THROWS(platform::EjectDrive("not a root"), platform::DriveNotFoundError);
    CHECK_THROWS(platform::FlushDrive("Q:\\"), std::system_error);
    CHECK_THROWS(platform::FlushDrive("\\\\server\\share\\"), std::system_error);
}

TEST_CASE(devices_flush_the_card)
{
    const std::string root = card();
    platform::FlushDrive(root);
    // The first two characters, such as "E:", must work as well as the full root. The case passes
    // when neither call throws.
    platform::FlushDrive(root.substr(0, 2));
}

TEST_CASE(devices_eject_refused_leaves_the_card_usable)
{
    // Wine takes the volume lock but cannot dismount: the refusal names the
    // step, and the lock goes with the handle, so the card stays writable.
    const std::string root = card();
    try {
        platform::EjectDrive(root);
        check::Skip("the system ejected the drive");
    } catch (const platform::EjectError &error) {
        const std::string reason = error.what();
        // The message has to carry the name of the refused control code. Both prefixes count,
        // since locking and dismounting are FSCTL_ codes and ejecting the medium is an IOCTL_
        // code.
        CHECK(reason.find("FSCTL_") != std::string::npos || reason.find("IOCTL_") != std::string::npos);
    }
    // This has to come after the attempt: making a folder on the card and reading a file back
    // would fail if the volume were still locked.
    const fixture::TempFolder stillThere(root);
    fixture::WriteFile(stillThere.Path() / "efter", "x");
    CHECK_EQ(fixture::ReadFile(stillThere.Path() / "efter"), std::string("x"));
}
