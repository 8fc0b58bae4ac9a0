// The running-copy test at start-up: one TrWindows::IsProcessLoaded (a full
// snapshot of the process table, each process's path read) beside pgrep
// answering the same question for the same name in the same run.
#include "rWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int ARuns, const std::function<void()> &AWork)
{
    std::vector<double> times;
    for (int i = 0; i < ARuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        AWork();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const int runs = 50;
    std::unique_ptr<TProcessList> list;
    TrWindows::TryProcessList(list);

    const double ours = medianMs(runs, [&] { (void)TrWindows::IsProcessLoaded(name); });
    const double peer = medianMs(runs, [&] {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-i"), QStringLiteral("-x"), name.left(15)});
        pgrep.waitForFinished();
    });
    std::printf("processes listed: %d\n", list->Count());
    std::printf("IsProcessLoaded: %.3f ms (median of %d)\n", ours, runs);
    std::printf("pgrep -i -x:     %.3f ms (median of %d, including its start)\n", peer, runs);
    std::printf("ratio ours/pgrep: %.2f\n", ours / peer);
    return 0;
}
