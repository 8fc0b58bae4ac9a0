// The real program on a virtual display (Xvfb), used the way a screen-reader
// or keyboard user uses it, through the accessibility bus (tellmo_ui.py).
// One run finds the controls by their names, checks the book list's columns
// and marks, unmarks every book, marks three of four (by a click, with the
// arrow keys and Space, and with a cell's "Toggle" action), presses
// "Starta" and answers the question whether to erase the card with "Ja",
// while a listener records what a screen reader is told. The other does the
// main job with three keys: Ctrl+G, Enter on the question, and the focus is
// back on the book list; Escape closes the dialogs on the way. Each test then
// reads the card, the download folder and the ejection the mock disk
// service received.
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "FolderTree.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "ProgramOnCardWorld.h"
#include "VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kEraseQuestion = QStringLiteral("Vill du tömma minneskortet innan kopieringen startar?");

using TBook = testsupport::TDownloadedBook;

const QList<TBook> kBooks = {
    {QStringLiteral("Hemsöborna.zip"), QStringLiteral("CA70011"), QStringLiteral("Hemsöborna"),
     QStringLiteral("August Strindberg")},
    {QStringLiteral("Röda rummet.zip"), QStringLiteral("CA10231"), QStringLiteral("Röda rummet"),
     QStringLiteral("August Strindberg")},
    {QStringLiteral("Kallocain.zip"), QStringLiteral("CA42290"), QStringLiteral("Kallocain"),
     QStringLiteral("Karin Boye")},
    {QStringLiteral("Doktor Glas.zip"), QStringLiteral("CA53418"), QStringLiteral("Doktor Glas"),
     QStringLiteral("Hjalmar Söderberg")},
};
// Big enough that a book takes a moment, so that what the listener reads of
// each announcement is still that announcement.
constexpr qint64 kAudioSize = 2 * 1024 * 1024;
const QStringList kColumns = {QStringLiteral("Titel"),     QStringLiteral("Författare"),
                              QStringLiteral("Uppläsare"), QStringLiteral("Revisionsdatum"),
                              QStringLiteral("Nedladdad"), QStringLiteral("Storlek"),
                              QStringLiteral("CA")};

testsupport::TBookSpec Spec(const TBook &ABook)
{
    return testsupport::DownloadedBookSpec(ABook, kAudioSize);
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
    return TPrivateBus::unavailableReason();
}

QString LogTail()
{
    const QString path = QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                             .filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize/logs"));
    const QStringList lines = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join(u'\n');
}

} // namespace

// A card with a book from an earlier run, the books in a download folder,
// the settings, a private copy of the program and a display: the driver
// runs against them inside a private session bus.
class TProgramWorld : public testsupport::TProgramOnCardWorld
{
public:
    explicit TProgramWorld(const QList<TBook> &ABooks)
        : TProgramOnCardWorld(ABooks, kAudioSize, QStringLiteral("/tmp/tellmo-atspi-XXXXXX"))
    {
        if (!valid)
            return;
        valid = false;
        if (!display.IsValid())
            return;
        // A book from an earlier run, which the erase asked for removes.
        QDir().mkpath(card.root + QStringLiteral("$VRDTB/Gammal bok - CA00001"));
        QFile old(card.root + QStringLiteral("$VRDTB/Gammal bok - CA00001/ncc.html"));
        if (!old.open(QIODevice::WriteOnly) || old.write("gammal") != 6)
            return;
        valid = true;
    }

    // Runs tellmo_ui.py with the program and AArguments; true when every
    // step worked. Its report goes to the test's output.
    bool Drive(const QStringList &AArguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.Name()));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess driver;
        driver.setProcessEnvironment(environment);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QStringLiteral("dbus-run-session"),
                     QStringList{QStringLiteral("--"), kPython, QStringLiteral(TELLMO_UI_DRIVER), programFile}
                         + AArguments);
        if (!driver.waitForStarted())
            return false;
        const bool finished = driver.waitForFinished(150000);
        if (!finished)
            driver.kill();
        qInfo().noquote() << QString::fromUtf8(driver.readAll());
        const bool passed = finished && driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
        if (!finished)
            qWarning() << "the driver did not end in 150 s";
        if (!passed)
            qWarning().noquote() << "The program's log, last lines:\n" << LogTail();
        return passed;
    }

    // The book folder of a book on the card holds the whole book.
    void VerifyOnCard(const TBook &ABook) const
    {
        const QString folder = card.root + QStringLiteral("$VRDTB/") + ABook.title + QStringLiteral(" - ") + ABook.id
                               + QLatin1Char('/');
        QCOMPARE(testsupport::FolderTree(folder, testsupport::TTreeFolders::Marked),
                 (QStringList{QStringLiteral("dtb_0001.mp3"), QStringLiteral("dtb_0001.smil"),
                              QStringLiteral("dtb_0002.mp3"), QStringLiteral("dtb_0002.smil"),
                              QStringLiteral("master.smil"), QStringLiteral("ncc.html")}));
        QCOMPARE(ReadAll(folder + QStringLiteral("ncc.html")), testsupport::NccHtmlBytes(Spec(ABook)));
        QCOMPARE(ReadAll(folder + QStringLiteral("master.smil")), testsupport::MasterSmilBytes(Spec(ABook)));
        QCOMPARE(QFileInfo(folder + QStringLiteral("dtb_0002.mp3")).size(), kAudioSize);
    }

    testsupport::TVirtualDisplay display;
};

struct THeard
{
    QString type;
    QString role;
    QString name;
    QString description;
    QString text; // of a text change: the text inserted
    int detail1;
};

QList<THeard> ReadHeard(const QString &APath)
{
    QList<THeard> heard;
    for (const QByteArray &line : ReadAll(APath).split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.isEmpty() || event.value(QStringLiteral("type")).toString() == QStringLiteral("ready"))
            continue;
        heard.append({event.value(QStringLiteral("type")).toString(), event.value(QStringLiteral("role")).toString(),
                      event.value(QStringLiteral("name")).toString(),
                      event.value(QStringLiteral("description")).toString(),
                      event.value(QStringLiteral("text")).toString(), event.value(QStringLiteral("detail1")).toInt()});
    }
    return heard;
}

class TestRunningProgram : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        const QString reason = UnavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }
    void goCopiesTheMarkedBooksAndIsHeard();
    void threeKeysRunTheCopy();
};

void TestRunningProgram::goCopiesTheMarkedBooksAndIsHeard()
{
    TProgramWorld world(kBooks);
    QVERIFY(world.valid);
    const QString heardFile = world.work.filePath(QStringLiteral("heard.jsonl"));
    const TBook &byClick = kBooks.at(1);
    const TBook &byKeys = kBooks.at(3);
    const TBook &byAction = kBooks.at(0);
    const TBook &left = kBooks.at(2);
    const QStringList arguments = QStringList{QStringLiteral("copy-run"),
                                              QStringLiteral("--books"),
                                              QString::number(kBooks.size()),
                                              QStringLiteral("--card"),
                                              world.card.root,
                                              QStringLiteral("--mark"),
                                              byClick.title,
                                              byKeys.title,
                                              byAction.title,
                                              QStringLiteral("--answer"),
                                              kEraseQuestion,
                                              QStringLiteral("Ja"),
                                              QStringLiteral("--books-left"),
                                              left.title,
                                              QStringLiteral("--heard"),
                                              heardFile,
                                              QStringLiteral("--columns")}
                                  + kColumns;
    QVERIFY(world.Drive(arguments));

    // The three marked books, and nothing else, in the card's book folder;
    // the card has every folder of its layout.
    QCOMPARE(world.BookFolders(),
             (QStringList{QStringLiteral("Doktor Glas - CA53418"), QStringLiteral("Hemsöborna - CA70011"),
                          QStringLiteral("Röda rummet - CA10231")}));
    for (const QString &folder :
         {QStringLiteral("$VRMusic"), QStringLiteral("$VRNotes"), QStringLiteral("$VROtherBooks"),
          QStringLiteral("$VRPodcasts"), QStringLiteral("$VRText")})
        QVERIFY2(QFileInfo(world.card.root + folder).isDir(), qPrintable(folder));
    for (const TBook *book : {&byClick, &byKeys, &byAction})
        world.VerifyOnCard(*book);
    // The copied books' archives are gone, the unmarked one stays; the card
    // was ejected.
    QCOMPARE(testsupport::FolderTree(world.downloads.path(), testsupport::TTreeFolders::Marked),
             QStringList{left.fileName});
    QCOMPARE(world.udisks.removalCalls(),
             (QStringList{world.disk.block + QStringLiteral(" Unmount"), world.disk.drive + QStringLiteral(" Eject")}));

    // What a screen reader was told, from the marking to the end.
    const QList<THeard> heard = ReadHeard(heardFile);
    QStringList lines;
    QStringList status;
    QStringList panel;
    for (const THeard &event : heard) {
        lines << QStringLiteral("%1 | %2 '%3' %4 %5")
                     .arg(event.type, event.role, event.name, event.text.isEmpty() ? event.description : event.text,
                          QString::number(event.detail1));
        if (event.type == QStringLiteral("object:text-changed:insert") && event.role == QStringLiteral("label"))
            status << event.text;
        if (event.type == QStringLiteral("object:property-change:accessible-description")
            && event.name == QStringLiteral("Kopiering"))
            panel << event.description;
    }
    qInfo().noquote() << "What a screen reader was told:\n" << lines.join(u'\n');
    // The marks, each on the cells of its book (with Qt 6.8 the cell that
    // holds a row's mark is a check box).
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const QStringList cellRoles{QStringLiteral("table cell"), QStringLiteral("check box")};
#else
    const QStringList cellRoles{QStringLiteral("table cell")};
#endif
    for (const TBook *book : {&byClick, &byKeys, &byAction}) {
        const bool told = std::any_of(heard.begin(), heard.end(), [&](const THeard &AEvent) {
            return AEvent.type == QStringLiteral("object:state-changed:checked") && AEvent.detail1 == 1
                   && cellRoles.contains(AEvent.role) && AEvent.name == book->title;
        });
        QVERIFY2(told, qPrintable(book->title));
    }
    // The run, word for word on the status line: its start, each book, its
    // end, in this order and nothing else; the progress panel's description
    // and bar change with it.
    QCOMPARE(status, (QStringList{QStringLiteral("Kopierar 3 böcker till minneskortet"),
                                  QStringLiteral("Bok 1 av 3 klar"), QStringLiteral("Bok 2 av 3 klar"),
                                  QStringLiteral("Bok 3 av 3 klar"), QStringLiteral("Alla böcker har kopierats")}));
    QVERIFY2(!panel.isEmpty() && panel.back() == QStringLiteral("Alla böcker har kopierats"),
             qPrintable(panel.join(QStringLiteral(" / "))));
    QVERIFY2(std::any_of(heard.begin(), heard.end(),
                         [](const THeard &AEvent) {
                             return AEvent.type == QStringLiteral("object:property-change:accessible-value")
                                    && AEvent.role == QStringLiteral("progress bar");
                         }),
             "the progress bar's value was never told");
}

void TestRunningProgram::threeKeysRunTheCopy()
{
    // Two books to copy, and one that another program still writes: it
    // cannot be marked, and stays.
    const QList<TBook> books = kBooks.mid(0, 3);
    TProgramWorld world(books);
    QVERIFY(world.valid);
    QFile busy(world.downloads.filePath(books.at(2).fileName));
    QVERIFY(busy.open(QIODevice::ReadOnly));
    QVERIFY(world.Drive({QStringLiteral("keys"), QStringLiteral("--books"), QString::number(books.size()),
                         QStringLiteral("--card"), world.card.root, QStringLiteral("--question"), kEraseQuestion}));
    busy.close();
    // Enter answered "Ja": the old book is gone, the two available ones are
    // on the card.
    QCOMPARE(world.BookFolders(),
             (QStringList{QStringLiteral("Hemsöborna - CA70011"), QStringLiteral("Röda rummet - CA10231")}));
    world.VerifyOnCard(books.at(0));
    world.VerifyOnCard(books.at(1));
    QCOMPARE(testsupport::FolderTree(world.downloads.path(), testsupport::TTreeFolders::Marked),
             QStringList{books.at(2).fileName});
}

QTEST_GUILESS_MAIN(TestRunningProgram)
#include "tst_RunningProgram.moc"
