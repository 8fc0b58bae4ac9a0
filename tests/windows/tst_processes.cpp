// Processes, the named lock and the exclusive-open test, each against a
// second copy of this program in a helper role.
#include "Check.h"
#include "Fixture.h"

#include "FileAccess.h"
#include "Processes.h"
#include "SingleInstance.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// Each call takes a new snapshot, so the answer holds for that moment only. The entry is returned
// as a copy, since the snapshot is gone when the function returns; nullopt means that no process
// has the id.
std::optional<platform::ProcessEntry> inSnapshot(std::uint32_t id)
{
    for (const platform::ProcessEntry &entry : platform::ProcessSnapshot())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// The name without its folder, as snapshot entries carry it. The helper is a second copy of this
// program, so the same name is expected for both.
std::string exeName()
{
    return platform::CurrentProcessExecutable().filename().string();
}

} // namespace

TEST_CASE(processes_this_one_and_a_second_one)
{
    const std::uint32_t self = platform::CurrentProcessId();
    const auto entry = inSnapshot(self);
    CHECK(entry.has_value());
    if (entry)
        CHECK_EQ(entry->name, exeName());
    CHECK(platform::IsProcessAlive(self));
    CHECK(platform::IsProcessOfCurrentUser(self));
    CHECK(platform::ProcessExecutablePath(self) == platform::CurrentProcessExecutable());
    const auto snapshot = platform::ProcessSnapshot();
    // The comparison is strict, so this proves ascending order but would still pass with two equal
    // ids side by side.
    CHECK(std::is_sorted(snapshot.begin(), snapshot.end(), [](const auto &a, const auto &b) { return a.id < b.id; }));

    // Declared outside the block because the id is needed again after the helper has ended.
    std::uint32_t helperId = 0;
    {
        fixture::Helper helper("wait", "");
        helperId = helper.Id();
        CHECK(helperId != self);
        const auto other = inSnapshot(helperId);
        CHECK(other.has_value());
        if (other)
            CHECK_EQ(other->name, exeName());
        CHECK(platform::IsProcessAlive(helperId));
        CHECK(platform::IsProcessOfCurrentUser(helperId));
        CHECK(platform::ProcessExecutablePath(helperId) == platform::CurrentProcessExecutable());
        const auto mine = platform::ProcessStartTime(self);
        const auto theirs = platform::ProcessStartTime(helperId);
        CHECK(mine.has_value() && theirs.has_value());
        // Equal times are accepted: the helper cannot have started before the process that
        // launched it, but both may fall on the same clock reading.
        if (mine && theirs)
            CHECK(*theirs >= *mine);
    }
    // With the process gone, each query answers with its own empty result, false, nullopt or an
    // empty path, and the id has left the snapshot.
    CHECK(!platform::IsProcessAlive(helperId));
    CHECK(!platform::IsProcessOfCurrentUser(helperId));
    CHECK(!platform::ProcessStartTime(helperId).has_value());
    CHECK(platform::ProcessExecutablePath(helperId).empty());
    CHECK(!inSnapshot(helperId).has_value());
    // Windows gives id 0 to the idle process, which must not count as a live one.
    CHECK(!platform::IsProcessAlive(0));
}

TEST_CASE(named_lock_held_by_another_process)
{
    // The process id in the name keeps two simultaneous runs of the tests from meeting on one
    // lock.
    const std::string name = "Tellmo test lock " + std::to_string(platform::CurrentProcessId());
    {
        fixture::Helper holder("hold-lock", name);
        platform::NamedLock lock(name);
        // A lock taken elsewhere is an ordinary outcome: the constructor returns without the lock
        // and leaves Problem() empty.
        CHECK(lock.AlreadyExisted());
        CHECK(!lock.Held());
        CHECK(lock.Problem().empty());
    }
    // The holder has ended: the next one takes the lock.
    platform::NamedLock lock(name);
    CHECK(lock.Held());
    CHECK(!lock.AlreadyExisted());
}

TEST_CASE(named_lock_within_one_process)
{
    // Windows reserves the backslash in kernel object names for prefixes such as Local\, yet a
    // name containing one must still give a working lock.
    const std::string name = "Tellmo\\test lock";
    platform::NamedLock first(name);
    CHECK(first.Held());
    {
        // A Windows mutex can be taken again by the thread that owns it, so ownership alone would
        // let the second lock in. It must be refused even within one process.
        platform::NamedLock second(name);
        CHECK(second.AlreadyExisted());
        CHECK(!second.Held());
    }
    // Release() has to free the name while the object itself lives on, or the third lock would be
    // refused.
    first.Release();
    CHECK(!first.Held());
    platform::NamedLock third(name);
    CHECK(third.Held());
}

TEST_CASE(exclusive_open_against_a_file_another_process_holds)
{
    const fixture::TempFolder temp;
    const std::filesystem::path file = temp.Path() / "bok.zip";
    fixture::WriteFile(file, "PK");
    // The attempt must leave the file closed again, because the helper opens it next.
    CHECK(platform::TryOpenExclusive(file));
    {
        fixture::Helper holder("hold-file", file.string());
        CHECK(!platform::TryOpenExclusive(file));
        // Reading it stays possible meanwhile.
        CHECK(platform::FileExists(file));
        CHECK(platform::IdentifyFile(file).has_value());
    }
    CHECK(platform::TryOpenExclusive(file));
    // A missing file and a folder give false too, so false alone does not mean that another
    // process holds the file.
    CHECK(!platform::TryOpenExclusive(temp.Path() / "saknas.zip"));
    CHECK(!platform::TryOpenExclusive(temp.Path()));
}

TEST_CASE(file_identity_tells_versions_apart)
{
    const fixture::TempFolder temp;
    const std::filesystem::path file = temp.Path() / "bok.zip";
    fixture::WriteFile(file, "first");
    const auto first = platform::IdentifyFile(file);
    CHECK(first.has_value());
    CHECK(platform::IdentifyFile(file) == first);
    if (first) {
        CHECK_EQ(first->size, std::int64_t(5));
        // Nanoseconds since 1970, not since 1601.
        const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        // The margin is 3600 seconds in nanoseconds on either side of now. Counting from 1601
        // would put the time more than three centuries off.
        CHECK(first->modifiedNs > now - 3600'000'000'000LL && first->modifiedNs < now + 3600'000'000'000LL);
    }

    // Replaced by another file under the same name, same size and time.
    fixture::WriteFile(temp.Path() / "other", "other");
    // The time is copied while the old file still exists. Since both files exist at once, they
    // also cannot share a file id on the volume.
    std::filesystem::last_write_time(temp.Path() / "other", std::filesystem::last_write_time(file));
    std::filesystem::remove(file);
    std::filesystem::rename(temp.Path() / "other", file);
    const auto replaced = platform::IdentifyFile(file);
    // Both files hold five bytes and have the same time, so the identity must contain something
    // beyond size and time to differ here.
    CHECK(replaced.has_value() && replaced != first);

    CHECK(!platform::IdentifyFile(temp.Path() / "saknas").has_value());
    CHECK(platform::FileExists(file));
    CHECK(!platform::FileExists(temp.Path()));
    CHECK(!platform::FileExists(temp.Path() / "saknas"));
}
