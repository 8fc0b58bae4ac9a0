// What the hold-open test costs the book scan for each free download at every
// scan (WaitForFile, and LookAtFile, which the scan now uses and which gives
// the file's identity as well), beside the cheapest ways to look at a file,
// measured in the same run: stat, and open + close.
#include "FileAccess.h"
#include "rIOUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 200;
constexpr int kRounds = 25;

// The median over rounds of the mean time per call, in ns.
double measure(const QStringList &AFiles, const std::function<bool(const QString &)> &AProbe)
{
    std::vector<double> perCall;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        int ok = 0;
        for (const QString &f : AFiles)
            ok += AProbe(f) ? 1 : 0;
        // The loop and the std::function call are part of this time, for each probe alike, which
        // weighs most on the cheapest ones.
        perCall.push_back(static_cast<double>(timer.nsecsElapsed()) / AFiles.size());
        // A round with failures is reported but its time still enters the median, so the figures
        // describe free files only when stderr stays empty.
        if (ok != AFiles.size())
            std::fprintf(stderr, "a probe failed on a free file\n");
    }
    // Sorting puts the median at index 25 / 2 = 12, with 12 rounds on either side, so a few rounds
    // disturbed by other work do not move the result.
    std::sort(perCall.begin(), perCall.end());
    return perCall[perCall.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList files;
    const QByteArray content(64 * 1024, 'x');
    for (int i = 0; i < kFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("book %1.zip").arg(i));
        // f closes its file at the end of each turn, so the benchmark itself holds none of them
        // open when the probes start.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(content);
        files << path;
    }
    // Encoded once up front, so that the probes that take a native path are not charged for the
    // conversion from QString.
    const std::vector<QByteArray> native = [&] {
        std::vector<QByteArray> n;
        for (const QString &f : files)
            n.push_back(QFile::encodeName(f));
        return n;
    }();
    int index = 0;
    // Walks the same files as measure() but by its own counter, which is why those lambdas ignore
    // their argument. A probe makes 200 x 25 = 5000 calls, a multiple of 200, so the next one
    // starts at the first file again.
    const auto next = [&]() -> const QByteArray & { return native[index++ % native.size()]; };

    const double wait = measure(files, [](const QString &AF) { return WaitForFile(AF, true, 500); });
    const double lease = measure(files,
                                 [&](const QString &) { return platform::TryOpenExclusive(next().constData()); });
    const double look = measure(files, [&](const QString &) { return platform::LookAtFile(next().constData()).free; });
    const double shared = measure(files, [](const QString &AF) { return WaitForFile(AF, false, 500); });
    const double stats = measure(files, [&](const QString &) {
        struct stat st = {};
        return ::stat(next().constData(), &st) == 0;
    });
    const double opens = measure(files, [&](const QString &) {
        const int fd = ::open(next().constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    });

    std::printf("free files: %d, median of %d rounds, ns per file\n", kFiles, kRounds);
    std::printf("  WaitForFile exclusive   %9.0f ns\n", wait);
    std::printf("  TryOpenExclusive alone  %9.0f ns\n", lease);
    std::printf("  LookAtFile (the scan's) %9.0f ns\n", look);
    std::printf("  WaitForFile shared      %9.0f ns\n", shared);
    std::printf("  peer: stat              %9.0f ns\n", stats);
    std::printf("  peer: open + close      %9.0f ns\n", opens);
    std::printf("ratio exclusive / open+close: %.2f\n", wait / opens);
    // ns per file times files, divided by 1e6, is ms per scan: 5000 ns for 200 files gives 1.000
    // ms.
    std::printf("scan of %d books every 5 s: %.3f ms of main-thread time per scan\n", kFiles, wait * kFiles / 1e6);
    return 0;
}
