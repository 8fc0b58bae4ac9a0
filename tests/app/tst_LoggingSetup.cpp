// The program's logging as the main block sets it up: the log file in the
// private home and its first lines after a start.
#include "AppLogging.h"
#include "rLogger.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestLoggingSetup : public QObject
{
    Q_OBJECT

private slots:
    void logFileStartsWithTheSeparator();
};

void TestLoggingSetup::logFileStartsWithTheSeparator()
{
    const QString expected = QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                                 .filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize/logs"));
    QCOMPARE(LogFileName(), expected);
    // Lines of an earlier run would push this start's lines away from index 0 and 1. A missing
    // file is no error, so the result is ignored.
    QFile::remove(expected);

    SetupLogging();
    Logger()->Debug(QStringLiteral("Debug lines are written too"));
    Logger()->Flush();

    IrLogProviderPtr provider;
    // Both lookups fill the same pointer; the order matters, as the file provider must be the one
    // left for the cast below.
    QVERIFY(Logger()->TryGetProvider(QStringLiteral("DEBUGSTR"), provider));
    QVERIFY(Logger()->TryGetProvider(QStringLiteral("FILE"), provider));
    auto fileSink = std::dynamic_pointer_cast<TrLogBufferedFileProvider>(provider);
    QVERIFY(fileSink);
    QCOMPARE(fileSink->getFileName(), expected);
    // The provider buffers and writes in the background, so the file is read after the flush was
    // asked for and waited for.
    fileSink->RequestFlush();
    fileSink->WaitForBackgroundFlush();
    QCOMPARE(Logger()->getLogLevel(), TrLogLevel::Debug);
    QVERIFY(Logger()->getEnabled());

    QFile file(expected);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(expected));
    // Skipping empty parts drops the piece after the last line break.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines.at(0).contains(QStringLiteral("-- Farlo starting up ---")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("Debug lines are written too")), qPrintable(lines.at(1)));
}

QTEST_GUILESS_MAIN(TestLoggingSetup)
#include "tst_LoggingSetup.moc"
