// Writing and erasing on the card through CardFolder and CardFile: data that
// arrives, names that are refused, renames that never replace, trees that go
// and the space they took; files read back past the cache in whole sectors.
#include "Check.h"
#include "Fixture.h"

#include "CardFiles.h"

#include <windows.h>
#undef CreateFile

#include <cerrno>
#include <memory>
#include <new>
#include <optional>

namespace {

// Skip throws, so a case that starts with this call ends as skipped before it touches any drive.
std::filesystem::path cardRoot()
{
    const std::string root = fixture::CardRoot();
    if (root.empty())
        check::Skip("no removable drive given (--card E:)");
    return root;
}

// Names in the cases are UTF-8 literals; this keeps "ä" intact where a path made from the plain
// string would depend on the code page.
std::filesystem::path u8(const std::string &text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Gives 0 when nothing was thrown, so comparing with 0 checks for success. Other exception types
// pass through and RunAll reports them as unexpected.
int errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const platform::CardFileError &error) {
        return error.code().value();
    }
    return 0;
}

} // namespace

TEST_CASE(card_file_written_arrives_on_the_card)
{
    // Declared before the card objects in each case, so it is destroyed after them and removes the
    // folder once their handles are closed.
    const fixture::TempFolder temp(cardRoot());
    platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false)
                                            .Folder("Sagor och sägner", true);
    // 3 MiB and 17 bytes, 3145745 in all, so the end falls inside a sector.
    const std::string data(3 * 1024 * 1024 + 17, 'x');
    platform::CardFile file = folder.CreateFile("kapitel 1 – början.mp3");
    file.Write(data.data(), data.size());
    file.StartWriteBack(0, 0);
    file.WaitForData();
    file.Close();
    const std::filesystem::path written = temp.Path() / u8("Sagor och sägner") / u8("kapitel 1 – början.mp3");
    CHECK_EQ(fixture::ReadFile(written).size(), data.size());
    CHECK(folder.Kind("kapitel 1 – början.mp3") == platform::CardEntryKind::File);
    // At least, not equal: the size may count the space taken on the card, which is rounded up.
    CHECK(folder.TreeSize("kapitel 1 – början.mp3") >= std::int64_t(data.size()));
    const auto names = folder.List();
    CHECK_EQ(names.size(), std::size_t(1));
    if (!names.empty())
        CHECK_EQ(names.front().first, std::string("kapitel 1 – början.mp3"));
    // Creating again truncates.
    platform::CardFile again = folder.CreateFile("kapitel 1 – början.mp3");
    // Without truncation the two bytes would be followed by the rest of the old 3 MiB, and the
    // comparison below would fail.
    again.Write("ab", 2);
    again.Close();
    CHECK_EQ(fixture::ReadFile(written), std::string("ab"));
}

// Writes files of several sizes and reads each back in blocks of 64 alignment units until a short
// read marks the end.
TEST_CASE(card_file_reads_back_past_the_cache)
{
    const fixture::TempFolder temp(cardRoot());
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false);
    constexpr std::size_t alignment = platform::CardFileReader::Alignment;
    // Memory from the aligned form of new[] must go back through the matching delete[] with the
    // same alignment, which the default deleter would not use.
    const auto deleter = [](char *p) { ::operator delete[](p, std::align_val_t(alignment)); };
    constexpr std::size_t block = 64 * alignment;
    const std::unique_ptr<char[], decltype(deleter)> buffer(
        static_cast<char *>(::operator new[](block, std::align_val_t(alignment))), deleter);
    // Sizes around the sector and the block: the last read is short.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), alignment, block + 17, 3 * block}) {
        check::Row scope(std::to_string(size));
        std::string data(size, '\0');
        // i * 7 alone repeats every 256 bytes, so all 4096-byte stretches would look alike. Adding
        // i / 4096 shifts each: byte 0 is 0 but byte 4096 is 1, so a swapped or repeated stretch
        // shows within the sizes used.
        for (std::size_t i = 0; i < size; ++i)
            data[i] = char(i * 7 + i / 4096);
        platform::CardFile file = folder.CreateFile("ljud.mp3");
        file.Write(data.data(), data.size());
        file.WaitForData();
        file.Close();
        platform::CardFileReader reader = folder.ReadBack("ljud.mp3");
        std::string back;
        // A size of block + 17 gives one full read and one of 17 bytes. With 3 * block, three full
        // reads are followed by one that returns 0; an empty file ends on the first read.
        for (;;) {
            const std::size_t got = reader.Read(buffer.get(), block);
            back.append(buffer.get(), got);
            if (got < block)
                break;
        }
        CHECK_EQ(back.size(), data.size());
        // CHECK rather than CHECK_EQ, which would print both contents in full on a mismatch.
        CHECK(back == data);
    }
    // A valid name with no file and an invalid name must give different errors.
    CHECK_EQ(errorOf([&] { folder.ReadBack("saknas.mp3"); }), ENOENT);
    CHECK_EQ(errorOf([&] { folder.ReadBack("a/b"); }), EINVAL);
}

TEST_CASE(card_folder_refuses_names_that_are_not_one_name)
{
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    // Empty, the folder itself, its parent, both separators, and a colon, which Windows reads as a
    // drive or a stream. The row for the empty name prints no row label on failure.
    for (const char *name : {"", ".", "..", "a\\b", "a/b", "C:x"}) {
        check::Row scope(name);
        // Asks for creation, so a refusal cannot come from the folder merely being missing.
        CHECK_EQ(errorOf([&] { root.Folder(name, true); }), EINVAL);
        CHECK_EQ(errorOf([&] { root.CreateFile(name); }), EINVAL);
    }
}

TEST_CASE(card_folder_missing_and_wrong_kinds)
{
    const fixture::TempFolder temp(cardRoot());
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false);
    fixture::WriteFile(temp.Path() / "fil", "1");
    CHECK_EQ(errorOf([&] { folder.Folder("saknas", false); }), ENOENT);
    // Even when creation is allowed, a file that has the name is neither replaced nor opened as a
    // folder.
    CHECK_EQ(errorOf([&] { folder.Folder("fil", true); }), ENOTDIR);
    // A missing entry is an ordinary answer for the queries and removals here, not an error; only
    // opening it fails.
    CHECK(folder.Kind("saknas") == platform::CardEntryKind::Missing);
    CHECK(folder.TreeSize("saknas") == 0);
    CHECK_EQ(errorOf([&] { folder.RemoveFile("saknas"); }), 0);
    CHECK_EQ(errorOf([&] { folder.RemoveTree("saknas"); }), 0);
    // Relies on no drive Q: being present. The exact code is left open, as long as it is not 0.
    CHECK(errorOf([&] { platform::CardFolder::OpenRoot("Q:\\"); }) != 0);
}

TEST_CASE(card_rename_never_replaces)
{
    const fixture::TempFolder temp(cardRoot());
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false);
    const platform::CardFolder other = folder.Folder("annan", true);
    fixture::WriteFile(temp.Path() / "a", "A");
    fixture::WriteFile(temp.Path() / "b", "B");
    // The target exists, so the rename fails and, as the next check shows, leaves its content
    // alone.
    CHECK_EQ(errorOf([&] { folder.Rename("a", folder, "b"); }), EEXIST);
    CHECK_EQ(fixture::ReadFile(temp.Path() / "b"), std::string("B"));
    // Moves to another folder and changes the name in one call, with a letter outside ASCII.
    folder.Rename("a", other, "ä");
    CHECK(folder.Kind("a") == platform::CardEntryKind::Missing);
    CHECK_EQ(fixture::ReadFile(temp.Path() / "annan" / u8("ä")), std::string("A"));
    // The rule holds across kinds as well: a folder does not replace a file.
    CHECK_EQ(errorOf([&] { folder.Rename("annan", folder, "b"); }), EEXIST);
}

TEST_CASE(card_remove_tree_and_empty_folders)
{
    const fixture::TempFolder temp(cardRoot());
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false);
    std::filesystem::create_directories(temp.Path() / "bok" / "del 1" / "djup");
    fixture::WriteFile(temp.Path() / "bok" / "ncc.html", std::string(5000, 'n'));
    fixture::WriteFile(temp.Path() / "bok" / "del 1" / "a.mp3", std::string(70000, 'a'));
    // A read-only file (common on FAT cards written elsewhere) goes too.
    fixture::WriteFile(temp.Path() / "bok" / "del 1" / "djup" / "skyddad", "r");
    ::SetFileAttributesW((temp.Path() / "bok" / "del 1" / "djup" / "skyddad").c_str(), FILE_ATTRIBUTE_READONLY);
    std::filesystem::create_directories(temp.Path() / "tom");

    // The files hold 5000 + 70000 + 1 = 75001 bytes, so reaching 75000 requires counting the
    // subfolders too.
    CHECK(folder.TreeSize("bok") >= 75000);
    // A folder with content gives false and stays; it is not an exception.
    CHECK(!folder.RemoveFolderIfEmpty("bok"));
    CHECK(folder.RemoveFolderIfEmpty("tom"));
    CHECK(!std::filesystem::exists(temp.Path() / "tom"));
    // RemoveFile refuses a folder, so a whole tree goes only through RemoveTree.
    CHECK_EQ(errorOf([&] { folder.RemoveFile("bok"); }), EISDIR);
    folder.RemoveTree("bok");
    CHECK(!std::filesystem::exists(temp.Path() / "bok"));
}

TEST_CASE(card_links_are_never_followed)
{
    const fixture::TempFolder temp(cardRoot());
    // Lies in the system's temporary folder, away from the card; its file has to survive
    // everything done to the link.
    const fixture::TempFolder outside;
    fixture::WriteFile(outside.Path() / "kvar", "stays");
    const std::filesystem::path link = temp.Path() / u8("länk");
    // Creating links normally needs a privilege. The second flag lets Windows in developer mode do
    // without it; elsewhere the call may fail and the case is skipped.
    if (!::CreateSymbolicLinkW(link.c_str(), outside.Path().c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        check::Skip("no symbolic links here (error " + std::to_string(::GetLastError()) + ")");
    // Wine makes a Unix link that it then reports as missing, not as a
    // reparse point: nothing to check there.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        check::Skip("the system shows the link as no reparse point");
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false);
    CHECK(folder.Kind("länk") == platform::CardEntryKind::Link);
    // ELOOP sets a link apart from a missing entry or one of the wrong kind.
    CHECK_EQ(errorOf([&] { folder.Folder("länk", false); }), ELOOP);
    CHECK_EQ(errorOf([&] { folder.CreateFile("länk"); }), ELOOP);
    // The target holds 5 bytes, so 0 shows that the size is not taken through the link.
    CHECK_EQ(folder.TreeSize("länk"), std::int64_t(0));
    // Removes the link itself; the last check shows that the folder it points to kept its file.
    folder.RemoveTree("länk");
    CHECK(folder.Kind("länk") == platform::CardEntryKind::Missing);
    CHECK_EQ(fixture::ReadFile(outside.Path() / "kvar"), std::string("stays"));
}

TEST_CASE(card_folder_removed_and_renamed_while_open)
{
    // As when a book replaces an older copy: the old copy goes through a
    // folder that is still open while it is removed.
    const fixture::TempFolder temp(cardRoot());
    const platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder staging = root.Folder(temp.Path().filename().string(), false);
    const platform::CardFolder books = staging.Folder("böcker", true);
    const platform::CardFolder incoming = staging.Folder("inkommande", true);
    // The temporary folder and file objects close at the end of each statement, so no handle
    // inside "Bok" is open when it is renamed.
    books.Folder("Bok", true).CreateFile("gammal.mp3").Close();
    incoming.Folder("Bok", true).CreateFile("ny.mp3").Close();
    {
        const platform::CardFolder old = staging.Folder("old", true);
        // The old copy has to move away first: Rename never replaces, so the incoming "Bok" needs
        // the name to be free.
        books.Rename("Bok", old, "Bok");
        incoming.Rename("Bok", books, "Bok");
        old.RemoveTree("Bok");
        // Runs while the object old still has the folder open.
        CHECK(staging.RemoveFolderIfEmpty("old"));
    }
    // Checked after the block, when old is closed: on Windows a deleted folder's name can remain
    // until its last handle goes.
    CHECK(staging.Kind("old") == platform::CardEntryKind::Missing);
    CHECK(books.Folder("Bok", false).Kind("ny.mp3") == platform::CardEntryKind::File);
    // Kept open to the end of the case, so the removal below meets a live handle.
    const platform::CardFolder open = staging.Folder("tom", true);
    CHECK(staging.RemoveFolderIfEmpty("tom"));
}

TEST_CASE(card_lock_is_held_until_released)
{
    const fixture::TempFolder temp(cardRoot());
    platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    const platform::CardFolder folder = root.Folder(temp.Path().filename().string(), false);
    std::optional<platform::FileLock> first = folder.TryLock("lock");
    CHECK(first.has_value());
    // A second open of the file, as another run would make, finds it taken.
    CHECK(!folder.TryLock("lock").has_value());
    // Letting go of the lock object is the release; the next attempt must then succeed.
    first.reset();
    std::optional<platform::FileLock> again = folder.TryLock("lock");
    CHECK(again.has_value());
    // The lock file can be removed while held (the run removes it last).
    folder.RemoveFile("lock");
    // Released before the check, since the name of a file deleted while open may stay until the
    // handle is closed.
    again.reset();
    CHECK(folder.Kind("lock") == platform::CardEntryKind::Missing);
}

TEST_CASE(machine_lock_is_one_per_key)
{
    platform::CardFolder root = platform::CardFolder::OpenRoot(cardRoot());
    // The key comes from the card itself, so this also shows that Identity can serve as a lock
    // name.
    const std::string key = root.Identity();
    CHECK(!key.empty());
    CHECK(root.IsAt(cardRoot()));
    std::optional<platform::FileLock> first = platform::TryMachineLock(key);
    CHECK(first.has_value());
    // Taken within the same process, so the lock must refuse a second holder here too, not just
    // another program.
    CHECK(!platform::TryMachineLock(key).has_value());
    // Another key is independent of the held one. The lock is a temporary and goes at the end of
    // the statement.
    CHECK(platform::TryMachineLock(key + "-other").has_value());
    first.reset();
    CHECK(platform::TryMachineLock(key).has_value());
    // A key with a separator is refused like a file name with one.
    CHECK_EQ(errorOf([&] { platform::TryMachineLock("a/b"); }), EINVAL);
}
