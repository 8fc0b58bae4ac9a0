// The Deflate64 decoder: entries 7-Zip compressed, decoded byte for byte
// through output buffers and input chunks of many sizes; the format's long
// lengths and far distances on hand-made streams; damaged streams.
#include "Deflate64.h"
#include "ZipDirectory.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>
#include <zlib.h>

#include <iterator>
#include <memory>

namespace {

// The generator is seeded with ASeed, so the same size and seed give the same bytes in every run
// and a failing row can be repeated.
QByteArray randomBytes(qsizetype ASize, quint32 ASeed)
{
    QRandomGenerator rng(ASeed);
    // The array may start uninitialized because the loop below overwrites all of it.
    QByteArray out(ASize, Qt::Uninitialized);
    for (char &c : out)
        c = char(rng.bounded(256));
    return out;
}

// Lines of Swedish words with line numbers: compresses well, but not to nothing.
QByteArray text(qsizetype ASize, quint32 ASeed)
{
    static const char *const words[] = {"och",   "det",  "att",   "en",      "som",   "på",     "med",
                                        "boken", "hon",  "läste", "kapitel", "sidan", "över",   "ljud",
                                        "från",  "till", "efter", "mycket",  "inte",  "skulle", "är"};
    QRandomGenerator rng(ASeed);
    QByteArray out;
    // The loop stops after the line that reaches ASize. A line holds at most 13 words of up to 7
    // bytes, so the overshoot stays well under the 200 spare bytes.
    out.reserve(ASize + 200);
    for (int line = 1; out.size() < ASize; ++line) {
        out += "Rad " + QByteArray::number(line) + ':';
        // The word count, 4 to 13, is drawn once in the initializer, so the condition does not
        // draw again on each pass.
        for (int i = 0, n = int(rng.bounded(4, 14)); i < n; ++i)
            out += ' ' + QByteArray(words[rng.bounded(int(std::size(words)))]);
        out += ".\n";
    }
    // The cut may fall inside a line or inside a two-byte letter such as å; the tests compare
    // bytes, not characters.
    out.truncate(ASize);
    return out;
}

// Random blocks each repeated: matches at exactly the block size back.
QByteArray farRepeats()
{
    QByteArray out;
    const QByteArray near = randomBytes(40 * 1024, 11);     // distance code 30
    const QByteArray farthest = randomBytes(64 * 1024, 12); // distance 65536, the longest there is
    // The first copy has nothing earlier to match. The later two can point back 40960 bytes, which
    // is beyond the 32768 that plain Deflate reaches.
    for (int i = 0; i < 3; ++i)
        out += near;
    for (int i = 0; i < 3; ++i)
        out += farthest;
    return out;
}

// Pieces of text, random bytes, zeros and far repeats in turn.
QByteArray mixed(qsizetype ASize, quint32 ASeed)
{
    QRandomGenerator rng(ASeed);
    QByteArray out;
    for (int piece = 0; out.size() < ASize; ++piece) {
        // The size is drawn for every piece, also for the far repeat, which does not use it.
        // Changing the order of the draws changes all data after that point.
        const auto size = qsizetype(rng.bounded(1024, 200 * 1024));
        switch (piece % 4) {
        case 0:
            out += text(size, rng.generate());
            break;
        case 1:
            out += randomBytes(size, rng.generate());
            break;
        case 2:
            out += QByteArray(size, '\0');
            break;
        default:
            // Copies up to the last 60 KiB of the output, so the repeat lies within the 65536
            // bytes a match can reach. Three pieces of at least 1024 bytes come before it, so this
            // case adds bytes too and the loop moves on.
            out += out.right(qMin(out.size(), qsizetype(60 * 1024)));
            break;
        }
    }
    out.truncate(ASize);
    return out;
}

// A source handing out AData at most AChunk bytes at a time.
TDeflate64Decoder::TSource sourceOf(const QByteArray &AData, qint64 AChunk)
{
    // The position lives in the closure, so a source can be read through once; each decoder needs
    // a new one. The data is captured by value and does not depend on the caller's array.
    return [AData, AChunk, pos = qint64(0)](char *ABuffer, std::int64_t ASize) mutable -> std::int64_t {
        // The smallest of chunk, request and remainder. Ten bytes with a chunk of 7 come out as 7,
        // 3 and then 0, which is how the end of input is told.
        const qint64 n = qMin(qMin(AChunk, ASize), AData.size() - pos);
        memcpy(ABuffer, AData.constData() + pos, size_t(n));
        pos += n;
        return n;
    };
}

// Reads until the end (or until more than ALimit bytes came out).
QByteArray decodeAll(TDeflate64Decoder &ADecoder, qint64 ABufferSize, qint64 ALimit = -1)
{
    QByteArray out;
    QByteArray buffer(ABufferSize, Qt::Uninitialized);
    // A result of 0 ends the loop, so ABufferSize must be at least 1 for the end to mean anything.
    while (const std::int64_t n = ADecoder.Read(buffer.data(), buffer.size())) {
        out.append(buffer.constData(), qsizetype(n));
        // Checked after the append, so the result can exceed ALimit by up to one buffer. A
        // negative ALimit means no limit.
        if (ALimit >= 0 && out.size() > ALimit)
            break;
    }
    return out;
}

// Decodes a whole stream that must be sound; a damage report fails the test with its message.
bool decodeSound(const QByteArray &AStream, qint64 AChunkSize, qint64 ABufferSize, QByteArray &AOut, QString &AWhy)
{
    try {
        TDeflate64Decoder decoder(sourceOf(AStream, AChunkSize));
        AOut = decodeAll(decoder, ABufferSize);
        char more = 0;
        // The end has to hold: one more read after the first 0 must give 0 again.
        if (decoder.Read(&more, 1) != 0) {
            AWhy = QStringLiteral("data after the end");
            return false;
        }
        return true;
    } catch (const EDeflate64Error &error) {
        // When the decoder throws, AOut keeps what it held before, because the assignment is never
        // reached.
        AWhy = QString::fromUtf8(error.what());
        return false;
    }
}

// Compares large buffers with a readable message at the first difference.
bool sameBytes(const QByteArray &AActual, const QByteArray &AExpected, QString &AWhy)
{
    // The shared part is compared first, so a wrong byte is reported by its offset even when the
    // lengths differ too.
    const qsizetype common = qMin(AActual.size(), AExpected.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (AActual[i] != AExpected[i]) {
            AWhy = QStringLiteral("first difference at offset %1").arg(i);
            return false;
        }
    }
    if (AActual.size() != AExpected.size()) {
        AWhy = QStringLiteral("%1 bytes decoded, %2 expected").arg(AActual.size()).arg(AExpected.size());
        return false;
    }
    return true;
}

// Writes a Deflate bit stream: fields least significant bit first, Huffman
// codes most significant bit first.
class TBitWriter
{
public:
    // Bits(6, 3) writes 0, 1, 1. A count of 0 writes nothing, which is what symbols without extra
    // bits rely on.
    TBitWriter &Bits(quint32 AValue, int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            push((AValue >> i) & 1);
        return *this;
    }
    // The reverse order of Bits: Code(6, 3) writes 1, 1, 0. Mixing the two up gives a
    // valid-looking stream with other symbols.
    TBitWriter &Code(quint32 ACode, int ALength)
    {
        for (int i = ALength - 1; i >= 0; --i)
            push((ACode >> i) & 1);
        return *this;
    }
    // Skips to the next byte boundary, then appends. The skipped bits are already zero because
    // push starts each byte as zero; an empty array just aligns.
    TBitWriter &AlignedBytes(const QByteArray &ABytes)
    {
        FBit = 0;
        FData += ABytes;
        return *this;
    }
    QByteArray Data() const { return FData; }

private:
    // FBit is the place of the next bit in the last byte, and 0 means a new byte must be started
    // first. Three 1 bits into an empty writer give the byte 0x07.
    void push(quint32 ABit)
    {
        if (FBit == 0)
            FData.append('\0');
        if (ABit)
            FData.back() = char(FData.back() | (1 << FBit));
        FBit = (FBit + 1) & 7;
    }

    QByteArray FData;
    int FBit = 0;
};

// AData may hold at most 65535 bytes, since the length field has 16 bits and nothing here checks
// it. A final block of "abcde" starts 01 05 00 FA FF: header bits padded to a byte, the length,
// then its complement, both low byte first.
void storedBlock(TBitWriter &AOut, bool AFinal, const QByteArray &AData)
{
    const auto size = quint32(AData.size());
    AOut.Bits(AFinal, 1).Bits(0, 2).AlignedBytes({}).Bits(size, 16).Bits(~size & 0xFFFF, 16).AlignedBytes(AData);
}

// The final flag and then block type 1 in two bits; a final block therefore starts with the bits
// 1, 1, 0. The symbols follow directly, without alignment.
void fixedBlockHeader(TBitWriter &AOut, bool AFinal)
{
    AOut.Bits(AFinal, 1).Bits(1, 2);
}

// A literal/length symbol in the fixed code.
void fixedSymbol(TBitWriter &AOut, int ASymbol)
{
    // The four ranges have codes of 8, 9, 7 and 8 bits. The letter 'a', 97, becomes 0x30 + 97 =
    // 0x91 in 8 bits, and symbol 285 becomes 0xC5 in 8 bits.
    if (ASymbol < 144)
        AOut.Code(quint32(0x30 + ASymbol), 8);
    else if (ASymbol < 256)
        AOut.Code(quint32(0x190 + ASymbol - 144), 9);
    else if (ASymbol < 280)
        AOut.Code(quint32(ASymbol - 256), 7);
    else
        AOut.Code(quint32(0xC0 + ASymbol - 280), 8);
}

void fixedLiterals(TBitWriter &AOut, const QByteArray &ABytes)
{
    // The cast matters where char is signed: byte 0xE4 would otherwise arrive as -28 and be coded
    // as if it were below 144.
    for (const char c : ABytes)
        fixedSymbol(AOut, quint8(c));
}

// The defaults let a symbol without extra bits be written as {257}. The caller must give the right
// number of extra bits for the symbol, as nothing checks it.
struct TCode
{
    int symbol;
    quint32 extra = 0;
    int extraBits = 0;
};

// A match in a fixed-code block: length symbol and distance symbol, each with its extra bits.
void fixedMatch(TBitWriter &AOut, TCode ALength, TCode ADistance)
{
    // The order is fixed by the format: length symbol, its extra bits, distance symbol, its extra
    // bits. Distance symbols in a fixed block are plain 5-bit codes.
    fixedSymbol(AOut, ALength.symbol);
    AOut.Bits(ALength.extra, ALength.extraBits)
        .Code(quint32(ADistance.symbol), 5)
        .Bits(ADistance.extra, ADistance.extraBits);
}

// Symbol 256 is seven zero bits in the fixed code. Without it a decoder reads the padding or the
// next block as more symbols.
void endOfBlock(TBitWriter &AOut)
{
    fixedSymbol(AOut, 256);
}

// A final dynamic block header up to the code length code: its lengths in the order sent.
void dynamicHeader(TBitWriter &AOut, int ALengthCodes, int ADistanceCodes, const QList<int> &ACodeLengthLengths)
{
    // The counts are sent less their minimum, so 257 and 1 both go out as 0. Smaller counts would
    // wrap around in the unsigned conversion.
    AOut.Bits(1, 1).Bits(2, 2).Bits(quint32(ALengthCodes - 257), 5).Bits(quint32(ADistanceCodes - 1), 5);
    // The list must have 4 to 19 entries to fit the four bits: 19 entries are sent as 15.
    AOut.Bits(quint32(ACodeLengthLengths.size() - 4), 4);
    for (const int length : ACodeLengthLengths)
        AOut.Bits(quint32(length), 3);
}

// A fixed-code stream of literals then one match; ADistance must be one with no extra bits.
QByteArray literalsThenMatch(const QByteArray &ALiterals, int ADistanceSymbol)
{
    TBitWriter w;
    fixedBlockHeader(w, true);
    fixedLiterals(w, ALiterals);
    // Symbol 257 is a match of length 3. Distance symbols 0 to 3 have no extra bits and stand for
    // distances 1 to 4.
    fixedMatch(w, {257}, {ADistanceSymbol});
    endOfBlock(w);
    return w.Data();
}

// Deleter for the archive handle: zip_discard frees it without writing anything back.
struct TZipDiscard
{
    void operator()(zip_t *AZip) const { zip_discard(AZip); }
};
// Deleter for an opened entry. In loadArchive the entry is declared inside the loop, so it is
// closed before the archive it belongs to is discarded.
struct TZipFileClose
{
    void operator()(zip_file_t *AFile) const { zip_fclose(AFile); }
};

// One entry of the 7-Zip archive: the original file and what the archive holds for it.
struct TEntry
{
    QByteArray original;
    QByteArray compressed; // the raw Deflate64 stream
    // The checksum, size and method are what the archive states, kept apart from the original so
    // the two can be checked against each other.
    quint32 crc = 0;
    quint64 size = 0;
    quint16 method = 0;
};

} // namespace

// Qt Test runs initTestCase first, and it fills FEntries for the tests that need 7-Zip's output.
// Those tests skip when FSkipReason is set; the hand-made streams and the false sources need no
// archive and run anyway. Each _data method supplies the rows for the test it is named after.
class TestDeflate64 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    // Empty means the archive was made and loaded; otherwise it is the text the dependent tests
    // skip with.
    QString FSkipReason;
    // Keyed by file name, which is the same on disk and in the archive.
    QHash<QString, TEntry> FEntries;

    // The files 7-Zip compresses; each must come out as a Deflate64 entry.
    static QList<QPair<QString, QByteArray>> files()
    {
        return {
            {QStringLiteral("tiny.txt"), QByteArray("hej hej hej hej hej hej hej hej hej")},
            {QStringLiteral("zeros.bin"), QByteArray(4 * 1024 * 1024, '\0')},
            // Random bytes go into stored blocks; the zeros after them keep
            // 7-Zip from storing the whole entry uncompressed.
            {QStringLiteral("random.bin"), randomBytes(1024 * 1024, 1) + QByteArray(1024 * 1024, '\0')},
            {QStringLiteral("text.txt"), text(2 * 1024 * 1024, 2)},
            {QStringLiteral("far.bin"), farRepeats()},
            {QStringLiteral("mixed.bin"), mixed(3 * 1024 * 1024, 3)},
            {QStringLiteral("sample.bin"), mixed(192 * 1024, 4)},
        };
    }

    // Adds what the archive holds to the entries initTestCase has already given an original. A
    // failed check returns from this method and marks the running test as failed.
    void loadArchive(const QString &AZipPath)
    {
        int error = 0;
        const std::unique_ptr<zip_t, TZipDiscard> archive(
            zip_open(QFile::encodeName(AZipPath).constData(), ZIP_RDONLY, &error));
        QVERIFY2(archive, "7zz wrote no readable archive");
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
            zip_stat_t st;
            QCOMPARE(zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st), 0);
            // Finds the entry made while the files were written. An unexpected name in the archive
            // would add an entry with no original.
            TEntry &entry = FEntries[QString::fromUtf8(st.name)];
            entry.crc = st.crc;
            entry.size = st.size;
            entry.method = st.comp_method;
            // ZIP_FL_COMPRESSED makes libzip hand out the stored stream as it is, without
            // decompressing it.
            const std::unique_ptr<zip_file_t, TZipFileClose> file(
                zip_fopen_index(archive.get(), zip_uint64_t(i), ZIP_FL_COMPRESSED));
            QVERIFY(file);
            entry.compressed.resize(qsizetype(st.comp_size));
            // A short read or an error result differs from the stated size and fails here, so no
            // partly filled stream reaches the tests.
            QCOMPARE(zip_fread(file.get(), entry.compressed.data(), st.comp_size), zip_int64_t(st.comp_size));
        }
    }

    // The entry 7-Zip wrote for AName; null when there is none.
    const TEntry *entry(const QString &AName)
    {
        // constFind does not insert, so asking for a missing name leaves the table as it was. The
        // returned pointer stays valid because nothing changes FEntries after initTestCase.
        const auto found = FEntries.constFind(AName);
        if (found == FEntries.cend())
            return nullptr;
        return &*found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7zz"));
        // A missing 7zz is not a failure: the reason is kept and initTestCase returns normally, so
        // the tests that need no archive still run.
        if (sevenZip.isEmpty()) {
            FSkipReason = QStringLiteral("7zz is not installed (Debian package 7zip): no Deflate64 archives to decode");
            return;
        }
        QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=Deflate64"),
                              QStringLiteral("-bd"), QStringLiteral("books.zip")};
        for (const auto &[name, data] : files()) {
            QFile file(FDir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed when it goes out of scope at the end of each pass, so its
            // contents are on disk before 7zz starts.
            QCOMPARE(file.write(data), data.size());
            arguments << name;
            FEntries[name].original = data;
        }
        QProcess zip;
        // The archive name and the file names are relative, so 7zz must run in the temporary
        // directory. This also makes the entry names plain file names.
        zip.setWorkingDirectory(FDir.path());
        zip.start(sevenZip, arguments);
        QVERIFY(zip.waitForFinished(120000));
        QVERIFY2(zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0,
                 zip.readAllStandardError().constData());
        loadArchive(FDir.filePath(QStringLiteral("books.zip")));
    }

    void decodesWhat7ZipWrote_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bufferSize");
        QTest::addColumn<qint64>("chunkSize");
        const QList<QPair<QString, const char *>> contents = {
            {QStringLiteral("tiny.txt"), "tiny text"},
            {QStringLiteral("zeros.bin"), "4 MiB of zeros"},
            {QStringLiteral("random.bin"), "random bytes (stored blocks)"},
            {QStringLiteral("text.txt"), "repetitive text"},
            {QStringLiteral("far.bin"), "matches 40 and 64 KiB back"},
            {QStringLiteral("mixed.bin"), "3 MiB mixed"},
        };
        struct TSizes
        {
            qint64 buffer;
            qint64 chunk;
            const char *label;
        };
        // One byte each way makes the decoder stop and resume at every byte of input and output.
        // The odd sizes make the cuts fall in changing places, and 65537 is one more than the
        // longest distance.
        const TSizes sizes[] = {
            {1024 * 1024, 64 * 1024, "1 MiB out, 64 KiB in"},
            {1, 1, "1 byte out, 1 byte in"},
            {4093, 777, "4093 out, 777 in"},
            {65537, 3, "65537 out, 3 in"},
        };
        for (const auto &[name, label] : contents)
            for (const TSizes &s : sizes)
                QTest::addRow("%s, %s", label, s.label) << name << s.buffer << s.chunk;
    }

    void decodesWhat7ZipWrote()
    {
        if (!FSkipReason.isEmpty())
            QSKIP(qPrintable(FSkipReason));
        QFETCH(QString, name);
        QFETCH(qint64, bufferSize);
        QFETCH(qint64, chunkSize);
        const TEntry *e = entry(name);
        QVERIFY(e);
        // Guards the test itself: an entry stored or packed with another method would say nothing
        // about this decoder.
        QCOMPARE(e->method, quint16(ZIP_CM_DEFLATE64));
        QCOMPARE(e->size, quint64(e->original.size()));

        QByteArray decoded;
        QString why;
        QVERIFY2(decodeSound(e->compressed, chunkSize, bufferSize, decoded, why), qPrintable(why));
        QVERIFY2(sameBytes(decoded, e->original, why), qPrintable(why));
        // The inner call gives zlib's starting value. The result is compared with the archive's
        // checksum, a second check that does not use the original bytes.
        const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(decoded.constData()),
                                uInt(decoded.size()));
        QCOMPARE(quint32(crc), e->crc);
    }

    // The parts of the format 7-Zip does not write: length code 285's extra
    // bits and the exact reach of distance codes 30 and 31.
    void decodesHandMadeStreams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray pattern = randomBytes(65536, 5);
        TBitWriter w;
        storedBlock(w, true, {});
        QTest::newRow("empty stored block") << w.Data() << QByteArray();

        // Assigning an empty writer clears both the data and the bit position, so each row starts
        // on a fresh byte.
        w = {};
        fixedBlockHeader(w, true);
        endOfBlock(w);
        QTest::newRow("empty fixed block") << w.Data() << QByteArray();

        w = {};
        storedBlock(w, false, "ab");
        fixedBlockHeader(w, true);
        fixedLiterals(w, "c");
        // Distance symbol 2 is a distance of 3: after "ab" from the stored block and the literal
        // "c", the match starts at the "a" and so crosses the block boundary.
        fixedMatch(w, {257}, {2});
        endOfBlock(w);
        QTest::newRow("match back into a stored block") << w.Data() << QByteArray("abcabc");

        w = {};
        fixedBlockHeader(w, true);
        fixedLiterals(w, "a");
        // In Deflate64 symbol 285 means 3 plus 16 extra bits, unlike the fixed 258 of plain
        // Deflate. One literal and a match of 3 give four letters.
        fixedMatch(w, {285, 0, 16}, {0});
        endOfBlock(w);
        QTest::newRow("length 285 with zero extra bits is 3") << w.Data() << QByteArray(4, 'a');

        w = {};
        fixedBlockHeader(w, true);
        fixedLiterals(w, "a");
        // 3 + 65535 = 65538, and the first literal makes 65539. At distance 1 each copied byte is
        // the one just written. The "b" after it shows that the extra bits were consumed exactly.
        fixedMatch(w, {285, 0xFFFF, 16}, {0});
        fixedLiterals(w, "b");
        endOfBlock(w);
        QTest::newRow("length 285 at its longest is 65538") << w.Data() << QByteArray(65539, 'a') + 'b';

        w = {};
        storedBlock(w, false, pattern.left(32769));
        fixedBlockHeader(w, true);
        // Extra bits of 0 give the smallest distance of code 30, 32769. That is the whole output
        // so far, so the match starts at its very first byte.
        fixedMatch(w, {257}, {30, 0, 14});
        endOfBlock(w);
        QTest::newRow("distance code 30 starts at 32769") << w.Data() << pattern.left(32769) + pattern.left(3);

        w = {};
        // One stored block holds at most 65535 bytes, so the 65536 bytes of the pattern need a
        // second block for the last one.
        storedBlock(w, false, pattern.left(65535));
        storedBlock(w, false, pattern.mid(65535));
        fixedBlockHeader(w, true);
        // Code 31 starts at 49153, and 49153 + 16383 = 65536.
        fixedMatch(w, {257}, {31, 0x3FFF, 14});
        endOfBlock(w);
        QTest::newRow("distance code 31 reaches 65536") << w.Data() << pattern + pattern.left(3);
    }

    void decodesHandMadeStreams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, expected);
        QByteArray decoded;
        QString why;
        // Seven bytes in and 1000 out, so that the longer streams are cut many times, also inside
        // a single long match.
        QVERIFY2(decodeSound(stream, 7, 1000, decoded, why), qPrintable(why));
        QVERIFY2(sameBytes(decoded, expected, why), qPrintable(why));
    }

    void rejectsDamagedStreams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("reason"); // part of the message

        const QString truncated = QStringLiteral("tar slut");
        const QString codeLengths = QStringLiteral("kodlängder");
        const QString beforeStart = QStringLiteral("före början");

        QTest::newRow("no input") << QByteArray() << truncated;
        // The bits of 0x07 are 1 for the final flag and 1, 1 for block type 3, which the format
        // reserves.
        QTest::newRow("block type 3") << QByteArray("\x07", 1) << QStringLiteral("blocktyp");
        QTest::newRow("garbage") << QByteArray("Det här är inte komprimerade data.") << QString();

        TBitWriter w;
        storedBlock(w, false, {});
        QTest::newRow("input ends after a block that is not final") << w.Data() << truncated;

        w = {};
        storedBlock(w, true, "abcde");
        // Drops "de" while the header still promises five bytes. The writer itself is unchanged
        // and is used again for the next row.
        QTest::newRow("stored block cut short") << w.Data().chopped(2) << truncated;

        QByteArray badCheck = w.Data();
        // Byte 3 is the low byte of the length's complement, 0xFA for five bytes, so the two no
        // longer agree.
        badCheck[3] = 0;
        QTest::newRow("stored length check wrong") << badCheck << QStringLiteral("längden");

        QTest::newRow("match before any output") << literalsThenMatch({}, 0) << beforeStart;
        QTest::newRow("distance 2 after one byte") << literalsThenMatch("a", 1) << beforeStart;

        w = {};
        // One byte fewer than the match reaches back, the counterpart of the sound stream where
        // distance 65536 just fits.
        storedBlock(w, false, randomBytes(65535, 6));
        fixedBlockHeader(w, true);
        fixedMatch(w, {257}, {31, 0x3FFF, 14});
        endOfBlock(w);
        QTest::newRow("distance 65536 after 65535 bytes") << w.Data() << beforeStart;

        w = {};
        fixedBlockHeader(w, true);
        fixedLiterals(w, "a");
        // The fixed code has a bit pattern for 286, but no length belongs to it. The stream stops
        // here, and the message must still name the length code.
        fixedSymbol(w, 286);
        QTest::newRow("length symbol 286") << w.Data() << QStringLiteral("längdkod");

        w = {};
        // Nineteen codes of one bit, where one bit has room for two.
        dynamicHeader(w, 257, 1, QList<int>(19, 1));
        QTest::newRow("code length code over-subscribed") << w.Data() << codeLengths;

        // Code length code: symbol 16 is "0", symbol 17 is "1".
        w = {};
        dynamicHeader(w, 257, 1, {1, 1, 0, 0});
        // Symbol 16 repeats the previous length, here three times, but it is the first symbol
        // sent.
        w.Code(0, 1).Bits(0, 2);
        QTest::newRow("repeat with no length before it") << w.Data() << codeLengths;

        // Code length code: symbol 0 is "0", symbol 18 (a run of zeros) is "1".
        w = {};
        dynamicHeader(w, 257, 1, {0, 0, 1, 1});
        // Each run is 11 + 127 = 138 zeros. Two make 276, more than the 257 + 1 = 258 lengths
        // announced.
        w.Code(1, 1).Bits(127, 7).Code(1, 1).Bits(127, 7);
        QTest::newRow("run past the last length") << w.Data() << codeLengths;

        w = {};
        dynamicHeader(w, 257, 1, {0, 0, 1, 1});
        // 138 + (11 + 109) = 258 fills the lengths exactly, so the run itself is sound. It leaves
        // symbol 256 with length zero, and the block could never end.
        w.Code(1, 1).Bits(127, 7).Code(1, 1).Bits(109, 7);
        QTest::newRow("no end-of-block code") << w.Data() << QStringLiteral("slutkod");
    }

    void rejectsDamagedStreams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, reason);
        TDeflate64Decoder decoder(sourceOf(stream, 64 * 1024));
        try {
            decodeAll(decoder, 64 * 1024);
            QFAIL("the damaged stream decoded");
        } catch (const EDeflate64Error &e) {
            const QString message = QString::fromUtf8(e.what());
            // The reason is part of the message, so a stream refused on other grounds than the row
            // names fails the test.
            QVERIFY2(message.contains(reason), qPrintable(message));
        }
        // The decoder does not carry on from a position it lost.
        char byte = 0;
        QVERIFY_THROWS_EXCEPTION(EDeflate64Error, decoder.Read(&byte, 1));
    }

    void rejectsTruncated7ZipStreams_data()
    {
        QTest::addColumn<QString>("name");
        // Bytes kept: that share of the stream plus (or minus) a few bytes.
        QTest::addColumn<double>("share");
        QTest::addColumn<qint64>("plus");
        QTest::newRow("tiny text, last byte cut") << QStringLiteral("tiny.txt") << 1.0 << qint64(-1);
        QTest::newRow("tiny text, first byte only") << QStringLiteral("tiny.txt") << 0.0 << qint64(1);
        QTest::newRow("far matches, half") << QStringLiteral("far.bin") << 0.5 << qint64(0);
        QTest::newRow("random, inside a stored block") << QStringLiteral("random.bin") << 0.3 << qint64(0);
        QTest::newRow("mixed, last byte cut") << QStringLiteral("mixed.bin") << 1.0 << qint64(-1);
    }

    void rejectsTruncated7ZipStreams()
    {
        if (!FSkipReason.isEmpty())
            QSKIP(qPrintable(FSkipReason));
        QFETCH(QString, name);
        QFETCH(double, share);
        QFETCH(qint64, plus);
        const TEntry *e = entry(name);
        QVERIFY(e);
        // A share of 1.0 with -1 keeps everything but the last byte; 0.0 with 1 keeps the first
        // byte alone.
        const QByteArray cut = e->compressed.left(qsizetype(double(e->compressed.size()) * share + double(plus)));
        // Makes sure the row really cuts something and leaves something, whatever size 7-Zip's
        // stream has.
        QVERIFY(!cut.isEmpty() && cut.size() < e->compressed.size());
        TDeflate64Decoder decoder(sourceOf(cut, 64 * 1024));
        try {
            decodeAll(decoder, 64 * 1024);
            QFAIL("the cut stream decoded");
        } catch (const EDeflate64Error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("tar slut")), error.what());
        }
    }

    // Flipped bytes in a real stream and plain random bytes: each decode ends
    // or raises EDeflate64Error, and never reads or writes out of bounds
    // (the suite also runs under AddressSanitizer).
    void survivesRandomDamage()
    {
        if (!FSkipReason.isEmpty())
            QSKIP(qPrintable(FSkipReason));
        const TEntry *e = entry(QStringLiteral("sample.bin"));
        QVERIFY(e);
        QRandomGenerator rng(7);
        int errors = 0;
        for (int round = 0; round < 300; ++round) {
            QByteArray stream;
            // Every third round, 100 of the 300, uses plain random bytes, from none up to 4095.
            // The rest damage the real stream.
            if (round % 3 == 2) {
                stream = randomBytes(qsizetype(rng.bounded(4096)), rng.generate());
            } else {
                // The copy shares its data until the first write below detaches it, so the entry
                // stays intact for later rounds and tests.
                stream = e->compressed;
                // Overwrites one to seven bytes. A place may be hit twice or get the value it had,
                // so a round can leave the stream undamaged.
                for (int i = 0, n = int(rng.bounded(1, 8)); i < n; ++i)
                    stream[qsizetype(rng.bounded(int(stream.size())))] = char(rng.bounded(256));
            }
            TDeflate64Decoder decoder(sourceOf(stream, qint64(rng.bounded(1, 70000))));
            try {
                // The cap, 16 times 192 KiB or 3 MiB, keeps a damaged stream that expands far too
                // much from running on. Any other exception type is not caught and fails the test.
                decodeAll(decoder, qint64(rng.bounded(1, 200000)), 16 * e->original.size());
            } catch (const EDeflate64Error &) {
                ++errors;
            }
        }
        // Not every round must fail: raw Deflate64 has no checksum, so a changed literal can
        // decode without complaint. Some damage has to be noticed, though.
        QVERIFY(errors > 0);
    }

    // The scan's own zip reader hands deflate64 entries to the decoder too,
    // and checks their CRC.
    void scanReaderDecodes()
    {
        if (!FSkipReason.isEmpty())
            QSKIP(qPrintable(FSkipReason));
        TZipDirectory zip;
        zip.Open(FDir.filePath(QStringLiteral("books.zip")));
        // Equal counts, together with the lookup of each name below, show that the reader lists
        // the same entries as libzip.
        QCOMPARE(zip.Records().size(), std::size_t(FEntries.size()));
        for (std::size_t i = 0; i < zip.Records().size(); ++i) {
            const TZipDirectory::TRecord &record = zip.Records()[i];
            const TEntry *e = entry(QString::fromUtf8(record.name.data(), qsizetype(record.name.size())));
            QVERIFY(e);
            QCOMPARE(record.method, quint16(ZIP_CM_DEFLATE64));
            QVERIFY(zip.ReadEntry(i, 64 * 1024 * 1024) == e->original);
        }
    }

    void refusesASourceClaimingTooMuch_data()
    {
        QTest::addColumn<qint64>("claim");
        QTest::newRow("more than asked") << qint64(1);
        QTest::newRow("negative") << qint64(-1);
    }

    void refusesASourceClaimingTooMuch()
    {
        QFETCH(qint64, claim);
        TDeflate64Decoder decoder([claim](char *ABuffer, std::int64_t ASize) -> std::int64_t {
            // The buffer is filled as far as it goes, so the returned count is the one thing wrong
            // with this source.
            memset(ABuffer, 0, size_t(ASize));
            // A claim of -1 is returned as it is; a claim of 1 becomes one byte more than was
            // asked for, whatever ASize is.
            return claim < 0 ? claim : ASize + claim;
        });
        char byte = 0;
        QVERIFY_THROWS_EXCEPTION(EDeflate64Error, decoder.Read(&byte, 1));
    }
};

// The tests need no GUI, so a core application is enough. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDeflate64)
#include "tst_Deflate64.moc"
