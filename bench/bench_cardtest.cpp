// Benchmark (not a test): the card test of tellmo-cli (card test ROOT)
// beside f3write + f3read on the same card, measured in the same run, in
// turns. The card is a real exFAT file system of 1 GiB (mkfs.exfat) on a
// loop device over an image in tmpfs, mounted with exfat-fuse, so both
// tools pay the same file system and neither waits for a slow medium.
// Both fill the card's free space and read it back past the cache; their
// files are removed after each run (tellmo-cli removes its own).
//   bench_cardtest [--repeats N] [--tmpfs DIR] [--size-mib N]
// Needs root (losetup), f3, exfatprogs and exfat-fuse.
#include "BenchOptions.h"
#include "ExfatCard.h"
#include "FakeMounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/statvfs.h>

#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

bool run(const QString &AProgram, const QStringList &AArguments, QTextStream &AOut, QByteArray *AOutput = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(AProgram, AArguments);
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QByteArray text = p.readAll();
    if (AOutput)
        *AOutput = text.trimmed();
    if (!ok)
        AOut << AProgram << " " << AArguments.join(' ') << " failed:\n" << text << "\n";
    return ok;
}

// f3 fills whatever is mounted there: never the disk beneath, so the card
// counts only when its file system is no larger than its image.
bool isTheCard(const TExfatCard &ACard, int ASizeMiB)
{
    struct statvfs info = {};
    return ACard.isValid() && ::statvfs(QFile::encodeName(ACard.mountPoint()).constData(), &info) == 0
           && qint64(info.f_blocks) * qint64(info.f_frsize) <= (qint64(ASizeMiB) << 20);
}

bool removeF3Files(const QString &ACard, QTextStream &AOut)
{
    for (const QString &name : QDir(ACard).entryList({QStringLiteral("*.h2w")}, QDir::Files))
        QFile::remove(ACard + QLatin1Char('/') + name);
    return run(QStringLiteral("sync"), {}, AOut);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const TBenchOptions options(app.arguments());
    const int repeats = options.Number(QStringLiteral("--repeats"), 3, 1);
    const int sizeMiB = options.Number(QStringLiteral("--size-mib"), 1024, 64);
    const QString tmpfs = options.Text(QStringLiteral("--tmpfs"), QStringLiteral("/dev/shm"));
    for (const char *tool : {"f3write", "f3read", "mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
            && QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                   .isEmpty()) {
            out << "bench_cardtest: " << tool << " is not installed\n";
            return 1;
        }
    }

    QTemporaryDir place(tmpfs + QStringLiteral("/bench-cardtest-XXXXXX"));
    if (!place.isValid())
        return 1;
    TExfatCard card(place.path(), sizeMiB);
    if (!card.isValid())
        out << "no exFAT card: " << card.errorString() << "\n";
    if (!isTheCard(card, sizeMiB)) {
        out << "the exFAT card is not mounted at " << card.mountPoint() << "\n";
        return 1;
    }
    TFakeMounts mounts;
    const QString root = mounts.addCardAt(TFakeMounts::TDisk::RemovableUsb, card.mountPoint(), QStringLiteral("exfat"))
                             .root;

    std::vector<double> ours;
    std::vector<double> f3;
    qint64 tested = 0;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        QByteArray result;
        if (!run(QStringLiteral(TELLMO_CLI),
                 {QStringLiteral("card"), QStringLiteral("test"), root, QStringLiteral("--json")}, out, &result))
            return 1;
        ours.push_back(double(clock.nsecsElapsed()) / 1e9);
        tested =
            QJsonDocument::fromJson(result.split('\n').last()).object().value(QStringLiteral("tested")).toInteger();

        clock.restart();
        if (!run(QStringLiteral("f3write"), {card.mountPoint()}, out)
            || !run(QStringLiteral("f3read"), {card.mountPoint()}, out))
            return 1;
        f3.push_back(double(clock.nsecsElapsed()) / 1e9);
        if (!removeF3Files(card.mountPoint(), out))
            return 1;
    }

    const double oursSeconds = median(ours);
    const double f3Seconds = median(f3);
    out << QStringLiteral("card test of a %1 MiB exFAT card (exfat-fuse, loop device on %2), median of %3:\n")
               .arg(sizeMiB)
               .arg(tmpfs)
               .arg(repeats);
    out << QStringLiteral("  %1 %2 s  %3 MB/s written and read back\n")
               .arg(QStringLiteral("tellmo-cli"), -18)
               .arg(oursSeconds, 7, 'f', 3)
               .arg(double(tested) / 1e6 / oursSeconds, 7, 'f', 1);
    out << QStringLiteral("  %1 %2 s  tellmo-cli / f3 = %3 (at most 1.00)\n")
               .arg(QStringLiteral("f3write + f3read"), -18)
               .arg(f3Seconds, 7, 'f', 3)
               .arg(oursSeconds / f3Seconds, 0, 'f', 2);
    out.flush();
    return 0;
}
