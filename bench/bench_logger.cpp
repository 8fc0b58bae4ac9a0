// Cost on the calling thread of one line logged into the file sink, beside
// the same line written by fprintf to a file opened for appending and by
// spdlog's basic file sink, measured in the same run.
#include "rLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kLines = 100000;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

struct TFigure
{
    double callingThread = 0; // wall time per line on the logging thread, ns
    double callingCpu = 0;    // CPU time per line of the logging thread, ns
    double endToEnd = 0;      // wall time per line including closing the file/sink, ns
};

double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Runs one round: ALog(i) for every line, then AClose; best of the rounds.
TFigure measure(const std::function<std::function<void()>(int ARound)> &AOpen, const std::function<void(int)> &ALog)
{
    TFigure best{1e300, 1e300, 1e300};
    for (int round = 0; round < kRounds; ++round) {
        std::function<void()> close = AOpen(round);
        const auto start = Clock::now();
        const double cpuStart = threadCpuNs();
        for (int i = 0; i < kLines; ++i)
            ALog(i);
        const double cpuLogged = threadCpuNs();
        const auto logged = Clock::now();
        best.callingCpu = std::min(best.callingCpu, (cpuLogged - cpuStart) / kLines);
        close();
        const auto closed = Clock::now();
        best.callingThread = std::min(best.callingThread,
                                      std::chrono::duration<double, std::nano>(logged - start).count() / kLines);
        best.endToEnd = std::min(best.endToEnd,
                                 std::chrono::duration<double, std::nano>(closed - start).count() / kLines);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    QTemporaryDir temp;
    const QString book = QStringLiteral("Boken om allt.zip");
    const QString target = QStringLiteral("/media/card/$VRDTB/01 - Boken om allt - CA12345");

    // Our logger and file sink, at level Debug as the program runs it.
    std::shared_ptr<TrLogger> logger;
    const TFigure ours = measure(
        [&](int ARound) -> std::function<void()> {
            logger = std::make_shared<TrLogger>();
            logger->setLogLevel(TrLogLevel::Debug);
            logger->AddProvider(std::make_shared<TrLogBufferedFileProvider>(
                QStringLiteral("FILE"), temp.filePath(QStringLiteral("ours%1/logs").arg(ARound))));
            return [&] { logger.reset(); }; // the sink writes what is queued
        },
        [&](int AI) {
            logger->Information(QStringLiteral("Expanding zip %s to %s (%d)"), {book, target, AI});
        });

    // fprintf to a file opened for appending, formatting the same line.
    FILE *file = nullptr;
    const QByteArray bookUtf8 = book.toUtf8();
    const QByteArray targetUtf8 = target.toUtf8();
    const long threadId = syscall(SYS_gettid);
    const TFigure printf = measure(
        [&](int ARound) -> std::function<void()> {
            file = std::fopen(QFile::encodeName(temp.filePath(QStringLiteral("printf%1.log").arg(ARound))).constData(),
                              "a");
            return [&] { std::fclose(file); };
        },
        [&](int AI) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            tm local{};
            localtime_r(&now.tv_sec, &local);
            std::fprintf(file,
                         "[%04d-%02d-%02d %02d:%02d:%02d.%03ld rLog %6ld %-7.7s] %-15.15s | Expanding zip %s to %s "
                         "(%d)\r\n",
                         local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec, now.tv_nsec / 1000000, threadId, "INFO", "", bookUtf8.constData(),
                         targetUtf8.constData(), AI);
        });

    // spdlog's basic file sink (synchronous, multi-threaded variant).
    std::shared_ptr<spdlog::logger> peer;
    const TFigure spd = measure(
        [&](int ARound) -> std::function<void()> {
            peer = std::make_shared<spdlog::logger>(
                "bench", std::make_shared<spdlog::sinks::basic_file_sink_mt>(
                             temp.filePath(QStringLiteral("spdlog%1.log").arg(ARound)).toStdString()));
            peer->set_formatter(std::make_unique<spdlog::pattern_formatter>(
                "[%Y-%m-%d %H:%M:%S.%e rLog %6t %-7!l] %-15!n | %v", spdlog::pattern_time_type::local, "\r\n"));
            return [&] { peer.reset(); };
        },
        [&](int AI) { peer->info("Expanding zip {} to {} ({})", bookUtf8.constData(), targetUtf8.constData(), AI); });

    std::printf("bench_logger: one line of about 130 bytes, %d lines per round, best of %d rounds\n", kLines, kRounds);
    std::printf("cost of one line on the calling thread, in ns per line\n");
    std::printf("%-30s %10s %7s %10s %7s %16s\n", "", "wall", "ratio", "thread CPU", "ratio", "wall incl. close");
    const auto row = [&](const char *AName, const TFigure &AFigure) {
        std::printf("%-30s %10.0f %6.2fx %10.0f %6.2fx %16.0f\n", AName, AFigure.callingThread,
                    ours.callingThread / AFigure.callingThread, AFigure.callingCpu,
                    ours.callingCpu / AFigure.callingCpu, AFigure.endToEnd);
    };
    row("TrLogBufferedFileProvider", ours);
    row("fprintf, file in append mode", printf);
    row("spdlog basic_file_sink_mt", spd);
    std::printf("ratio = TrLogBufferedFileProvider / peer (below 1: ours is cheaper); the file sink writes\n"
                "on its own thread, so its \"incl. close\" column contains the final flush of what is queued\n");
    return 0;
}
