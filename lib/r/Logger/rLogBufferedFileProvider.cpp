// The buffered file sink: lines are queued on the logging threads and
// appended to the log file in batches by one background thread.
#include "rLogProviders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <stdexcept>

namespace {

struct ZipArchiveCloser
{
    void operator()(zip_t *AArchive) const { zip_discard(AArchive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

std::runtime_error zipError(const QString &AWhat, zip_t *AArchive)
{
    return std::runtime_error((AWhat + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(AArchive))).toStdString());
}

// A zip archive holding AData as its only entry AEntryName.
QByteArray zipOneEntry(const QString &AEntryName, const QByteArray &AData)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error(("Cannot create a temporary folder: " + folder.errorString()).toStdString());
    const QString archivePath = folder.filePath(QStringLiteral("export.zip"));
    int error = 0;
    ZipArchive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const std::string message = std::string("Cannot create zip archive: ") + zip_error_strerror(&details);
        zip_error_fini(&details);
        throw std::runtime_error(message);
    }
    zip_source_t *source =
        zip_source_buffer(archive.get(), AData.constData(), static_cast<zip_uint64_t>(AData.size()), 0);
    if (source == nullptr)
        throw zipError(QStringLiteral("Cannot add the log file to the archive"), archive.get());
    if (zip_file_add(archive.get(), AEntryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        throw zipError(QStringLiteral("Cannot add the log file to the archive"), archive.get());
    }
    if (zip_close(archive.get()) != 0)
        throw zipError(QStringLiteral("Cannot write zip archive"), archive.get());
    archive.release(); // closed successfully: zip_close freed it
    QFile written(archivePath);
    if (!written.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file \"" + archivePath + "\". " + written.errorString()).toStdString());
    return written.readAll();
}

// Base64 in lines of 76 characters separated by CR LF.
QString base64Lines(const QByteArray &AData)
{
    const QByteArray encoded = AData.toBase64();
    QString text;
    text.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += QString::fromLatin1(encoded.mid(i, 76));
    }
    return text;
}

} // namespace

TrLogBufferedFileProvider::TrLogBufferedFileProvider(const QString &AName, const QString &AFileName,
                                                     std::chrono::milliseconds AFlushInterval)
    : TrLogProvider(AName), FFileName(AFileName), FFlushInterval(AFlushInterval)
{
    FWorker = std::thread([this] { doWorker(); });
}

TrLogBufferedFileProvider::~TrLogBufferedFileProvider()
{
    doShutdown();
}

void TrLogBufferedFileProvider::doShutdown()
{
    {
        std::lock_guard guard(FWorkerLock);
        if (FShutDown)
            return;
        FShutDown = true;
        FStopping = true;
    }
    FWorkerWake.notify_all();
    // The worker finishes a flush it has begun before it ends.
    if (FWorker.joinable())
        FWorker.join();
    // A failure of the final flush loses its lines but never stops destruction.
    try {
        doFlush();
    } catch (...) {
    }
    FIsFlushing.store(0);
    {
        std::lock_guard guard(FWorkerLock);
        FFlushRequested = false;
    }
    FFlushDone.notify_all();
}

void TrLogBufferedFileProvider::doWorker()
{
    using clock = std::chrono::steady_clock;
    const bool periodic = FFlushInterval.count() > 0;
    auto nextTick = clock::now() + FFlushInterval;
    std::unique_lock lock(FWorkerLock);
    while (!FStopping) {
        if (FFlushRequested) {
            FFlushRequested = false;
            lock.unlock();
            // A failed flush loses its batch; the logging threads are never told.
            try {
                doFlush();
            } catch (...) {
            }
            FIsFlushing.store(0);
            lock.lock();
            FFlushDone.notify_all();
            continue;
        }
        if (!periodic) {
            FWorkerWake.wait(lock);
            continue;
        }
        FWorkerWake.wait_until(lock, nextTick);
        if (clock::now() >= nextTick) {
            nextTick = clock::now() + FFlushInterval;
            // The tick only requests a flush, exactly like the 100-line trigger.
            if (FIsFlushing.exchange(1) == 0)
                FFlushRequested = true;
        }
    }
}

void TrLogBufferedFileProvider::RequestFlush()
{
    if (FIsFlushing.exchange(1) != 0)
        return; // a flush is pending or running; it or the next one takes the lines
    {
        std::lock_guard guard(FWorkerLock);
        FFlushRequested = true;
    }
    FWorkerWake.notify_one();
}

void TrLogBufferedFileProvider::WaitForBackgroundFlush()
{
    std::unique_lock lock(FWorkerLock);
    FFlushDone.wait(lock, [this] { return FShutDown || (!FFlushRequested && FIsFlushing.load() == 0); });
}

int TrLogBufferedFileProvider::QueuedLines() const
{
    std::lock_guard guard(FQueueCS);
    return FQueuedLines;
}

void TrLogBufferedFileProvider::internalWriteFormattedMessage(const QString &AFormattedMessage)
{
    const QByteArray line = AFormattedMessage.toUtf8();
    int queued = 0;
    {
        std::lock_guard guard(FQueueCS);
        FMessageQueue += line;
        FMessageQueue += "\r\n";
        queued = ++FQueuedLines;
    }
    if (queued >= FlushTriggerLines)
        RequestFlush();
}

void TrLogBufferedFileProvider::doFlush()
{
    QByteArray batch;
    {
        std::lock_guard guard(FQueueCS);
        if (FQueuedLines == 0)
            return;
        batch.swap(FMessageQueue);
        FQueuedLines = 0;
    }
    std::lock_guard guard(FFileCS);
    // A folder that cannot be created shows as a failure to open the file.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    doRotateLogFile();
    doWriteQueueToFile(batch);
}

void TrLogBufferedFileProvider::doRotateLogFile()
{
    const QFileInfo file(FFileName);
    const qint64 maxFileSize = getMaxFileSize();
    if (!file.exists() || maxFileSize <= 0 || file.size() < maxFileSize)
        return;
    doDeleteOldestLogFile();
    doShiftRotatedFiles();
    // Renames never overwrite. When one fails (a file that cannot be removed),
    // the batch still goes to the current file, which grows past the limit,
    // rather than being lost.
    QFile::rename(FFileName, FFileName + QStringLiteral(".1"));
}

void TrLogBufferedFileProvider::doDeleteOldestLogFile()
{
    const QString oldest = FFileName + u'.' + QString::number(getMaxFiles());
    if (QFile::exists(oldest))
        QFile::remove(oldest);
}

void TrLogBufferedFileProvider::doShiftRotatedFiles()
{
    for (int n = getMaxFiles() - 1; n >= 1; --n) {
        const QString from = FFileName + u'.' + QString::number(n);
        if (QFile::exists(from))
            QFile::rename(from, FFileName + u'.' + QString::number(n + 1));
    }
}

void TrLogBufferedFileProvider::doWriteQueueToFile(const QByteArray &ABatch)
{
    if (ABatch.isEmpty())
        return;
    QFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return; // the batch is lost, as with any failure of file work
    file.write(ABatch);
}

QString TrLogBufferedFileProvider::AsCompressedBase64()
{
    // Logging waits while the export reads the file; lines still queued are
    // not part of it.
    std::lock_guard guard(FQueueCS);
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file \"" + FFileName + "\". " + file.errorString()).toStdString());
    const QByteArray content = file.readAll();
    return base64Lines(zipOneEntry(QFileInfo(FFileName).fileName(), content));
}
