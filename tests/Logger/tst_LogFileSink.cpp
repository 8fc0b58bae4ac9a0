// The buffered file sink: the 100-line trigger, one background flush at a
// time, the periodic flush, the final flush, rotation, failures of file work,
// a full disk, a file that cannot be rotated and the zipped base64 export.
#include "LogCapture.h"
#include "rLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <condition_variable>
#include <mutex>

#include <csignal>
#include <sys/resource.h>

namespace {

// A file that is missing or cannot be opened gives the same empty array as an empty file; callers
// that care check for existence separately.
QByteArray readAll(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE in here marks the test as failed but returns only from this helper,
// so the calling test goes on.
void writeFile(const QString &APath, const QByteArray &AContent)
{
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(AContent), AContent.size());
}

// The message parts of the lines of a log file, which must all end in CR LF.
QStringList messagesInFile(const QString &APath)
{
    const QByteArray content = readAll(APath);
    QStringList messages;
    if (content.isEmpty())
        return messages;
    // Errors come back as a list with one telling entry, so that the caller's QCOMPARE fails and
    // prints the reason.
    if (!content.endsWith("\r\n"))
        return {QStringLiteral("<file does not end with CR LF>")};
    // Dropping the last LF keeps split() from adding an empty line at the end: "a\r\nb\r\n"
    // becomes "a\r" and "b\r", and each piece can then be checked for its CR.
    for (const QByteArray &line : content.chopped(1).split('\n')) {
        if (!line.endsWith('\r'))
            return {QStringLiteral("<line without CR LF>")};
        messages << LogMessagePart(QString::fromUtf8(line.chopped(1)));
    }
    return messages;
}

// Both ends are included: numbered(101, 250) gives 150 lines.
QStringList numbered(int AFrom, int ATo)
{
    QStringList list;
    for (int i = AFrom; i <= ATo; ++i)
        list << QStringLiteral("line %1").arg(i);
    return list;
}

// Logs the numbered lines AFrom to ATo at level Information on the scope's
// logger.
void logNumbered(const TLogCaptureScope &AScope, int AFrom, int ATo)
{
    for (const QString &line : numbered(AFrom, ATo))
        AScope.logger->Information(line);
}

// A file sink on APath, added to the scope's logger, with its periodic flush
// every AFlushInterval (0: none).
std::shared_ptr<TrLogBufferedFileProvider>
addFileSink(TLogCaptureScope &AScope, const QString &APath,
            std::chrono::milliseconds AFlushInterval = TrLogBufferedFileProvider::DefaultFlushInterval)
{
    auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), APath, AFlushInterval);
    AScope.logger->AddProvider(file);
    return file;
}

// The lines a sink writes for these messages, with the capture scope's clock
// and thread id.
QStringList formattedLines(const QStringList &AMessages)
{
    TLogCaptureScope scope;
    for (const QString &message : AMessages)
        scope.logger->Information(message);
    return scope.Lines();
}

// Ten lines of the same length, for one batch.
QStringList batchLines(int ABatch)
{
    QStringList lines;
    for (int n = 1; n <= 10; ++n)
        lines
            << QStringLiteral("batch %1 line %2").arg(ABatch, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'));
    return lines;
}

const QString kDroppedMarker = QStringLiteral("... log lines dropped: cannot rotate the log file");

// Which part a test executable plays: the parent checks what a child, the
// same test function run in a process of its own, left behind.
bool isChild()
{
    return qEnvironmentVariableIsSet("TELLMO_LOGGER_CHILD");
}

struct TChildRun
{
    // -1 stands for a child that did not finish in time, -2 for one that crashed; any other value
    // is the exit code of the test run.
    int exitCode = -1;
    QString output;
    QStringList errorLines; // the debugger output
};

// Runs one test function in a child process with the debugger output on;
// ALogPath reaches it as TELLMO_TEST_LOG.
TChildRun runAsChild(const QString &AFunction, const QString &ALogPath)
{
    QProcess child;
    // The child gets the parent's whole environment plus three variables, so libraries and
    // settings are found as usual.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TELLMO_LOGGER_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TELLMO_DEBUG_OUTPUT"), QStringLiteral("1"));
    env.insert(QStringLiteral("TELLMO_TEST_LOG"), ALogPath);
    child.setProcessEnvironment(env);
    // The same executable is started with a function name as its argument, which makes Qt Test run
    // that function only.
    child.start(QCoreApplication::applicationFilePath(), {AFunction});
    TChildRun run;
    if (!child.waitForFinished(60000)) {
        // The second wait lets the killed process end before its QProcess object is destroyed.
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    // Empty lines are dropped, so that the size of the list is the number of reports.
    run.errorLines = QString::fromUtf8(child.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// A file sink whose first batch write waits until the test opens the gate.
class TGatedFileProvider : public TrLogBufferedFileProvider
{
public:
    using TrLogBufferedFileProvider::TrLogBufferedFileProvider;
    // The gate is opened first, because shutting down with a write still held would wait for ever.
    // doShutdown() is called here and not left to the base destructor, since by then the override,
    // the mutex and the condition variable would be gone.
    ~TGatedFileProvider() override
    {
        Open();
        doShutdown();
    }
    void WaitUntilHeld()
    {
        // FHeld stays true once set, so this returns at once if the write has already arrived.
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FHeld; });
    }
    void Open()
    {
        // The gate is not closed again; batches after the first pass straight through.
        std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    // The number of lines of each batch, in the order in which the writes began.
    QList<qsizetype> Batches() const
    {
        std::lock_guard lock(FMutex);
        return FBatches;
    }

protected:
    void doWriteQueueToFile(const QByteArray &ABatch) override
    {
        {
            // The lock covers only the bookkeeping and the wait. It is released before the real
            // write, so Batches() and Open() are not blocked by file work.
            std::unique_lock lock(FMutex);
            // Each line ends in CR LF, so counting these pairs counts the lines.
            FBatches.append(ABatch.count("\r\n"));
            FHeld = true;
            FChanged.notify_all();
            // The condition is checked under the lock, so it makes no difference whether Open() is
            // called before or after the write arrives here.
            FChanged.wait(lock, [this] { return FOpen; });
        }
        TrLogBufferedFileProvider::doWriteQueueToFile(ABatch);
    }

private:
    // Guards the fields below, which the test's thread and the flushing thread share; mutable
    // because Batches() is const.
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    bool FHeld = false;
    bool FOpen = false;
    QList<qsizetype> FBatches;
};

} // namespace

class TestLogFileSink : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp;
    // Nothing creates the folders in this path beforehand, so a sink that writes here must make
    // them itself. The last part, "logs", is the file and not a folder.
    QString logPath(const QString &ATest) const
    {
        return FTemp.filePath(ATest + QStringLiteral("/Vantor AB/Tellmo Vuzoruzize/logs"));
    }

private slots:
    void hundredthLineRequestsFlush()
    {
        const QString path = logPath(QStringLiteral("trigger"));
        TLogCaptureScope scope;
        const auto file = addFileSink(scope, path, std::chrono::milliseconds(0));
        logNumbered(scope, 1, 99);
        file->WaitForBackgroundFlush();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(file->QueuedLines(), 99);

        scope.logger->Information(QStringLiteral("line 100 åäö"));
        file->WaitForBackgroundFlush();
        QCOMPARE(file->QueuedLines(), 0);
        QStringList expected = numbered(1, 99);
        expected << QStringLiteral("line 100 åäö");
        QCOMPARE(messagesInFile(path), expected);
        QVERIFY(!readAll(path).startsWith("\xEF\xBB\xBF")); // UTF-8 without byte-order mark
    }

    void oneBackgroundFlushAtATime()
    {
        const QString path = logPath(QStringLiteral("gated"));
        TLogCaptureScope scope;
        auto file = std::make_shared<TGatedFileProvider>(QStringLiteral("FILE"), path, std::chrono::milliseconds(0));
        scope.logger->AddProvider(file);
        logNumbered(scope, 1, 100);
        file->WaitUntilHeld();

        // The flush has taken its batch and is still writing: lines keep
        // queueing without waiting, and no second flush starts.
        logNumbered(scope, 101, 250);
        QCOMPARE(file->QueuedLines(), 150);
        file->Open();
        file->WaitForBackgroundFlush();
        QCOMPARE(file->Batches(), QList<qsizetype>{100});
        QCOMPARE(file->QueuedLines(), 150);

        // The next trigger takes everything queued meanwhile.
        scope.logger->Information(QStringLiteral("line 251"));
        file->WaitForBackgroundFlush();
        QCOMPARE(file->Batches(), (QList<qsizetype>{100, 151}));
        QCOMPARE(messagesInFile(path), numbered(1, 251));
    }

    void periodicFlush()
    {
        const QString path = logPath(QStringLiteral("timer"));
        TLogCaptureScope scope;
        const auto file = addFileSink(scope, path, std::chrono::milliseconds(10));
        scope.logger->Information(QStringLiteral("alone"));
        QTRY_COMPARE_WITH_TIMEOUT(messagesInFile(path), QStringList{QStringLiteral("alone")}, 10000);
    }

    void destructionWritesQueuedLines()
    {
        const QString path = logPath(QStringLiteral("final"));
        {
            TLogCaptureScope scope(TrLogLevel::Information);
            auto file = addFileSink(scope, path);
            logNumbered(scope, 1, 42);
            scope.logger->Debug(QStringLiteral("held back, never written"));
            file.reset();
        } // the logger goes, and with it the only reference to the sink
        QCOMPARE(messagesInFile(path), numbered(1, 42));
    }

    void rotation_data()
    {
        QTest::addColumn<qint64>("maxFileSize");
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<qint64>("currentSize");
        QTest::addColumn<int>("rotatedBefore");
        // Contents after one batch of logs, logs.1, ... logs.6: "-" missing,
        // "CUR" the old current file, "NEW" the batch, "old n" the old logs.n.
        QTest::addColumn<QStringList>("expected");

        const qint64 limit = TrLogBufferedFileProvider::DefaultMaxFileSize;
        QTest::newRow("exactly at the limit")
            << limit << 5 << limit << 5 << QStringList{"NEW", "CUR", "old 1", "old 2", "old 3", "old 4", "-"};
        QTest::newRow("one byte below the limit")
            << limit << 5 << limit - 1 << 5 << QStringList{"CUR+NEW", "old 1", "old 2", "old 3", "old 4", "old 5", "-"};
        QTest::newRow("no rotated files yet")
            << limit << 5 << limit + 10 << 0 << QStringList{"NEW", "CUR", "-", "-", "-", "-", "-"};
        QTest::newRow("max size 0 never rotates")
            << qint64(0) << 5 << limit + 10 << 1 << QStringList{"CUR+NEW", "old 1", "-", "-", "-", "-", "-"};
        QTest::newRow("negative max size never rotates")
            << qint64(-1) << 5 << qint64(10) << 0 << QStringList{"CUR+NEW", "-", "-", "-", "-", "-", "-"};
        QTest::newRow("small limit, two files kept")
            << qint64(100) << 2 << qint64(100) << 3 << QStringList{"NEW", "CUR", "old 1", "old 3", "-", "-", "-"};
        QTest::newRow("old file that cannot move keeps the batch")
            << qint64(100) << 1 << qint64(100) << -1 << QStringList{"CUR+NEW", "blocked", "-", "-", "-", "-", "-"};
    }
    void rotation()
    {
        QFETCH(qint64, maxFileSize);
        QFETCH(int, maxFiles);
        QFETCH(qint64, currentSize);
        QFETCH(int, rotatedBefore);
        QFETCH(QStringList, expected);

        const QString path = logPath(QStringLiteral("rotation/") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The old current file ends its last line, as every file the sink
        // wrote whole does.
        const QByteArray current = QByteArray(currentSize - 2, 'x') + "\r\n";
        writeFile(path, current);
        for (int n = 1; n <= rotatedBefore; ++n)
            writeFile(path + u'.' + QString::number(n), "old " + QByteArray::number(n));
        if (rotatedBefore < 0) {
            // logs.1 is a non-empty folder: it can neither be removed nor replaced.
            QVERIFY(QDir().mkpath(path + QStringLiteral(".1/sub")));
            writeFile(path + QStringLiteral(".1/sub/f"), "blocked");
        }

        const QString line = QStringLiteral("the new batch");
        {
            TLogCaptureScope scope;
            auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path);
            file->setMaxFileSize(maxFileSize);
            file->setMaxFiles(maxFiles);
            scope.logger->AddProvider(file);
            scope.logger->Information(line);
        }
        QByteArray batch;
        {
            TLogCaptureScope again;
            batch = again.sink->internalPrepareMessage(TrLogMessage(TrCaller(), line, {}, TrLogLevel::Information))
                        .toUtf8();
        }
        for (int n = 0; n < expected.size(); ++n) {
            const QString name = n == 0 ? path : path + u'.' + QString::number(n);
            const QString want = expected.at(n);
            const QByteArray content = readAll(name);
            if (want == u'-') {
                QVERIFY2(!QFileInfo::exists(name), qPrintable(name));
            } else if (want == QStringLiteral("NEW")) {
                QCOMPARE(messagesInFile(name), QStringList{line});
            } else if (want == QStringLiteral("CUR")) {
                QVERIFY2(content == current, qPrintable(name));
            } else if (want == QStringLiteral("CUR+NEW")) {
                QVERIFY2(content.startsWith(current) && content.endsWith(line.toUtf8() + "\r\n")
                             && content.size() == current.size() + batch.size() + 2,
                         qPrintable(name));
            } else if (want == QStringLiteral("blocked")) {
                QCOMPARE(readAll(name + QStringLiteral("/sub/f")), QByteArray("blocked"));
            } else {
                QCOMPARE(content, want.toUtf8());
            }
        }
    }

    void failedFileWorkLosesOnlyThatBatch_data()
    {
        QTest::addColumn<bool>("folderIsFile");
        QTest::newRow("log folder cannot be created") << true;
        QTest::newRow("log file cannot be written") << false;
    }
    void failedFileWorkLosesOnlyThatBatch()
    {
        QFETCH(bool, folderIsFile);
        const QString base = FTemp.filePath(QStringLiteral("broken-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(base));
        const QString blocker = folderIsFile ? base + QStringLiteral("/logs-folder") : base + QStringLiteral("/logs");
        const QString path = base + (folderIsFile ? QStringLiteral("/logs-folder/logs") : QStringLiteral("/logs"));
        if (folderIsFile)
            writeFile(blocker, "a file where the folder should be");
        else
            QVERIFY(QDir().mkpath(blocker + QStringLiteral("/sub"))); // the log file is a folder

        TLogCaptureScope scope;
        const auto file = addFileSink(scope, path, std::chrono::milliseconds(0));
        logNumbered(scope, 1, 100); // never throws, never waits for the disk
        file->WaitForBackgroundFlush();
        QCOMPARE(file->QueuedLines(), 0);

        // Once the obstacle is gone, the next batch is written normally.
        if (folderIsFile)
            QVERIFY(QFile::remove(blocker));
        else
            QVERIFY(QDir(blocker).removeRecursively());
        logNumbered(scope, 101, 200);
        file->WaitForBackgroundFlush();
        QCOMPARE(messagesInFile(path), numbered(101, 200));
    }

    // A full disk (here: the file-size limit, so that writes fail with
    // EFBIG) cuts one batch short and refuses the next one whole. The line
    // cut in half is ended before the next batch, so no two lines are glued;
    // the failure and the recovery are reported once each on the debugger
    // output, the recovery with the number of lines lost.
    void fullDisk()
    {
        if (isChild()) {
            ::signal(SIGXFSZ, SIG_IGN);
            const QString path = qEnvironmentVariable("TELLMO_TEST_LOG");
            TLogCaptureScope scope;
            auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path,
                                                                    std::chrono::milliseconds(0));
            file->setThreadIdSource([] { return 4711; });
            scope.logger->AddProvider(file);
            const auto batch = [&](int AFrom) {
                logNumbered(scope, AFrom, AFrom + 99); // the 100th line starts the flush
                file->WaitForBackgroundFlush();
            };
            batch(1);
            // Room for half of the next batch's 51st line.
            const qint64 lineBytes = scope.Lines().constLast().toUtf8().size() + 2;
            rlimit unlimited{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
            rlimit full = unlimited;
            full.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size() + 50 * lineBytes + lineBytes / 2);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
            batch(101);
            batch(201);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
            batch(301);
            return;
        }

        const QString path = logPath(QStringLiteral("full-disk"));
        const TChildRun run = runAsChild(QStringLiteral("fullDisk"), path);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errorLines.join(u'\n')));

        const QStringList lines = formattedLines(numbered(1, 400));
        QByteArray expected;
        for (int i = 1; i <= 150; ++i)
            expected += lines.at(i - 1).toUtf8() + "\r\n";
        const QByteArray cut = lines.at(150).toUtf8() + "\r\n";
        expected += cut.left(cut.size() / 2) + "\r\n";
        for (int i = 301; i <= 400; ++i)
            expected += lines.at(i - 1).toUtf8() + "\r\n";
        QCOMPARE(readAll(path), expected);

        QStringList failed = run.errorLines.filter(QStringLiteral("cannot be written"));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).contains(QStringLiteral("ERROR  ]"))
                     && failed.at(0).endsWith(
                         QStringLiteral("| Log file \"%1\" cannot be written (File too large); log "
                                        "lines are lost until it can")
                             .arg(path)),
                 qPrintable(failed.at(0)));
        // Lines 151 (cut) to 200 and the refused batch 201 to 300.
        const QStringList again = run.errorLines.filter(QStringLiteral("is written again"));
        QCOMPARE(again.size(), 1);
        QVERIFY2(again.at(0).endsWith(
                     QStringLiteral("| Log file \"%1\" is written again; 150 log lines were lost").arg(path)),
                 qPrintable(again.at(0)));
        QCOMPARE(run.errorLines.size(), 2);
    }

    // When the log file's name cannot be freed (logs.1 is a folder that
    // cannot be removed or replaced, with root's rights too), the file grows
    // on until it reaches twice the maximum size; then one marker line is
    // written and batches are dropped, until a rotation succeeds again.
    void rotationThatCannotFreeTheName()
    {
        const qint64 maxFileSize = 2000;
        if (isChild()) {
            const QString path = qEnvironmentVariable("TELLMO_TEST_LOG");
            const QString blocker = path + QStringLiteral(".1");
            QVERIFY(QDir().mkpath(blocker + QStringLiteral("/sub")));
            writeFile(blocker + QStringLiteral("/sub/f"), "blocked");
            TLogCaptureScope scope;
            auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path,
                                                                    std::chrono::milliseconds(0));
            file->setThreadIdSource([] { return 4711; });
            file->setMaxFileSize(maxFileSize);
            file->setMaxFiles(1);
            scope.logger->AddProvider(file);
            const auto batch = [&](int ABatch) {
                for (const QString &line : batchLines(ABatch))
                    scope.logger->Information(line);
                file->RequestFlush();
                file->WaitForBackgroundFlush();
            };
            for (int b = 1; b <= 10; ++b)
                batch(b);
            QVERIFY(QDir(blocker).removeRecursively());
            batch(11);
            return;
        }

        const QString path = logPath(QStringLiteral("rotation-blocked"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const TChildRun run = runAsChild(QStringLiteral("rotationThatCannotFreeTheName"), path);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errorLines.join(u'\n')));

        // The old file: whole batches until it reached twice the maximum
        // size, then the marker.
        const qint64 batchBytes = 10 * (formattedLines(batchLines(1)).constFirst().toUtf8().size() + 2);
        const int written = static_cast<int>((2 * maxFileSize + batchBytes - 1) / batchBytes);
        QVERIFY(written < 10);
        QStringList expected;
        for (int b = 1; b <= written; ++b)
            expected += batchLines(b);
        expected << kDroppedMarker;
        QCOMPARE(messagesInFile(path + QStringLiteral(".1")), expected);
        QVERIFY(readAll(path + QStringLiteral(".1")).contains("ERROR  ]                 | " + kDroppedMarker.toUtf8()));
        // Rotated once the name could be freed; the new file holds the next batch.
        QCOMPARE(messagesInFile(path), batchLines(11));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".2")));

        const QStringList failed = run.errorLines.filter(QStringLiteral("cannot be rotated"));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).endsWith(QStringLiteral("| Log file \"%1\" cannot be rotated (it cannot be renamed to "
                                                      "\"%1.1\"); once it holds 4000 bytes, log lines are dropped "
                                                      "until it can")
                                           .arg(path)),
                 qPrintable(failed.at(0)));
        const QStringList again = run.errorLines.filter(QStringLiteral("is rotated again"));
        QCOMPARE(again.size(), 1);
        QVERIFY2(again.at(0).endsWith(QStringLiteral("| Log file \"%1\" is rotated again; %2 log lines were dropped")
                                          .arg(path)
                                          .arg((10 - written) * 10)),
                 qPrintable(again.at(0)));
        QCOMPARE(run.errorLines.size(), 2);
    }

    void exportAsCompressedBase64()
    {
        const QString path = logPath(QStringLiteral("export"));
        TLogCaptureScope scope;
        const auto file = addFileSink(scope, path, std::chrono::milliseconds(0));
        logNumbered(scope, 1, 300);
        file->WaitForBackgroundFlush();
        const QByteArray onDisk = readAll(path);
        QVERIFY(!onDisk.isEmpty());

        const QString text = file->AsCompressedBase64();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY(!lines.at(i).contains(u'\n') && !lines.at(i).contains(u'\r'));
            if (i + 1 < lines.size())
                QCOMPARE(lines.at(i).size(), 76);
            else
                QVERIFY(!lines.at(i).isEmpty() && lines.at(i).size() <= 76);
        }
        const auto decoded = QByteArray::fromBase64Encoding(lines.join(QString()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoded);

        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(decoded.decoded.constData(), decoded.decoded.size(), 0, &error);
        QVERIFY(source != nullptr);
        zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        QVERIFY2(archive != nullptr, zip_error_strerror(&error));
        QCOMPARE(zip_get_num_entries(archive, 0), zip_int64_t(1));
        QCOMPARE(QString::fromUtf8(zip_get_name(archive, 0, 0)), QStringLiteral("logs"));
        zip_stat_t stat;
        QCOMPARE(zip_stat_index(archive, 0, 0, &stat), 0);
        QByteArray content(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t *entry = zip_fopen_index(archive, 0, 0);
        QVERIFY(entry != nullptr);
        QCOMPARE(zip_fread(entry, content.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(entry);
        zip_close(archive);
        QCOMPARE(content, onDisk);
    }

    void exportOfUnwrittenFileFails()
    {
        // The sink gets no lines, so its file does not exist; the export has to throw instead of
        // returning an empty archive.
        auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), logPath(QStringLiteral("none")),
                                                                std::chrono::milliseconds(0));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, file->AsCompressedBase64());
    }
};

QTEST_GUILESS_MAIN(TestLogFileSink)
#include "tst_LogFileSink.moc"
