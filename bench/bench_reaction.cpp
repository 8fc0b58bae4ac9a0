// How soon the window in the background shows a card and a finished
// download: from the change of the mount table to the card's button, and
// from a book file renamed into the download folder (as browsers finish a
// download) to its row. Each is measured with the watches on and, as the
// peer in the same run, with the polls alone (3000 ms for cards, 5000 ms
// for books). Before each change the benchmark waits a random time, so that
// the changes fall anywhere between two polls. Goal: a card within half a
// second, a download within a second.
//
// The real main window (offscreen, hidden as in the tray, after its start-up
// sequence) over a private home, a fake mount table and generated books.
#include "BookGenerator.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "WelcomeView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kSamples = 7;
constexpr int kListedBooks = 20;

void WriteSettings(const QString &ADownloads)
{
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.setAutoEject(false);
    settings.SaveSettings();
}

QByteArray BookBytes(const QString &AId)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bok.zip"));
    testsupport::TBookSpec spec;
    spec.identifier = AId;
    spec.title = QStringLiteral("Ny bok ") + AId;
    spec.audioFiles = 4;
    spec.audioSize = 20000;
    testsupport::WriteBook(path, spec);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until ADone holds, looking at least every millisecond;
// the time it took in ms, or -1 after ATimeoutMs.
double WaitUntil(const std::function<bool()> &ADone, int ATimeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!ADone()) {
        if (clock.elapsed() > ATimeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return clock.nsecsElapsed() / 1e6;
}

void Idle(int AMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < AMilliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

struct TFigures
{
    std::vector<double> times;
    int missed = 0;

    double median() const
    {
        if (times.empty())
            return -1;
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const size_t mid = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    }
    double min() const { return times.empty() ? -1 : *std::min_element(times.begin(), times.end()); }
    double max() const { return times.empty() ? -1 : *std::max_element(times.begin(), times.end()); }
};

QString Row(const QString &AName, const TFigures &AFigures)
{
    return QStringLiteral("  %1 median %2 ms (min %3, max %4, %5 samples%6)\n")
        .arg(AName, -36)
        .arg(AFigures.median(), 7, 'f', 1)
        .arg(AFigures.min(), 0, 'f', 1)
        .arg(AFigures.max(), 0, 'f', 1)
        .arg(AFigures.times.size())
        .arg(AFigures.missed ? QStringLiteral(", %1 missed").arg(AFigures.missed) : QString());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    TWelcomeView::PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTextStream out(stdout);

    QTemporaryDir downloads;
    WriteSettings(downloads.path());
    for (int i = 0; i < kListedBooks; ++i) {
        testsupport::TBookSpec spec;
        spec.identifier = QStringLiteral("CA%1").arg(1000 + i);
        spec.title = QStringLiteral("Bok %1").arg(i);
        testsupport::WriteBook(QDir(downloads.path()).filePath(QStringLiteral("bok%1.zip").arg(i)), spec);
    }
    const QByteArray newBook = BookBytes(QStringLiteral("CA9999"));
    TFakeMounts mounts;

    TMainForm form;
    form.StartupChecks().setAnotherCopyProbe([] { return false; });
    form.AfterConstruction();
    if (form.IsTerminating()) {
        out << "the start-up sequence stopped\n";
        return 1;
    }
    // In the background: the window is not shown.
    if (WaitUntil([&] { return form.BookTable().RecordCount() == kListedBooks; }) < 0) {
        out << "the books were not listed\n";
        return 1;
    }

    QRandomGenerator random(4711);
    int cardNumber = 0;
    const QString newPath = QDir(downloads.path()).filePath(QStringLiteral("Ny bok.zip"));
    const QString partPath = newPath + QStringLiteral(".part");
    auto measure = [&](bool AWatching, TFigures &ACards, TFigures &ABooks) {
        form.doWatchForChanges(AWatching);
        for (int i = 0; i < kSamples; ++i) {
            Idle(int(random.bounded(TMainForm::DestinationPollInterval)));
            const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb,
                                                   QStringLiteral("KORT%1").arg(++cardNumber));
            const double shown = WaitUntil([&] { return form.DestinationButtons().size() == 1; });
            if (shown < 0)
                ++ACards.missed;
            else
                ACards.times.push_back(shown);
            mounts.removeMount(card);
            WaitUntil([&] { return form.DestinationButtons().isEmpty(); });
        }
        for (int i = 0; i < kSamples; ++i) {
            Idle(int(random.bounded(TMainForm::BookPollInterval)));
            QFile part(partPath);
            if (!part.open(QIODevice::WriteOnly) || part.write(newBook) != newBook.size())
                return false;
            part.close();
            QFile::rename(partPath, newPath);
            const double listed = WaitUntil(
                [&] { return form.BookTable().FindById(QStringLiteral("CA9999")) != nullptr; });
            if (listed < 0)
                ++ABooks.missed;
            else
                ABooks.times.push_back(listed);
            QFile::remove(newPath);
            WaitUntil([&] { return form.BookTable().FindById(QStringLiteral("CA9999")) == nullptr; });
        }
        return true;
    };

    TFigures watchedCards, watchedBooks, polledCards, polledBooks;
    if (!measure(true, watchedCards, watchedBooks) || !measure(false, polledCards, polledBooks)) {
        out << "could not write to the download folder\n";
        return 1;
    }
    out << QStringLiteral("reaction of the window in the background (%1 books listed):\n").arg(kListedBooks);
    out << Row(QStringLiteral("card, watched (goal: < 500 ms)"), watchedCards);
    out << Row(QStringLiteral("card, polls alone"), polledCards);
    out << Row(QStringLiteral("download, watched (goal: < 1000 ms)"), watchedBooks);
    out << Row(QStringLiteral("download, polls alone"), polledBooks);
    if (watchedCards.median() > 0 && watchedBooks.median() > 0)
        out << QStringLiteral("  polls alone against watched, medians: cards %1 x, downloads %2 x\n")
                   .arg(polledCards.median() / watchedCards.median(), 0, 'f', 1)
                   .arg(polledBooks.median() / watchedBooks.median(), 0, 'f', 1);
    return 0;
}
