// The window's line that says, before a copy, whether the marked books fit
// on the card: the first book that does not fit, an erase that would make
// room, nothing while no book is marked, and the same words in the Go
// button's description for a screen reader.
#include "BookGenerator.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "SmallFileSystem.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using TDisk = TFakeMounts::TDisk;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Writes a zip whose one audio file has ASize bytes, so ASize sets nearly all the room the book
// needs. The identifier is built from the title ("CA-Aniara"), which keeps books with different
// titles apart.
void writeBook(const QString &AZip, const QString &ATitle, qint64 ASize)
{
    testsupport::TBookSpec spec;
    spec.identifier = QStringLiteral("CA-") + ATitle;
    spec.title = ATitle;
    spec.audioFiles = 1;
    spec.audioSize = ASize;
    testsupport::WriteBook(AZip, spec);
}

// Each row in the loop is a copy, so a changed mark reaches the table only through Post. A title
// that matches no row changes nothing and gives no error.
void setMarked(TMainForm &AForm, const QString &ATitle, bool AMarked)
{
    for (TBookRecord row : AForm.BookTable().Rows()) {
        if (row.title == ATitle) {
            row.selected = AMarked;
            AForm.BookTable().Post(row);
        }
    }
}

} // namespace

class TestCardFitLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void saysWhatFits()
    {
        QTemporaryDir downloads;
        TSettings settings;
        // The settings are saved before the form exists, because doReadSettings loads them later;
        // they point the scan at the temporary folder.
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        settings.setCustomDownloadFolder(downloads.path());
        settings.setUseCustomSorting(false);
        settings.SaveSettings();
        TFakeMounts mounts;
        const QString mountPoint = mounts.path() + "/LITEN";
        TSmallFileSystem small(mountPoint, "8m");
        if (!small.isMounted())
            QSKIP("no right to mount a small file system here");
        const TFakeMount card = mounts.addCardAt(TDisk::RemovableUsb, mountPoint);
        QDir().mkpath(card.root + "$VRDTB/Gammal");
        QFile old(card.root + "$VRDTB/Gammal/a.mp3");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5 * kMiB, 'o'));
        // Closing flushes what QFile still buffers, so the 5 MiB are taken on the card before its
        // free space is read.
        old.close();
        // Either fits alone in the 3 MiB left, not both.
        writeBook(downloads.filePath("Aniara.zip"), "Aniara", 1600 * 1024);
        writeBook(downloads.filePath("Kallocain.zip"), "Kallocain", 1600 * 1024);

        TMainForm form;
        auto *lblFit = form.findChild<QLabel *>(QStringLiteral("lblFit"));
        QVERIFY(lblFit);
        auto *btnGo = form.findChild<QToolButton *>(QStringLiteral("btnGo"));
        QVERIFY(btnGo);
        form.doReadSettings();
        // The spy is connected before the scan starts, so that ScanFinished is recorded; the
        // titles are read from the grid only after it.
        QSignalSpy scanned(&form, &TMainForm::ScanFinished);
        form.doPopulateSource();
        QVERIFY(scanned.wait(10000));
        // isVisible is true for a label only while its window is shown, so the visibility checks
        // below depend on this.
        form.show();
        form.doCheckForCard();
        const QString name = form.CardButtons().front()->text();
        // Titles come from the grid's order, not from the file names, because the message must
        // name the book that comes second.
        const QString first = form.GridModel().RecordAt(0)->title;
        const QString second = form.GridModel().RecordAt(1)->title;

        setMarked(form, first, true);
        setMarked(form, second, false);
        form.alMainUpdate();
        QVERIFY2(lblFit->text().startsWith("De markerade böckerna får plats på minneskortet " + name),
                 qPrintable(lblFit->text()));
        QVERIFY(lblFit->isVisible());
        QCOMPARE(lblFit->accessibleName(), lblFit->text());
        QVERIFY(btnGo->accessibleDescription().endsWith(lblFit->text()));

        // Each book takes 1600 KiB, together 3200 KiB against at most 3072 KiB free: the first
        // fits and the second falls short. Without the old 5 MiB file both would fit, hence the
        // sentence about erasing.
        setMarked(form, second, true);
        form.alMainUpdate();
        QVERIFY2(lblFit->text().startsWith("Boken " + second + " får inte plats på minneskortet " + name
                                           + ": det saknas "),
                 qPrintable(lblFit->text()));
        QVERIFY(lblFit->text().endsWith("Om kortet töms först får alla markerade böcker plats."));

        setMarked(form, first, false);
        setMarked(form, second, false);
        form.alMainUpdate();
        QVERIFY(!lblFit->isVisible());
        // With nothing marked the description is the action's tooltip alone, so no fit text
        // lingers for a screen reader.
        QCOMPARE(btnGo->accessibleDescription(), form.Actions().actGo->toolTip());
    }
};

QTEST_MAIN(TestCardFitLine)
#include "tst_CardFitLine.moc"
