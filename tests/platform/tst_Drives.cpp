// The drive list read from a fake mount table, fake sysfs and fake swap list
// over real folders: which mounts are cards (and that no disk holding the
// system ever is), their roots, order, sizes and the drive that holds a path.
#include "Drives.h"
#include "FakeMounts.h"

#include <QDir>
#include <QTest>

#include <system_error>

namespace {

// Narrows ListDrives() to the entries flagged removable and keeps its order, so comparing the
// result with an expected list also checks the sorting.
std::vector<platform::DriveInfo> removableDrives()
{
    std::vector<platform::DriveInfo> result;
    // A non-const reference, so that the std::move below can take a drive's strings over instead
    // of copying them; a moved-from entry is not read again.
    for (auto &drive : platform::ListDrives()) {
        if (drive.removable)
            result.push_back(std::move(drive));
    }
    return result;
}

// Reduces drives to their roots in the given order. As a QStringList, a failed QCOMPARE names the
// first index that differs.
QStringList rootsOf(const std::vector<platform::DriveInfo> &ADrives)
{
    QStringList roots;
    for (const auto &drive : ADrives)
        roots << QString::fromStdString(drive.root);
    return roots;
}

} // namespace

// The tests build their own TFakeMounts, shape its mount table, disks or swap list, and then ask
// the platform functions what they see. Changes between two calls must show in the second, as
// cardsThatAreGone() relies on. Qt Test calls a slot's _data partner first and runs the slot once
// per row; the names and types in QFETCH must match the columns added there.
class TestDrives : public QObject
{
    Q_OBJECT
private slots:
    // The kind picks the branch in classifiesDisks() that builds the mount. An unlisted kind ends
    // in the tmpfs branch, so a new kind needs a branch of its own.
    void classifiesDisks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("source");

        QTest::newRow("USB stick") << "usb" << true << "sdb"
                                   << "/dev/sdb1";
        QTest::newRow("SD card in a built-in reader") << "sd" << true << "mmcblk0"
                                                      << "/dev/mmcblk0p1";
        // Same disk name and source as the SD card row above, but the opposite answer: the name
        // mmcblk0 alone cannot decide, only what sysfs says of the disk.
        QTest::newRow("built-in eMMC") << "emmc" << false << "mmcblk0"
                                       << "/dev/mmcblk0p1";
        QTest::newRow("USB hard disk reporting fixed media") << "fixed" << false << "sdb"
                                                             << "/dev/sdb1";
        // Without a partition table the file system sits on the disk itself, so the source is
        // /dev/sdb and the disk still has to come out as sdb, with no partition number to strip.
        QTest::newRow("stick without partition table") << "usb-whole" << true << "sdb"
                                                       << "/dev/sdb";
        QTest::newRow("SD card without partition table") << "sd-whole" << true << "mmcblk0"
                                                         << "/dev/mmcblk0";
        QTest::newRow("system disk") << "root" << false << "vda"
                                     << "/dev/vda1";
        // Being mounted at "/" outweighs the removable flag in sysfs: the disk is listed, but not
        // as a card.
        QTest::newRow("system on a disk reporting removable media") << "root-removable" << false << "vda"
                                                                    << "/dev/vda1";
        // No block device stands behind a tmpfs, so the disk name is expected empty while the
        // source repeats the word from the table.
        QTest::newRow("tmpfs without a block device") << "tmpfs" << false << ""
                                                      << "tmpfs";
    }
    void classifiesDisks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removable);
        QFETCH(QString, disk);
        QFETCH(QString, source);

        TFakeMounts mounts;
        QVERIFY(mounts.isValid());
        TFakeMount mount;
        if (kind == "usb")
            mount = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
        else if (kind == "sd")
            mount = mounts.addCard(TFakeMounts::TDisk::SdCard);
        else if (kind == "emmc")
            mount = mounts.addCard(TFakeMounts::TDisk::Emmc);
        else if (kind == "fixed")
            mount = mounts.addCard(TFakeMounts::TDisk::FixedUsb);
        else if (kind == "usb-whole")
            mount = mounts.addWholeDiskCard(TFakeMounts::TDisk::RemovableUsb, "KORT");
        else if (kind == "sd-whole")
            mount = mounts.addWholeDiskCard(TFakeMounts::TDisk::SdCard, "KORT");
        else if (kind == "root")
            mount = mounts.addRootFileSystem();
        else if (kind == "root-removable")
            mount = mounts.addRootFileSystem(true);
        else
            mount = mounts.addVirtual(mounts.path() + "/tmp", "tmpfs");

        const auto drives = platform::ListDrives();
        // Exactly one mount was added. The check also guards front() below, since a failed
        // QCOMPARE leaves the function; the cast gives both sides the same type, which QCOMPARE
        // needs.
        QCOMPARE(drives.size(), std::size_t(1));
        const auto &drive = drives.front();
        QCOMPARE(QString::fromStdString(drive.root), mount.root);
        // Roots end in a slash, and "/" itself satisfies this too. Code that joins a root and a
        // name depends on it, as rootsKeepUnusualNames() does with card.root.
        QVERIFY(drive.root.ends_with('/'));
        QCOMPARE(drive.removable, removable);
        QCOMPARE(QString::fromStdString(drive.disk), disk);
        QCOMPARE(QString::fromStdString(drive.source), source);
        QCOMPARE(QString::fromStdString(drive.fileSystem), mount.fileSystem);
        QCOMPARE(drive.major, mount.major);
        QCOMPARE(drive.minor, mount.minor);
        // Only cards are measured; a card on a real folder has a real size.
        if (removable)
            QVERIFY2(drive.totalSize > 0, qPrintable(QString::number(drive.totalSize)));
        else
            QCOMPARE(drive.totalSize, std::int64_t(-1));
    }

    // The rows add up to one rule: a disk is a card if "removable" is 1 or the type is exactly SD
    // once a line end is dropped. So "0" with "SD" is a card, while "0" with "SDIO", "SDX" or
    // nothing is not.
    void mmcDisks_data()
    {
        // What sysfs says of an mmcblk disk: its "removable" and the type of
        // the device behind it.
        QTest::addColumn<QByteArray>("removable");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("card");
        QTest::newRow("eMMC: fixed, MMC") << QByteArray("0\n") << QByteArray("MMC\n") << false;
        QTest::newRow("card in a built-in reader: fixed, SD") << QByteArray("0\n") << QByteArray("SD\n") << true;
        QTest::newRow("SD without a line end") << QByteArray("0") << QByteArray("SD") << true;
        QTest::newRow("removable MMC") << QByteArray("1\n") << QByteArray("MMC\n") << true;
        QTest::newRow("removable SD") << QByteArray("1\n") << QByteArray("SD\n") << true;
        QTest::newRow("fixed SDIO device") << QByteArray("0\n") << QByteArray("SDIO\n") << false;
        QTest::newRow("fixed, type empty") << QByteArray("0\n") << QByteArray() << false;
        QTest::newRow("type only begins like SD") << QByteArray("0\n") << QByteArray("SDX\n") << false;
    }
    // Starts from an eMMC disk and overwrites its two sysfs attributes with the row's values, so
    // these decide the outcome. The USB stick is a control that must stay listed in every row.
    void mmcDisks()
    {
        QFETCH(QByteArray, removable);
        QFETCH(QByteArray, type);
        QFETCH(bool, card);
        TFakeMounts mounts;
        const TFakeMount mmc = mounts.addCard(TFakeMounts::TDisk::Emmc, "MMC");
        const TFakeMount stick = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "STICK");
        QVERIFY(mounts.setDiskAttribute(mmc.disk, "removable", removable));
        QVERIFY(mounts.setDiskAttribute(mmc.disk, "device/type", type));

        // ListDrives() sorts by root, and MMC comes before STICK in the same folder, hence
        // prepend: the expected list is either MMC, STICK or STICK alone.
        QStringList expected{stick.root};
        if (card)
            expected.prepend(mmc.root);
        QCOMPARE(rootsOf(removableDrives()), expected);
    }

    // When stickIsCard is false the whole disk must drop out of the cards, including its harmless
    // first partition mounted as "Stick 1", not just the partition the system uses.
    void systemDisksAreNeverCards_data()
    {
        // A second disk ("Stick 1": a USB stick, or an SD card in a built-in
        // reader) carries, besides its mounted first partition, what the
        // row names; an ordinary USB card and SD card sit beside it.
        QTest::addColumn<QString>("kind");   // "usb" or "sd"
        // A text with a leading slash is mounted as it stands; the others are matched word for
        // word in systemDisksAreNeverCards().
        QTest::addColumn<QString>("system"); // a mount point of its second partition, or a swap row
        QTest::addColumn<bool>("stickIsCard");

        // addRow() formats the row name like printf, giving one row for each mount point that
        // marks a disk as the system's.
        for (const char *mountPoint : {"/", "/boot", "/boot/efi", "/home", "/usr", "/var"})
            QTest::addRow("stick with %s", mountPoint) << "usb" << mountPoint << false;
        QTest::newRow("SD card holding the system") << "sd"
                                                    << "/" << false;
        QTest::newRow("SD card with /boot/efi") << "sd"
                                                << "/boot/efi" << false;
        // /srv does not mark a system disk, so the stick stays a card and its second partition is
        // expected as one more removable drive with the root "/srv/".
        QTest::newRow("stick with /srv") << "usb"
                                         << "/srv" << true;
        // Mount points are compared whole: "/homes" begins like "/home" but is another folder.
        QTest::newRow("stick with /homes") << "usb"
                                           << "/homes" << true;
        // A mount below /home is not /home itself, so it does not make the disk a system disk.
        QTest::newRow("stick with /home/anna") << "usb"
                                               << "/home/anna" << true;
        // Two rules meet here: a covered mount is left out of the drive list, yet it still marks
        // its disk as the system's.
        QTest::newRow("/home hidden under another mount") << "usb"
                                                          << "hidden /home" << false;
        QTest::newRow("btrfs /home without a device number") << "usb"
                                                             << "btrfs /home" << false;
        QTest::newRow("swap partition") << "usb"
                                        << "swap partition" << false;
        QTest::newRow("swap partition on an SD card") << "sd"
                                                      << "swap partition" << false;
        // Swap rules out only the disk it lies on; the stick beside it stays a card.
        QTest::newRow("swap partition of another disk") << "usb"
                                                        << "other swap partition" << true;
        QTest::newRow("swap file") << "usb"
                                   << "swap file" << false;
        // The file's path lies under the stick's mount point, but the deeper mount holds it.
        // Taking the first matching mount instead of the longest would wrongly rule out the stick.
        QTest::newRow("swap file on a disk mounted inside the stick") << "usb"
                                                                      << "inner swap file" << true;
        // "Stick 1X" begins with the text "Stick 1", so a mount point may match only up to a slash
        // or the end of the path.
        QTest::newRow("swap file in a folder named like the stick") << "usb"
                                                                    << "neighbour swap file" << true;
    }
    void systemDisksAreNeverCards()
    {
        QFETCH(QString, kind);
        QFETCH(QString, system);
        QFETCH(bool, stickIsCard);
        TFakeMounts mounts;
        // These two cards are controls, one USB and one SD: whatever the row does to the stick,
        // they must stay listed.
        const TFakeMount usbCard = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "KORT");
        const TFakeMount sdCard = mounts.addCard(TFakeMounts::TDisk::SdCard, "SD-KORT");
        const TFakeMount stick = mounts.addCard(
            kind == "sd" ? TFakeMounts::TDisk::SdCard : TFakeMounts::TDisk::RemovableUsb, "Stick 1");

        if (system.startsWith('/')) {
            mounts.mountPartition(stick, system);
        } else if (system == "hidden /home") {
            // The order matters: the tmpfs comes later in the table and so lies on top of the
            // stick's partition.
            mounts.mountPartition(stick, "/home");
            mounts.addVirtual("/home", "tmpfs");
        } else if (system == "btrfs /home") {
            // btrfs gives its mounts an anonymous device number.
            const QString partition = mounts.addPartition(stick);
            // The fields are mount id, parent id, device number, root, mount point, options and an
            // optional field; after the lone dash come type, source and the file system's options.
            // Device 0:45 leads to no disk, so the stick can be found only through the partition
            // named as the source.
            mounts.addRawLine("300 1 0:45 / /home rw,relatime shared:9 - btrfs " + partition.toUtf8() + " rw");
        } else if (system == "swap partition") {
            mounts.addSwap(mounts.addPartition(stick));
        } else if (system == "other swap partition") {
            // FAST is on fixed media, so it is no card itself and adds nothing to the expected
            // list.
            mounts.addSwap(mounts.addPartition(mounts.addCard(TFakeMounts::TDisk::FixedUsb, "FAST")));
        } else if (system == "swap file") {
            mounts.addSwap(stick.mountPoint + "/swapfile");
        } else if (system == "inner swap file") {
            // The name places this mount inside the stick's folder, so both mount points are
            // prefixes of the swap file's path.
            const TFakeMount inner = mounts.addCard(TFakeMounts::TDisk::FixedUsb, "Stick 1/inner");
            mounts.addSwap(inner.mountPoint + "/swapfile");
        } else if (system == "neighbour swap file") {
            // The file lies on the system disk, whose mount point "/" is
            // shorter than the stick's.
            mounts.addRootFileSystem();
            mounts.addSwap(mounts.path() + "/Stick 1X/swapfile");
        } else {
            // Catches a mistyped row name, which would otherwise run with nothing added to the
            // stick and test something else.
            QFAIL("unknown row");
        }

        QStringList expected{usbCard.root, sdCard.root};
        if (stickIsCard)
            expected << stick.root;
        // The second partition of a stick that is still a card is a removable drive too; "/srv" in
        // the row becomes the root "/srv/".
        if (stickIsCard && system.startsWith('/'))
            expected << system + '/';
        // The roots were appended by role, while ListDrives() returns them sorted, so the expected
        // list has to be sorted before comparing.
        expected.sort();
        QCOMPARE(rootsOf(removableDrives()), expected);
        // The system's own drives are listed, as drives that are no cards.
        if (!stickIsCard && system.startsWith('/')) {
            // The hidden /home, btrfs and swap rows do not begin with a slash and so skip this
            // lookup; for the hidden one, /home would lead to the tmpfs on top.
            const auto found = platform::FindDrive(system.toStdString());
            QVERIFY(found.has_value());
            // "/" already ends in its slash and must not become "//", whereas "/boot" is expected
            // as "/boot/".
            QCOMPARE(QString::fromStdString(found->root), system == "/" ? system : system + '/');
            QVERIFY(!found->removable);
            QCOMPARE(found->totalSize, std::int64_t(-1));
        }
    }

    void swapListThatCannotBeRead()
    {
        // A kernel without swap has no list: no swap area, nothing hidden.
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
        // TELLMO_SWAPS names the swap list to read, here a file nobody created. Unlike an
        // unreadable mount table, which throws (see unreadableTableThrows()), this counts as no
        // swap and the card stays listed.
        qputenv("TELLMO_SWAPS", QFile::encodeName(mounts.path() + "/no-such-list"));
        QCOMPARE(rootsOf(removableDrives()), QStringList{card.root});
    }

    // The mount table separates fields by blanks and lines by newlines, so the kernel writes
    // blank, tab, newline and backslash inside a name as octal escapes: \040, \011, \012 and \134.
    // The roots must come back as the real names.
    void rootsKeepUnusualNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank") << "Min bok";
        QTest::newRow("comma") << "Kort,med komma";
        // Code that joined roots with ", " and split them again would turn this one card into two.
        QTest::newRow("comma and blank as in a joined list") << "E, F";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("backslash") << "a\\b";
        // The name holds a real backslash followed by 040. In the table it reads a\134040b; one
        // decoding pass gives the name back, while a second would turn \040 into a blank.
        QTest::newRow("escape-like text") << "a\\040b";
        QTest::newRow("newline") << "a\nb";
        QTest::newRow("Swedish letters") << "Åsa öl";
        // Trimming a decoded field would lose this blank and point at a folder that does not
        // exist.
        QTest::newRow("trailing blank") << "KORT ";
    }
    void rootsKeepUnusualNames()
    {
        QFETCH(QString, name);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, name);

        const auto drives = removableDrives();
        QCOMPARE(rootsOf(drives), QStringList{card.root});
        // The decoded root is the real folder, with a size read through it.
        QVERIFY(QDir(QString::fromStdString(drives.front().root)).exists());
        QVERIFY(drives.front().totalSize > 0);
        // FindDrive() has to match the decoded root too, here from a path two levels below the
        // card.
        const auto found = platform::FindDrive((card.root + "$VRDTB/bok").toStdString());
        QVERIFY(found.has_value());
        QCOMPARE(QString::fromStdString(found->root), card.root);
    }

    void orderedByRoot()
    {
        TFakeMounts mounts;
        // Mounted in the order c, a, b and with mixed disk kinds, so neither the table's order nor
        // a grouping by kind could pass for sorting by root.
        const TFakeMount c = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "c");
        const TFakeMount a = mounts.addCard(TFakeMounts::TDisk::SdCard, "a");
        const TFakeMount b = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "b");
        const TFakeMount root = mounts.addRootFileSystem();

        // "/" comes first, being a prefix of the others, although it was mounted last. The
        // parentheses around the lists keep the preprocessor from splitting the macro's arguments
        // at the commas.
        QCOMPARE(rootsOf(platform::ListDrives()), (QStringList{root.root, a.root, b.root, c.root}));
        QCOMPARE(rootsOf(removableDrives()), (QStringList{a.root, b.root, c.root}));
    }

    void topmostMountWins_data()
    {
        QTest::addColumn<bool>("cardOnTop");
        QTest::newRow("card mounted over a fixed disk") << true;
        QTest::newRow("fixed disk mounted over a card") << false;
    }
    void topmostMountWins()
    {
        QFETCH(bool, cardOnTop);
        TFakeMounts mounts;
        const QString folder = mounts.path() + "/media";
        QVERIFY(QDir().mkpath(folder));
        // Both disks are mounted on the same folder; the later line of the table is the upper
        // mount.
        mounts.addCardAt(cardOnTop ? TFakeMounts::TDisk::FixedUsb : TFakeMounts::TDisk::RemovableUsb, folder);
        mounts.addCardAt(cardOnTop ? TFakeMounts::TDisk::RemovableUsb : TFakeMounts::TDisk::FixedUsb, folder);

        const auto drives = platform::ListDrives();
        // The covered mount must vanish, not merely sort second: its files cannot be reached
        // through that path.
        QCOMPARE(drives.size(), std::size_t(1));
        QCOMPARE(drives.front().removable, cardOnTop);
    }

    void cardsThatAreGone()
    {
        TFakeMounts mounts;
        mounts.addEmptySlot(TFakeMounts::TDisk::RemovableUsb);
        mounts.addEmptySlot(TFakeMounts::TDisk::SdCard);
        const TFakeMount pulled = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "pulled");
        const TFakeMount dead = mounts.addCard(TFakeMounts::TDisk::SdCard, "dead");

        // An empty slot is a disk without a mount: no drive at all.
        QCOMPARE(rootsOf(platform::ListDrives()), (QStringList{dead.root, pulled.root}));

        // A mount whose medium cannot be read any more has no size.
        QVERIFY(QDir(dead.mountPoint).removeRecursively());
        auto drives = removableDrives();
        QCOMPARE(drives.size(), std::size_t(2));
        // "dead" sorts before "pulled", so index 0 is the card without a folder and index 1 the
        // one that can still be measured.
        QCOMPARE(QString::fromStdString(drives[0].root), dead.root);
        QCOMPARE(drives[0].totalSize, std::int64_t(-1));
        QVERIFY(drives[1].totalSize > 0);

        // Here the mount itself goes, and the drive with it; the dead card stays, because its
        // mount is still in the table.
        mounts.removeMount(pulled);
        QCOMPARE(rootsOf(platform::ListDrives()), QStringList{dead.root});
    }

    void oddLinesArePassedOver_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("words") << QByteArray("not a mount table line at all");
        // Apart from the lone dash this line is complete. Without the dash, the end of the
        // optional fields cannot be told, so the type and source cannot be found.
        QTest::newRow("no separator") << QByteArray("36 35 8:17 / /media/x rw,relatime shared:1 vfat /dev/sdb1 rw");
        QTest::newRow("relative mount point") << QByteArray("36 35 8:17 / media/x rw,relatime - vfat /dev/sdb1 rw");
        QTest::newRow("bad device number") << QByteArray("36 35 8x17 / /media/x rw,relatime - vfat /dev/sdb1 rw");
        QTest::newRow("missing minor") << QByteArray("36 35 8: / /media/x rw,relatime - vfat /dev/sdb1 rw");
        // The type is there but the source after it is not, so reading on without counting the
        // fields would run past the end.
        QTest::newRow("cut after separator") << QByteArray("36 35 8:17 / /media/x rw,relatime - vfat");
    }
    void oddLinesArePassedOver()
    {
        QFETCH(QByteArray, line);
        TFakeMounts mounts;
        // The odd line goes in both before and after the card: it must neither stop the reading
        // nor spoil the line that follows it.
        mounts.addRawLine(line);
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
        mounts.addRawLine(line);
        QCOMPARE(rootsOf(platform::ListDrives()), QStringList{card.root});
    }

    void manyOptionalFields()
    {
        TFakeMounts mounts;
        const QString folder = mounts.path() + "/x";
        QVERIFY(QDir().mkpath(folder));
        const TFakeMount card = mounts.addCardAt(TFakeMounts::TDisk::RemovableUsb, folder);
        // Takes out the generated line but keeps the fake disk, so the line written by hand below
        // can refer to it. Its 8:17 is sdb1: sixteen minor numbers per disk, so 16 + 1 is the
        // first partition of the second disk.
        mounts.removeMount(card);
        // Four optional fields stand before the dash where other lines have one or none, so type
        // and source must be found by looking for the dash, not by a fixed position.
        mounts.addRawLine(
            "36 35 8:17 / " + TFakeMounts::escape(folder)
            + " rw,relatime shared:7 master:3 propagate_from:2 unbindable - vfat /dev/sdb1 rw,fmask=0022");
        const auto drives = platform::ListDrives();
        QCOMPARE(drives.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(drives.front().root), card.root);
        QCOMPARE(drives.front().fileSystem, std::string("vfat"));
        QCOMPARE(drives.front().source, std::string("/dev/sdb1"));
        QVERIFY(drives.front().removable);
    }

    void unreadableTableThrows()
    {
        TFakeMounts mounts;
        qputenv("TELLMO_MOUNTINFO", QFile::encodeName(mounts.path() + "/no-such-table"));
        // An exception, not an empty list, lets a caller tell an unreadable table from a system
        // without drives. FindDrive() likewise throws here instead of answering that no drive
        // holds the path.
        QVERIFY_THROWS_EXCEPTION(std::system_error, platform::ListDrives());
        QVERIFY_THROWS_EXCEPTION(std::system_error, platform::FindDrive("/media/x"));
    }

    void findDrive_data()
    {
        QTest::addColumn<QString>("path");     // relative to the fake folder when not absolute
        QTest::addColumn<QString>("expected"); // "root", "card", "inner" or "" for none

        QTest::newRow("book folder on the card") << "KORT/$VRDTB/01 - Bok - x"
                                                 << "card";
        QTest::newRow("the card's root without slash") << "KORT"
                                                       << "card";
        QTest::newRow("the card's root with slash") << "KORT/"
                                                    << "card";
        QTest::newRow("card mounted inside the card") << "KORT/inner/file"
                                                      << "inner";
        // A plain prefix test would give this path to the card; the match must end at a slash, so
        // only "/" holds it.
        QTest::newRow("name that only begins like the card") << "KORTX/file"
                                                             << "root";
        // Dot-dot is resolved before matching: KORT/../elsewhere becomes elsewhere, which lies
        // beside the card and belongs to the root.
        QTest::newRow("dot-dot out of the card") << "KORT/../elsewhere"
                                                 << "root";
        // Resolves to KORT/file, so the answer is the outer card, although the text of the path
        // runs through the inner one.
        QTest::newRow("dot-dot back into the card") << "KORT/inner/../file"
                                                    << "card";
        QTest::newRow("system folder") << "/etc"
                                       << "root";
        QTest::newRow("relative path") << "@KORT/file"
                                       << "";
    }
    // The three mounts are nested, so a path on the inner card lies under all of them and the
    // longest matching root has to win; "/" catches whatever no card holds.
    void findDrive()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        TFakeMounts mounts;
        const TFakeMount root = mounts.addRootFileSystem();
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "KORT");
        const TFakeMount inner = mounts.addCard(TFakeMounts::TDisk::SdCard, "KORT/inner");

        QString full;
        // The "@" only marks the row as relative and is cut off: "@KORT/file" is passed as
        // "KORT/file", which matches no drive even though a card of that name exists.
        if (path.startsWith('@'))
            full = path.mid(1);
        else if (path.startsWith('/'))
            full = path;
        else
            full = mounts.path() + '/' + path;

        const auto found = platform::FindDrive(full.toStdString());
        if (expected.isEmpty()) {
            QVERIFY(!found.has_value());
            return;
        }
        QVERIFY(found.has_value());
        const QString wanted = expected == "card" ? card.root : expected == "inner" ? inner.root : root.root;
        QCOMPARE(QString::fromStdString(found->root), wanted);
        // SystemDriveRoot() must spell the root exactly as FindDrive() does, so that callers can
        // compare the two as text.
        if (expected == "root")
            QCOMPARE(found->root, platform::SystemDriveRoot());
    }

    void driveSpace()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
        const auto space = platform::GetDriveSpace(card.root.toStdString());
        QVERIFY(space.total > 0);
        QVERIFY(space.available >= 0);
        QVERIFY(space.available <= space.total);

        // A folder that does not exist gives -1 for both values and no exception, so that 0 can
        // still mean a full drive.
        const auto missing = platform::GetDriveSpace((mounts.path() + "/missing/").toStdString());
        QCOMPARE(missing.total, std::int64_t(-1));
        QCOMPARE(missing.available, std::int64_t(-1));
    }

    // FAT keeps a file's size in 32 bits, so the limit is 2^32 - 1 = 4294967295 bytes, one less
    // than 4 GiB. A result of -1 means that no limit is known.
    void maxFileSize_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("vfat") << "vfat" << qint64(4294967295LL);
        QTest::newRow("msdos") << "msdos" << qint64(4294967295LL);
        QTest::newRow("FAT through FUSE") << "fuse.fusefat" << qint64(4294967295LL);
        QTest::newRow("exfat") << "exfat" << qint64(-1);
        // "fuseblk" does not tell which file system is behind it, since NTFS drivers use it as
        // well, so no FAT limit may be derived from it.
        QTest::newRow("exFAT through FUSE") << "fuseblk" << qint64(-1);
        QTest::newRow("ext4") << "ext4" << qint64(-1);
    }
    void maxFileSize()
    {
        QFETCH(QString, fileSystem);
        QFETCH(qint64, limit);
        QCOMPARE(platform::MaxFileSize(fileSystem.toStdString()), limit);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDrives)
#include "tst_Drives.moc"
