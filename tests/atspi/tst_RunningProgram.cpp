// The real program on a virtual display (Xvfb), used the way a screen-reader
// or keyboard user uses it: tellmo_ui.py finds the controls on the
// accessibility bus by their names, unmarks every book, marks two of three
// (one by a click, one with the arrow keys and Space), presses "Starta" and
// answers the question whether to erase the card with "Ja". On the way it
// lists every showing control without a name. Then this test reads the card,
// the download folder and the ejection the mock disk service received.
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kEraseQuestion = QStringLiteral("Vill du tömma minneskortet innan kopieringen startar?");

struct TBook
{
    QString fileName;
    QString id;
    QString title;
    QString author;
};

const QList<TBook> kBooks = {
    {QStringLiteral("Röda rummet.zip"), QStringLiteral("CA10231"), QStringLiteral("Röda rummet"),
     QStringLiteral("August Strindberg")},
    {QStringLiteral("Kallocain.zip"), QStringLiteral("CA42290"), QStringLiteral("Kallocain"),
     QStringLiteral("Karin Boye")},
    {QStringLiteral("Doktor Glas.zip"), QStringLiteral("CA53418"), QStringLiteral("Doktor Glas"),
     QStringLiteral("Hjalmar Söderberg")},
};
constexpr int kAudioFiles = 2;
constexpr qint64 kAudioSize = 3000;

testsupport::BookSpec Spec(const TBook &ABook)
{
    testsupport::BookSpec spec;
    spec.identifier = ABook.id;
    spec.title = ABook.title;
    spec.author = ABook.author;
    spec.audioFiles = kAudioFiles;
    spec.audioSize = kAudioSize;
    return spec;
}

QStringList Tree(const QString &AFolder)
{
    QStringList out;
    QDirIterator it(AFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(AFolder).relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    out.sort();
    return out;
}

QByteArray ReadAll(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Why this machine cannot run the test, empty when it can.
QString UnavailableReason()
{
    for (const char *program : {"Xvfb", "dbus-run-session"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
    }
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("python3-pyatspi is not installed");
    return PrivateBus::unavailableReason();
}

// An X server of its own on the first free display number, stopped with the
// object. It is not reset when its last client goes, so the display stays
// while the program and the accessibility services come and go.
class TVirtualDisplay
{
public:
    TVirtualDisplay()
    {
        FServer.setProcessChannelMode(QProcess::SeparateChannels);
        FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-noreset")});
        QDeadlineTimer deadline(30000);
        QByteArray number;
        while (!number.endsWith('\n') && FServer.waitForReadyRead(int(deadline.remainingTime())))
            number += FServer.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            FError = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(FServer.readAllStandardError()));
        else
            FName = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~TVirtualDisplay()
    {
        FServer.terminate();
        if (!FServer.waitForFinished(10000))
            FServer.kill();
    }
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    QString Name() const { return FName; }
    QString ErrorString() const { return FError; }

private:
    QProcess FServer;
    QString FName;
    QString FError;
};

QString LogTail()
{
    const QString path =
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize/logs"));
    const QStringList lines = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join(u'\n');
}

} // namespace

class tst_RunningProgram : public QObject
{
    Q_OBJECT

private slots:
    void goCopiesTheMarkedBooksAndEveryControlHasAName();
};

void tst_RunningProgram::goCopiesTheMarkedBooksAndEveryControlHasAName()
{
    const QString reason = UnavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));

    PrivateBus bus;
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    MockUDisks2 udisks(bus);
    QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
    FakeMounts mounts;
    QVERIFY(mounts.isValid());
    const FakeMount card = mounts.addCard(FakeMounts::Disk::RemovableUsb, QStringLiteral("KORT"));
    const MockUDisks2::Card disk = udisks.addCard(card);
    // A book from an earlier run, which the erase asked for removes.
    QVERIFY(QDir().mkpath(card.root + QStringLiteral("$VRDTB/Gammal bok - CA00001")));
    QFile old(card.root + QStringLiteral("$VRDTB/Gammal bok - CA00001/ncc.html"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("gammal") == 6);
    old.close();

    QTemporaryDir downloads;
    QVERIFY(downloads.isValid());
    for (const TBook &book : kBooks)
        testsupport::WriteBook(downloads.filePath(book.fileName), Spec(book));

    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(downloads.path());
    settings.setStartWithWindows(false);
    settings.setUseCustomSorting(false);
    settings.setAutoEject(true);
    settings.SaveSettings();

    // A name of its own, so that no other copy on this machine counts as
    // the program running already; a runtime folder of its own for the
    // program's lock and the accessibility bus.
    QTemporaryDir work(QStringLiteral("/tmp/tellmo-atspi-XXXXXX"));
    QVERIFY(work.isValid());
    const QString program =
        work.filePath(QStringLiteral("tellmo-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    QVERIFY(QFile::copy(QStringLiteral(TELLMO_PROGRAM), program));
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const TVirtualDisplay display;
    QVERIFY2(display.ErrorString().isEmpty(), qPrintable(display.ErrorString()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.Name());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(QStringLiteral("dbus-run-session"),
                 {QStringLiteral("--"), kPython, QStringLiteral(TELLMO_UI_DRIVER), program, QStringLiteral("copy-run"),
                  QStringLiteral("--books"), QString::number(kBooks.size()), QStringLiteral("--card"), card.root,
                  QStringLiteral("--mark"), kBooks.at(0).title, kBooks.at(2).title,
                  QStringLiteral("--answer"), kEraseQuestion, QStringLiteral("Ja"),
                  QStringLiteral("--books-left"), kBooks.at(1).title});
    QVERIFY(driver.waitForStarted());
    const bool finished = driver.waitForFinished(150000);
    if (!finished)
        driver.kill();
    const QString output = QString::fromUtf8(driver.readAll());
    const bool passed = finished && driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
    qInfo().noquote() << output;
    if (!passed)
        qWarning().noquote() << "The program's log, last lines:\n" << LogTail();
    QVERIFY2(passed, finished ? "the driver failed (its report is above)" : "the driver did not end in 150 s");

    // The two marked books, and nothing else, in the card's book folder;
    // the card has every folder of its layout.
    const QString books = card.root + QStringLiteral("$VRDTB/");
    QCOMPARE(QDir(books).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("Doktor Glas - CA53418"), QStringLiteral("Röda rummet - CA10231")}));
    for (const QString &folder : {QStringLiteral("$VRMusic"), QStringLiteral("$VRNotes"),
                                  QStringLiteral("$VROtherBooks"), QStringLiteral("$VRPodcasts"), QStringLiteral("$VRText")})
        QVERIFY2(QFileInfo(card.root + folder).isDir(), qPrintable(folder));
    for (const int i : {0, 2}) {
        const TBook &book = kBooks.at(i);
        const QString folder = books + book.title + QStringLiteral(" - ") + book.id + QLatin1Char('/');
        QCOMPARE(Tree(folder), (QStringList{QStringLiteral("dtb_0001.mp3"), QStringLiteral("dtb_0001.smil"),
                                            QStringLiteral("dtb_0002.mp3"), QStringLiteral("dtb_0002.smil"),
                                            QStringLiteral("master.smil"), QStringLiteral("ncc.html")}));
        QCOMPARE(ReadAll(folder + QStringLiteral("ncc.html")), testsupport::NccHtmlBytes(Spec(book)));
        QCOMPARE(ReadAll(folder + QStringLiteral("master.smil")), testsupport::MasterSmilBytes(Spec(book)));
        QCOMPARE(QFileInfo(folder + QStringLiteral("dtb_0002.mp3")).size(), kAudioSize);
    }
    // The copied books' archives are gone, the unmarked one stays; the card
    // was ejected.
    QCOMPARE(Tree(downloads.path()), QStringList{kBooks.at(1).fileName});
    QCOMPARE(udisks.removalCalls(), (QStringList{disk.block + QStringLiteral(" Unmount"), disk.drive + QStringLiteral(" Eject")}));
}

QTEST_GUILESS_MAIN(tst_RunningProgram)
#include "tst_RunningProgram.moc"
