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

// The owner is kept without its final NUL, which noteArea() adds. The desc is written exactly as
// given, so whoever wants a NUL there, as version() does, must include it.
struct TNote
{
    QByteArray owner;
    quint32 type;
    QByteArray desc;
};

// Appends value as a words-byte integer in the chosen byte order.
void put(QByteArray &AOut, quint64 AValue, int ABytes, bool ALittle)
{
    for (int i = 0; i < ABytes; ++i) {
        // Little-endian starts with the lowest byte, big-endian with the highest. The value 62 in
        // 2 bytes becomes 3E 00 or 00 3E.
        const int shift = ALittle ? 8 * i : 8 * (ABytes - 1 - i);
        AOut.append(static_cast<char>((AValue >> shift) & 0xFF));
    }
}

// Pads by the length of the whole buffer, which is right only while the buffer starts at a note
// boundary. noteArea() therefore builds its notes in an array of its own.
void pad4(QByteArray &AOut)
{
    while (AOut.size() % 4)
        AOut.append('\0');
}

QByteArray noteArea(const QList<TNote> &ANotes, bool ALittle)
{
    QByteArray area;
    for (const TNote &n : ANotes) {
        // Both sizes are written without the padding, and the name's size counts its NUL: a
        // six-letter owner gives 7 but takes up 8 bytes.
        put(area, n.owner.size() + 1, 4, ALittle);
        put(area, n.desc.size(), 4, ALittle);
        put(area, n.type, 4, ALittle);
        area += n.owner + '\0';
        pad4(area);
        area += n.desc;
        pad4(area);
    }
    return area;
}

// A minimal ELF file whose notes are found through a PT_NOTE program header
// or, with viaSection, only through an SHT_NOTE section header.
QByteArray makeElf(bool AIs64, bool ALittle, const QList<TNote> &ANotes, bool AViaSection = false)
{
    const int ehsize = AIs64 ? 64 : 52;
    const int phentsize = AIs64 ? 56 : 32;
    const int shentsize = AIs64 ? 64 : 40;
    const QByteArray area = noteArea(ANotes, ALittle);
    // The notes follow the headers directly. In a 64-bit file they start at 64 + 56 = 120, or at
    // 64 when there is no program header; the section header, if wanted, comes after them.
    const int areaAt = ehsize + (AViaSection ? 0 : phentsize);
    const int shAt = areaAt + area.size();
    // Width of the address, offset and size fields, the ones that grow from 32-bit to 64-bit
    // files.
    const int w = AIs64 ? 8 : 4;

    // The literal is split because E and F are hex digits: written in one piece, the \x escape
    // would swallow them.
    QByteArray elf("\x7f"
                   "ELF",
                   4);
    // Class, byte order and version, then nine zero bytes, complete the 16-byte identification: 4
    // + 3 + 9.
    elf.append(static_cast<char>(AIs64 ? 2 : 1));
    elf.append(static_cast<char>(ALittle ? 1 : 2));
    elf.append('\1');
    elf.append(QByteArray(9, '\0'));
    put(elf, 2, 2, ALittle);                        // e_type: executable
    put(elf, 62, 2, ALittle);                       // e_machine
    put(elf, 1, 4, ALittle);                        // e_version
    put(elf, 0, w, ALittle);                        // e_entry
    // Only one of the two tables exists. The other has offset 0 here and count 0 below, so a
    // reader has a single way to the notes.
    put(elf, AViaSection ? 0 : ehsize, w, ALittle); // e_phoff
    put(elf, AViaSection ? shAt : 0, w, ALittle);   // e_shoff
    put(elf, 0, 4, ALittle);                        // e_flags
    // Sizes and counts in the order ELF fixes: file header size, program header size and count,
    // section header size and count, and the index of the section name table.
    put(elf, ehsize, 2, ALittle);
    put(elf, phentsize, 2, ALittle);
    put(elf, AViaSection ? 0 : 1, 2, ALittle);
    put(elf, shentsize, 2, ALittle);
    put(elf, AViaSection ? 1 : 0, 2, ALittle);
    put(elf, 0, 2, ALittle);
    if (!AViaSection) {
        put(elf, 4, 4, ALittle); // PT_NOTE
        // The flags sit in different places: second field in a 64-bit program header, next to last
        // in a 32-bit one. Writing them in the wrong place would shift every field between.
        if (AIs64)
            put(elf, 4, 4, ALittle); // p_flags
        // Offset, two addresses left at 0, then size in the file and in memory.
        put(elf, areaAt, w, ALittle);
        put(elf, 0, w, ALittle);
        put(elf, 0, w, ALittle);
        put(elf, area.size(), w, ALittle);
        put(elf, area.size(), w, ALittle);
        if (!AIs64)
            put(elf, 4, 4, ALittle); // p_flags
        put(elf, 4, w, ALittle);
    }
    elf += area;
    if (AViaSection) {
        // Section header fields in order: name, type, flags, address, offset, size, link, info,
        // alignment and entry size. The name is 0 as there is no name table, so the section can be
        // known only by its type.
        put(elf, 0, 4, ALittle);
        put(elf, 7, 4, ALittle); // SHT_NOTE
        put(elf, 2, w, ALittle);
        put(elf, 0, w, ALittle);
        put(elf, areaAt, w, ALittle);
        put(elf, area.size(), w, ALittle);
        put(elf, 0, 4, ALittle);
        put(elf, 0, 4, ALittle);
        put(elf, 4, w, ALittle);
        put(elf, 0, w, ALittle);
    }
    return elf;
}

// Owner and type are the pair that FileVersion must look for; the rows "other owner" and "other
// type" each change one of them and expect an empty text.
TNote version(const QByteArray &AText)
{
    return TNote{"Tellmo", 1, AText + '\0'};
}

// A note to be stepped over: 12 + 4 + 20 = 36 bytes before the version note that follows it.
const TNote buildId{"GNU", 3, QByteArray(20, '\x5a')};

} // namespace

class TestFileVersion : public QObject
{
    Q_OBJECT
private slots:
    void embeddedByTheBuild()
    {
        // VERSION_PROBE is the path of an executable: it is read as a file here, run in
        // readFromInside() and cut up in damagedCopies().
        QCOMPARE(QString::fromStdString(platform::FileVersion(VERSION_PROBE)), QStringLiteral("3.0.2.15"));
        // The test itself carries no version.
        QCOMPARE(QString::fromStdString(platform::FileVersion(platform::ExecutableFile())), QString());
    }

    void readFromInside()
    {
        QProcess probe;
        probe.start(QStringLiteral(VERSION_PROBE), {});
        QVERIFY(probe.waitForFinished());
        // The output is compared whole, so both lines and their line breaks must match.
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
        // The parts are read as numbers and written out again, not copied: 002 becomes 2 and 0037
        // becomes 37.
        QTest::newRow("leading zeros dropped")
            << makeElf(true, true, {version("01.002.0.0037")}) << QStringLiteral("1.2.0.37");
        QTest::newRow("largest parts") << makeElf(true, true, {version("65535.0.0.65535")})
                                       << QStringLiteral("65535.0.0.65535");
        // One above the largest value of the row before. The whole text is then empty; the part is
        // neither cut nor wrapped to 0.
        QTest::newRow("part above 16 bits") << makeElf(true, true, {version("1.65536.0.0")}) << QString();
        QTest::newRow("three parts") << makeElf(true, true, {version("1.2.3")}) << QString();
        QTest::newRow("trailing text") << makeElf(true, true, {version("1.2.3.4b")}) << QString();
        QTest::newRow("other owner") << makeElf(true, true, {TNote{"Other", 1, "1.2.3.4"}}) << QString();
        QTest::newRow("other type") << makeElf(true, true, {TNote{"Tellmo", 2, "1.2.3.4"}}) << QString();
        QTest::newRow("no notes") << makeElf(true, true, {}) << QString();
        // The script contains a well-formed version, so a plain search through the bytes would
        // wrongly find one.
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
        // Only the folder is created; "missing" stays a name without an entry. Both must give an
        // empty string and not an exception.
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
            // Keeps cut/64 of the file, from 0 bytes in the first round to 63/64 in the last.
            // Whether the note survives depends on where it lies in the file, so both answers are
            // accepted, but never a third.
            writeFile(path, whole.left(whole.size() * cut / 64));
            const std::string found = platform::FileVersion(path.toStdString());
            QVERIFY2(found.empty() || found == "3.0.2.15", found.c_str());
        }
        // Note sizes, header counts and offsets far beyond the file.
        for (const int at : {32, 40, 54, 56, 64 + 8, 64 + 32, 64 + 56, 64 + 60}) {
            // A fresh copy each round, so only one place is damaged at a time. In this 148-byte
            // file the offsets hit, in order, the two table offsets, the program header size and
            // count, the note segment's offset and file size, and the note's name and desc sizes.
            QByteArray bad = huge;
            for (int i = 0; i < 4; ++i)
                bad[at + i] = '\xff';
            writeFile(path, bad);
            const std::string found = platform::FileVersion(path.toStdString());
            // Some damage may leave the note readable, such as a false section table offset when
            // the program header still leads to it, so the right version is accepted too.
            QVERIFY2(found.empty() || found == "1.0.0.1", found.c_str());
        }
    }

private:
    // damagedCopies() writes to one path again and again, so nothing of a longer earlier copy may
    // remain behind a shorter one. The file is closed on return, which puts all bytes in place
    // before FileVersion reads them.
    static void writeFile(const QString &APath, const QByteArray &ABytes)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ABytes);
    }
};

QTEST_GUILESS_MAIN(TestFileVersion)
#include "tst_FileVersion.moc"
