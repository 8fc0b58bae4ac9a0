// The file version travels as an ELF note from the build into the executable
// and back; damaged or foreign files give an empty text, never a crash.
#include "FileVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

struct Note
{
    QByteArray owner;
    quint32 type;
    QByteArray desc;
};

// Appends value as a words-byte integer in the chosen byte order.
void put(QByteArray &out, quint64 value, int bytes, bool little)
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = little ? 8 * i : 8 * (bytes - 1 - i);
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

void pad4(QByteArray &out)
{
    while (out.size() % 4)
        out.append('\0');
}

QByteArray noteArea(const QList<Note> &notes, bool little)
{
    QByteArray area;
    for (const Note &n : notes) {
        put(area, n.owner.size() + 1, 4, little);
        put(area, n.desc.size(), 4, little);
        put(area, n.type, 4, little);
        area += n.owner + '\0';
        pad4(area);
        area += n.desc;
        pad4(area);
    }
    return area;
}

// A minimal ELF file whose notes are found through a PT_NOTE program header
// or, with viaSection, only through an SHT_NOTE section header.
QByteArray makeElf(bool is64, bool little, const QList<Note> &notes, bool viaSection = false)
{
    const int ehsize = is64 ? 64 : 52;
    const int phentsize = is64 ? 56 : 32;
    const int shentsize = is64 ? 64 : 40;
    const QByteArray area = noteArea(notes, little);
    const int areaAt = ehsize + (viaSection ? 0 : phentsize);
    const int shAt = areaAt + area.size();
    const int w = is64 ? 8 : 4;

    QByteArray elf("\x7f"
                   "ELF",
                   4);
    elf.append(static_cast<char>(is64 ? 2 : 1));
    elf.append(static_cast<char>(little ? 1 : 2));
    elf.append('\1');
    elf.append(QByteArray(9, '\0'));
    put(elf, 2, 2, little);                       // e_type: executable
    put(elf, 62, 2, little);                      // e_machine
    put(elf, 1, 4, little);                       // e_version
    put(elf, 0, w, little);                       // e_entry
    put(elf, viaSection ? 0 : ehsize, w, little); // e_phoff
    put(elf, viaSection ? shAt : 0, w, little);   // e_shoff
    put(elf, 0, 4, little);                       // e_flags
    put(elf, ehsize, 2, little);
    put(elf, phentsize, 2, little);
    put(elf, viaSection ? 0 : 1, 2, little);
    put(elf, shentsize, 2, little);
    put(elf, viaSection ? 1 : 0, 2, little);
    put(elf, 0, 2, little);
    if (!viaSection) {
        put(elf, 4, 4, little); // PT_NOTE
        if (is64)
            put(elf, 4, 4, little); // p_flags
        put(elf, areaAt, w, little);
        put(elf, 0, w, little);
        put(elf, 0, w, little);
        put(elf, area.size(), w, little);
        put(elf, area.size(), w, little);
        if (!is64)
            put(elf, 4, 4, little); // p_flags
        put(elf, 4, w, little);
    }
    elf += area;
    if (viaSection) {
        put(elf, 0, 4, little);
        put(elf, 7, 4, little); // SHT_NOTE
        put(elf, 2, w, little);
        put(elf, 0, w, little);
        put(elf, areaAt, w, little);
        put(elf, area.size(), w, little);
        put(elf, 0, 4, little);
        put(elf, 0, 4, little);
        put(elf, 4, w, little);
        put(elf, 0, w, little);
    }
    return elf;
}

Note version(const QByteArray &text)
{
    return Note{"Tellmo", 1, text + '\0'};
}

const Note buildId{"GNU", 3, QByteArray(20, '\x5a')};

} // namespace

class TestFileVersion : public QObject
{
    Q_OBJECT
private slots:
    void embeddedByTheBuild()
    {
        QCOMPARE(QString::fromStdString(platform::FileVersion(VERSION_PROBE)), QStringLiteral("3.0.2.15"));
        // The test itself carries no version.
        QCOMPARE(QString::fromStdString(platform::FileVersion(platform::ExecutableFile())), QString());
    }

    void readFromInside()
    {
        QProcess probe;
        probe.start(QStringLiteral(VERSION_PROBE), {});
        QVERIFY(probe.waitForFinished());
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), QStringLiteral("3.0.2.15\n3\n"));
    }

    void notes_data()
    {
        QTest::addColumn<QByteArray>("elf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("64-bit little-endian")
            << makeElf(true, true, {version("3.0.2.15")}) << QStringLiteral("3.0.2.15");
        QTest::newRow("32-bit big-endian")
            << makeElf(false, false, {version("2.1.0.37")}) << QStringLiteral("2.1.0.37");
        QTest::newRow("after another note")
            << makeElf(true, true, {buildId, version("1.0.0.1")}) << QStringLiteral("1.0.0.1");
        QTest::newRow("section headers only")
            << makeElf(true, true, {version("4.3.2.1")}, true) << QStringLiteral("4.3.2.1");
        QTest::newRow("leading zeros dropped")
            << makeElf(true, true, {version("01.002.0.0037")}) << QStringLiteral("1.2.0.37");
        QTest::newRow("largest parts") << makeElf(true, true, {version("65535.0.0.65535")})
                                       << QStringLiteral("65535.0.0.65535");
        QTest::newRow("part above 16 bits") << makeElf(true, true, {version("1.65536.0.0")}) << QString();
        QTest::newRow("three parts") << makeElf(true, true, {version("1.2.3")}) << QString();
        QTest::newRow("trailing text") << makeElf(true, true, {version("1.2.3.4b")}) << QString();
        QTest::newRow("other owner") << makeElf(true, true, {Note{"Other", 1, "1.2.3.4"}}) << QString();
        QTest::newRow("other type") << makeElf(true, true, {Note{"Tellmo", 2, "1.2.3.4"}}) << QString();
        QTest::newRow("no notes") << makeElf(true, true, {}) << QString();
        QTest::newRow("not ELF") << QByteArray("#!/bin/sh\necho 1.0.0.1\n") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void notes()
    {
        QFETCH(QByteArray, elf);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("program"));
        writeFile(path, elf);
        QCOMPARE(QString::fromStdString(platform::FileVersion(path.toStdString())), expected);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void unreadable()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QCOMPARE(platform::FileVersion(dir.filePath(name).toStdString()), std::string());
    }

    // Cut or garbled copies of a real executable give the version or nothing.
    void damagedCopies()
    {
        QFile probe(QStringLiteral(VERSION_PROBE));
        QVERIFY(probe.open(QIODevice::ReadOnly));
        const QByteArray whole = probe.readAll();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("copy"));
        const QByteArray huge = makeElf(true, true, {version("1.0.0.1")});
        for (int cut = 0; cut < 64; ++cut) {
            writeFile(path, whole.left(whole.size() * cut / 64));
            const std::string found = platform::FileVersion(path.toStdString());
            QVERIFY2(found.empty() || found == "3.0.2.15", found.c_str());
        }
        // Note sizes, header counts and offsets far beyond the file.
        for (const int at : {32, 40, 54, 56, 64 + 8, 64 + 32, 64 + 56, 64 + 60}) {
            QByteArray bad = huge;
            for (int i = 0; i < 4; ++i)
                bad[at + i] = '\xff';
            writeFile(path, bad);
            const std::string found = platform::FileVersion(path.toStdString());
            QVERIFY2(found.empty() || found == "1.0.0.1", found.c_str());
        }
    }

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

QTEST_GUILESS_MAIN(TestFileVersion)
#include "tst_FileVersion.moc"
