/*
 * Reads entries of a zip archive through a libzip handle that Open sets and Close drops. ReadEntry
 * loops over a TEntryStream, whose Read asks TEntryCheck how many bytes it may request, gets them
 * from readDecoded and reports them back for counting and checking. A stream reads through the
 * archive's handle, so the archive has to stay open while the stream is in use.
 */
#include "ZipArchive.h"

#include "rPaths.h"

#include <QFile>
#include <QFileInfo>

#include "Deflate64.h"

#include <libdeflate.h>
#include <zip.h>

namespace {
// The file type bits of a Unix mode, as zip archives made on Unix store it
// in the high half of an entry's external attributes.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixSymlink = 0120000;
} // namespace

EZipException::EZipException(const QString &AMessage, TKind AKind)
    : std::runtime_error(AMessage.toStdString())
    , FKind(AKind)
{
}

bool TZipEntryInfo::Readable() const
{
    return !encrypted && (method == Stored || method == Deflated || method == Deflate64);
}

TZipArchive::~TZipArchive()
{
    Close();
}

void TZipArchive::Open(const QString &AFileName)
{
    // Closed first, so a failure below leaves the object closed instead of on the former archive.
    Close();
    // Only plain files are archives; opening a FIFO named *.zip would block.
    const QFileInfo info(AFileName);
    if (!info.exists())
        throw EZipException(QStringLiteral("No such file"));
    if (!info.isFile())
        throw EZipException(QStringLiteral("Not a zip archive"));
    int error = 0;
    FArchive = zip_open(ToLibraryPath(AFileName).c_str(), ZIP_RDONLY, &error);
    if (!FArchive) {
        // Without a handle there is only an error code; its text is copied before zip_error_fini
        // frees what it may point to.
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        throw EZipException(message);
    }
}

void TZipArchive::Close()
{
    if (FArchive) {
        // Frees the handle without writing anything back.
        zip_discard(FArchive);
        FArchive = nullptr;
    }
}

// Throws with libzip's message for the open archive; AWhat is used only when no archive is open.
void TZipArchive::raise(const QString &AWhat) const
{
    QString message = AWhat;
    if (FArchive)
        message = QString::fromUtf8(zip_strerror(FArchive));
    throw EZipException(message);
}

std::int64_t TZipArchive::EntryCount() const
{
    if (!FArchive)
        raise(QStringLiteral("Archive not open"));
    return zip_get_num_entries(FArchive, ZIP_FL_UNCHANGED);
}

std::optional<std::int64_t> TZipArchive::Locate(const char *AName) const
{
    if (!FArchive)
        raise(QStringLiteral("Archive not open"));
    // Compares the stored bytes without converting the name's character set; a failure of any kind
    // counts as not found.
    const zip_int64_t index = zip_name_locate(FArchive, AName, ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0)
        return std::nullopt;
    return index;
}

std::uint64_t TZipArchive::RecordedSize(std::int64_t AIndex) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!FArchive || zip_stat_index(FArchive, zip_uint64_t(AIndex), ZIP_FL_UNCHANGED, &st) < 0)
        raise(QStringLiteral("Cannot read entry"));
    // An unrecorded size counts as 0, so ReadEntry reserves nothing and leaves the limit to the
    // stream.
    return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

TZipEntryInfo TZipArchive::EntryInfo(std::int64_t AIndex) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!FArchive || zip_stat_index(FArchive, zip_uint64_t(AIndex), ZIP_FL_UNCHANGED, &st) < 0)
        raise(QStringLiteral("Cannot read entry"));
    TZipEntryInfo info;
    const char *name = zip_get_name(FArchive, zip_uint64_t(AIndex), ZIP_FL_ENC_GUESS);
    info.name = name ? QString::fromUtf8(name) : QString();
    info.method = (st.valid & ZIP_STAT_COMP_METHOD) ? std::uint16_t(st.comp_method) : 0;
    info.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    info.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    info.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes 0xA1FF0000 have the high half 0120777 in octal, whose type bits are 0120000: a
    // link. If the attributes cannot be read, link stays false.
    if (zip_file_get_external_attributes(FArchive, zip_uint64_t(AIndex), 0, &system, &attributes) == 0)
        info.link = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixSymlink;
    return info;
}

QByteArray TZipArchive::ReadEntry(std::int64_t AIndex, std::int64_t AMaxBytes) const
{
    const std::uint64_t recorded = RecordedSize(AIndex);
    // Refused on the recorded size before anything is reserved; the stream's own limit catches
    // data that turns out longer.
    if (recorded > std::uint64_t(AMaxBytes))
        throw EZipException(QStringLiteral("Entry too large"));
    TEntryStream stream(*this, AIndex, AMaxBytes);
    QByteArray data;
    data.reserve(qsizetype(recorded));
    char buffer[16 * 1024];
    // Runs until Read gives 0, because the checks on the whole entry are made at its end.
    while (const std::int64_t n = stream.Read(buffer, sizeof buffer))
        data.append(buffer, qsizetype(n));
    return data;
}

TZipArchive::TEntryStream::TEntryStream(const TZipArchive &AArchive, std::int64_t AIndex, std::int64_t AMaxBytes)
    : FCheck(AMaxBytes)
{
    const TZipEntryInfo info = AArchive.EntryInfo(AIndex);
    if (info.encrypted)
        throw EZipException(QStringLiteral("Encrypted entry"), EZipException::TKind::Unsupported);
    if (!info.Readable())
        throw EZipException(QStringLiteral("Compression method %1 not supported").arg(info.method),
                            EZipException::TKind::Unsupported);
    // Stored data is read as it lies in the archive and its CRC computed
    // here with libdeflate's, several times faster than zlib's that libzip
    // uses: a book is mostly stored audio. libzip hands deflate64 data over
    // raw too; our decoder inflates it. Deflated entries go through libzip,
    // which checks their CRC.
    const bool deflate64 = info.method == TZipEntryInfo::Deflate64;
    const bool checkHere = deflate64 || info.method == TZipEntryInfo::Stored;
    // With ZIP_FL_COMPRESSED libzip hands over the bytes as stored; with 0 it decodes them.
    FFile = zip_fopen_index(AArchive.FArchive, zip_uint64_t(AIndex), checkHere ? ZIP_FL_COMPRESSED : 0);
    if (!FFile)
        AArchive.raise(QStringLiteral("Cannot open entry"));
    if (checkHere)
        FCheck.Expect(info.crc, info.size);
    if (deflate64) {
        // The callback keeps this, so the stream must stay where it was built; its copying is
        // deleted.
        FDeflate64 = std::make_unique<TDeflate64Decoder>([this](char *ARaw, std::int64_t ASize) {
            const zip_int64_t n = zip_fread(FFile, ARaw, zip_uint64_t(ASize));
            if (n < 0)
                throw EZipException(QString::fromUtf8(zip_file_strerror(FFile)));
            return std::int64_t(n);
        });
    }
}

TZipArchive::TEntryStream::~TEntryStream()
{
    // The decoder's callback reads from FFile, so the decoder goes first.
    FDeflate64.reset();
    if (FFile)
        zip_fclose(FFile);
}

std::int64_t TZipArchive::TEntryStream::readDecoded(char *ABuffer, std::int64_t ASize)
{
    std::int64_t n = 0;
    if (FDeflate64) {
        try {
            n = FDeflate64->Read(ABuffer, ASize);
        } catch (const EDeflate64Error &e) {
            // Translated, so callers meet the decoder's faults as EZipException too.
            throw EZipException(QString::fromUtf8(e.what()));
        }
    } else {
        n = zip_fread(FFile, ABuffer, zip_uint64_t(ASize));
        if (n < 0) {
            const bool crc = zip_error_code_zip(zip_file_get_error(FFile)) == ZIP_ER_CRC;
            throw EZipException(QString::fromUtf8(zip_file_strerror(FFile)),
                                crc ? EZipException::TKind::Crc : EZipException::TKind::Other);
        }
    }
    return n;
}

std::int64_t TZipArchive::TEntryStream::Read(char *ABuffer, std::int64_t ASize)
{
    const std::int64_t asked = FCheck.Asked(ASize);
    // ASize has to be above 0: FCheck takes a zero count as the end of the data and would compare
    // the CRC too early.
    const std::int64_t n = asked > 0 ? readDecoded(ABuffer, asked) : 0;
    FCheck.Took(ABuffer, n);
    return n;
}

// Must come before the first Took, since bytes are added to the CRC only from then on.
void TEntryCheck::Expect(std::uint32_t ACrc, std::uint64_t ASize)
{
    FCheckData = true;
    FExpectedCrc = ACrc;
    FExpectedSize = ASize;
}

// With 100 bytes left and room for 4096 this gives 101, so a 101st byte shows itself. At INT64_MAX
// the extra byte is left out, as adding it would overflow.
std::int64_t TEntryCheck::Asked(std::int64_t ASize) const
{
    // The recorded size may lie: never ask for more than one byte past the
    // limit, and stop there.
    return std::min(ASize, FLeft < INT64_MAX ? FLeft + 1 : FLeft);
}

// Without Expect only the limit is counted, as for the deflated entries that libzip checks.
void TEntryCheck::Took(const char *ABuffer, std::int64_t AN)
{
    if (FCheckData) {
        if (AN > 0) {
            // A running CRC that starts from 0 and is continued from piece to piece.
            FCrc = std::uint32_t(libdeflate_crc32(FCrc, ABuffer, size_t(AN)));
            FRead += std::uint64_t(AN);
        } else if (FCrc != FExpectedCrc) {
            throw EZipException(QStringLiteral("CRC error"), EZipException::TKind::Crc);
        } else if (FRead != FExpectedSize) {
            // Data shorter or longer than the recorded size.
            throw EZipException(QStringLiteral("Zip archive inconsistent"));
        }
    }
    FLeft -= AN;
    // One byte past the limit brings FLeft to -1; a limit met exactly leaves 0 and passes.
    if (FLeft < 0)
        throw EZipException(QStringLiteral("Entry too large"), EZipException::TKind::TooLarge);
}
