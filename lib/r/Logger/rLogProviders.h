// Log sinks ("providers"): the base class with the hold-back rule and the
// line format, the debugger-output sink and the rotating, buffered file sink.
#pragma once

#include "rLogMessage.h"
#include "rLoggerTypes.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class IrLogger;

// What the logger needs of a sink.
class IrLogProvider
{
public:
    virtual ~IrLogProvider() = default;

    virtual QString getName() const = 0;
    virtual std::shared_ptr<IrLogger> getLogger() const = 0;
    virtual bool getBuffered() const = 0;
    virtual int getBufferMaxMessages() const = 0;
    virtual quint16 getIndentationLevel() const = 0;
    // The sink keeps a non-owning reference and reads LogLevel and
    // CallerNameWidth from it.
    virtual void setLogger(const std::weak_ptr<IrLogger> &ALogger) = 0;
    virtual void setBuffered(bool ABuffered) = 0;
    virtual void setBufferMaxMessages(int AValue) = 0;
    virtual void setIndentationLevel(quint16 ALevel) = 0;
    // Turns a message into one line (without line terminator).
    virtual QString internalPrepareMessage(const IrLogMessage &ALogMessage) = 0;
    // Writes the message at once or holds it back, before returning.
    virtual void AddToQueue(const IrLogMessagePtr &ALogMessage) = 0;
    // Writes every held-back message, oldest first.
    virtual void Flush() = 0;
    // Discards every held-back message.
    virtual void Clear() = 0;
};

using IrLogProviderPtr = std::shared_ptr<IrLogProvider>;

// The base of every sink. A message of level Error or Exception first writes
// everything held back, then itself; a message whose level is at most the
// logger's LogLevel is written at once; any other is held back (up to
// BufferMaxMessages, dropping the oldest) while Buffered is true.
// A line is
//   [2024-05-01 10:15:30.123 rLog   4711 INFO   ] TMainForm       | > doPopulateDestination
class TrLogProvider : public virtual IrLogProvider
{
public:
    explicit TrLogProvider(const QString &AName);
    ~TrLogProvider() override;

    TrLogProvider(const TrLogProvider &) = delete;
    TrLogProvider &operator=(const TrLogProvider &) = delete;

    QString getName() const override { return FName; }
    std::shared_ptr<IrLogger> getLogger() const override;
    bool getBuffered() const override { return FBuffered.load(std::memory_order_relaxed); }
    int getBufferMaxMessages() const override { return FBufferMaxMessages.load(std::memory_order_relaxed); }
    quint16 getIndentationLevel() const override;
    void setLogger(const std::weak_ptr<IrLogger> &ALogger) override;
    void setBuffered(bool ABuffered) override { FBuffered.store(ABuffered, std::memory_order_relaxed); }
    // Stored as an unsigned 16-bit count (the value is taken modulo 65536).
    void setBufferMaxMessages(int AValue) override;
    void setIndentationLevel(quint16 ALevel) override;
    QString internalPrepareMessage(const IrLogMessage &ALogMessage) override;
    void AddToQueue(const IrLogMessagePtr &ALogMessage) override;
    void Flush() override;
    void Clear() override;

    // The thread identifier printed in each line; by default the operating
    // system's identifier of the thread that formats the line. Tests fix it.
    void setThreadIdSource(std::function<std::uint64_t()> ASource);

    // The header pattern for a caller column of AWidth characters.
    static QString HeaderFmt(int ACallerNameWidth);

protected:
    virtual QString getHeaderFmt() const;
    virtual QString getMessageFmt() const;
    // Writes one finished line; called under the sink's lock.
    virtual void internalWriteFormattedMessage(const QString &AFormattedMessage) = 0;

private:
    void doWrite(const IrLogMessage &ALogMessage);
    void doFlushHeldBack();
    QString doTimeText(const QDateTime &ATime);

    const QString FName;
    mutable std::mutex FLoggerLock;
    std::weak_ptr<IrLogger> FLogger;
    std::atomic<bool> FBuffered{true};
    std::atomic<quint16> FBufferMaxMessages{100};
    std::deque<IrLogMessagePtr> FBuffer;
    mutable std::recursive_mutex FLock;
    quint16 FIndentationLevel = 0;
    QString FIndentString = QStringLiteral(" ");
    std::function<std::uint64_t()> FThreadIdSource;
    // Per-line work that changes only with the locale or the caller width.
    QLocale FTimeLocale;
    QString FTimeSeparator;
    mutable int FHeaderWidth = -1;
    mutable QString FHeaderFmt;
};

// Sends each line to the developer-facing debugger output of the platform
// (see platform/DebugOutput.h).
class TLogOutputDebugStringsProvider final : public TrLogProvider
{
public:
    using TrLogProvider::TrLogProvider;

protected:
    void internalWriteFormattedMessage(const QString &AFormattedMessage) override;
};

class IrLogBufferedFileProvider : public virtual IrLogProvider
{
public:
    virtual QString getFileName() const = 0;
    virtual int getMaxFiles() const = 0;
    virtual qint64 getMaxFileSize() const = 0;
    virtual void setMaxFiles(int AValue) = 0;
    virtual void setMaxFileSize(qint64 AValue) = 0;
    // The current log file as a zip archive with one entry, in base64 lines
    // of 76 characters separated by CR LF. Throws when the file cannot be read.
    virtual QString AsCompressedBase64() = 0;
};

// Collects lines in memory and appends them to a log file in batches from a
// background thread: every FlushInterval (5000 ms) and as soon as 100 lines
// wait. Before a batch, a file of MaxFileSize bytes or more is rotated into
// <file>.1 ... <file>.<MaxFiles>. Destruction writes every queued line.
// Failures of file work lose that batch and are never reported to the
// logging threads.
//
// A full disk: a batch written only in part leaves a broken last line, so
// the next batch starts with a line break whenever the file does not end
// with one. The first batch that cannot be written whole is reported on the
// debugger output, and so is the first one written whole again, with the
// number of lines lost in between; the batches in between are lost quietly.
// A file that cannot be rotated (the file name cannot be freed) grows on up
// to twice MaxFileSize; then one marker line says that lines are dropped,
// and every batch is dropped until a rotation succeeds. Both the failing
// and the working again of the rotation are reported on the debugger output.
class TrLogBufferedFileProvider : public TrLogProvider, public IrLogBufferedFileProvider
{
public:
    static constexpr qint64 DefaultMaxFileSize = 5242880;
    static constexpr int DefaultMaxFiles = 5;
    static constexpr int FlushTriggerLines = 100;
    static constexpr std::chrono::milliseconds DefaultFlushInterval{5000};

    // AFileName is the log file itself, used exactly as given (its folder is
    // created when the first batch is written). AFlushInterval 0 switches the
    // periodic flush off.
    TrLogBufferedFileProvider(const QString &AName, const QString &AFileName,
                              std::chrono::milliseconds AFlushInterval = DefaultFlushInterval);
    ~TrLogBufferedFileProvider() override;

    QString getFileName() const override { return FFileName; }
    int getMaxFiles() const override { return FMaxFiles.load(std::memory_order_relaxed); }
    qint64 getMaxFileSize() const override { return FMaxFileSize.load(std::memory_order_relaxed); }
    void setMaxFiles(int AValue) override { FMaxFiles.store(AValue, std::memory_order_relaxed); }
    void setMaxFileSize(qint64 AValue) override { FMaxFileSize.store(AValue, std::memory_order_relaxed); }
    QString AsCompressedBase64() override;

    // Asks the background thread to write the queued lines; does nothing when
    // a flush is already pending or running.
    void RequestFlush();
    // Blocks until no background flush is pending or running (for orderly
    // shutdown of subclasses and for tests).
    void WaitForBackgroundFlush();
    // Number of lines queued but not yet taken by a flush.
    int QueuedLines() const;

protected:
    void internalWriteFormattedMessage(const QString &AFormattedMessage) override;
    // Appends a batch to the log file; virtual so that a test can hold a flush
    // in the middle of its work.
    // ABatch holds the lines as they go to the file: UTF-8, each ended by CR LF.
    virtual void doWriteQueueToFile(const QByteArray &ABatch);
    // Stops the background thread and writes what is queued; a subclass that
    // overrides doWriteQueueToFile calls it from its own destructor.
    void doShutdown();

private:
    void doFlush();
    // Rotates a file that has reached MaxFileSize; false when it has and its
    // name could not be freed.
    bool doRotateLogFile();
    void doDeleteOldestLogFile();
    void doShiftRotatedFiles();
    // A batch for a file that could not be rotated: written while the file
    // is below twice MaxFileSize, else dropped (true).
    bool doDropForGrowth(qint64 ALines);
    void doRotationWorks();
    // Appends the bytes, on a fresh line; the bytes written, -1 when the file
    // could not be opened, with the reason in AError.
    qint64 doAppend(const QByteArray &ABytes, QString &AError);
    // A line in the file's format, stamped now, for the sink's own notes.
    QString doOwnLine(const QString &AText, TrLogLevel ALevel);
    // Writes a note about the log file on the debugger output.
    void doReport(const QString &AText, TrLogLevel ALevel);
    void doWorker();

    const QString FFileName;
    const std::chrono::milliseconds FFlushInterval;
    mutable std::mutex FQueueCS;
    std::mutex FFileCS;
    // The queued lines, already encoded as they go to the file, so that a
    // batch is one buffer: the background thread then frees one block instead
    // of every line, and never competes with the logging threads' allocator.
    QByteArray FMessageQueue;
    int FQueuedLines = 0;
    std::atomic<qint64> FMaxFileSize{DefaultMaxFileSize};
    std::atomic<int> FMaxFiles{DefaultMaxFiles};
    std::atomic<int> FIsFlushing{0};
    // Failure states of the file work, guarded by FFileCS.
    bool FWriteFailing = false;
    qint64 FLinesLost = 0;
    bool FRotationFailing = false;
    bool FDropping = false;
    qint64 FLinesDropped = 0;

    std::mutex FWorkerLock;
    std::condition_variable FWorkerWake;
    std::condition_variable FFlushDone;
    bool FFlushRequested = false;
    bool FStopping = false;
    bool FShutDown = false;
    std::thread FWorker;
};
