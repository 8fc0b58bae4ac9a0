// The card's contents as a blind reader meets them, keys only, with Orca
// listening: Ctrl+I opens the window, the list of the card's books is
// heard with the free space and the current book, Down moves to the next,
// Delete asks about that book, Enter answers "Ja", and the removal's end is
// heard; the book is then gone from the card.
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "OrcaDesktop.h"
#include "ProgramCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

void writeFile(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    if (file.open(QIODevice::WriteOnly))
        file.write(AData);
}

// A book folder on the card as a copy run leaves it.
void putBook(const TFakeMount &ACard, const QString &AFolder, const QString &ATitle, const QString &AAuthor)
{
    testsupport::TBookSpec spec;
    spec.title = ATitle;
    spec.author = AAuthor;
    const QString at = ACard.root + QStringLiteral("$VRDTB/") + AFolder + QLatin1Char('/');
    writeFile(at + QStringLiteral("ncc.html"), testsupport::NccHtmlBytes(spec));
    writeFile(at + QStringLiteral("dtb_0001.mp3"), QByteArray(40000, 'x'));
}

} // namespace

class TestCardContents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORCADESKTOP_SKIP_IF_UNAVAILABLE();
        FOrca = std::make_unique<TOrcaDesktop>();
        QVERIFY2(FOrca->isValid(), qPrintable(FOrca->errorString()));
    }
    void cleanupTestCase() { FOrca.reset(); }
    void cleanup()
    {
        if (FOrca)
            FOrca->ReportIfTestFailed(FTestStart);
        if (FProgram.state() != QProcess::NotRunning) {
            FProgram.terminate();
            if (!FProgram.waitForFinished(5000)) {
                FProgram.kill();
                FProgram.waitForFinished(5000);
            }
        }
    }

    void theCardsBooksAreHeardAndOneIsRemoved()
    {
        TFakeMounts mounts;
        QTemporaryDir downloads;
        QTemporaryDir work(QStringLiteral("/tmp/tellmo-orca-world-XXXXXX"));
        QVERIFY(mounts.isValid() && downloads.isValid() && work.isValid());
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, QStringLiteral("KORT"));
        putBook(card, QStringLiteral("01 - Aniara - CA1"), QStringLiteral("Aniara"), QStringLiteral("Harry Martinson"));
        putBook(card, QStringLiteral("02 - Kallocain - CA2"), QStringLiteral("Kallocain"),
                QStringLiteral("Karin Boye"));
        testsupport::TBookSpec spec;
        spec.title = QStringLiteral("Hemsöborna");
        testsupport::WriteBook(downloads.filePath(QStringLiteral("Hemsöborna.zip")), spec);
        testsupport::WriteRunSettings(downloads.path());
        const testsupport::TProgramCopy copy = testsupport::CopyProgram(QStringLiteral(TELLMO_PROGRAM), work.path());
        QVERIFY(copy.valid);

        FTestStart = FOrca->Mark();
        QProcessEnvironment environment = FOrca->Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), copy.runtime);
        FProgram.setProcessEnvironment(environment);
        FProgram.setProcessChannelMode(QProcess::ForwardedChannels);
        FProgram.start(copy.program, {});
        QVERIFY(FProgram.waitForStarted(10000));
        QVERIFY(FOrca->WaitForSaid(FTestStart, QStringLiteral("Hemsöborna"), 30000));
        FOrca->WaitUntilQuiet();

        // Ctrl+I: the window's title, the list with the free space, and the
        // first book with its author.
        int mark = FOrca->Mark();
        QVERIFY(FOrca->Key(QStringLiteral("ctrl+i")));
        QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("Innehållet på minneskortet")));
        QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("Aniara")));
        FOrca->WaitUntilQuiet();
        const QStringList opened = FOrca->SaidSince(mark);
        qInfo().noquote() << "Orca spoke on Ctrl+I:\n" << opened.join(u'\n');
        const QString openedText = opened.join(u'\n');
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Orca 48 (with Qt 6.8) says nothing of a tree it enters from
        // outside, its name included; the window's name and the count of
        // the card's books tell what the list is.
        QVERIFY(openedText.contains(QStringLiteral("Innehållet på minneskortet KORT")));
#else
        QVERIFY(openedText.contains(QStringLiteral("Böcker på minneskortet")));
#endif
        QVERIFY(openedText.contains(QStringLiteral("Böcker på kortet: 2. Ledigt: ")));
        QVERIFY(openedText.contains(QStringLiteral("Harry Martinson")));

        // Down: the next book.
        mark = FOrca->Mark();
        QVERIFY(FOrca->Key(QStringLiteral("Down")));
        QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("Kallocain")));
        FOrca->WaitUntilQuiet();

        // Delete asks about that book; Enter answers "Ja".
        mark = FOrca->Mark();
        QVERIFY(FOrca->Key(QStringLiteral("Delete")));
        QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("Vill du ta bort boken Kallocain från minneskortet?")));
        FOrca->WaitUntilQuiet();
        mark = FOrca->Mark();
        QVERIFY(FOrca->Key(QStringLiteral("Return")));
        QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("Boken Kallocain är borttagen från minneskortet")));
        FOrca->WaitUntilQuiet();
        qInfo().noquote() << "Orca spoke after Enter:\n" << FOrca->SaidSince(mark).join(u'\n');
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(card.root + QStringLiteral("$VRDTB/02 - Kallocain - CA2")), 10000);
        QVERIFY(QFileInfo::exists(card.root + QStringLiteral("$VRDTB/01 - Aniara - CA1/ncc.html")));

        // Escape closes the window; the keyboard is back in the main window.
        mark = FOrca->Mark();
        QVERIFY(FOrca->Key(QStringLiteral("Escape")));
        QVERIFY(FOrca->WaitForSaid(mark, QStringLiteral("KORT")));
    }

private:
    std::unique_ptr<TOrcaDesktop> FOrca;
    QProcess FProgram;
    int FTestStart = 0;
};

QTEST_GUILESS_MAIN(TestCardContents)
#include "tst_CardContents.moc"
