// A fake mount table, a fake sysfs, a fake swap list and fake label links
// over real temporary folders. While a TFakeMounts lives, TELLMO_MOUNTINFO,
// TELLMO_SYSFS, TELLMO_SWAPS and TELLMO_DEV_DISK point at it, so the program
// sees exactly the drives the test describes; the cards' mount points are
// real folders that can be written to.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// One mount of the fake table.
struct TFakeMount
{
    QString mountPoint; // as mounted, without a trailing '/' (except "/")
    QString root;       // the drive root the program shows: mountPoint with a trailing '/'
    QString source;     // e.g. "/dev/sdb1"
    QString disk;       // e.g. "sdb", "mmcblk0"; empty for a file system without a device
    QString fileSystem; // e.g. "vfat"
    unsigned int major = 0;
    unsigned int minor = 0;

    // The device number as the kernel encodes it (what UDisks2 reports).
    quint64 deviceNumber() const;
};

class TFakeMounts
{
public:
    enum class TDisk {
        RemovableUsb, // a USB stick or a USB card reader: sdX reports removable media
        SdCard,       // a card in a built-in reader: mmcblkN, which sysfs reports as fixed, type SD
        FixedUsb,     // a USB hard disk that reports itself fixed
        Emmc,         // a built-in eMMC disk: mmcblkN, fixed, type MMC
    };

    TFakeMounts();
    ~TFakeMounts();
    TFakeMounts(const TFakeMounts &) = delete;
    TFakeMounts &operator=(const TFakeMounts &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The temporary folder holding the table, the sysfs tree and the cards.
    QString path() const { return m_dir.path(); }

    // A disk of `kind` whose first partition is mounted on a new folder
    // `name` in the temporary folder. The name may hold blanks, commas,
    // tabs and backslashes: the table escapes them as the kernel does.
    TFakeMount addCard(TDisk AKind, const QString &AName = QStringLiteral("KORT"),
                       const QString &AFileSystem = QStringLiteral("vfat"));
    // The same, mounted on an existing folder (for example a FAT image that
    // fusefat mounted there).
    TFakeMount addCardAt(TDisk AKind, const QString &AMountPoint, const QString &AFileSystem = QStringLiteral("vfat"));
    // A disk of `kind` whose file system fills the whole disk (no partition
    // table), mounted on a new folder `name`.
    TFakeMount addWholeDiskCard(TDisk AKind, const QString &AName);
    // The system's own disk mounted at "/": fixed, or removable when asked
    // (a system that lives on a card).
    TFakeMount addRootFileSystem(bool ARemovable = false);
    // A file system without a block device (proc, tmpfs, a network share)
    // mounted at `mountPoint`; nothing is created there.
    TFakeMount addVirtual(const QString &AMountPoint, const QString &AFileSystem);
    // A disk of `kind` that sysfs knows with nothing mounted: a card reader
    // with an empty slot.
    void addEmptySlot(TDisk AKind);
    // A card that nobody mounted: a disk of `kind` whose first partition
    // sysfs knows, and a new folder `name` where it is to be mounted. The
    // table holds nothing of it until mountCard().
    TFakeMount addUnmountedCard(TDisk AKind, const QString &AName = QStringLiteral("KORT"));
    // Puts a card's mount into the table (again): one of addUnmountedCard,
    // or one that removeMount took out.
    void mountCard(const TFakeMount &ACard);
    // The table line mountCard would add, for another process (the mock
    // disk service) to append to the table file; the table keeps such a
    // line when it is written next.
    QByteArray tableLineFor(const TFakeMount &ACard);
    // The table file.
    QString mountInfoPath() const;
    // The label link udev makes for a card's file system: by-label/<label>
    // (escaped as udev does) pointing at the card's device. A second call
    // for the same card replaces its link.
    void setLabel(const TFakeMount &ACard, const QString &ALabel);
    // The next partition of the disk that holds `sameDisk`, made known to
    // sysfs and not mounted; its device path, e.g. "/dev/sdb2".
    QString addPartition(const TFakeMount &ASameDisk);
    // The same partition mounted at `mountPoint`, which is written to the
    // table as it stands: nothing is created there, so it may name a system
    // folder such as "/boot/efi".
    TFakeMount mountPartition(const TFakeMount &ASameDisk, const QString &AMountPoint,
                              const QString &AFileSystem = QStringLiteral("ext4"));
    // A swap area in use: a partition when the path lies under "/dev/",
    // else a swap file.
    void addSwap(const QString &APath);
    // Overwrites an attribute of a disk's sysfs folder, e.g. "removable" or
    // "device/type" (the latter for SD and eMMC disks only).
    bool setDiskAttribute(const QString &ADisk, const QString &AAttribute, const QByteArray &AValue);
    // Takes a mount out of the table, as when the card is pulled out; its
    // folder stays.
    void removeMount(const TFakeMount &AMount);
    // A line as it stands, for tables the kernel would not write.
    void addRawLine(const QByteArray &ALine);

    // The table as written so far.
    QByteArray mountInfo() const;

    // A mountinfo field as the kernel writes it: blank, tab, newline and
    // backslash as three-digit octal escapes.
    static QByteArray escape(const QString &AField);
    // A link name as udev writes it: letters, digits, "#+-.:=@_" and
    // non-ASCII UTF-8 as they are, every other byte as "\xHH".
    static QString udevEscape(const QString &AName);

private:
    struct Device
    {
        QString disk;
        QString partition; // empty when the file system fills the disk
        unsigned int major = 0;
        unsigned int minor = 0;
    };
    // A disk sysfs knows, for adding partitions later.
    struct TDiskRecord
    {
        QString folder; // below sys/
        unsigned int major = 0;
        unsigned int minor = 0;
        int partitions = 0;
    };
    Device createDisk(TDisk AKind, bool AWithPartition);
    Device createDisk(const QString &ADisk, bool AWithPartition, unsigned int AMajor, unsigned int AMinor,
                      bool ARemovable, const QString &ABusFolder);
    Device createPartition(const QString &ADisk);
    TFakeMount mount(const Device &ADevice, const QString &AMountPoint, const QString &AFileSystem);
    static TFakeMount describe(const Device &ADevice, const QString &AMountPoint, const QString &AFileSystem);
    QByteArray newLine(const TFakeMount &AM);
    void adoptOutsideLines();
    void writeTable();
    void writeSwaps();

    struct Line
    {
        QString mountPoint;
        QByteArray text;
    };

    QTemporaryDir m_dir;
    QList<Line> m_lines;
    QList<Line> m_outside;                // lines handed out for another process to add
    QHash<QString, QString> m_labelLinks; // card's source -> its link
    QHash<QString, TDiskRecord> m_disks;
    QByteArrayList m_swaps;
    int m_nextMountId = 100;
    int m_nextUsbDisk = 1; // sdb, sdc, ... (sda is taken by the system in real life)
    int m_nextMmc = 0;
    QByteArray m_savedMountInfo;
    QByteArray m_savedSysfs;
    QByteArray m_savedSwaps;
    QByteArray m_savedDevDisk;
    bool m_hadMountInfo = false;
    bool m_hadSysfs = false;
    bool m_hadSwaps = false;
    bool m_hadDevDisk = false;
};
