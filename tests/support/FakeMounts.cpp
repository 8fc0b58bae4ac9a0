#include "FakeMounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/sysmacros.h>

#include <cctype>
#include <filesystem>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

void symlink(const QString &target, const QString &link)
{
    std::error_code ignored;
    std::filesystem::remove(link.toStdString(), ignored);
    std::filesystem::create_symlink(target.toStdString(), link.toStdString());
}

QString deviceText(unsigned int major, unsigned int minor)
{
    return QStringLiteral("%1:%2").arg(major).arg(minor);
}

// The kernel names the partitions of "sdb" "sdb1", "sdb2", and those of a
// disk whose name ends in a digit "mmcblk0p1", "mmcblk0p2".
QString partitionName(const QString &disk, int number)
{
    return disk + (disk.back().isDigit() ? QStringLiteral("p") : QString()) + QString::number(number);
}

} // namespace

quint64 FakeMount::deviceNumber() const
{
    return makedev(major, minor);
}

FakeMounts::FakeMounts()
{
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
    writeTable();
    writeSwaps();
}

FakeMounts::~FakeMounts()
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

QByteArray FakeMounts::escape(const QString &field)
{
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

FakeMounts::Device FakeMounts::createDisk(const QString &disk, bool withPartition, unsigned int major,
                                          unsigned int minor, bool removable, const QString &busFolder)
{
    const QString sys = m_dir.filePath(QStringLiteral("sys"));
    const QString diskFolder = busFolder + QLatin1Char('/') + disk;
    QDir(sys).mkpath(diskFolder);
    writeFile(sys + QLatin1Char('/') + diskFolder + QStringLiteral("/removable"), removable ? "1\n" : "0\n");
    writeFile(sys + QLatin1Char('/') + diskFolder + QStringLiteral("/dev"), deviceText(major, minor).toLatin1() + '\n');
    symlink(QStringLiteral("../") + diskFolder, sys + QStringLiteral("/block/") + disk);
    symlink(QStringLiteral("../../") + diskFolder, sys + QStringLiteral("/class/block/") + disk);
    symlink(QStringLiteral("../../") + diskFolder, sys + QStringLiteral("/dev/block/") + deviceText(major, minor));
    m_disks.insert(disk, DiskRecord{diskFolder, major, minor, 0});
    return withPartition ? createPartition(disk) : Device{disk, QString(), major, minor};
}

FakeMounts::Device FakeMounts::createPartition(const QString &disk)
{
    DiskRecord &record = m_disks[disk];
    const int number = ++record.partitions;
    Device device{disk, partitionName(disk, number), record.major, record.minor + static_cast<unsigned int>(number)};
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

FakeMounts::Device FakeMounts::createDisk(Disk kind, bool withPartition)
{
    if (kind == Disk::SdCard || kind == Disk::Emmc) {
        // The disk's "device" is the card (or the eMMC) on the host; its
        // "type" tells the two apart.
        const int n = m_nextMmc++;
        const QString disk = QStringLiteral("mmcblk%1").arg(n);
        const QString host = QStringLiteral("devices/platform/soc/mmc_host/mmc%1").arg(n);
        const QString card = QStringLiteral("mmc%1:0001").arg(n);
        const Device device = createDisk(disk, withPartition, 179, 8 * n, false,
                                         host + QLatin1Char('/') + card + QStringLiteral("/block"));
        const QString sys = m_dir.filePath(QStringLiteral("sys"));
        writeFile(sys + QLatin1Char('/') + host + QLatin1Char('/') + card + QStringLiteral("/type"),
                  kind == Disk::SdCard ? "SD\n" : "MMC\n");
        symlink(QStringLiteral("../../../") + card,
                sys + QLatin1Char('/') + m_disks.value(disk).folder + QStringLiteral("/device"));
        return device;
    }
    const int n = m_nextUsbDisk++;
    const QString disk = QStringLiteral("sd") + QChar(QLatin1Char('a' + n));
    return createDisk(disk, withPartition, 8, 16 * n, kind == Disk::RemovableUsb,
                      QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:1.0/host%1/target%1:0:0/"
                                     "%1:0:0:0/block")
                          .arg(n));
}

FakeMount FakeMounts::describe(const Device &device, const QString &mountPoint, const QString &fileSystem)
{
    FakeMount m;
    m.mountPoint = mountPoint;
    m.root = mountPoint.endsWith(QLatin1Char('/')) ? mountPoint : mountPoint + QLatin1Char('/');
    m.disk = device.disk;
    m.source = device.disk.isEmpty()
                   ? fileSystem
                   : QStringLiteral("/dev/") + (device.partition.isEmpty() ? device.disk : device.partition);
    m.fileSystem = fileSystem;
    m.major = device.major;
    m.minor = device.minor;
    return m;
}

QByteArray FakeMounts::newLine(const FakeMount &m)
{
    const int id = m_nextMountId++;
    // Mounts of removable disks carry optional fields, as under a desktop
    // session; the others have none.
    const QByteArray optional = m.disk.isEmpty() ? QByteArray() : "shared:" + QByteArray::number(id) + ' ';
    return QByteArray::number(id) + " 1 " + deviceText(m.major, m.minor).toLatin1() + " / " + escape(m.mountPoint)
           + " rw,nosuid,nodev,relatime " + optional + "- " + escape(m.fileSystem) + ' ' + escape(m.source) + " rw";
}

FakeMount FakeMounts::mount(const Device &device, const QString &mountPoint, const QString &fileSystem)
{
    const FakeMount m = describe(device, mountPoint, fileSystem);
    mountCard(m);
    return m;
}

void FakeMounts::mountCard(const FakeMount &card)
{
    m_lines.append({card.mountPoint, newLine(card)});
    writeTable();
}

QByteArray FakeMounts::tableLineFor(const FakeMount &card)
{
    const QByteArray line = newLine(card);
    m_outside.append({card.mountPoint, line});
    return line;
}

QString FakeMounts::mountInfoPath() const
{
    return m_dir.filePath(QStringLiteral("mountinfo"));
}

FakeMount FakeMounts::addUnmountedCard(Disk kind, const QString &name)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    return describe(createDisk(kind, true), folder, QStringLiteral("vfat"));
}

QString FakeMounts::udevEscape(const QString &name)
{
    static const QByteArray plain = "#+-.:=@_";
    QByteArray out;
    for (const char c : name.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || std::isalnum(byte) || plain.contains(c))
            out += c;
        else
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
    }
    return QString::fromUtf8(out);
}

void FakeMounts::setLabel(const FakeMount &card, const QString &label)
{
    const QString folder = m_dir.filePath(QStringLiteral("dev/disk/by-label/"));
    if (m_labelLinks.contains(card.source))
        QFile::remove(folder + m_labelLinks.value(card.source));
    const QString link = udevEscape(label);
    symlink(QStringLiteral("../../") + QFileInfo(card.source).fileName(), folder + link);
    m_labelLinks.insert(card.source, link);
}

FakeMount FakeMounts::addCard(Disk kind, const QString &name, const QString &fileSystem)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    return addCardAt(kind, folder, fileSystem);
}

FakeMount FakeMounts::addCardAt(Disk kind, const QString &mountPoint, const QString &fileSystem)
{
    return mount(createDisk(kind, true), mountPoint, fileSystem);
}

FakeMount FakeMounts::addWholeDiskCard(Disk kind, const QString &name)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    return mount(createDisk(kind, false), folder, QStringLiteral("vfat"));
}

FakeMount FakeMounts::addRootFileSystem(bool removable)
{
    const Device device = createDisk(QStringLiteral("vda"), true, 254, 0, removable,
                                     QStringLiteral("devices/pci0000:00/0000:00:05.0/virtio1/block"));
    return mount(device, QStringLiteral("/"), QStringLiteral("ext4"));
}

FakeMount FakeMounts::addVirtual(const QString &mountPoint, const QString &fileSystem)
{
    Device device;
    device.major = 0;
    device.minor = static_cast<unsigned int>(m_nextMountId);
    return mount(device, mountPoint, fileSystem);
}

void FakeMounts::addEmptySlot(Disk kind)
{
    createDisk(kind, false);
}

QString FakeMounts::addPartition(const FakeMount &sameDisk)
{
    Q_ASSERT(m_disks.contains(sameDisk.disk));
    return QStringLiteral("/dev/") + createPartition(sameDisk.disk).partition;
}

FakeMount FakeMounts::mountPartition(const FakeMount &sameDisk, const QString &mountPoint, const QString &fileSystem)
{
    Q_ASSERT(m_disks.contains(sameDisk.disk));
    return mount(createPartition(sameDisk.disk), mountPoint, fileSystem);
}

void FakeMounts::addSwap(const QString &path)
{
    const QByteArray type = path.startsWith(QStringLiteral("/dev/")) ? "partition" : "file";
    m_swaps.append(escape(path).leftJustified(40, ' ') + '\t' + type + "\t1048572\t\t0\t\t-2");
    writeSwaps();
}

bool FakeMounts::setDiskAttribute(const QString &disk, const QString &attribute, const QByteArray &value)
{
    return writeFile(m_dir.filePath(QStringLiteral("sys/block/") + disk + QLatin1Char('/') + attribute), value);
}

void FakeMounts::removeMount(const FakeMount &mount)
{
    adoptOutsideLines();
    for (auto i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines[i].mountPoint == mount.mountPoint) {
            m_lines.removeAt(i);
            break;
        }
    }
    writeTable();
}

void FakeMounts::addRawLine(const QByteArray &line)
{
    m_lines.append({QString(), line});
    writeTable();
}

QByteArray FakeMounts::mountInfo() const
{
    QByteArray text;
    for (const auto &line : m_lines)
        text += line.text + '\n';
    return text;
}

void FakeMounts::adoptOutsideLines()
{
    if (m_outside.isEmpty())
        return;
    QFile file(mountInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> present = file.readAll().split('\n');
    for (auto i = m_outside.size() - 1; i >= 0; --i) {
        if (present.contains(m_outside[i].text))
            m_lines.append(m_outside.takeAt(i));
    }
}

void FakeMounts::writeTable()
{
    adoptOutsideLines();
    writeFile(m_dir.filePath(QStringLiteral("mountinfo")), mountInfo());
}

void FakeMounts::writeSwaps()
{
    QByteArray text = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    for (const auto &line : m_swaps)
        text += line + '\n';
    writeFile(m_dir.filePath(QStringLiteral("swaps")), text);
}
