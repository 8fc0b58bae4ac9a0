// The card's contents as a blind reader meets them, keys only, with Orca
// listening: Ctrl+I opens the window, the list of the card's books is
// heard with the free space and the current book, Down moves to the next,
// Delete asks about that book, Enter answers "Ja", and the removal's end is
// heard; the book is then gone from the card.
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "OrcaTestCase.h"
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

class TestCardContents : public TOrcaTestCase
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        TOrcaTestCase::cleanup();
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

        MarkTestStart();
        QProcessEnvironment environment = Orca().Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), copy.runtime);
        FProgram.setProcessEnvironment(environment);
        FProgram.setProcessChannelMode(QProcess::ForwardedChannels);
        FProgram.start(copy.program, {});
        QVERIFY(FProgram.waitForStarted(10000));
        QVERIFY(Orca().WaitForSaid(TestStart(), QStringLiteral("Hemsöborna"), 30000));
        Orca().WaitUntilQuiet();

        // Ctrl+I: the window's title, the list with the free space, and the
        // first book with its author.
        int mark = Orca().Mark();
        QVERIFY(Orca().Key(QStringLiteral("ctrl+i")));
        QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("Innehållet på minneskortet")));
        QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("Aniara")));
        Orca().WaitUntilQuiet();
        const QStringList opened = Orca().SaidSince(mark);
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
        mark = Orca().Mark();
        QVERIFY(Orca().Key(QStringLiteral("Down")));
        QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("Kallocain")));
        Orca().WaitUntilQuiet();

        // Delete asks about that book; Enter answers "Ja".
        mark = Orca().Mark();
        QVERIFY(Orca().Key(QStringLiteral("Delete")));
        QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("Vill du ta bort boken Kallocain från minneskortet?")));
        Orca().WaitUntilQuiet();
        mark = Orca().Mark();
        QVERIFY(Orca().Key(QStringLiteral("Return")));
        QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("Boken Kallocain är borttagen från minneskortet")));
        Orca().WaitUntilQuiet();
        qInfo().noquote() << "Orca spoke after Enter:\n" << Orca().SaidSince(mark).join(u'\n');
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(card.root + QStringLiteral("$VRDTB/02 - Kallocain - CA2")), 10000);
        QVERIFY(QFileInfo::exists(card.root + QStringLiteral("$VRDTB/01 - Aniara - CA1/ncc.html")));

        // Escape closes the window; the keyboard is back in the main window.
        mark = Orca().Mark();
        QVERIFY(Orca().Key(QStringLiteral("Escape")));
        QVERIFY(Orca().WaitForSaid(mark, QStringLiteral("KORT")));
    }

private:
    QProcess FProgram;
};

QTEST_GUILESS_MAIN(TestCardContents)
#include "tst_CardContents.moc"
