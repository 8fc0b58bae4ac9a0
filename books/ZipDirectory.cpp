/*
 * Reads a zip archive straight from the file, without libzip. Open runs readDirectory, which looks
 * for an end record near the file's end, readDirectoryFrom, which follows it to the central
 * directory, and walkDirectory, which fills FRecords; Locate, ReadEntry and TEntryStream work from
 * those records. A stream pulls compressed bytes through refill or readRaw, decodes them by the
 * entry's method and passes the result through TEntryCheck. Streams share the archive's file,
 * seeking before each read, and borrow its inflaters, so the archive must stay open and outlive
 * them.
 */
#include "ZipDirectory.h"

#include "Deflate64.h"

#include "RegularFiles.h"
#include "SettingsFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kZip64EndSize = 56;
constexpr std::uint64_t kZip64LocatorSize = 20;
constexpr std::uint64_t kRecordSize = 46;
constexpr std::uint64_t kLocalSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kEncryptedFlag = 0x0001;
// Most archives have no comment: the first read of the tail is small, and
// only when no end record lies in it is the longest comment's reach read.
constexpr std::uint64_t kFirstTail = 16 * 1024;
// The comment's length has 16 bits, and a zip64 locator stands right before the end record: 22 +
// 65535 + 20 = 65577 bytes.
constexpr std::uint64_t kLongestTail = kEndSize + 0xFFFF + kZip64LocatorSize;
constexpr std::uint64_t kChunk = 64 * 1024;

std::uint16_t u16(const char *AP)
{
    const auto *b = reinterpret_cast<const unsigned char *>(AP);
    return std::uint16_t(b[0] | (b[1] << 8));
}

// Built byte by byte, lowest first, so neither alignment nor the machine's byte order matters: 50
// 4B 05 06 in the file gives 0x06054b50.
std::uint32_t u32(const char *AP)
{
    const auto *b = reinterpret_cast<const unsigned char *>(AP);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

std::uint64_t u64(const char *AP)
{
    return std::uint64_t(u32(AP)) | (std::uint64_t(u32(AP + 4)) << 32);
}

[[noreturn]] void inconsistent()
{
    throw EZipException(QStringLiteral("Zip archive inconsistent"));
}

[[noreturn]] void notZip()
{
    throw EZipException(QStringLiteral("Not a zip archive"));
}

// Folds ASCII letters only, whatever the locale; other bytes have to be equal.
bool sameNameNoCase(std::string_view AA, std::string_view AB)
{
    if (AA.size() != AB.size())
        return false;
    for (std::size_t i = 0; i < AA.size(); ++i) {
        char x = AA[i];
        char y = AB[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Replaces the fields stored as all ones by the zip64 extra field's values,
// which come in this order for the fields that need them. A malformed extra
// area or a missing value makes the archive inconsistent.
void applyZip64(std::string_view AExtra, std::uint64_t &ASize, std::uint64_t &ACompressedSize,
                std::uint64_t &ALocalOffset, std::uint32_t &ADisk)
{
    // Settled before anything is replaced, because the extra field holds just the marked values,
    // packed: with only size and offset marked, the size is its bytes 0 to 7 and the offset its
    // bytes 8 to 15.
    const bool needSize = ASize == 0xFFFFFFFF;
    const bool needCompressed = ACompressedSize == 0xFFFFFFFF;
    const bool needOffset = ALocalOffset == 0xFFFFFFFF;
    const bool needDisk = ADisk == 0xFFFF;
    // With nothing marked the extra area is not parsed at all, whatever it holds.
    if (!needSize && !needCompressed && !needOffset && !needDisk)
        return;
    std::size_t pos = 0;
    while (AExtra.size() - pos >= 4) {
        const std::uint16_t id = u16(AExtra.data() + pos);
        const std::uint16_t length = u16(AExtra.data() + pos + 2);
        pos += 4;
        if (length > AExtra.size() - pos)
            inconsistent();
        if (id == kZip64ExtraId) {
            const char *field = AExtra.data() + pos;
            std::size_t left = length;
            const auto take = [&](std::uint64_t &AValue, std::size_t ABytes) {
                if (left < ABytes)
                    inconsistent();
                AValue = ABytes == 8 ? u64(field) : u32(field);
                field += ABytes;
                left -= ABytes;
            };
            if (needSize)
                take(ASize, 8);
            if (needCompressed)
                take(ACompressedSize, 8);
            if (needOffset)
                take(ALocalOffset, 8);
            if (needDisk) {
                std::uint64_t value = 0;
                take(value, 4);
                ADisk = std::uint32_t(value);
            }
            return;
        }
        pos += length;
    }
    inconsistent();
}

} // namespace

// Owns one zlib stream. It cannot be copied, as zlib's state refers back to the z_stream it was
// set up with; it is handed around by pointer instead.
struct TZipDirectory::TInflater
{
    z_stream stream{};
    bool ready = false;

    TInflater()
    {
        // Negative window bits select raw deflate: zip entries carry no zlib header or checksum
        // trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw EZipException(QStringLiteral("Memory allocation failure"));
        ready = true;
    }
    ~TInflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    TInflater(const TInflater &) = delete;
    TInflater &operator=(const TInflater &) = delete;
};

void TZipDirectory::Open(const QString &AFileName)
{
    Close();
    // Only plain files are archives; opening a FIFO named *.zip would block.
    const platform::FileKind kind = platform::KindOfFile(ToFilePath(AFileName));
    if (kind == platform::FileKind::Missing)
        throw EZipException(QStringLiteral("No such file"));
    if (kind != platform::FileKind::Regular)
        notZip();
    auto file = std::make_unique<QFile>(AFileName);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EZipException(QStringLiteral("Can't open file: %1").arg(file->errorString()));
    FFile = std::move(file);
    try {
        FSize = std::uint64_t(std::max<qint64>(FFile->size(), 0));
        readDirectory();
    } catch (...) {
        // A failed Open leaves the object closed, with no half-read directory.
        Close();
        throw;
    }
}

// Defined here, where TInflater is complete: the pointers in FSpareInflaters need its destructor.
TZipDirectory::TZipDirectory() = default;
TZipDirectory::~TZipDirectory() = default;

void TZipDirectory::Close()
{
    FFile.reset();
    FSize = 0;
    // The buffers keep their memory for the next archive of the scan.
    FTail.resize(0);
    FTailOffset = 0;
    FDirectory.resize(0);
    // Spare inflaters are kept as well: they were reset on return and hold nothing of the archive.
    FRecords.clear();
}

// Changes FSpareInflaters although const, and readAt moves the file position likewise, without a
// lock: one object is not for several threads at once.
std::unique_ptr<TZipDirectory::TInflater> TZipDirectory::takeInflater() const
{
    if (FSpareInflaters.empty())
        return std::make_unique<TInflater>();
    std::unique_ptr<TInflater> inflater = std::move(FSpareInflaters.back());
    FSpareInflaters.pop_back();
    return inflater;
}

// inflateReset keeps the raw mode chosen at set-up. An inflater that fails to reset, or comes when
// two are already kept, is freed on return.
void TZipDirectory::giveBack(std::unique_ptr<TInflater> AInflater) const
{
    // Kept rather than freed: zlib's state and window are 40 KiB, allocated
    // and freed for every entry otherwise.
    if (inflateReset(&AInflater->stream) == Z_OK && FSpareInflaters.size() < 2)
        FSpareInflaters.push_back(std::move(AInflater));
}

// The view points into FTail or into AScratch and holds only until that buffer changes, so a
// caller that keeps the bytes compares the pointer and copies if need be.
std::string_view TZipDirectory::readAt(std::uint64_t AOffset, std::uint64_t ASize, QByteArray &AScratch) const
{
    // Compared by subtraction, since AOffset + ASize could wrap with values from a damaged
    // archive.
    if (AOffset > FSize || ASize > FSize - AOffset)
        inconsistent();
    // The tail reaches to the file's end, so a range that starts in it lies in it whole; one that
    // begins before it is read from the file.
    if (AOffset >= FTailOffset && !FTail.isEmpty())
        return std::string_view(FTail.constData() + (AOffset - FTailOffset), ASize);
    AScratch.resize(qsizetype(ASize));
    if (!FFile->seek(qint64(AOffset)) || FFile->read(AScratch.data(), qint64(ASize)) != qint64(ASize))
        throw EZipException(QStringLiteral("Read error"));
    return std::string_view(AScratch.constData(), ASize);
}

void TZipDirectory::readDirectory()
{
    if (FSize < kEndSize)
        notZip();
    std::optional<EZipException> firstError;
    // End records at or after this offset have been tried.
    std::uint64_t tried = FSize;
    for (const std::uint64_t reach : {kFirstTail, kLongestTail}) {
        const std::uint64_t length = std::min(FSize, reach);
        // A file of 10000 bytes is read whole in the first pass, so tried is 0 and the second pass
        // would find nothing new.
        if (FSize - length >= tried)
            break;
        FTail.resize(0);
        FTailOffset = FSize - length;
        // Filled outside FTail and swapped in when complete, so readAt never serves a half-read
        // tail; the swap keeps the buffer's memory.
        QByteArray tail;
        tail.swap(FTail);
        tail.resize(qsizetype(length));
        if (!FFile->seek(qint64(FTailOffset)) || FFile->read(tail.data(), qint64(length)) != qint64(length))
            throw EZipException(QStringLiteral("Read error"));
        FTail.swap(tail);
        // The end record nearest to the file's end that leads to a sound
        // central directory wins; a signature inside a comment or inside
        // data leads nowhere and the one before it is tried.
        for (std::uint64_t pos = length - kEndSize + 1; pos-- > 0;) {
            // In a file of 100000 bytes the first pass starts at 83616 and the second at 34423,
            // where positions from 49193 on are skipped as tried.
            if (FTailOffset + pos >= tried || u32(FTail.constData() + pos) != kEndSignature)
                continue;
            try {
                readDirectoryFrom(FTailOffset + pos);
                return;
            } catch (const EZipException &e) {
                FRecords.clear();
                FDirectory.resize(0);
                // The error kept is that of the candidate nearest the file's end; it is reported
                // if none succeeds.
                if (!firstError)
                    firstError = e;
            }
        }
        tried = FTailOffset;
    }
    if (firstError)
        throw *firstError;
    notZip();
}

void TZipDirectory::readDirectoryFrom(std::uint64_t AEndRecordOffset)
{
    QByteArray scratch;
    const std::string_view end = readAt(AEndRecordOffset, kEndSize, scratch);
    // The fields are copied out before the next readAt, which may overwrite scratch and with it
    // the bytes that end points to.
    std::uint64_t disk = u16(end.data() + 4);
    std::uint64_t directoryDisk = u16(end.data() + 6);
    std::uint64_t entriesHere = u16(end.data() + 8);
    std::uint64_t entries = u16(end.data() + 10);
    std::uint64_t directorySize = u32(end.data() + 12);
    std::uint64_t directoryOffset = u32(end.data() + 16);
    // The directory has to end at or before this point: the end record or, with zip64, the zip64
    // end record.
    std::uint64_t directoryEnd = AEndRecordOffset;
    const std::string_view locator = AEndRecordOffset >= kZip64LocatorSize
                                         ? readAt(AEndRecordOffset - kZip64LocatorSize, kZip64LocatorSize, scratch)
                                         : std::string_view();
    if (!locator.empty() && u32(locator.data()) == kZip64LocatorSignature) {
        const std::uint64_t endOffset = u64(locator.data() + 8);
        if (u32(locator.data() + 4) != 0 || u32(locator.data() + 16) > 1)
            throw EZipException(QStringLiteral("Multi-disk zip archives not supported"));
        const std::uint64_t before = AEndRecordOffset - kZip64LocatorSize;
        // The 56 bytes must fit before the locator: if that stands at 1000, endOffset can be 944
        // at most.
        if (endOffset > before || kZip64EndSize > before - endOffset)
            inconsistent();
        const std::string_view end64 = readAt(endOffset, kZip64EndSize, scratch);
        if (u32(end64.data()) != kZip64EndSignature)
            inconsistent();
        // The zip64 values replace all the short ones, marked or not.
        disk = u32(end64.data() + 16);
        directoryDisk = u32(end64.data() + 20);
        entriesHere = u64(end64.data() + 24);
        entries = u64(end64.data() + 32);
        directorySize = u64(end64.data() + 40);
        directoryOffset = u64(end64.data() + 48);
        directoryEnd = endOffset;
    }
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries)
        throw EZipException(QStringLiteral("Multi-disk zip archives not supported"));
    // Each record takes at least 46 bytes, so a directory of 460 bytes cannot hold more than 10
    // entries. This bounds what walkDirectory reserves before it has seen a record.
    if (directoryOffset > directoryEnd || directorySize > directoryEnd - directoryOffset
        || directorySize > MaxDirectoryBytes || entries > directorySize / kRecordSize)
        inconsistent();
    walkDirectory(readAt(directoryOffset, directorySize, FDirectory), entries, directoryOffset);
}

void TZipDirectory::walkDirectory(std::string_view ADirectory, std::uint64_t ACount, std::uint64_t ADirectoryOffset)
{
    FRecords.clear();
    FRecords.reserve(std::size_t(ACount));
    // Entry streams take this as the limit their headers and data must end by.
    FDirectoryOffset = ADirectoryOffset;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < ACount; ++i) {
        if (ADirectory.size() - pos < kRecordSize)
            inconsistent();
        const char *p = ADirectory.data() + pos;
        if (u32(p) != kDirectorySignature)
            inconsistent();
        const std::size_t nameLength = u16(p + 28);
        const std::size_t extraLength = u16(p + 30);
        const std::size_t commentLength = u16(p + 32);
        if (nameLength + extraLength + commentLength > ADirectory.size() - pos - kRecordSize)
            inconsistent();
        TRecord record;
        record.flags = u16(p + 8);
        record.method = u16(p + 10);
        record.crc = u32(p + 16);
        record.compressedSize = u32(p + 20);
        record.size = u32(p + 24);
        std::uint32_t disk = u16(p + 34);
        record.localOffset = u32(p + 42);
        record.name = std::string_view(p + kRecordSize, nameLength);
        applyZip64(std::string_view(p + kRecordSize + nameLength, extraLength), record.size, record.compressedSize,
                   record.localOffset, disk);
        // Tested only after applyZip64, as a disk stored as 0xFFFF may stand for a zip64 value of
        // 0.
        if (disk != 0)
            throw EZipException(QStringLiteral("Multi-disk zip archives not supported"));
        FRecords.push_back(record);
        pos += kRecordSize + nameLength + extraLength + commentLength;
    }
}

// Searches in directory order, so the first of several equal names wins.
std::optional<std::size_t> TZipDirectory::Locate(std::string_view AName) const
{
    for (std::size_t i = 0; i < FRecords.size(); ++i) {
        if (sameNameNoCase(FRecords[i].name, AName))
            return i;
    }
    return std::nullopt;
}

QByteArray TZipDirectory::ReadEntry(std::size_t AIndex, std::int64_t AMaxBytes) const
{
    const std::uint64_t recorded = FRecords.at(AIndex).size;
    if (recorded > std::uint64_t(AMaxBytes))
        throw EZipException(QStringLiteral("Entry too large"));
    TEntryStream stream(*this, AIndex, AMaxBytes);
    QByteArray data;
    data.resize(qsizetype(recorded));
    qsizetype filled = 0;
    for (;;) {
        // Read needs room above 0, even for the call that only reports the end: a 5000-byte entry,
        // once full, grows to 21384 for that call and is cut back below.
        if (filled == data.size())
            data.resize(filled + 16 * 1024);
        const std::int64_t n = stream.Read(data.data() + filled, data.size() - filled);
        if (n == 0)
            break;
        filled += qsizetype(n);
    }
    data.resize(filled);
    return data;
}

TZipDirectory::TEntryStream::TEntryStream(const TZipDirectory &AArchive, std::size_t AIndex, std::int64_t AMaxBytes)
    : FArchive(AArchive)
    , FRecord(AArchive.FRecords.at(AIndex))
    , FCheck(AMaxBytes)
{
    FCheck.Expect(FRecord.crc, FRecord.size);
    if (FRecord.flags & kEncryptedFlag)
        throw EZipException(QStringLiteral("Encrypted entry"), EZipException::TKind::Unsupported);
    if (FRecord.method != TZipEntryInfo::Stored && FRecord.method != TZipEntryInfo::Deflated
        && FRecord.method != TZipEntryInfo::Deflate64)
        throw EZipException(QStringLiteral("Compression method %1 not supported").arg(FRecord.method),
                            EZipException::TKind::Unsupported);
    // The local header and the data must lie before the central directory.
    const std::uint64_t limit = AArchive.FDirectoryOffset;
    if (FRecord.localOffset > limit || kLocalSize > limit - FRecord.localOffset)
        inconsistent();
    // One read for the header and, usually, the whole of a small entry.
    const std::uint64_t guess = kLocalSize + FRecord.name.size() + 64 + std::min(FRecord.compressedSize, kChunk);
    // At least 30 bytes, as the check above leaves that much before the limit and the guess is
    // larger, so the fixed header can be read from head.
    const std::uint64_t first = std::min(guess, limit - FRecord.localOffset);
    const std::string_view head = AArchive.readAt(FRecord.localOffset, first, FInput);
    if (u32(head.data()) != kLocalSignature)
        inconsistent();
    // The lengths come from the local header itself, because its extra field may differ from the
    // directory's.
    const std::uint64_t headerSize = kLocalSize + u16(head.data() + 26) + u16(head.data() + 28);
    const std::uint64_t dataOffset = FRecord.localOffset + headerSize;
    if (dataOffset > limit || FRecord.compressedSize > limit - dataOffset)
        inconsistent();
    // What the first read gave of the data is kept; the rest is read on.
    const std::uint64_t ahead = headerSize < first ? std::min(first - headerSize, FRecord.compressedSize) : 0;
    // Data bytes read along with the header stay behind it in FInput. With a 40-byte header, 2000
    // compressed bytes and 2104 read, ahead is 2000: FInput is cut to 2040, FInputPos is 40 and
    // FRawLeft 0. A view into the tail is copied, since refill and inflate work on FInput.
    if (ahead == 0)
        FInput.resize(0);
    else if (head.data() != FInput.constData())
        FInput = QByteArray(head.data(), qsizetype(headerSize + ahead));
    else
        FInput.resize(qsizetype(headerSize + ahead));
    FInputPos = ahead == 0 ? 0 : qsizetype(headerSize);
    FRawOffset = dataOffset + ahead;
    FRawLeft = FRecord.compressedSize - ahead;

    // Which decoder is set later tells readDecoded the method; neither means stored.
    if (FRecord.method == TZipEntryInfo::Deflated)
        FInflater = AArchive.takeInflater();
    else if (FRecord.method == TZipEntryInfo::Deflate64)
        FDeflate64 = std::make_unique<TDeflate64Decoder>(
            [this](char *ARaw, std::int64_t ASize) { return readRaw(ARaw, ASize); });
}

TZipDirectory::TEntryStream::~TEntryStream()
{
    if (FInflater)
        FArchive.giveBack(std::move(FInflater));
}

// True when at least one compressed byte is waiting at FInputPos. FInput is overwritten only after
// its last byte has been used.
bool TZipDirectory::TEntryStream::refill()
{
    if (FInputPos < FInput.size())
        return true;
    if (FRawLeft == 0)
        return false;
    const std::uint64_t n = std::min(FRawLeft, kChunk);
    const std::string_view more = FArchive.readAt(FRawOffset, n, FInput);
    if (more.data() != FInput.constData())
        FInput = QByteArray(more.data(), qsizetype(n));
    FInputPos = 0;
    FRawOffset += n;
    FRawLeft -= n;
    return true;
}

std::int64_t TZipDirectory::TEntryStream::readRaw(char *ABuffer, std::int64_t ASize)
{
    // A big piece asked for with nothing read ahead (the copy's stored
    // audio) is read straight into the caller's buffer: no chunk copy.
    const std::uint64_t direct = std::min(FRawLeft, std::uint64_t(std::max<std::int64_t>(ASize, 0)));
    // Bytes read ahead must go out first, or the data would be out of order. With 300 KiB left and
    // room for 1 MiB, 300 KiB are read directly; a last 10 KiB goes through refill.
    if (FInputPos >= FInput.size() && direct >= kChunk) {
        // In range without readAt's test: the constructor checked that the compressed data ends no
        // later than the directory begins.
        if (!FArchive.FFile->seek(qint64(FRawOffset))
            || FArchive.FFile->read(ABuffer, qint64(direct)) != qint64(direct))
            throw EZipException(QStringLiteral("Read error"));
        FRawOffset += direct;
        FRawLeft -= direct;
        return std::int64_t(direct);
    }
    if (!refill())
        return 0;
    const qsizetype n = std::min<qsizetype>(qsizetype(ASize), FInput.size() - FInputPos);
    std::memcpy(ABuffer, FInput.constData() + FInputPos, std::size_t(n));
    FInputPos += n;
    return n;
}

std::int64_t TZipDirectory::TEntryStream::inflate(char *ABuffer, std::int64_t ASize)
{
    z_stream &z = FInflater->stream;
    // Goes round again when zlib took input but gave no output yet; 0 is returned only after the
    // final block.
    while (!FEnded) {
        // Once every compressed byte is taken, zlib may still hold output.
        const bool input = refill();
        const qsizetype from = FInputPos;
        z.next_in = input ? reinterpret_cast<Bytef *>(FInput.data() + FInputPos) : nullptr;
        z.avail_in = input ? uInt(FInput.size() - FInputPos) : 0;
        z.next_out = reinterpret_cast<Bytef *>(ABuffer);
        // avail_out is narrower than ASize, so one call offers at most 1 GiB.
        z.avail_out = uInt(std::min<std::int64_t>(ASize, 1 << 30));
        const int result = ::inflate(&z, Z_NO_FLUSH);
        if (input)
            FInputPos = qsizetype(reinterpret_cast<const char *>(z.next_in) - FInput.constData());
        const std::int64_t produced = reinterpret_cast<char *>(z.next_out) - ABuffer;
        // The final block can come with output; FEnded makes the call after it return 0.
        // Z_BUF_ERROR only says that zlib could do nothing, which the progress test below judges:
        // in an entry cut short no input is left, nothing is produced and the position stands
        // still.
        if (result == Z_STREAM_END)
            FEnded = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            throw EZipException(QStringLiteral("Compressed data invalid"));
        if (produced > 0)
            return produced;
        // No progress: the data ends before its final block, or is damaged.
        if (!FEnded && FInputPos == from)
            throw EZipException(QStringLiteral("Compressed data invalid"));
    }
    return 0;
}

std::int64_t TZipDirectory::TEntryStream::readDecoded(char *ABuffer, std::int64_t ASize)
{
    std::int64_t n = 0;
    if (FInflater) {
        n = inflate(ABuffer, ASize);
    } else if (FDeflate64) {
        try {
            n = FDeflate64->Read(ABuffer, ASize);
        } catch (const EDeflate64Error &e) {
            throw EZipException(QString::fromUtf8(e.what()));
        }
    } else {
        n = readRaw(ABuffer, ASize);
    }
    return n;
}

std::int64_t TZipDirectory::TEntryStream::Read(char *ABuffer, std::int64_t ASize)
{
    const std::int64_t asked = FCheck.Asked(ASize);
    const std::int64_t n = asked > 0 ? readDecoded(ABuffer, asked) : 0;
    // Called with 0 as well, since that is when the CRC and size are compared; a caller that stops
    // early gets no such check.
    FCheck.Took(ABuffer, n);
    return n;
}
