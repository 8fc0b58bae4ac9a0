// The buffered file sink: the 100-line trigger, one background flush at a
// time, the periodic flush, the final flush, rotation, failures of file work
// and the zipped base64 export.
#include "LogCapture.h"
#include "rLogger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <condition_variable>
#include <mutex>

namespace {

QByteArray readAll(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    if (!content.endsWith("\r\n"))
        return {QStringLiteral("<file does not end with CR LF>")};
    for (const QByteArray &line : content.chopped(1).split('\n')) {
        if (!line.endsWith('\r'))
            return {QStringLiteral("<line without CR LF>")};
        messages << LogMessagePart(QString::fromUtf8(line.chopped(1)));
    }
    return messages;
}

QStringList numbered(int AFrom, int ATo)
{
    QStringList list;
    for (int i = AFrom; i <= ATo; ++i)
        list << QStringLiteral("line %1").arg(i);
    return list;
}

// A file sink whose first batch write waits until the test opens the gate.
class TGatedFileProvider : public TrLogBufferedFileProvider
{
public:
    using TrLogBufferedFileProvider::TrLogBufferedFileProvider;
    ~TGatedFileProvider() override
    {
        Open();
        doShutdown();
    }
    void WaitUntilHeld()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FHeld; });
    }
    void Open()
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    QList<qsizetype> Batches() const
    {
        std::lock_guard lock(FMutex);
        return FBatches;
    }

protected:
    void doWriteQueueToFile(const QByteArray &ABatch) override
    {
        {
            std::unique_lock lock(FMutex);
            FBatches.append(ABatch.count("\r\n"));
            FHeld = true;
            FChanged.notify_all();
            FChanged.wait(lock, [this] { return FOpen; });
        }
        TrLogBufferedFileProvider::doWriteQueueToFile(ABatch);
    }

private:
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
    QString logPath(const QString &ATest) const
    {
        return FTemp.filePath(ATest + QStringLiteral("/Vantor AB/Tellmo Vuzoruzize/logs"));
    }

private slots:
    void hundredthLineRequestsFlush()
    {
        const QString path = logPath(QStringLiteral("trigger"));
        TLogCaptureScope scope;
        auto file =
            std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path, std::chrono::milliseconds(0));
        scope.logger->AddProvider(file);
        for (const QString &line : numbered(1, 99))
            scope.logger->Information(line);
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
        for (const QString &line : numbered(1, 100))
            scope.logger->Information(line);
        file->WaitUntilHeld();

        // The flush has taken its batch and is still writing: lines keep
        // queueing without waiting, and no second flush starts.
        for (const QString &line : numbered(101, 250))
            scope.logger->Information(line);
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
        auto file =
            std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path, std::chrono::milliseconds(10));
        scope.logger->AddProvider(file);
        scope.logger->Information(QStringLiteral("alone"));
        QTRY_COMPARE_WITH_TIMEOUT(messagesInFile(path), QStringList{QStringLiteral("alone")}, 10000);
    }

    void destructionWritesQueuedLines()
    {
        const QString path = logPath(QStringLiteral("final"));
        {
            TLogCaptureScope scope(TrLogLevel::Information);
            auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path);
            scope.logger->AddProvider(file);
            for (const QString &line : numbered(1, 42))
                scope.logger->Information(line);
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
        const QByteArray current(currentSize, 'x');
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
                QVERIFY2(content.startsWith(current) && content.endsWith(line.toUtf8() + "\r\n") &&
                             content.size() == current.size() + batch.size() + 2,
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
        auto file =
            std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path, std::chrono::milliseconds(0));
        scope.logger->AddProvider(file);
        for (const QString &line : numbered(1, 100))
            scope.logger->Information(line); // never throws, never waits for the disk
        file->WaitForBackgroundFlush();
        QCOMPARE(file->QueuedLines(), 0);

        // Once the obstacle is gone, the next batch is written normally.
        if (folderIsFile)
            QVERIFY(QFile::remove(blocker));
        else
            QVERIFY(QDir(blocker).removeRecursively());
        for (const QString &line : numbered(101, 200))
            scope.logger->Information(line);
        file->WaitForBackgroundFlush();
        QCOMPARE(messagesInFile(path), numbered(101, 200));
    }

    void exportAsCompressedBase64()
    {
        const QString path = logPath(QStringLiteral("export"));
        TLogCaptureScope scope;
        auto file =
            std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path, std::chrono::milliseconds(0));
        scope.logger->AddProvider(file);
        for (const QString &line : numbered(1, 300))
            scope.logger->Information(line);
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
        const auto decoded =
            QByteArray::fromBase64Encoding(lines.join(QString()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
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
        auto file = std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), logPath(QStringLiteral("none")),
                                                                std::chrono::milliseconds(0));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, file->AsCompressedBase64());
    }
};

QTEST_GUILESS_MAIN(TestLogFileSink)
#include "tst_LogFileSink.moc"
