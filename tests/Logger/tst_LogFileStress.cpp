// Four threads log into one file sink at once; after the sink is destroyed
// every line is in the file exactly once and in its thread's order.
#include "LogCapture.h"
#include "rLogger.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

class TestLogFileStress : public QObject
{
    Q_OBJECT
private slots:
    void fourThreadsIntoOneFile()
    {
        constexpr int kThreads = 4;
        constexpr int kLines = 20000;
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("logs/logs"));
        {
            auto logger = std::make_shared<TrLogger>();
            logger->setLogLevel(TrLogLevel::Debug);
            logger->AddProvider(std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), path,
                                                                            std::chrono::milliseconds(5)));
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([logger, t] {
                    for (int n = 0; n < kLines; ++n)
                        logger->Debug(QStringLiteral("thread %d line %d"), {t, n});
                });
            }
            for (auto &thread : threads)
                thread.join();
        } // the logger and its sink go here; the sink writes what is queued

        // More than 5 MiB were written, so the oldest lines are in rotated
        // files: read logs.5 ... logs.1, then logs.
        QByteArray content;
        for (int n = TrLogBufferedFileProvider::DefaultMaxFiles; n >= 0; --n) {
            QFile file(n == 0 ? path : path + u'.' + QString::number(n));
            if (file.open(QIODevice::ReadOnly))
                content += file.readAll();
        }
        QBuffer file(&content);
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::vector<int> next(kThreads, 0);
        int total = 0;
        while (!file.atEnd()) {
            const QByteArray raw = file.readLine();
            QVERIFY2(raw.endsWith("\r\n"), raw.constData());
            const QString message = LogMessagePart(QString::fromUtf8(raw.chopped(2)));
            const QStringList words = message.split(u' ');
            QCOMPARE(words.size(), 4);
            const int t = words.at(1).toInt();
            const int n = words.at(3).toInt();
            QVERIFY(t >= 0 && t < kThreads);
            QCOMPARE(n, next[t]); // each line once, in its thread's order
            ++next[t];
            ++total;
        }
        QCOMPARE(total, kThreads * kLines);
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(next[t], kLines);
    }
};

QTEST_GUILESS_MAIN(TestLogFileStress)
#include "tst_LogFileStress.moc"
