// The scan's own zip reader: sound archives (comments, a false end record
// in the comment, zip64 records, stored and deflated entries) read as
// libzip reads them; damaged or lying end records, directories and local
// headers refused at open or at the entry's read, never read outside the
// file.
#include "ZipArchive.h"
#include "ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <cstring>
#include <functional>

namespace {

struct TMember
{
    // The names are written byte for byte, and their lengths matter to the damage cases, which
    // step over them to reach what follows: 11 bytes for master.smil, 8 for ncc.html.
    QByteArray name;
    QByteArray data;
    quint16 method = 0; // 0 stored, 8 deflated
};

struct TLayout
{
    // Puts mark values in the central directory and the end record, and the real numbers in extra
    // fields and a zip64 end record. Local headers keep their real 32-bit sizes in both layouts.
    bool zip64 = false;
    QByteArray comment;
    int localExtra = 0; // bytes of padding in each local header's extra field
};

// Where the parts of a built archive lie, for the cases that damage them.
struct TBuilt
{
    QByteArray bytes;
    // Offsets are noted while the archive is written, in the order of the members. They hold only
    // as long as a damage overwrites bytes in place, because an insertion would shift what
    // follows.
    QList<qsizetype> local;  // each entry's local header
    QList<qsizetype> record; // each entry's central directory record
    qsizetype end = 0;       // end of central directory record
    qsizetype end64 = 0;     // zip64 end record (zip64 layout)
    qsizetype locator = 0;   // zip64 locator (zip64 layout)
};

// Appends the low 16 bits, low byte first, as zip stores its numbers: 0x0800 becomes 00 08. Higher
// bits are dropped.
void put16(QByteArray &AOut, quint32 AV)
{
    AOut.append(char(AV & 0xFF)).append(char((AV >> 8) & 0xFF));
}

// Low half first, so the signature 0x04034b50 lands in the file as 50 4B 03 04, which is "PK"
// followed by 3 and 4.
void put32(QByteArray &AOut, quint32 AV)
{
    put16(AOut, AV & 0xFFFF);
    put16(AOut, AV >> 16);
}

void put64(QByteArray &AOut, quint64 AV)
{
    put32(AOut, quint32(AV));
    put32(AOut, quint32(AV >> 32));
}

// Overwrites two bytes where they stand, so the array keeps its length and the offsets in TBuilt
// stay true. AAt + 1 must lie inside the array.
void set16(QByteArray &ABytes, qsizetype AAt, quint32 AV)
{
    ABytes[AAt] = char(AV & 0xFF);
    ABytes[AAt + 1] = char((AV >> 8) & 0xFF);
}

void set32(QByteArray &ABytes, qsizetype AAt, quint32 AV)
{
    set16(ABytes, AAt, AV & 0xFFFF);
    set16(ABytes, AAt + 2, AV >> 16);
}

void set64(QByteArray &ABytes, qsizetype AAt, quint64 AV)
{
    set32(ABytes, AAt, quint32(AV));
    set32(ABytes, AAt + 4, quint32(AV >> 32));
}

// Packs the whole input in one call and returns just the bytes produced. Zip holds deflated data
// bare, and the negative window bits are what make zlib leave out its own header and checksum.
QByteArray deflateRaw(const QByteArray &AData)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives a size that is enough for a single deflate call with Z_FINISH, so no loop
    // for more output is needed.
    QByteArray out(qsizetype(deflateBound(&z, uLong(AData.size()))), '\0');
    // zlib takes a non-const pointer here but only reads the input, so casting the const away
    // changes nothing in AData.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.constData()));
    z.avail_in = uInt(AData.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Taken over the unpacked data, also for deflated entries, since that is what zip records. The
// inner call with a null buffer returns the CRC's start value.
quint32 crcOf(const QByteArray &AData)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(AData.constData()), uInt(AData.size())));
}

// Writes local headers with their data, then the central directory, then the end records. That
// order is needed because the later parts hold offsets and sizes of the earlier ones. With no
// members and the plain layout only the 22-byte end record remains.
TBuilt build(const QList<TMember> &AMembers, const TLayout &ALayout = {})
{
    TBuilt built;
    QByteArray &out = built.bytes;
    QList<QByteArray> packed;
    for (const TMember &m : AMembers) {
        // The packed bytes are kept for the second loop, whose records need the packed size again.
        const QByteArray data = m.method == 8 ? deflateRaw(m.data) : m.data;
        packed << data;
        built.local << out.size();
        put32(out, 0x04034b50);
        put16(out, 20);
        // Bit 11 of the flags says that the name is UTF-8. The encrypted case later sets bit 0
        // beside it, giving 0x0801.
        put16(out, 0x0800);
        put16(out, m.method);
        put32(out, 0);
        put32(out, crcOf(m.data));
        put32(out, quint32(data.size()));
        put32(out, quint32(m.data.size()));
        put16(out, quint32(m.name.size()));
        // An extra field starts with a two-byte id and a two-byte length, so 300 bytes of padding
        // make a field of 304. Without padding there is no field at all, not an empty one.
        const int extra = ALayout.localExtra > 0 ? ALayout.localExtra + 4 : 0;
        put16(out, quint32(extra));
        out += m.name;
        if (extra > 0) {
            put16(out, 0xCAFE);
            put16(out, quint32(ALayout.localExtra));
            out += QByteArray(ALayout.localExtra, '\0');
        }
        out += data;
    }
    // The start of the directory, taken after the last entry's data and before the first record.
    // The end records point here.
    const qsizetype directory = out.size();
    for (qsizetype i = 0; i < AMembers.size(); ++i) {
        const TMember &m = AMembers[i];
        built.record << out.size();
        QByteArray extra;
        if (ALayout.zip64) {
            // The zip64 field has id 1 and three values of 8 bytes, hence 24. Their order is
            // fixed: unpacked size, packed size, local header offset. The record itself has the
            // packed size first.
            put16(extra, 0x0001);
            put16(extra, 24);
            put64(extra, quint64(m.data.size()));
            put64(extra, quint64(packed[i].size()));
            put64(extra, quint64(built.local[i]));
        }
        put32(out, 0x02014b50);
        // The high byte, 3, says the entry was made on Unix, which is what gives the mode written
        // further down its meaning.
        put16(out, 0x031E);
        put16(out, ALayout.zip64 ? 45 : 20);
        put16(out, 0x0800);
        put16(out, m.method);
        put32(out, 0);
        put32(out, crcOf(m.data));
        // All bits set means that the real value is in the zip64 extra field. The two sizes and
        // the offset are marked together, matching the three values in that field.
        put32(out, ALayout.zip64 ? 0xFFFFFFFF : quint32(packed[i].size()));
        put32(out, ALayout.zip64 ? 0xFFFFFFFF : quint32(m.data.size()));
        put16(out, quint32(m.name.size()));
        put16(out, quint32(extra.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        // The upper half of the external attributes holds the Unix mode, here a regular file with
        // permissions 0644.
        put32(out, 0100644u << 16);
        put32(out, ALayout.zip64 ? 0xFFFFFFFF : quint32(built.local[i]));
        out += m.name;
        out += extra;
    }
    // Measured before any end record is appended, so it covers the records alone.
    const qsizetype directorySize = out.size() - directory;
    if (ALayout.zip64) {
        built.end64 = out.size();
        put32(out, 0x06064b50);
        // The size of what follows this field: 2 + 2 + 4 + 4 bytes and four values of 8 make 44.
        // The signature and the field itself, 12 bytes, are not counted, so the whole record is 56
        // bytes.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, quint64(AMembers.size()));
        put64(out, quint64(AMembers.size()));
        put64(out, quint64(directorySize));
        put64(out, quint64(directory));
        // The locator directly follows the zip64 end record and directly precedes the ordinary
        // one. It holds the zip64 record's offset at byte 8, where one of the damages strikes.
        built.locator = out.size();
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, quint64(built.end64));
        put32(out, 1);
    }
    built.end = out.size();
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // 0xFFFF sends the reader to the zip64 end record for the count, just as 0xFFFFFFFF does for
    // the directory's size and offset below.
    put16(out, ALayout.zip64 ? 0xFFFF : quint32(AMembers.size()));
    put16(out, ALayout.zip64 ? 0xFFFF : quint32(AMembers.size()));
    put32(out, ALayout.zip64 ? 0xFFFFFFFF : quint32(directorySize));
    put32(out, ALayout.zip64 ? 0xFFFFFFFF : quint32(directory));
    // The length field has 16 bits, so a comment may be at most 65535 bytes long.
    put16(out, quint32(ALayout.comment.size()));
    out += ALayout.comment;
    return built;
}

// Bytes that look random but are the same for the same size and seed, so a failure can be
// repeated. The arithmetic wraps at 32 bits, and the top byte is used because the low bits of such
// a generator repeat after short periods.
QByteArray pattern(qsizetype ASize, int ASeed)
{
    QByteArray bytes(ASize, '\0');
    quint32 x = quint32(ASeed) * 2654435761u + 1;
    for (char &c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

// The order is relied on by the tests: entry 0 is stored, 1 is deflated, 2 is stored audio in a
// folder. The default of 3000 bytes goes with the limit of 2999 in the damage list.
QList<TMember> bookMembers(qsizetype AAudioSize = 3000)
{
    QByteArray ncc = "<html><head><meta name=\"dc:title\" content=\"Boken\"/></head><body>";
    // 2200 bytes of repeated text, which deflate shrinks well, so packed and unpacked sizes differ
    // clearly.
    ncc += QByteArray("<p>text</p>").repeated(200) + "</body></html>";
    return {
        {"master.smil", "<smil><head><meta name=\"dc:identifier\" content=\"CA1\"/></head></smil>", 0},
        {"ncc.html", ncc, 8},
        {"a/audio.mp3", pattern(AAudioSize, 1), 0},
    };
}

// Open means that Open itself must throw. With the others Open must succeed and ReadEntry must
// throw: Read stands for the kind Other, and TooLarge is recognised by the message.
enum class TExpect { Open, Read, Crc, Unsupported, TooLarge };

// One damage done to the plain book archive (or its zip64 form), and what
// it must make the reader do.
struct TDamage
{
    const char *name;
    bool zip64;
    // Changes the finished archive in place, using the offsets in TBuilt. Those for the zip64
    // parts are 0 in a plain archive, so damages that use them must set zip64.
    std::function<void(TBuilt &)> damage;
    TExpect expect;
    int entry = 0; // the entry read when the open succeeds
    // 1 MiB is far above the sizes in the default archive, so the limit only matters where a case
    // sets its own.
    qint64 maxBytes = 1 << 20;
};

// Built on the first call and kept for the whole run, so the test can pass a plain index as its
// data and refer back to the list.
const QList<TDamage> &damages()
{
    // The sums follow the zip layout. A central record has 46 fixed bytes, then the name, then the
    // extra field: record[0] + 46 + 11 is the id of master.smil's zip64 field, 2 further on its
    // length, 4 further on its values. A local header has 30 fixed bytes, so local[0] + 30 + 11 +
    // 3 is the fourth data byte. For master.smil, with 68 bytes of data, local[1] is 109, and 109
    // - 0 - 30 - 11 + 1 records 69 bytes, one too many.
    static const QList<TDamage> list = {
        {"end record cut off", false, [](TBuilt &AB) { AB.bytes.chop(10); }, TExpect::Open},
        {"only the first half of the file", false, [](TBuilt &AB) { AB.bytes.truncate(AB.bytes.size() / 2); },
         TExpect::Open},
        {"22 zero bytes", false, [](TBuilt &AB) { AB.bytes = QByteArray(22, '\0'); }, TExpect::Open},
        {"directory offset past the file", false, [](TBuilt &AB) { set32(AB.bytes, AB.end + 16, 0x7FFFFFF0); },
         TExpect::Open},
        {"directory size reaching past the end record", false,
         [](TBuilt &AB) { set32(AB.bytes, AB.end + 12, quint32(AB.end - AB.record[0] + 100)); }, TExpect::Open},
        {"more entries than records", false,
         [](TBuilt &AB) {
             // Both counts go from 3 to 4, so they still agree with each other and only the
             // directory contradicts them.
             set16(AB.bytes, AB.end + 8, 4);
             set16(AB.bytes, AB.end + 10, 4);
         },
         TExpect::Open},
        {"more entries than the directory can hold", false,
         [](TBuilt &AB) {
             // The highest count that is not the zip64 mark. At 46 bytes or more apiece the
             // records would need 3,014,564 bytes, while the directory has 168.
             set16(AB.bytes, AB.end + 8, 0xFFFE);
             set16(AB.bytes, AB.end + 10, 0xFFFE);
         },
         TExpect::Open},
        {"a second disk", false, [](TBuilt &AB) { set16(AB.bytes, AB.end + 4, 1); }, TExpect::Open},
        {"record signature damaged", false, [](TBuilt &AB) { AB.bytes[AB.record[1]] = 'X'; }, TExpect::Open},
        {"zip64: locator pointing past the file", true, [](TBuilt &AB) { set64(AB.bytes, AB.locator + 8, 1ull << 40); },
         TExpect::Open},
        {"zip64: end record signature damaged", true, [](TBuilt &AB) { AB.bytes[AB.end64] = 'X'; }, TExpect::Open},
        {"zip64: directory offset past the file", true, [](TBuilt &AB) { set64(AB.bytes, AB.end64 + 48, 1ull << 40); },
         TExpect::Open},
        {"zip64: directory size past its end record", true,
         [](TBuilt &AB) { set64(AB.bytes, AB.end64 + 40, quint64(AB.end64 - AB.record[0] + 1)); }, TExpect::Open},
        {"zip64: entry count beyond what the directory holds", true,
         [](TBuilt &AB) {
             // Far more records than the directory has room for, in both counts. Multiplied by 46
             // the number still fits in 64 bits.
             set64(AB.bytes, AB.end64 + 24, 1ull << 40);
             set64(AB.bytes, AB.end64 + 32, 1ull << 40);
         },
         TExpect::Open},
        {"zip64: record marks without the extra field", true,
         [](TBuilt &AB) { set16(AB.bytes, AB.record[0] + 46 + 11, 0x9999); }, TExpect::Open},
        {"zip64: extra field longer than its record", true,
         [](TBuilt &AB) { set16(AB.bytes, AB.record[0] + 46 + 11 + 2, 0xFF00); }, TExpect::Open},
        {"zip64: extra field too short for its values", true,
         [](TBuilt &AB) { set16(AB.bytes, AB.record[0] + 46 + 11 + 2, 8); }, TExpect::Open},

        {"local header offset inside the directory", false,
         [](TBuilt &AB) { set32(AB.bytes, AB.record[0] + 42, quint32(AB.record[0])); }, TExpect::Read},
        {"local header offset past the file", false, [](TBuilt &AB) { set32(AB.bytes, AB.record[0] + 42, 0x7FFFFF00); },
         TExpect::Read},
        {"zip64: local header offset past the file", true,
         [](TBuilt &AB) { set64(AB.bytes, AB.record[0] + 46 + 11 + 4 + 16, 1ull << 40); }, TExpect::Read},
        {"local header signature damaged", false, [](TBuilt &AB) { AB.bytes[AB.local[0]] = 'X'; }, TExpect::Read},
        {"compressed size reaching into the directory", false,
         [](TBuilt &AB) { set32(AB.bytes, AB.record[0] + 20, quint32(AB.record[0])); }, TExpect::Read},
        {"local name length reaching into the directory", false,
         [](TBuilt &AB) { set16(AB.bytes, AB.local[2] + 26, 0xFFFF); }, TExpect::Read, 2},
        {"data not matching the CRC", false, [](TBuilt &AB) { AB.bytes[AB.local[0] + 30 + 11 + 3] ^= 1; },
         TExpect::Crc},
        {"stored entry shorter than recorded", false,
         [](TBuilt &AB) { set32(AB.bytes, AB.record[0] + 24, quint32(AB.local[1] - AB.local[0] - 30 - 11 + 1)); },
         TExpect::Read},
        {"deflated data cut short", false,
         [](TBuilt &AB) { set32(AB.bytes, AB.record[1] + 20, quint32(AB.local[2] - AB.local[1] - 30 - 8) / 2); },
         TExpect::Read, 1},
        {"encrypted entry", false, [](TBuilt &AB) { set16(AB.bytes, AB.record[0] + 8, 0x0801); }, TExpect::Unsupported},
        {"unknown method", false, [](TBuilt &AB) { set16(AB.bytes, AB.record[0] + 10, 12); }, TExpect::Unsupported},
        {"entry larger than the limit", false, [](TBuilt &) {}, TExpect::TooLarge, 2, 2999},
        {"deflated entry larger than recorded, limit at the record", false,
         [](TBuilt &AB) { set32(AB.bytes, AB.record[1] + 24, 100); }, TExpect::TooLarge, 1, 100},
    };
    return list;
}

} // namespace

// Builds archives in memory, writes them to a temporary folder and opens them with TZipDirectory.
// Sound ones are checked against libzip or the source data, damaged ones against the expected
// refusal.
class TestZipDirectory : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // Uses one path for all archives, so each call replaces the one before. An empty string means
    // the write failed, and callers check for it or let Open fail on it.
    QString write(const QByteArray &ABytes)
    {
        const QString path = FDir.filePath(QStringLiteral("bok.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABytes) != ABytes.size())
            return {};
        return path;
    }

private slots:
    void readsWhatLibzipReads_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::newRow("small book, all of it in the first read") << build(bookMembers()).bytes;
        // 300 KiB of audio puts the first entries far from the end of the file, where the
        // directory lies.
        QTest::newRow("large book, entries outside the tail") << build(bookMembers(300 * 1024)).bytes;
        QTest::newRow("zip64 records and end record") << build(bookMembers(), {true, {}}).bytes;
        QTest::newRow("comment") << build(bookMembers(), {false, "Nedladdad bok"}).bytes;
        // Searching backwards meets this signature before the real one. The 40 bytes after it
        // complete a 22-byte record whose comment length would be 0x7F7F, or 32639, though only 22
        // bytes are left in the file.
        QTest::newRow("false end record in the comment")
            << build(bookMembers(), {false, QByteArray("PK\x05\x06", 4) + QByteArray(40, '\x7F')}).bytes;
        // The end record then starts 22 + 65535 = 65557 bytes before the end of the file, the
        // farthest it can be.
        QTest::newRow("longest comment, end record beyond the first read")
            << build(bookMembers(), {false, QByteArray(0xFFFF, 'c')}).bytes;
        QTest::newRow("zip64 and a long comment") << build(bookMembers(), {true, QByteArray(40000, 'c')}).bytes;
        // The 304 extra bytes are in the local headers alone, so the data's start must be worked
        // out from the local header's lengths and not from the record's.
        QTest::newRow("local headers longer than their records") << build(bookMembers(), {false, {}, 300}).bytes;
        QTest::newRow("no entries") << build({}).bytes;
    }

    // Takes libzip's answers as the expected ones, entry by entry, for the directory's fields as
    // well as the contents.
    void readsWhatLibzipReads()
    {
        QFETCH(QByteArray, archive);
        const QString path = write(archive);
        QVERIFY(!path.isEmpty());
        TZipArchive libzip;
        libzip.Open(path);
        TZipDirectory ours;
        ours.Open(path);
        // Compared first, because a mismatch ends the test here and the loop uses the same index
        // in both readers.
        QCOMPARE(qint64(ours.Records().size()), libzip.EntryCount());
        for (std::size_t i = 0; i < ours.Records().size(); ++i) {
            const TZipDirectory::TRecord &record = ours.Records()[i];
            const TZipEntryInfo info = libzip.EntryInfo(qint64(i));
            QCOMPARE(QString::fromUtf8(record.name.data(), qsizetype(record.name.size())), info.name);
            QCOMPARE(record.size, info.size);
            QCOMPARE(record.compressedSize, info.compressedSize);
            QCOMPARE(record.method, info.method);
            QCOMPARE(record.crc, info.crc);
            QCOMPARE(ours.ReadEntry(i, 1 << 30), libzip.ReadEntry(qint64(i), 1 << 30));
        }
        // The row without entries has nothing to look up.
        if (!ours.Records().empty()) {
            // Another letter case finds the same entry.
            QCOMPARE(ours.Locate("MASTER.smil"), std::optional<std::size_t>(0));
            QCOMPARE(ours.Locate("ncc.html"), std::optional<std::size_t>(1));
            // A name with a folder in front is another name.
            QCOMPARE(ours.Locate("audio.mp3"), std::nullopt);
        }
        ours.Close();
        QVERIFY(!ours.IsOpen());
    }

    // The stream hands out an entry in pieces of any size, checked at its end.
    void readsInPieces_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("piece");
        QTest::newRow("stored, 1 byte") << 0 << 1;
        QTest::newRow("deflated, 1 byte") << 1 << 1;
        QTest::newRow("deflated, 1000 bytes") << 1 << 1000;
        // A size that does not divide the 204800 bytes: 50 full pieces make 204650, and 150 bytes
        // are left for the last.
        QTest::newRow("stored audio, 4093 bytes") << 2 << 4093;
        // Pieces of a chunk or more are read straight into the buffer once
        // what the first read kept is handed out.
        QTest::newRow("stored audio, 100000 bytes") << 2 << 100000;
        // Larger than the whole entry, so the buffer is never filled.
        QTest::newRow("stored audio, 1 MiB") << 2 << (1 << 20);
    }

    void readsInPieces()
    {
        QFETCH(int, entry);
        QFETCH(int, piece);
        const QList<TMember> members = bookMembers(200 * 1024);
        const QString path = write(build(members).bytes);
        TZipDirectory zip;
        zip.Open(path);
        TZipDirectory::TEntryStream stream(zip, std::size_t(entry), 1 << 30);
        QByteArray read;
        QByteArray buffer(piece, '\0');
        // Zero marks the end of the entry. Only the n bytes just delivered are appended, as the
        // rest of the buffer may hold an earlier piece.
        while (const std::int64_t n = stream.Read(buffer.data(), piece))
            read.append(buffer.constData(), qsizetype(n));
        QCOMPARE(read, members[entry].data);
    }

    void refusesDamage_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < damages().size(); ++i)
            QTest::newRow(damages()[i].name) << i;
    }

    // Each row damages a newly built archive, then follows one of two paths: Open throws as
    // expected and the test ends, or Open succeeds and reading the chosen entry must throw.
    void refusesDamage()
    {
        QFETCH(int, index);
        const TDamage &d = damages()[index];
        TBuilt built = build(bookMembers(), {d.zip64, {}});
        d.damage(built);
        const QString path = write(built.bytes);
        TZipDirectory zip;
        try {
            zip.Open(path);
        } catch (const EZipException &e) {
            QVERIFY2(d.expect == TExpect::Open, e.what());
            // A refused open must not leave the object half open.
            QVERIFY(!zip.IsOpen());
            return;
        }
        // Reached only when Open accepted the file, which is wrong for rows that expect a refusal
        // there.
        QVERIFY2(d.expect != TExpect::Open, "the damaged archive opened");
        try {
            const QByteArray data = zip.ReadEntry(std::size_t(d.entry), d.maxBytes);
            QFAIL(qPrintable(QStringLiteral("read %1 bytes").arg(data.size())));
        } catch (const EZipException &e) {
            // The message is part of what is tested for the last group, so the words "too large"
            // must stay in it.
            if (d.expect == TExpect::Crc)
                QCOMPARE(e.Kind(), EZipException::TKind::Crc);
            else if (d.expect == TExpect::Unsupported)
                QCOMPARE(e.Kind(), EZipException::TKind::Unsupported);
            else if (d.expect == TExpect::Read)
                QCOMPARE(e.Kind(), EZipException::TKind::Other);
            else
                QVERIFY2(QByteArray(e.what()).contains("too large"), e.what());
        }
    }

    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("empty file") << QStringLiteral("empty");
    }

    void refusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        // A folder of its own, since the shared one may still hold the bok.zip of an earlier test
        // and the missing case would then find a file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bok.zip"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bok.zip")));
        // Opening for writing creates the file, and the temporary QFile closes it again at the end
        // of the statement, leaving 0 bytes.
        if (kind == QLatin1String("empty"))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        TZipDirectory zip;
        QVERIFY_THROWS_EXCEPTION(EZipException, zip.Open(path));
    }
};

QTEST_GUILESS_MAIN(TestZipDirectory)
#include "tst_ZipDirectory.moc"
