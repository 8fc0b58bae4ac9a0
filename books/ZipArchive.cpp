#include "ZipArchive.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>


EZipException::EZipException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

TZipArchive::~TZipArchive()
{
    Close();
}

void TZipArchive::Open(const QString &fileName)
{
    Close();
    // Only plain files are archives; opening a FIFO named *.zip would block.
    const QFileInfo info(fileName);
    if (!info.exists())
        throw EZipException(QStringLiteral("No such file"));
    if (!info.isFile())
        throw EZipException(QStringLiteral("Not a zip archive"));
    int error = 0;
    FArchive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!FArchive) {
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
        zip_discard(FArchive);
        FArchive = nullptr;
    }
}

void TZipArchive::raise(const QString &what) const
{
    QString message = what;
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

std::optional<std::int64_t> TZipArchive::Locate(const char *name) const
{
    if (!FArchive)
        raise(QStringLiteral("Archive not open"));
    const zip_int64_t index = zip_name_locate(FArchive, name, ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0)
        return std::nullopt;
    return index;
}

std::uint64_t TZipArchive::RecordedSize(std::int64_t index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!FArchive || zip_stat_index(FArchive, zip_uint64_t(index), ZIP_FL_UNCHANGED, &st) < 0)
        raise(QStringLiteral("Cannot read entry"));
    return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

QByteArray TZipArchive::ReadEntry(std::int64_t index, std::int64_t maxBytes) const
{
    const std::uint64_t recorded = RecordedSize(index);
    if (recorded > std::uint64_t(maxBytes))
        throw EZipException(QStringLiteral("Entry too large"));
    TEntryStream stream(*this, index, maxBytes);
    QByteArray data;
    data.reserve(qsizetype(recorded));
    char buffer[16 * 1024];
    while (const std::int64_t n = stream.Read(buffer, sizeof buffer))
        data.append(buffer, qsizetype(n));
    return data;
}

TZipArchive::TEntryStream::TEntryStream(const TZipArchive &archive, std::int64_t index, std::int64_t maxBytes)
    : FLeft(maxBytes)
{
    FFile = zip_fopen_index(archive.FArchive, zip_uint64_t(index), 0);
    if (!FFile)
        archive.raise(QStringLiteral("Cannot open entry"));
}

TZipArchive::TEntryStream::~TEntryStream()
{
    if (FFile)
        zip_fclose(FFile);
}

std::int64_t TZipArchive::TEntryStream::Read(char *buffer, std::int64_t size)
{
    // The recorded size may lie: stop once the limit is passed.
    const zip_int64_t n = zip_fread(FFile, buffer, zip_uint64_t(size));
    if (n < 0)
        throw EZipException(QString::fromUtf8(zip_file_strerror(FFile)));
    FLeft -= n;
    if (FLeft < 0)
        throw EZipException(QStringLiteral("Entry too large"));
    return n;
}
