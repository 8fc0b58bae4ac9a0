// Benchmark (not a test): catalogue scans of 200 book archives of 40 audio
// entries each, first (a new catalogue, an empty table) and repeated, as cost
// per book,
// beside Python's zipfile reading the same two entries and the entry sizes of
// the same archives in one process, measured in the same run.
#include "BookCatalogue.h"
#include "BookGenerator.h"
#include "BookTable.h"
#include "Bookfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kBooks = 200;
constexpr int kAudioFiles = 40;
constexpr int kRepeats = 10;

struct THost : IBookCatalogueHost
{
    QString folder;
    QString ActiveDownloadFolder() const override { return folder; }
    bool UseCustomSorting() const override { return false; }
    bool IsDragInProgress() const override { return false; }
    bool IsApplicationActive() const override { return true; }
};

struct TQuiet : INotifier
{
    void doShowNotification(const QString &, const QString &, const QString &) override {}
};

// Reads master.smil and ncc.html (names compared without regard to case, at
// the top level) and sums the entry sizes, for every archive of the folder;
// prints the seconds of the first pass and of each repeated pass.
const char kPeer[] = R"PY(
import os, sys, time, zipfile
folder, repeats = sys.argv[1], int(sys.argv[2])
paths = [os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith('.zip')]
def scan():
    for p in paths:
        with zipfile.ZipFile(p) as z:
            infos = z.infolist()
            size = sum(i.file_size for i in infos)
            for i in infos:
                if i.filename.lower() in ('master.smil', 'ncc.html'):
                    z.read(i)
for run in range(repeats + 1):
    t, c = time.perf_counter(), time.process_time()
    scan()
    print(time.perf_counter() - t, time.process_time() - c)
)PY";

double median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // As tellmo-cli does: with TZ unset, each mktime() of libzip's directory
    // reading asks for /etc/localtime again. TELLMO_BENCH_TZ=keep measures
    // without it.
    const bool pinZone = qgetenv("TELLMO_BENCH_TZ") != "keep" && qEnvironmentVariableIsEmpty("TZ");
    if (pinZone)
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    for (int i = 0; i < kBooks; ++i) {
        testsupport::TBookSpec spec;
        spec.identifier = QStringLiteral("CA%1").arg(10000 + i);
        spec.title = QStringLiteral("Bok nummer %1").arg(i);
        spec.audioFiles = kAudioFiles;
        spec.audioSize = 2048;
        const QString path = dir.filePath(QStringLiteral("bok%1.zip").arg(i, 3, 10, QLatin1Char('0')));
        testsupport::WriteBook(path, spec);
        // Downloaded an hour ago: the scan reads a file modified within the
        // last two seconds again at every pass (it may still be written to
        // within the file system's clock tick), which is not what an
        // unchanged book is.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
            return 1;
    }

    THost host;
    host.folder = dir.path();
    TQuiet quiet;
    TBookTable table;
    TBookCatalogue scan(table, host, quiet);

    QElapsedTimer timer;
    // TELLMO_BENCH_PHASE=first or repeated: only that kind of scan, many
    // times, for a profiler.
    const QByteArray phase = qgetenv("TELLMO_BENCH_PHASE");
    if (phase == "repeated") {
        scan.doPopulateSource();
        for (int r = 0; r < 50 * kRepeats; ++r)
            scan.doPopulateSource();
        return 0;
    }
    if (phase == "first") {
        for (int r = 0; r < 5 * kRepeats; ++r) {
            TBookTable freshTable;
            TBookCatalogue fresh(freshTable, host, quiet);
            fresh.doPopulateSource();
        }
        return 0;
    }
    // First scans: each by a new catalogue into an empty table, so nothing
    // is known of the archives (the files are in the page cache after the
    // first one, as they are for the peer's passes).
    // Wall time, and this process's processor time, which waiting for a
    // processor on a loaded machine does not add to.
    std::vector<double> firsts, firstsCpu;
    for (int r = 0; r < kRepeats; ++r) {
        TBookTable freshTable;
        TBookCatalogue fresh(freshTable, host, quiet);
        const std::clock_t cpu = std::clock();
        timer.restart();
        fresh.doPopulateSource();
        firsts.push_back(double(timer.nsecsElapsed()) / 1e9);
        firstsCpu.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
        if (freshTable.RecordCount() != kBooks) {
            out << "scan listed " << freshTable.RecordCount() << " books, expected " << kBooks << "\n";
            return 1;
        }
    }
    scan.doPopulateSource();
    std::vector<double> repeated, repeatedCpu;
    for (int r = 0; r < kRepeats; ++r) {
        const std::clock_t cpu = std::clock();
        timer.restart();
        scan.doPopulateSource();
        repeated.push_back(double(timer.nsecsElapsed()) / 1e9);
        repeatedCpu.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
    }
    const double first = median(firsts);

    // The reader alone, without the exclusive-access test and the table.
    const QStringList files = scan.doGetBookFiles();
    std::vector<double> readerOnly;
    for (int r = 0; r < kRepeats; ++r) {
        timer.restart();
        for (const QString &path : files)
            TBookfile::setFileName(path);
        readerOnly.push_back(double(timer.nsecsElapsed()) / 1e9);
    }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kPeer), dir.path(), QString::number(kRepeats)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        out << "python3 peer failed: " << python.readAllStandardError() << "\n";
        return 1;
    }
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const double peerFirst = lines.value(0).section(QLatin1Char(' '), 0, 0).toDouble();
    const double peerFirstCpu = lines.value(0).section(QLatin1Char(' '), 1, 1).toDouble();
    std::vector<double> peerRepeated, peerRepeatedCpu;
    for (const QString &line : lines.mid(1)) {
        peerRepeated.push_back(line.section(QLatin1Char(' '), 0, 0).toDouble());
        peerRepeatedCpu.push_back(line.section(QLatin1Char(' '), 1, 1).toDouble());
    }

    const auto perBook = [](double ASeconds) { return ASeconds * 1e6 / kBooks; };
    const double ours = median(repeated);
    const double peer = median(peerRepeated);
    out << QStringLiteral("%1 books of %2 audio entries (%3 entries each); medians of %4 scans; "
                          "TZ %5\n")
               .arg(kBooks)
               .arg(kAudioFiles)
               .arg(2 * kAudioFiles + 2)
               .arg(kRepeats)
               .arg(pinZone ? QStringLiteral("pinned to :/etc/localtime") : QStringLiteral("as given"));
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("per book, microseconds"), -40)
               .arg(QStringLiteral("first"), 10)
               .arg(QStringLiteral("repeated"), 10);
    const auto row = [&](const QString &AName, double AA, double AB) {
        out << QStringLiteral("%1 %2 %3\n").arg(AName, -40).arg(perBook(AA), 10, 'f', 1).arg(perBook(AB), 10, 'f', 1);
    };
    row(QStringLiteral("scan (doPopulateSource)"), first, ours);
    row(QStringLiteral("  of which the reader (TBookfile)"), median(readerOnly), median(readerOnly));
    row(QStringLiteral("python3 zipfile: two entries + sizes"), peerFirst, peer);
    out << QStringLiteral("repeated scan / first scan: %1 (target <= 0.05)\n").arg(ours / first, 0, 'f', 3);
    out << QStringLiteral("first scan / python3 zipfile (warm passes): %1 (target <= 0.33)\n")
               .arg(first / peer, 0, 'f', 2);
    const double firstCpu = median(firstsCpu);
    const double oursCpu = median(repeatedCpu);
    const double peerCpu = median(peerRepeatedCpu);
    out << QStringLiteral("processor time:\n");
    row(QStringLiteral("scan (doPopulateSource)"), firstCpu, oursCpu);
    row(QStringLiteral("python3 zipfile: two entries + sizes"), peerFirstCpu, peerCpu);
    out << QStringLiteral("repeated scan / first scan, processor time: %1\n").arg(oursCpu / firstCpu, 0, 'f', 3);
    out << QStringLiteral("first scan / python3 zipfile, processor time: %1\n").arg(firstCpu / peerCpu, 0, 'f', 2);
    return 0;
}
