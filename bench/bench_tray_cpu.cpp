// Processor time of the program living in the tray with 200 books listed and
// nothing changing, beside a bare Qt program idling for the same time.
// Goal: under 0.5 % of one core over a minute.
//
// The benchmark starts itself twice as a child, from two copies of its own
// executable, both at once: once as the program (the main block's sequence:
// logging, the main window and its start-up sequence, shown), once as a bare
// QMainWindow program. The program's home holds 200 generated books in its
// download folder. When the program has listed them, the parent sends both
// children into the background (the window hidden, as in the tray), waits
// for them to settle and reads the processor time (user and system) of each
// child and its descendants from /proc at the start and the end of the
// minute. TELLMO_BENCH_SECONDS sets another length.
#include "AppLogging.h"
#include "Application.h"
#include "BenchHome.h"
#include "BookGenerator.h"
#include "LocalDB.h"
#include "LocalTime.h"
#include "MainForm.h"
#include "ShellResources.h"
#include "TrayBenchChild.h"
#include "WelcomeView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {

constexpr int kBooks = 200;
constexpr int kSettleMs = 3000;

// --- the children -----------------------------------------------------------

int runProgram(int AArgc, char *AArgv[])
{
    platform::PinLocalTimeZone();
    SetupLogging();
    TWelcomeView::PrepareApplication();
    TApplication app(AArgc, AArgv);
    TApplication::setApplicationName(APP_TITLE);
    TApplication::setWindowIcon(ApplicationIcon());
    TApplication::setQuitOnLastWindowClosed(false);
    TMainForm form;
    form.AfterConstruction();
    const TLocalDB localDB;
    if (form.IsTerminating())
        return 2;
    form.show();
    bool listed = false;
    QObject::connect(&form, &TMainForm::ScanFinished, &form, [&form, &listed] {
        if (!listed && form.BookTable().RecordCount() == kBooks) {
            listed = true;
            TellParent("listed");
        }
    });
    // Hidden, as the tray keeps it (whether or not a tray host is there).
    ListenToParent(
        &form, [&form] { form.hide(); }, kSettleMs);
    return TApplication::exec();
}

// --- the parent -------------------------------------------------------------

// The fields of /proc/<pid>/stat after the command name.
QList<QByteArray> statFields(qint64 APid)
{
    const QByteArray stat = ReadProc(QStringLiteral("/proc/%1/stat").arg(APid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 ? stat.mid(close + 2).split(' ') : QList<QByteArray>();
}

// User and system time, in seconds, of the process and every process below it.
double treeSeconds(qint64 ARoot)
{
    std::map<qint64, qint64> parents;
    std::map<qint64, double> seconds;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        // state ppid ... utime (14th field of the line) stime (15th)
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() < 13)
            continue;
        parents[pid] = fields.value(1).toLongLong();
        seconds[pid] = (fields.value(11).toLongLong() + fields.value(12).toLongLong()) / tick;
    }
    double total = 0;
    for (const auto &[pid, parent] : parents) {
        qint64 up = pid;
        while (up > 1 && up != ARoot)
            up = parents.count(up) ? parents[up] : 0;
        if (up == ARoot)
            total += seconds[pid];
    }
    return total;
}

int runParent(int AArgc, char *AArgv[])
{
    QCoreApplication app(AArgc, AArgv);
    const int seconds = qEnvironmentVariableIsSet("TELLMO_BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("TELLMO_BENCH_SECONDS")
                            : 60;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString downloads = home.filePath(QStringLiteral("Downloads"));
    QDir(home.path()).mkpath(QStringLiteral("Downloads"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    testsupport::WriteNumberedBooks(downloads, kBooks);

    QProcessEnvironment environment = PrivateHomeEnvironment(home.path());
    environment.remove(QStringLiteral("TELLMO_MOUNTINFO"));

    // Each child runs from a copy of its own name: a copy of the program
    // refuses to start beside a process of the same name.
    struct TChild
    {
        QString role;
        QProcess process;
        double start = 0;
        double end = 0;
    };
    TChild children[2];
    children[0].role = QStringLiteral("program");
    children[1].role = QStringLiteral("bare");
    for (TChild &child : children) {
        const QString program = home.filePath(
            QStringLiteral("tellmo-%1-%2").arg(child.role).arg(QCoreApplication::applicationPid()));
        if (!QFile::copy(QCoreApplication::applicationFilePath(), program))
            return 1;
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment own = environment;
        own.insert(QStringLiteral("TELLMO_BENCH_ROLE"), child.role);
        child.process.setProcessEnvironment(own);
        child.process.setStandardErrorFile(QProcess::nullDevice());
        child.process.start(program, {});
    }
    QTextStream out(stdout);
    for (TChild &child : children) {
        if (!child.process.waitForStarted() || !WaitForChild(child.process, "listed", 180000)) {
            out << child.role << " did not list its books\n";
            return 1;
        }
    }
    for (TChild &child : children)
        child.process.write("tray\n");
    for (TChild &child : children) {
        if (!WaitForChild(child.process, "settled", 180000)) {
            out << child.role << " did not settle\n";
            return 1;
        }
    }
    QElapsedTimer clock;
    clock.start();
    for (TChild &child : children)
        child.start = treeSeconds(child.process.processId());
    QThread::sleep(unsigned(seconds));
    for (TChild &child : children)
        child.end = treeSeconds(child.process.processId());
    const double wall = clock.nsecsElapsed() / 1e9;
    for (TChild &child : children) {
        child.process.write("quit\n");
        child.process.closeWriteChannel();
        if (!child.process.waitForFinished(60000))
            child.process.kill();
    }

    const double ours = 100 * (children[0].end - children[0].start) / wall;
    const double bare = 100 * (children[1].end - children[1].start) / wall;
    out << QStringLiteral("in the background for %1 s, %2 books listed, nothing changing:\n")
               .arg(wall, 0, 'f', 1)
               .arg(kBooks);
    out << QStringLiteral("  program:          %1 s of processor time, %2 % of one core (goal: under 0.5 %)\n")
               .arg(children[0].end - children[0].start, 0, 'f', 2)
               .arg(ours, 0, 'f', 3);
    out << QStringLiteral("  bare Qt program:  %1 s of processor time, %2 % of one core\n")
               .arg(children[1].end - children[1].start, 0, 'f', 2)
               .arg(bare, 0, 'f', 3);
    if (bare > 0)
        out << QStringLiteral("  ratio program / bare: %1\n").arg(ours / bare, 0, 'f', 1);
    else
        out << QStringLiteral("  the bare program used less than the clock's resolution (%1 s)\n")
                   .arg(1.0 / double(::sysconf(_SC_CLK_TCK)), 0, 'f', 2);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray role = qgetenv("TELLMO_BENCH_ROLE");
    if (role == "program")
        return runProgram(argc, argv);
    if (role == "bare")
        return RunBareWindow(argc, argv, "listed", 0, kSettleMs);
    return runParent(argc, argv);
}
