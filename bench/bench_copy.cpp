// Benchmark (not a test): one generated 300 MB book (40 stored audio files,
// deflated SMIL files) unpacked onto a card folder by tellmo-cli copy
// --keep-archives, beside bsdtar -xf and unzip -o -q of the same archive
// into the same kind of folder, and cp of the archive (the physical limit),
// each followed by sync, measured in the same run; once on tmpfs and once on
// disk. tellmo-cli checks every entry's CRC and has the data on the card
// when it ends; the sync after it should find little left to do.
// tellmo-cli reads each book back from the card before it counts as copied;
// after each of its runs that check is timed alone, in this process, on the
// book just written (it drops the cache as the copy's does), and the copy
// without it is the copy's time less the check's.
//   bench_copy [--repeats N] [--tmpfs DIR] [--disk DIR]
// BENCH_VERBOSE=1 prints every single run. BENCH_WRAP="strace -f -c -w -o F"
// (or "perf record -o F", ...) runs tellmo-cli under that command, to see
// where its time goes.
#include "BenchOptions.h"
#include "BookContents.h"
#include "BookGenerator.h"
#include "CardFiles.h"
#include "CardReadBack.h"
#include "DestinationErrors.h"
#include "FakeMounts.h"
#include "rPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kAudioFiles = 40;
constexpr qint64 kAudioSize = 7500000; // 40 x 7.5 MB = 300 MB

struct TPeer
{
    QString name;
    std::vector<double> seconds;
};

double median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

bool runQuietly(const QString &AProgram, const QStringList &AArguments, QTextStream &AOut)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(AProgram, AArguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        AOut << AProgram << " " << AArguments.join(' ') << " failed:\n" << p.readAll() << "\n";
        return false;
    }
    return true;
}

// Empties `folder` and writes the deletions out, so that the next run does
// not pay for them.
bool clear(const QString &AFolder, QTextStream &AOut)
{
    QDir(AFolder).removeRecursively();
    QDir().mkpath(AFolder);
    return runQuietly(QStringLiteral("sync"), {}, AOut);
}

qint64 treeSize(const QString &AFolder)
{
    qint64 size = 0;
    QDir dir(AFolder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        size += info.isDir() ? treeSize(info.filePath()) : info.size();
    }
    return size;
}

// The read-back check alone on the book folder ABook of the card ACard:
// the call the copy makes once the book is in place. Negative on failure.
double timeCheck(const QString &AZip, const QString &ACard, const QString &ABook, QTextStream &AOut)
{
    try {
        const TBookContents contents = ReadBookContents(AZip);
        const platform::CardFolder root = platform::CardFolder::OpenRoot(ToFileName(ACard));
        const platform::CardFolder books = root.Folder("$VRDTB", false);
        QElapsedTimer timer;
        timer.start();
        ReadBackBook(contents, books, ToFileName(ABook), root, ACard, ACard + QStringLiteral("/$VRDTB/") + ABook, {});
        return double(timer.nsecsElapsed()) / 1e9;
    } catch (const std::exception &e) {
        AOut << "the read-back check failed: " << e.what() << "\n";
        return -1;
    }
}

// One place (tmpfs or disk): the archive in a download folder there, a card
// folder there in the fake mount table, every peer `repeats` times in turn.
bool measure(const QString &ALabel, const QString &ABase, int ARepeats, QTextStream &AOut)
{
    QTemporaryDir place(ABase + QStringLiteral("/tellmo-bench-XXXXXX"));
    if (!place.isValid()) {
        AOut << ALabel << ": cannot make a folder in " << ABase << "\n";
        return false;
    }
    const QString downloads = place.filePath(QStringLiteral("downloads"));
    const QString card = place.filePath(QStringLiteral("KORT"));
    QDir().mkpath(downloads);
    QDir().mkpath(card);
    const QString zip = downloads + QStringLiteral("/Boken.zip");
    testsupport::TBookSpec spec;
    spec.identifier = QStringLiteral("CA12345");
    spec.audioFiles = kAudioFiles;
    spec.audioSize = kAudioSize;
    testsupport::WriteBook(zip, spec);
    const qint64 archiveSize = QFileInfo(zip).size();

    TFakeMounts mounts;
    mounts.addCardAt(TFakeMounts::TDisk::RemovableUsb, card, QStringLiteral("vfat"));
    // tellmo-cli logs into a home of its own, never the user's.
    const QString home = mounts.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    const QString bookName = QStringLiteral("Boken - CA12345");
    const QString bookFolder = card + QStringLiteral("/$VRDTB/") + bookName;
    const QString peerFolder = card + QStringLiteral("/peer");

    std::vector<TPeer> peers = {{QStringLiteral("tellmo-cli copy"), {}},
                                {QStringLiteral("bsdtar -xf"), {}},
                                {QStringLiteral("unzip -o -q"), {}},
                                {QStringLiteral("cp (archive)"), {}}};
    QList<QPair<QString, QStringList>> commands = {
        {QStringLiteral(TELLMO_CLI), {"copy", "--folder", downloads, "--to", card, "--keep-archives"}},
        {QStringLiteral("bsdtar"), {"-xf", zip, "-C", peerFolder}},
        {QStringLiteral("unzip"), {"-o", "-q", zip, "-d", peerFolder}},
        {QStringLiteral("cp"), {zip, peerFolder + QStringLiteral("/")}},
    };
    // Read once so every peer starts from an archive in the page cache.
    if (!runQuietly(QStringLiteral("cp"), {zip, QStringLiteral("/dev/null")}, AOut))
        return false;
    const QStringList wrap = qEnvironmentVariable("BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!wrap.isEmpty())
        commands[0] = {wrap.first(), wrap.mid(1) + QStringList{commands[0].first} + commands[0].second};
    std::vector<double> checks;
    QElapsedTimer timer;
    for (int r = 0; r < ARepeats; ++r) {
        for (int i = 0; i < int(peers.size()); ++i) {
            // Turn by turn, starting one further each round.
            const int p = (i + r) % int(peers.size());
            if (!clear(card, AOut))
                return false;
            QDir().mkpath(peerFolder);
            timer.restart();
            if (!runQuietly(commands[p].first, commands[p].second, AOut)
                || !runQuietly(QStringLiteral("sync"), {}, AOut))
                return false;
            peers[p].seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                AOut << "    " << peers[p].name << " " << peers[p].seconds.back() << Qt::endl;
            const qint64 written = treeSize(p == 0 ? bookFolder : peerFolder);
            if (written < (p == 3 ? archiveSize : kAudioFiles * kAudioSize)) {
                AOut << peers[p].name << " wrote only " << written << " bytes\n";
                return false;
            }
            if (p == 0) {
                checks.push_back(timeCheck(zip, card, bookName, AOut));
                if (checks.back() < 0)
                    return false;
            }
        }
    }
    clear(card, AOut);

    AOut << QStringLiteral("%1 (%2): archive %3 MB, unpacked %4 MB, median of %5 runs, each followed by sync\n")
                .arg(ALabel, ABase)
                .arg(double(archiveSize) / 1e6, 0, 'f', 1)
                .arg(double(kAudioFiles * kAudioSize) / 1e6, 0, 'f', 1)
                .arg(ARepeats);
    const double ours = median(peers[0].seconds);
    for (const TPeer &peer : peers) {
        const double seconds = median(peer.seconds);
        AOut << QStringLiteral("  %1 %2 s  %3 MB/s")
                    .arg(peer.name, -16)
                    .arg(seconds, 7, 'f', 3)
                    .arg(double(kAudioFiles * kAudioSize) / 1e6 / seconds, 7, 'f', 1);
        if (&peer != &peers[0])
            AOut << QStringLiteral("  tellmo-cli / %1 = %2").arg(peer.name).arg(ours / seconds, 0, 'f', 2);
        AOut << "\n";
    }
    // The check runs after the book is written, so the copy without it
    // takes the copy's time less the check's.
    const double check = median(checks);
    const double bsdtar = median(peers[1].seconds);
    AOut << QStringLiteral("  %1 %2 s  (the copy without it: %3 s, tellmo-cli without it / bsdtar -xf = %4)\n")
                .arg(QStringLiteral("read-back check"), -16)
                .arg(check, 7, 'f', 3)
                .arg(ours - check, 0, 'f', 3)
                .arg((ours - check) / bsdtar, 0, 'f', 2);
    AOut << QStringLiteral("  the check adds %1 % to the copy without it (at most 33 %)\n")
                .arg(100.0 * check / (ours - check), 0, 'f', 1);
    AOut.flush();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const TBenchOptions options(app.arguments());
    const int repeats = options.Number(QStringLiteral("--repeats"), 5, 1);
    const QString tmpfs = options.Text(QStringLiteral("--tmpfs"), QStringLiteral("/dev/shm"));
    const QString disk = options.Text(QStringLiteral("--disk"), QDir::tempPath());
    bool ok = measure(QStringLiteral("tmpfs"), tmpfs, repeats, out);
    ok = measure(QStringLiteral("disk"), disk, repeats, out) && ok;
    return ok ? 0 : 1;
}
