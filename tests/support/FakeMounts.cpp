/*
 * Plays the kernel's view of disks and mounts with plain files and links in a temporary folder,
 * and leads the program there through four environment variables, which the destructor puts back.
 * A disk is first built in the sysfs tree by createDisk() and createPartition(), then described as
 * a TFakeMount, and appears as mounted once mountCard() adds its line. The lines in m_lines are
 * the source of the table file, which is rewritten whole on each change. Lines handed to another
 * process wait in m_outside until they are found in that file.
 */
#include "FakeMounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/sysmacros.h>

#include <cctype>
#include <filesystem>

namespace {

// Replaces the whole content. False when the file cannot be opened, as when its folder is missing,
// or when not all bytes were taken.
bool writeFile(const QString &APath, const QByteArray &AContent)
{
    QFile file(APath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(AContent) == AContent.size();
}

// Removes an earlier link first, because create_symlink() throws where the name exists; remove()
// takes away the link and not what it points at. The target is stored as given, so a relative one
// counts from the link's own folder.
void symlink(const QString &ATarget, const QString &ALink)
{
    std::error_code ignored;
    std::filesystem::remove(ALink.toStdString(), ignored);
    std::filesystem::create_symlink(ATarget.toStdString(), ALink.toStdString());
}

QString deviceText(unsigned int AMajor, unsigned int AMinor)
{
    return QStringLiteral("%1:%2").arg(AMajor).arg(AMinor);
}

// The kernel names the partitions of "sdb" "sdb1", "sdb2", and those of a
// disk whose name ends in a digit "mmcblk0p1", "mmcblk0p2".
QString partitionName(const QString &ADisk, int ANumber)
{
    // The disk name must not be empty, since back() reads its last character.
    return ADisk + (ADisk.back().isDigit() ? QStringLiteral("p") : QString()) + QString::number(ANumber);
}

} // namespace

quint64 TFakeMount::deviceNumber() const
{
    // Packs the two numbers as the C library does: 8:17 becomes 0x811, that is 2065.
    return makedev(major, minor);
}

TFakeMounts::TFakeMounts()
{
    // qgetenv() returns an empty value for an unset variable as well as for an empty one, so a
    // flag beside each value tells them apart. All are read before the validity check, because the
    // destructor restores them in either case.
    m_hadMountInfo = qEnvironmentVariableIsSet("TELLMO_MOUNTINFO");
    m_savedMountInfo = qgetenv("TELLMO_MOUNTINFO");
    m_hadSysfs = qEnvironmentVariableIsSet("TELLMO_SYSFS");
    m_savedSysfs = qgetenv("TELLMO_SYSFS");
    m_hadSwaps = qEnvironmentVariableIsSet("TELLMO_SWAPS");
    m_savedSwaps = qgetenv("TELLMO_SWAPS");
    m_hadDevDisk = qEnvironmentVariableIsSet("TELLMO_DEV_DISK");
    m_savedDevDisk = qgetenv("TELLMO_DEV_DISK");
    if (!m_dir.isValid())
        return;
    QDir(m_dir.path()).mkpath(QStringLiteral("sys/dev/block"));
    QDir(m_dir.path()).mkpath(QStringLiteral("sys/block"));
    QDir(m_dir.path()).mkpath(QStringLiteral("sys/class/block"));
    QDir(m_dir.path()).mkpath(QStringLiteral("dev/disk/by-label"));
    qputenv("TELLMO_MOUNTINFO", QFile::encodeName(m_dir.filePath(QStringLiteral("mountinfo"))));
    qputenv("TELLMO_SYSFS", QFile::encodeName(m_dir.filePath(QStringLiteral("sys"))));
    qputenv("TELLMO_SWAPS", QFile::encodeName(m_dir.filePath(QStringLiteral("swaps"))));
    qputenv("TELLMO_DEV_DISK", QFile::encodeName(m_dir.filePath(QStringLiteral("dev/disk"))));
    // Both files exist from the start: a table without mounts, and a swap list holding just its
    // heading.
    writeTable();
    writeSwaps();
}

TFakeMounts::~TFakeMounts()
{
    if (m_hadMountInfo)
        qputenv("TELLMO_MOUNTINFO", m_savedMountInfo);
    else
        qunsetenv("TELLMO_MOUNTINFO");
    if (m_hadSysfs)
        qputenv("TELLMO_SYSFS", m_savedSysfs);
    else
        qunsetenv("TELLMO_SYSFS");
    if (m_hadSwaps)
        qputenv("TELLMO_SWAPS", m_savedSwaps);
    else
        qunsetenv("TELLMO_SWAPS");
    if (m_hadDevDisk)
        qputenv("TELLMO_DEV_DISK", m_savedDevDisk);
    else
        qunsetenv("TELLMO_DEV_DISK");
}

// Goes byte by byte through the UTF-8 text, so other characters pass unchanged. A blank is 32,
// octal 40, padded to three digits: "MY CARD" becomes "MY\040CARD". The backslash is escaped too,
// as otherwise a name that holds "\040" could not be told from a blank.
QByteArray TFakeMounts::escape(const QString &AField)
{
    QByteArray out;
    for (const char c : AField.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

// Makes the disk's real folder below the bus folder and three links to it, by name in block/ and
// class/block/ and by number in dev/block/, so that a reader reaches the same files by each way.
TFakeMounts::Device TFakeMounts::createDisk(const QString &ADisk, bool AWithPartition, unsigned int AMajor,
                                            unsigned int AMinor, bool ARemovable, const QString &ABusFolder)
{
    const QString sys = m_dir.filePath(QStringLiteral("sys"));
    const QString diskFolder = ABusFolder + QLatin1Char('/') + ADisk;
    QDir(sys).mkpath(diskFolder);
    writeFile(sys + QLatin1Char('/') + diskFolder + QStringLiteral("/removable"), ARemovable ? "1\n" : "0\n");
    writeFile(sys + QLatin1Char('/') + diskFolder + QStringLiteral("/dev"),
              deviceText(AMajor, AMinor).toLatin1() + '\n');
    // Relative targets climb out of the link's folder to sys/: one step from block/, two from
    // class/block/ and dev/block/.
    symlink(QStringLiteral("../") + diskFolder, sys + QStringLiteral("/block/") + ADisk);
    symlink(QStringLiteral("../../") + diskFolder, sys + QStringLiteral("/class/block/") + ADisk);
    symlink(QStringLiteral("../../") + diskFolder, sys + QStringLiteral("/dev/block/") + deviceText(AMajor, AMinor));
    // Recorded before createPartition() is called, which takes the folder and numbers from here.
    m_disks.insert(ADisk, TDiskRecord{diskFolder, AMajor, AMinor, 0});
    return AWithPartition ? createPartition(ADisk) : Device{ADisk, QString(), AMajor, AMinor};
}

TFakeMounts::Device TFakeMounts::createPartition(const QString &ADisk)
{
    // The disk must have been created before; for an unknown name operator[] would insert an empty
    // record.
    TDiskRecord &record = m_disks[ADisk];
    const int number = ++record.partitions;
    // The partition's minor number is the disk's plus its own: sdb is 8:16, so sdb1 is 8:17 and
    // sdb2 is 8:18. Numbers are counted up and not given out again.
    Device device{ADisk, partitionName(ADisk, number), record.major, record.minor + static_cast<unsigned int>(number)};
    const QString sys = m_dir.filePath(QStringLiteral("sys"));
    const QString folder = record.folder + QLatin1Char('/') + device.partition;
    QDir(sys).mkpath(folder);
    writeFile(sys + QLatin1Char('/') + folder + QStringLiteral("/partition"), QByteArray::number(number) + '\n');
    writeFile(sys + QLatin1Char('/') + folder + QStringLiteral("/dev"),
              deviceText(device.major, device.minor).toLatin1() + '\n');
    symlink(QStringLiteral("../../") + folder, sys + QStringLiteral("/class/block/") + device.partition);
    symlink(QStringLiteral("../../") + folder,
            sys + QStringLiteral("/dev/block/") + deviceText(device.major, device.minor));
    return device;
}

TFakeMounts::Device TFakeMounts::createDisk(TDisk AKind, bool AWithPartition)
{
    if (AKind == TDisk::SdCard || AKind == TDisk::Emmc) {
        // The disk's "device" is the card (or the eMMC) on the host; its
        // "type" tells the two apart.
        const int n = m_nextMmc++;
        const QString disk = QStringLiteral("mmcblk%1").arg(n);
        const QString host = QStringLiteral("devices/platform/soc/mmc_host/mmc%1").arg(n);
        const QString card = QStringLiteral("mmc%1:0001").arg(n);
        const Device device = createDisk(disk, AWithPartition, 179, 8 * n, false,
                                         host + QLatin1Char('/') + card + QStringLiteral("/block"));
        const QString sys = m_dir.filePath(QStringLiteral("sys"));
        writeFile(sys + QLatin1Char('/') + host + QLatin1Char('/') + card + QStringLiteral("/type"),
                  AKind == TDisk::SdCard ? "SD\n" : "MMC\n");
        // The link lies in <host>/<card>/block/<disk>, so three steps up lead to the host's folder
        // and the card's name leads down again. That makes "device/type" readable from the disk's
        // folder.
        symlink(QStringLiteral("../../../") + card,
                sys + QLatin1Char('/') + m_disks.value(disk).folder + QStringLiteral("/device"));
        return device;
    }
    // Counts from 1, so the first is sdb at 8:16 and the next sdc at 8:32, with 15 minor numbers
    // between them for partitions. The letters last up to sdz.
    const int n = m_nextUsbDisk++;
    const QString disk = QStringLiteral("sd") + QChar(QLatin1Char('a' + n));
    // Both USB kinds get the same sort of bus path; they differ just in the content of
    // "removable".
    return createDisk(disk, AWithPartition, 8, 16 * n, AKind == TDisk::RemovableUsb,
                      QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:1.0/host%1/target%1:0:0/"
                                     "%1:0:0:0/block")
                          .arg(n));
}

TFakeMount TFakeMounts::describe(const Device &ADevice, const QString &AMountPoint, const QString &AFileSystem)
{
    TFakeMount m;
    m.mountPoint = AMountPoint;
    // "/" already ends in a slash and stays as it is, where "/media/KORT" becomes "/media/KORT/".
    m.root = AMountPoint.endsWith(QLatin1Char('/')) ? AMountPoint : AMountPoint + QLatin1Char('/');
    m.disk = ADevice.disk;
    // Without a disk the file system's name stands in as the source, as in "proc"; a file system
    // that fills the disk names the disk itself, as in "/dev/sdb".
    m.source = ADevice.disk.isEmpty()
                   ? AFileSystem
                   : QStringLiteral("/dev/") + (ADevice.partition.isEmpty() ? ADevice.disk : ADevice.partition);
    m.fileSystem = AFileSystem;
    m.major = ADevice.major;
    m.minor = ADevice.minor;
    return m;
}

QByteArray TFakeMounts::newLine(const TFakeMount &AM)
{
    // Taken anew for each line, so a card that is mounted again gets another mount id.
    const int id = m_nextMountId++;
    // Mounts of removable disks carry optional fields, as under a desktop
    // session; the others have none.
    const QByteArray optional = AM.disk.isEmpty() ? QByteArray() : "shared:" + QByteArray::number(id) + ' ';
    // A card at /tmp/x/KORT may give "100 1 8:17 / /tmp/x/KORT rw,nosuid,nodev,relatime shared:100
    // - vfat /dev/sdb1 rw". As the optional field can be absent, the lone "-" marks where the file
    // system's type follows.
    return QByteArray::number(id) + " 1 " + deviceText(AM.major, AM.minor).toLatin1() + " / " + escape(AM.mountPoint)
           + " rw,nosuid,nodev,relatime " + optional + "- " + escape(AM.fileSystem) + ' ' + escape(AM.source) + " rw";
}

TFakeMount TFakeMounts::mount(const Device &ADevice, const QString &AMountPoint, const QString &AFileSystem)
{
    const TFakeMount m = describe(ADevice, AMountPoint, AFileSystem);
    mountCard(m);
    return m;
}

void TFakeMounts::mountCard(const TFakeMount &ACard)
{
    // Appended without a search for the same mount point, so mounts can be stacked there with the
    // newest last.
    m_lines.append({ACard.mountPoint, newLine(ACard)});
    writeTable();
}

QByteArray TFakeMounts::tableLineFor(const TFakeMount &ACard)
{
    const QByteArray line = newLine(ACard);
    // Kept apart from m_lines, because the mount does not exist until the other process writes it.
    // That process must add the line unchanged, since adoptOutsideLines() compares whole lines.
    m_outside.append({ACard.mountPoint, line});
    return line;
}

QString TFakeMounts::mountInfoPath() const
{
    return m_dir.filePath(QStringLiteral("mountinfo"));
}

TFakeMount TFakeMounts::addUnmountedCard(TDisk AKind, const QString &AName)
{
    const QString folder = m_dir.filePath(AName);
    QDir().mkpath(folder);
    return describe(createDisk(AKind, true), folder, QStringLiteral("vfat"));
}

QString TFakeMounts::udevEscape(const QString &AName)
{
    static const QByteArray plain = "#+-.:=@_";
    QByteArray out;
    for (const char c : AName.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned byte matters: isalnum() is undefined for negative values. "MY CARD" becomes
        // "MY\x20CARD", and a slash becomes "\x2f", so a label cannot lead into another folder.
        if (byte >= 0x80 || std::isalnum(byte) || plain.contains(c))
            out += c;
        else
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
    }
    return QString::fromUtf8(out);
}

void TFakeMounts::setLabel(const TFakeMount &ACard, const QString &ALabel)
{
    const QString folder = m_dir.filePath(QStringLiteral("dev/disk/by-label/"));
    // Without this a relabelled card would be found under its old name as well.
    if (m_labelLinks.contains(ACard.source))
        QFile::remove(folder + m_labelLinks.value(ACard.source));
    const QString link = udevEscape(ALabel);
    // The target, such as "../../sdb1", leads to dev/sdb1 in the temporary folder, where this
    // class creates nothing. The link therefore dangles, and it is its text that names the device.
    symlink(QStringLiteral("../../") + QFileInfo(ACard.source).fileName(), folder + link);
    m_labelLinks.insert(ACard.source, link);
}

TFakeMount TFakeMounts::addCard(TDisk AKind, const QString &AName, const QString &AFileSystem)
{
    const QString folder = m_dir.filePath(AName);
    QDir().mkpath(folder);
    return addCardAt(AKind, folder, AFileSystem);
}

TFakeMount TFakeMounts::addCardAt(TDisk AKind, const QString &AMountPoint, const QString &AFileSystem)
{
    return mount(createDisk(AKind, true), AMountPoint, AFileSystem);
}

TFakeMount TFakeMounts::addWholeDiskCard(TDisk AKind, const QString &AName)
{
    const QString folder = m_dir.filePath(AName);
    QDir().mkpath(folder);
    return mount(createDisk(AKind, false), folder, QStringLiteral("vfat"));
}

TFakeMount TFakeMounts::addRootFileSystem(bool ARemovable)
{
    // Name and numbers are fixed, vda at 254:0 and its partition vda1 at 254:1, so one call per
    // object is enough; another would describe the same disk again.
    const Device device = createDisk(QStringLiteral("vda"), true, 254, 0, ARemovable,
                                     QStringLiteral("devices/pci0000:00/0000:00:05.0/virtio1/block"));
    return mount(device, QStringLiteral("/"), QStringLiteral("ext4"));
}

TFakeMount TFakeMounts::addVirtual(const QString &AMountPoint, const QString &AFileSystem)
{
    Device device;
    // Linux gives file systems without a block device the major number 0. The minor is the mount
    // id that newLine() takes next, so two of them do not share a number: the first may be 0:100
    // with id 100.
    device.major = 0;
    device.minor = static_cast<unsigned int>(m_nextMountId);
    return mount(device, AMountPoint, AFileSystem);
}

void TFakeMounts::addEmptySlot(TDisk AKind)
{
    createDisk(AKind, false);
}

QString TFakeMounts::addPartition(const TFakeMount &ASameDisk)
{
    // Just the disk's name is used, so a mount of any partition will do, as long as the disk was
    // made by this object.
    Q_ASSERT(m_disks.contains(ASameDisk.disk));
    return QStringLiteral("/dev/") + createPartition(ASameDisk.disk).partition;
}

TFakeMount TFakeMounts::mountPartition(const TFakeMount &ASameDisk, const QString &AMountPoint,
                                       const QString &AFileSystem)
{
    Q_ASSERT(m_disks.contains(ASameDisk.disk));
    return mount(createPartition(ASameDisk.disk), AMountPoint, AFileSystem);
}

void TFakeMounts::addSwap(const QString &APath)
{
    const QByteArray type = APath.startsWith(QStringLiteral("/dev/")) ? "partition" : "file";
    // The path is padded to 40 characters, and a longer one is kept whole. Size, use and priority
    // are the same for each entry.
    m_swaps.append(escape(APath).leftJustified(40, ' ') + '\t' + type + "\t1048572\t\t0\t\t-2");
    writeSwaps();
}

bool TFakeMounts::setDiskAttribute(const QString &ADisk, const QString &AAttribute, const QByteArray &AValue)
{
    // Writes through the link in sys/block, so the change also shows under class/block and
    // dev/block. The value is stored as given; the attributes created here end in a line break,
    // which the caller has to supply.
    return writeFile(m_dir.filePath(QStringLiteral("sys/block/") + ADisk + QLatin1Char('/') + AAttribute), AValue);
}

void TFakeMounts::removeMount(const TFakeMount &AMount)
{
    // The mount may have been added to the file by another process; its line has to be in m_lines
    // before the search can find it.
    adoptOutsideLines();
    // Searched from the end, so that of several mounts on one folder the newest goes, and the
    // older ones stay.
    for (auto i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines[i].mountPoint == AMount.mountPoint) {
            m_lines.removeAt(i);
            break;
        }
    }
    writeTable();
}

void TFakeMounts::addRawLine(const QByteArray &ALine)
{
    // The empty mount point keeps the line out of reach of removeMount(), which looks for a
    // mount's own folder.
    m_lines.append({QString(), ALine});
    writeTable();
}

QByteArray TFakeMounts::mountInfo() const
{
    QByteArray text;
    for (const auto &line : m_lines)
        text += line.text + '\n';
    return text;
}

void TFakeMounts::adoptOutsideLines()
{
    if (m_outside.isEmpty())
        return;
    QFile file(mountInfoPath());
    // When the table cannot be read, the lines stay in m_outside and are looked for again next
    // time.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> present = file.readAll().split('\n');
    // Runs backwards because takeAt() moves up the entries behind the one it takes. Lines not yet
    // in the file stay waiting.
    for (auto i = m_outside.size() - 1; i >= 0; --i) {
        if (present.contains(m_outside[i].text))
            m_lines.append(m_outside.takeAt(i));
    }
}

void TFakeMounts::writeTable()
{
    // Has to come before the write, which empties the file and would lose the lines that another
    // process added since.
    adoptOutsideLines();
    writeFile(m_dir.filePath(QStringLiteral("mountinfo")), mountInfo());
}

void TFakeMounts::writeSwaps()
{
    // The heading is written even when no swap is in use.
    QByteArray text = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    for (const auto &line : m_swaps)
        text += line + '\n';
    writeFile(m_dir.filePath(QStringLiteral("swaps")), text);
}
