// Benchmark (not a test): how long the main window's event loop stalls
// while the window scans 200 book archives, two of which another process
// holds open, and while it copies books onto a card. A 1 ms timer on the
// main thread records the longest gap between its ticks. The peer, measured
// in the same run, is the same work done on the main thread as a single
// call: the scan of TBookCatalogue::doPopulateSource, and the copy run of
// TCopyRun::doExtractBooks processing messages after every progress report.
// Goal: no stall above 50 ms in the window.
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "MessageBoxAnswerer.h"

#include "CopyRunGlue.h"
#include "ProgressPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

constexpr int kBooks = 200;
constexpr int kHeld = 2;
constexpr int kCopied = 12;

// The window's grid for the peer's run, which runs whole where it is
// started instead of on the window's worker thread.
class TInPlaceHost : public ICopyRunHost
{
public:
    explicit TInPlaceHost(const TMainForm &AForm)
        : FForm(AForm)
    {
    }
    int GridSelectedCount() const override { return FForm.GridSelectedCount(); }
    QString FocusedBookId() const override { return FForm.FocusedBookId(); }

private:
    const TMainForm &FForm;
};

// The longest gap between the ticks of a 1 ms timer while it lives.
class TStallMeter : public QObject
{
public:
    TStallMeter()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FLongest = std::max(FLongest, now - FLast);
            FLast = now;
        });
        FClock.start();
        FLast = 0;
        FTimer.start(1);
    }
    // The longest gap so far, counting the one still open, in ms.
    double Longest() const { return std::max(FLongest, FClock.nsecsElapsed() - FLast) / 1e6; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
};

// A process that holds a file open until it is killed.
std::unique_ptr<QProcess> HoldOpen(const QString &APath)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo held; exec sleep 600"),
                    QStringLiteral("sh"), APath});
    process->waitForReadyRead(5000);
    return process;
}

void WriteSettings(const QString &ADownloads)
{
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.setUseCustomSorting(false);
    settings.setAutoEject(false);
    settings.setViewPreviews(true);
    settings.SaveSettings();
}

void WriteBooks(const QString &AFolder, int ACount, int AAudioFiles, qint64 AAudioSize)
{
    for (int i = 0; i < ACount; ++i) {
        testsupport::TBookSpec spec;
        spec.identifier = QStringLiteral("CA%1").arg(10000 + i);
        spec.title = QStringLiteral("Bok nummer %1").arg(i);
        spec.description = QStringLiteral("En beskrivning av boken som fyller en rad eller två. ").repeated(1 + i % 3);
        spec.audioFiles = AAudioFiles;
        spec.audioSize = AAudioSize;
        testsupport::WriteBook(QDir(AFolder).filePath(QStringLiteral("bok%1.zip").arg(i, 3, 10, QLatin1Char('0'))),
                               spec);
    }
}

// Runs the event loop until `done` holds.
void WaitFor(const std::function<bool()> &ADone)
{
    while (!ADone())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private home: the benchmark writes its own settings file.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    QTextStream out(stdout);
    QTemporaryDir downloads;
    WriteSettings(downloads.path());
    WriteBooks(downloads.path(), kBooks, 4, 2000);
    std::vector<std::unique_ptr<QProcess>> holders;
    for (int i = 0; i < kHeld; ++i)
        holders.push_back(HoldOpen(
            QDir(downloads.path()).filePath(QStringLiteral("bok%1.zip").arg(i * 97, 3, 10, QLatin1Char('0')))));

    out << "scan of " << kBooks << " books, " << kHeld << " held open by another process\n";
    {
        TMainForm form;
        form.doReadSettings();
        form.show();
        QElapsedTimer elapsed;
        double longest = 0;
        for (const QString &label : {QStringLiteral("first scan"), QStringLiteral("repeated")}) {
            {
                TStallMeter meter;
                elapsed.restart();
                bool finished = false;
                const auto connection = QObject::connect(&form, &TMainForm::ScanFinished,
                                                         [&finished] { finished = true; });
                form.doPopulateSource();
                WaitFor([&] { return finished; });
                // The grid shows and paints at the next idle moments.
                QTimer::singleShot(100, [] {});
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
                QCoreApplication::processEvents();
                QObject::disconnect(connection);
                longest = meter.Longest();
            }
            out << QStringLiteral("  window (%1): %2 ms in all, longest stall %3 ms, %4 rows\n")
                       .arg(label)
                       .arg(elapsed.elapsed())
                       .arg(longest, 0, 'f', 1)
                       .arg(form.BookTable().RecordCount());
        }
        double peer = 0;
        {
            TStallMeter meter;
            QTimer::singleShot(0, [&] {
                elapsed.restart();
                form.Catalogue().doPopulateSource();
            });
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            peer = meter.Longest();
        }
        out << QStringLiteral("  peer (scan on the main thread): longest stall %1 ms; ratio %2\n")
                   .arg(peer, 0, 'f', 1)
                   .arg(peer / std::max(longest, 0.1), 0, 'f', 1);
    }
    holders.clear();

    out << "copy run of " << kCopied << " books of 20 x 1 MB onto a card\n";
    TFakeMounts mounts;
    const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
    auto measureCopy = [&](bool AOnWorker) {
        QTemporaryDir folder;
        WriteSettings(folder.path());
        WriteBooks(folder.path(), kCopied, 20, 1000000);
        TMainForm form;
        auto *pnlProgress = form.findChild<TProgressPanel *>(QStringLiteral("pnlProgress"));
        form.doReadSettings();
        form.show();
        bool scanned = false;
        QObject::connect(&form, &TMainForm::ScanFinished, [&scanned] { scanned = true; });
        form.doPopulateSource();
        WaitFor([&] { return scanned; });
        form.doCheckForCard();
        QElapsedTimer elapsed;
        double longest = 0;
        TMessageBoxAnswerer answerer({QMessageBox::Yes});
        {
            bool finished = false;
            QObject::connect(&form, &TMainForm::CopyRunFinished, [&finished] { finished = true; });
            TStallMeter meter;
            elapsed.start();
            if (AOnWorker) {
                form.doGo();
                WaitFor([&] { return finished; });
            } else {
                // The peer: the whole run in one call on the main thread.
                TCopyProgressForwarder progress(*pnlProgress);
                TInPlaceHost host(form);
                TCopyRun run(form.BookTable(), form.Catalogue(), form.Settings(), form.Destinations(), host,
                             form.Questions(), progress, form, TrCaller());
                run.doExtractBooks(form.Destinations().DestinationDrives(), false);
            }
            QCoreApplication::processEvents();
            longest = meter.Longest();
        }
        out << QStringLiteral("  %1 %2 ms in all, longest stall %3 ms\n")
                   .arg(AOnWorker ? QStringLiteral("window (worker thread):")
                                  : QStringLiteral("peer (main thread, pumping):"))
                   .arg(elapsed.elapsed())
                   .arg(longest, 0, 'f', 1);
        return longest;
    };
    const double window = measureCopy(true);
    const double peer = measureCopy(false);
    out << QStringLiteral("  ratio peer/window %1\n").arg(peer / std::max(window, 0.1), 0, 'f', 1);
    return 0;
}
