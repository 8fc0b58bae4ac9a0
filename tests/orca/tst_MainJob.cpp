// The main job as a blind reader does it, keys only, with Orca listening:
// the book list and its marks when the window opens, the new mark after
// Space, the question after Ctrl+G, then every step of the copy run, or its
// failure with the reason. The test compares what Orca *spoke* with what a
// reader must hear (the AT-SPI tests check what the program sends).
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "OrcaTestCase.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "ProgramOnCardWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using TBook = testsupport::TDownloadedBook;

const TBook kHemso{QStringLiteral("Hemsöborna.zip"), QStringLiteral("CA70011"), QStringLiteral("Hemsöborna"),
                   QStringLiteral("August Strindberg")};
const TBook kKallocain{QStringLiteral("Kallocain.zip"), QStringLiteral("CA42290"), QStringLiteral("Kallocain"),
                       QStringLiteral("Karin Boye")};
const TBook kRummet{QStringLiteral("Röda rummet.zip"), QStringLiteral("CA10231"), QStringLiteral("Röda rummet"),
                    QStringLiteral("August Strindberg")};
const QString kEraseQuestion = QStringLiteral("Vill du tömma minneskortet innan kopieringen startar?");
// The start of a damaged book's audio, which the test spoils.
const QByteArray kSpoiltMarker = "SPOILT-AUDIO-ENTRY";

constexpr qint64 kAudioSize = 512 * 1024;

testsupport::TBookSpec Spec(const TBook &ABook)
{
    return testsupport::DownloadedBookSpec(ABook, kAudioSize);
}

// The sentences announced, without the closing full stop: with Qt 6.4 a
// notification that shows (Orca says "notification" and its name), with
// Qt 6.8 an announcement event (Orca says the sentence alone; AAnnounced,
// from TOrcaDesktop::AnnouncedSince, is what it said for those).
QStringList Notifications(const QStringList &ASaid, const QStringList &AAnnounced)
{
    static const QRegularExpression notification(QStringLiteral("^notification (.*?)\\.?$"));
    QStringList sentences;
    for (const QString &line : ASaid) {
        const QRegularExpressionMatch match = notification.match(line);
        if (match.hasMatch())
            sentences << match.captured(1);
    }
    for (const QString &line : AAnnounced)
        sentences << (line.endsWith(u'.') ? line.chopped(1) : line);
    return sentences;
}

// A download folder with books, a card that the mock disk service knows,
// the settings, and the program itself running on the screen reader's
// desktop with its own name and runtime folder.
class TWorld : public testsupport::TProgramOnCardWorld
{
public:
    explicit TWorld(const QList<TBook> &ABooks)
        : TProgramOnCardWorld(ABooks, kAudioSize, QStringLiteral("/tmp/tellmo-orca-world-XXXXXX"))
    {
    }

    ~TWorld()
    {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // Starts the program where AOrca listens.
    bool Start(const TOrcaDesktop &AOrca)
    {
        QProcessEnvironment environment = AOrca.Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programFile, {});
        return program.waitForStarted(10000);
    }

    QProcess program;
};

} // namespace

class TestMainJob : public TOrcaTestCase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        TOrcaTestCase::initTestCase();
    }

    void theMainJobIsHeard();
    void aFailureIsHeardWithItsReason();

private:
    QStringList GoAndAnswer(const QString &AEnd, QStringList &AAnnounced) const;
};

// Ctrl+G, the question whether to erase the card first heard, Enter on it
// ("Ja"): what Orca spoke after Enter until it said AEnd and fell quiet;
// empty when a step was not heard. AAnnounced: what of it Orca spoke for
// announcement events.
QStringList TestMainJob::GoAndAnswer(const QString &AEnd, QStringList &AAnnounced) const
{
    int mark = Orca().Mark();
    if (!Orca().Key(QStringLiteral("ctrl+g")) || !Orca().WaitForSaid(mark, kEraseQuestion)) {
        qWarning("the question after Ctrl+G was not heard");
        return {};
    }
    Orca().WaitUntilQuiet();
    mark = Orca().Mark();
    if (!Orca().Key(QStringLiteral("Return")) || !Orca().WaitForSaid(mark, AEnd, 60000)) {
        qWarning("'%s' was not heard after Enter", qPrintable(AEnd));
        return {};
    }
    Orca().WaitUntilQuiet();
    const QStringList run = Orca().SaidSince(mark);
    AAnnounced = Orca().AnnouncedSince(mark);
    qInfo().noquote() << "Orca spoke during the run:\n" << run.join(u'\n');
    return run;
}

void TestMainJob::theMainJobIsHeard()
{
    const QList<TBook> books = {kHemso, kKallocain, kRummet};
    TWorld world(books);
    QVERIFY(world.valid);
    MarkTestStart();
    QVERIFY(world.Start(Orca()));

    // The window opens on the first book of the list, heard with its mark
    // (Orca says a cell it takes as a check box that way), then its row.
    QVERIFY(Orca().WaitForSaid(TestStart(), QStringLiteral(" check box checked."), 30000));
    Orca().WaitUntilQuiet();
    const QStringList opening = Orca().SaidSince(TestStart());
    static const QRegularExpression markedBook(QStringLiteral("^(.+) check box checked\\.$"));
    const TBook *first = nullptr;
    for (const QString &line : opening) {
        const QRegularExpressionMatch match = markedBook.match(line);
        for (const TBook &book : books) {
            if (match.hasMatch() && match.captured(1) == book.title)
                first = &book;
        }
    }
    QVERIFY2(first, "no book was heard with its mark");
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Orca 48 says a check box alone, not its row: Right is the next cell
    // of the row, which then holds the mark.
    int mark = Orca().Mark();
    QVERIFY(Orca().Key(QStringLiteral("Right")));
    QVERIFY(Orca().WaitForSaid(mark, first->author + QStringLiteral(" check box checked.")));
    Orca().WaitUntilQuiet();
#else
    QVERIFY(opening.contains(first->author + u'.'));
#endif

    // Space unmarks it, and Orca says so.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    mark = Orca().Mark();
#else
    int mark = Orca().Mark();
#endif
    QVERIFY(Orca().Key(QStringLiteral("space")));
    QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("not checked")));
    Orca().WaitUntilQuiet();

    // Ctrl+G asks whether to erase the card first; Enter answers "Ja": the
    // run is heard from its start to its end, with no key pressed to ask.
    QStringList announced;
    const QStringList run = GoAndAnswer(QStringLiteral("Alla böcker har kopierats"), announced);
    QVERIFY(!run.isEmpty());
    QCOMPARE(Notifications(run, announced),
             (QStringList{QStringLiteral("Kopierar 2 böcker till minneskortet"), QStringLiteral("Bok 1 av 2 klar"),
                          QStringLiteral("Bok 2 av 2 klar"), QStringLiteral("Alla böcker har kopierats")}));
    // What was heard is what happened: the two marked books on the card.
    QStringList copied;
    for (const TBook &book : books) {
        if (&book != first)
            copied << book.title + QStringLiteral(" - ") + book.id;
    }
    copied.sort();
    QCOMPARE(world.BookFolders(), copied);
}

void TestMainJob::aFailureIsHeardWithItsReason()
{
    const TBook damaged{QStringLiteral("Trasig.zip"), QStringLiteral("CA99999"), QStringLiteral("Trasig"),
                        QStringLiteral("Okänd")};
    TWorld world({kHemso});
    QVERIFY(world.valid);
    testsupport::TBookSpec spec = Spec(damaged);
    spec.extraEntries = {{QStringLiteral("z.mp3"), kSpoiltMarker + QByteArray(50000, 'z'), -1, false, false}};
    const QString damagedFile = world.downloads.filePath(damaged.fileName);
    testsupport::WriteBook(damagedFile, spec);
    QVERIFY(testsupport::SpoilStoredEntry(damagedFile, kSpoiltMarker));
    MarkTestStart();
    QVERIFY(world.Start(Orca()));
    QVERIFY(Orca().WaitForSaid(TestStart(), QStringLiteral("table with 2 rows"), 30000));
    Orca().WaitUntilQuiet();

    QStringList announced;
    const QStringList run = GoAndAnswer(QStringLiteral("Kopieringen avbröts: "), announced);
    QVERIFY(!run.isEmpty());
    // The start, perhaps the sound book, then the failure with its reason:
    // the damaged book's file and the check that caught it.
    const QStringList heard = Notifications(run, announced);
    QVERIFY2(!heard.isEmpty() && heard.first() == QStringLiteral("Kopierar 2 böcker till minneskortet"),
             qPrintable(heard.join(QStringLiteral(" / "))));
    const QString failure = heard.last();
    QVERIFY2(failure.startsWith(QStringLiteral("Kopieringen avbröts: ")) && failure.contains(damaged.fileName)
                 && failure.contains(QStringLiteral("z.mp3")) && failure.contains(QStringLiteral("CRC")),
             qPrintable(failure));
    QVERIFY(!run.join(u'\n').contains(QStringLiteral("Alla böcker har kopierats")));
    // The error's message box is heard too, with the same reason: an
    // utterance of the reason beside the announced ones.
    const auto withReason = [](const QString &ALine) { return ALine.contains(QStringLiteral("CRC")); };
    const auto boxAndAnnounced = std::count_if(run.begin(), run.end(), [&](const QString &ALine) {
        return !ALine.startsWith(QStringLiteral("notification ")) && withReason(ALine);
    });
    QVERIFY(boxAndAnnounced > std::count_if(announced.begin(), announced.end(), withReason));
    QVERIFY(QFileInfo::exists(damagedFile));
}

QTEST_GUILESS_MAIN(TestMainJob)
#include "tst_MainJob.moc"
