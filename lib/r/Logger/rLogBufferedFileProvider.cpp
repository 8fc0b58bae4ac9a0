// The buffered file sink: lines are queued on the logging threads and
// appended to the log file in batches by one background thread.
#include "rLogProviders.h"

#include "rLogger.h"
#include "rPaths.h"

#include "DebugOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <limits>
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
    ZipArchive archive(zip_open(ToLibraryPath(archivePath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const std::string message = std::string("Cannot create zip archive: ") + zip_error_strerror(&details);
        zip_error_fini(&details);
        throw std::runtime_error(message);
    }
    zip_source_t *source = zip_source_buffer(archive.get(), AData.constData(), static_cast<zip_uint64_t>(AData.size()),
                                             0);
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
    : TrLogProvider(AName)
    , FFileName(AFileName)
    , FFlushInterval(AFlushInterval)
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
    qint64 lines = 0;
    {
        std::lock_guard guard(FQueueCS);
        if (FQueuedLines == 0)
            return;
        batch.swap(FMessageQueue);
        lines = FQueuedLines;
        FQueuedLines = 0;
    }
    std::lock_guard guard(FFileCS);
    // A folder that cannot be created shows as a failure to open the file.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    if (doRotateLogFile())
        doRotationWorks();
    else if (doDropForGrowth(lines))
        return;
    doWriteQueueToFile(batch);
}

bool TrLogBufferedFileProvider::doRotateLogFile()
{
    const QFileInfo file(FFileName);
    const qint64 maxFileSize = getMaxFileSize();
    if (!file.exists() || maxFileSize <= 0 || file.size() < maxFileSize)
        return true;
    doDeleteOldestLogFile();
    doShiftRotatedFiles();
    // Renames never overwrite: one whose target cannot be removed fails.
    return QFile::rename(FFileName, FFileName + QStringLiteral(".1"));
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

bool TrLogBufferedFileProvider::doDropForGrowth(qint64 ALines)
{
    // Losing a few batches is better than filling the disk with one file.
    const qint64 maxFileSize = getMaxFileSize();
    const qint64 limit = maxFileSize > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max()
                                                                              : 2 * maxFileSize;
    if (!FRotationFailing) {
        FRotationFailing = true;
        doReport(QStringLiteral("Log file \"%1\" cannot be rotated (it cannot be renamed to \"%1.1\"); once it "
                                "holds %2 bytes, log lines are dropped until it can")
                     .arg(FFileName)
                     .arg(limit),
                 TrLogLevel::Error);
    }
    if (QFileInfo(FFileName).size() < limit)
        return false;
    if (!FDropping) {
        FDropping = true;
        QString error;
        doAppend((doOwnLine(QStringLiteral("... log lines dropped: cannot rotate the log file"), TrLogLevel::Error)
                  + QStringLiteral("\r\n"))
                     .toUtf8(),
                 error);
    }
    FLinesDropped += ALines;
    return true;
}

void TrLogBufferedFileProvider::doRotationWorks()
{
    if (!FRotationFailing)
        return;
    const QString dropped = FLinesDropped > 0 ? QStringLiteral("; %1 log lines were dropped").arg(FLinesDropped)
                                              : QString();
    FRotationFailing = false;
    FDropping = false;
    FLinesDropped = 0;
    doReport(QStringLiteral("Log file \"%1\" is rotated again%2").arg(FFileName, dropped), TrLogLevel::Information);
}

qint64 TrLogBufferedFileProvider::doAppend(const QByteArray &ABytes, QString &AError)
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        AError = file.errorString();
        return -1;
    }
    // A short write leaves the reason unset; the next attempt fails with it,
    // or goes on when space was freed meanwhile.
    const auto writeAll = [&](const char *AData, qint64 ASize) {
        qint64 written = 0;
        while (written < ASize) {
            const qint64 n = file.write(AData + written, ASize - written);
            if (n <= 0) {
                AError = file.errorString();
                break;
            }
            written += n;
        }
        return written;
    };
    // A batch written only in part (a full disk) left half a line: the next
    // line must not be glued to it.
    const qint64 size = file.size();
    char last = '\n';
    if (size > 0 && file.seek(size - 1) && file.read(&last, 1) == 1 && last != '\n') {
        const QByteArray lineEnd = last == '\r' ? QByteArray("\n") : QByteArray("\r\n");
        if (writeAll(lineEnd.constData(), lineEnd.size()) != lineEnd.size())
            return 0;
    }
    return writeAll(ABytes.constData(), ABytes.size());
}

void TrLogBufferedFileProvider::doWriteQueueToFile(const QByteArray &ABatch)
{
    if (ABatch.isEmpty())
        return;
    QString error;
    const qint64 written = doAppend(ABatch, error);
    if (written == ABatch.size()) {
        if (FWriteFailing) {
            FWriteFailing = false;
            doReport(QStringLiteral("Log file \"%1\" is written again; %2 log lines were lost")
                         .arg(FFileName)
                         .arg(FLinesLost),
                     TrLogLevel::Information);
            FLinesLost = 0;
        }
        return;
    }
    // The batch is lost from its first line not written whole.
    const auto unwritten = ABatch.constBegin() + std::max<qint64>(written, 0);
    FLinesLost += std::count(unwritten, ABatch.constEnd(), '\n');
    if (!FWriteFailing) {
        FWriteFailing = true;
        doReport(QStringLiteral("Log file \"%1\" cannot be written (%2); log lines are lost until it can")
                     .arg(FFileName, error),
                 TrLogLevel::Error);
    }
}

QString TrLogBufferedFileProvider::doOwnLine(const QString &AText, TrLogLevel ALevel)
{
    const auto logger = getLogger();
    const QDateTime now = logger ? logger->getClock()->Now() : QDateTime::currentDateTime();
    // The text goes in as an argument: a file name may hold percent signs.
    return internalPrepareMessage(TrLogMessage(TrCaller(), QStringLiteral("%s"), {AText}, ALevel, now));
}

void TrLogBufferedFileProvider::doReport(const QString &AText, TrLogLevel ALevel)
{
    const QByteArray line = doOwnLine(AText, ALevel).toUtf8();
    platform::DebugOutput(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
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
