// File versions, small regular files, INI files, known folders, local time
// and the recycle bin.
#include "Check.h"
#include "Fixture.h"

#include "FileVersion.h"
#include "IniFile.h"
#include "KnownFolders.h"
#include "LocalTime.h"
#include "RegularFiles.h"
#include "Trash.h"

#include <windows.h>

#include <array>
#include <cstdlib>

// Runs the platform functions on real files, folders and the system clock, and compares the
// results with fixed values or with a second system call. The cases that need files write them
// into a fixture::TempFolder of their own, so none depends on what another left behind. The known
// folder and clock cases use the running user's settings instead, and the former may create the
// downloads folder. Table rows are named through check::Row.
TEST_CASE(file_version_of_executables_and_other_files)
{
    const fixture::TempFolder temp;
    // Both the extension and the first two bytes are those of an executable, but there is no
    // version resource behind them. The answer must be an empty string, as for a folder or a
    // missing file, not an exception.
    fixture::WriteFile(temp.Path() / "text.exe", "MZ but nothing else");
    const std::pair<const char *, std::filesystem::path> rows[] = {
        {"a text file", temp.Path() / "text.exe"},
        {"a folder", temp.Path()},
        {"a missing file", temp.Path() / "saknas.exe"},
    };
    // The string must equal the version built into the running test program, so the two have to be
    // changed together.
    CHECK_EQ(platform::FileVersion(platform::ExecutableFile()), std::string("3.14.0.159"));
    CHECK(platform::ExecutableFile().is_absolute());
    for (const auto &[name, path] : rows) {
        check::Row scope(name);
        CHECK_EQ(platform::FileVersion(path), std::string());
    }
}

TEST_CASE(regular_files_read_whole_or_refused)
{
    const fixture::TempFolder temp;
    // The content is 22 bytes: "[Allmänt]" takes 10 because ä is two bytes in UTF-8, "Mapp=E:\"
    // takes 8, and the two line ends take 4. The limits in the table depend on this sum.
    fixture::WriteFile(temp.Path() / L"inställningar.ini", "[Allmänt]\r\nMapp=E:\\\r\n");
    struct Row
    {
        const char *name;
        std::filesystem::path path;
        std::uintmax_t maxBytes;
        platform::SmallFile::Outcome outcome;
        platform::FileKind kind;
    };
    using Outcome = platform::SmallFile::Outcome;
    using Kind = platform::FileKind;
    // The limit is inclusive: 22 bytes pass at 22 and are refused at 21. A refused file still
    // reports its kind, so TooLarge goes with Regular.
    const Row rows[] = {
        {"fits", temp.Path() / L"inställningar.ini", 100, Outcome::Read, Kind::Regular},
        {"exactly the limit", temp.Path() / L"inställningar.ini", 22, Outcome::Read, Kind::Regular},
        {"one byte too many", temp.Path() / L"inställningar.ini", 21, Outcome::TooLarge, Kind::Regular},
        {"folder", temp.Path(), 100, Outcome::NotRegular, Kind::Folder},
        {"missing", temp.Path() / "saknas.ini", 100, Outcome::Missing, Kind::Missing},
        {"missing folder on the way", temp.Path() / "saknas" / "x.ini", 100, Outcome::Missing, Kind::Missing},
        {"the null device", L"NUL", 100, Outcome::NotRegular, Kind::CharacterDevice},
    };
    for (const Row &row : rows) {
        check::Row scope(row.name);
        const platform::SmallFile file = platform::ReadSmallRegularFile(row.path, row.maxBytes);
        CHECK(file.outcome == row.outcome);
        CHECK(file.kind == row.kind);
        // Asking for the kind alone must agree with what the read found, for refused and missing
        // paths too.
        CHECK(platform::KindOfFile(row.path) == row.kind);
        if (row.outcome == Outcome::Read)
            CHECK_EQ(file.content, std::string("[Allmänt]\r\nMapp=E:\\\r\n"));
    }
}

TEST_CASE(ini_file_values_written_and_read)
{
    const fixture::TempFolder temp;
    const std::filesystem::path ini = temp.Path() / "tellmo.ini";
    fixture::WriteFile(ini, "; kommentar\r\n[Kort]\r\nSenast=F:\\\r\n[Annat]\r\nx=1\r\n");
    platform::WriteIniString(ini, "kort", "Senast", "E:\\Böcker");
    platform::WriteIniString(ini, "Nytt", "Nyckel", "värde");
    CHECK_EQ(platform::ReadIniString(ini, "Kort", "senast"), std::string("E:\\Böcker"));
    CHECK_EQ(platform::ReadIniString(ini, "Nytt", "Nyckel"), std::string("värde"));
    CHECK_EQ(platform::ReadIniString(ini, "Annat", "x"), std::string("1"));
    // A missing key and a missing file both give the caller's fallback instead of an error.
    CHECK_EQ(platform::ReadIniString(ini, "Annat", "saknas", "reserv"), std::string("reserv"));
    CHECK_EQ(platform::ReadIniString(temp.Path() / "saknas.ini", "a", "b", "reserv"), std::string("reserv"));
    CHECK(fixture::ReadFile(ini).find("; kommentar") != std::string::npos);
    // Each of these would change the file's structure if written as it stands. Key "a=b" with
    // value "x" would be read back as key "a" with value "b=x", and a line break in the value
    // would start a line of its own.
    const std::pair<const char *, std::array<const char *, 3>> refused[] = {
        {"line break in value", {"Kort", "a", "x\ny"}}, {"line break in section", {"Ko\r\nrt", "a", "x"}},
        {"equals sign in key", {"Kort", "a=b", "x"}},   {"key opening a section", {"Kort", "[a", "x"}},
        {"bracket in section", {"Ko]rt", "a", "x"}},
    };
    for (const auto &[name, parts] : refused) {
        check::Row scope(name);
        CHECK_THROWS(platform::WriteIniString(ini, parts[0], parts[1], parts[2]), platform::IniFileError);
    }
}

TEST_CASE(known_folders_are_the_shells)
{
    const std::filesystem::path documents = platform::DocumentsFolder();
    const std::filesystem::path downloads = platform::DownloadsFolder();
    const std::filesystem::path local = platform::LocalAppDataFolder();
    const std::pair<const char *, std::filesystem::path> rows[] = {{"Documents", documents},
                                                                   {"Downloads", downloads},
                                                                   {"LocalAppData", local}};
    for (const auto &[name, path] : rows) {
        check::Row scope(name);
        CHECK(path.is_absolute());
    }
    // Equal paths would mean that one function asks for the wrong folder. The last name "Local"
    // likewise tells this folder from the roaming one beside it.
    CHECK(documents != downloads);
    CHECK(local.filename() == "Local");
    CHECK(std::filesystem::is_directory(local));
    // Making the download folder hands back the same folder, there.
    CHECK(platform::CreateDownloadsFolder() == downloads);
    // Checked only after the create call, since the user's downloads folder need not exist before
    // it.
    CHECK(std::filesystem::is_directory(downloads));
}

TEST_CASE(local_time_matches_the_system_clock)
{
    SYSTEMTIME utcBefore{};
    ::GetSystemTime(&utcBefore);
    const platform::LocalTime now = platform::LocalTimeNow();
    CHECK(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    // Offsets from UTC are whole quarter hours, 900 seconds each: +05:45 is 20700 seconds, or 23
    // quarters.
    CHECK(now.utcOffsetSeconds % 900 == 0);
    // Local time minus the offset is UTC (within the two calls' distance).
    const int localMinutes = now.hour * 60 + now.minute - now.utcOffsetSeconds / 60;
    const int utcMinutes = utcBefore.wHour * 60 + utcBefore.wMinute;
    // Only the minute of the day is compared, so the difference is folded into 0 to 1439; adding
    // 1440 is needed because % keeps the sign in C++. At 00:30 with offset 7200, localMinutes is
    // -90 and UTC is 22:30, or 1350: -1440 folds to 0.
    const int difference = ((localMinutes - utcMinutes) % 1440 + 1440) % 1440;
    // One minute may turn between the two clock readings. 1439 is a difference of -1 after
    // folding.
    CHECK(difference <= 1 || difference == 1439);
}

TEST_CASE(trash_takes_a_file_and_refuses_a_missing_one)
{
    const fixture::TempFolder temp;
    const std::filesystem::path file = temp.Path() / L"gammal bok.zip";
    fixture::WriteFile(file, "PK");
    platform::MoveToTrash(file);
    CHECK(!std::filesystem::exists(file));
    // A missing file must be reported as TrashError, so a caller can't take it for a file that was
    // moved.
    CHECK_THROWS(platform::MoveToTrash(temp.Path() / "saknas.zip"), platform::TrashError);
}
