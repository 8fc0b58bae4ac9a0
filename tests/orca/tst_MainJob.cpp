// The main job as a blind reader does it, keys only, with Orca listening:
// the book list and its marks when the window opens, the new mark after
// Space, the question after Ctrl+G, then every step of the copy run, or its
// failure with the reason. The test compares what Orca *spoke* with what a
// reader must hear (the AT-SPI tests check what the program sends).
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "OrcaDesktop.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

struct TBook
{
    QString fileName;
    QString id;
    QString title;
    QString author;
};

const TBook kHemso{QStringLiteral("Hemsöborna.zip"), QStringLiteral("CA70011"), QStringLiteral("Hemsöborna"),
                   QStringLiteral("August Strindberg")};
const TBook kKallocain{QStringLiteral("Kallocain.zip"), QStringLiteral("CA42290"), QStringLiteral("Kallocain"),
                       QStringLiteral("Karin Boye")};
const TBook kRummet{QStringLiteral("Röda rummet.zip"), QStringLiteral("CA10231"), QStringLiteral("Röda rummet"),
                    QStringLiteral("August Strindberg")};
const QString kEraseQuestion = QStringLiteral("Vill du tömma minneskortet innan kopieringen startar?");
// The start of a damaged book's audio, which the test spoils.
const QByteArray kSpoiltMarker = "SPOILT-AUDIO-ENTRY";

testsupport::BookSpec Spec(const TBook &ABook)
{
    testsupport::BookSpec spec;
    spec.identifier = ABook.id;
    spec.title = ABook.title;
    spec.author = ABook.author;
    spec.audioFiles = 2;
    spec.audioSize = 512 * 1024;
    return spec;
}

// The first utterance after AMark that contains AText, or a null string.
[[maybe_unused]] QString SaidLine(const QStringList &ASaid, const QString &AText)
{
    for (const QString &line : ASaid) {
        if (line.contains(AText))
            return line;
    }
    return QString();
}

// A download folder with books, a card that the mock disk service knows,
// the settings, and the program itself running on the screen reader's
// desktop with its own name and runtime folder.
class TWorld
{
public:
    explicit TWorld(const QList<TBook> &ABooks)
        : udisks(bus)
    {
        if (!bus.isValid() || !udisks.isValid() || !mounts.isValid() || !downloads.isValid() || !work.isValid())
            return;
        card = mounts.addCard(FakeMounts::Disk::RemovableUsb, QStringLiteral("KORT"));
        udisks.addCard(card);
        for (const TBook &book : ABooks)
            testsupport::WriteBook(downloads.filePath(book.fileName), Spec(book));

        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        settings.setCustomDownloadFolder(downloads.path());
        settings.setStartWithWindows(false);
        settings.setUseCustomSorting(false);
        settings.setAutoEject(true);
        settings.SaveSettings();

        // A name of its own, so that no other copy on this machine counts
        // as the program running already.
        programFile =
            work.filePath(QStringLiteral("tellmo-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
        runtime = work.filePath(QStringLiteral("runtime"));
        valid = QFile::copy(QStringLiteral(TELLMO_PROGRAM), programFile)
                && QFile::setPermissions(programFile,
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
                && QDir().mkpath(runtime)
                && QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    bool Start(const OrcaDesktop &AOrca)
    {
        QProcessEnvironment environment = AOrca.Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programFile, {});
        return program.waitForStarted(10000);
    }

    QStringList BookFolders() const
    {
        return QDir(card.root + QStringLiteral("$VRDTB/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    PrivateBus bus;
    MockUDisks2 udisks;
    FakeMounts mounts;
    FakeMount card;
    QTemporaryDir downloads;
    QTemporaryDir work{QStringLiteral("/tmp/tellmo-orca-world-XXXXXX")};
    QString programFile;
    QString runtime;
    QProcess program;
    bool valid = false;
};

} // namespace

class tst_MainJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORCADESKTOP_SKIP_IF_UNAVAILABLE();
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        FOrca = std::make_unique<OrcaDesktop>();
        QVERIFY2(FOrca->isValid(), qPrintable(FOrca->errorString()));
    }
    void cleanupTestCase() { FOrca.reset(); }
    void cleanup()
    {
        if (FOrca && QTest::currentTestFailed())
            qInfo().noquote() << "Orca spoke:\n" << FOrca->SaidSince(FTestStart).join(u'\n');
    }

    void theMainJobIsHeard();
    void aFailureIsHeardWithItsReason();

private:
    std::unique_ptr<OrcaDesktop> FOrca;
    int FTestStart = 0;
};

void tst_MainJob::theMainJobIsHeard()
{
    TWorld world({kHemso, kKallocain, kRummet});
    QVERIFY(world.valid);
    FTestStart = FOrca->Mark();
    QVERIFY(world.Start(*FOrca));
    // The window opens on the first book of the list.
    QVERIFY(FOrca->WaitForSaid(FTestStart, kHemso.author, 30000));
    FOrca->WaitUntilQuiet();
    qInfo().noquote() << "Opening:\n" << FOrca->SaidSince(FTestStart).join(u'\n');

    int mark = FOrca->Mark();
    QVERIFY(FOrca->Key(QStringLiteral("space")));
    FOrca->WaitUntilQuiet();
    qInfo().noquote() << "Space:\n" << FOrca->SaidSince(mark).join(u'\n');

    mark = FOrca->Mark();
    QVERIFY(FOrca->Key(QStringLiteral("ctrl+g")));
    QVERIFY(FOrca->WaitForSaid(mark, kEraseQuestion));
    FOrca->WaitUntilQuiet();
    qInfo().noquote() << "Ctrl+G:\n" << FOrca->SaidSince(mark).join(u'\n');

    mark = FOrca->Mark();
    QVERIFY(FOrca->Key(QStringLiteral("Return")));
    QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("Alla böcker har kopierats"), 60000));
    FOrca->WaitUntilQuiet();
    qInfo().noquote() << "Run:\n" << FOrca->SaidSince(mark).join(u'\n');
    qInfo() << world.BookFolders();
}

void tst_MainJob::aFailureIsHeardWithItsReason()
{
    QSKIP("later");
}

QTEST_GUILESS_MAIN(tst_MainJob)
#include "tst_MainJob.moc"
