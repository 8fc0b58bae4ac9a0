// Memory of the program living in the background: the resident memory of the
// program (with every helper process it started) while its window is shown
// with the welcome view, while it shows a list of books, and while it is
// hidden in the tray, beside a bare QMainWindow program measured the same
// way in the same run.
//
// The benchmark starts itself twice as a child: once as the program (the
// main block's sequence: logging, the main window and its start-up sequence,
// shown), once as the bare window. Each child reports when it has settled;
// the parent measures it and its descendants from /proc, then asks it to go
// into the tray, measures again, and lets it end. The children run with a
// private home, the offscreen platform and no session bus.
#include "AppLogging.h"
#include "BenchHome.h"
#include "BookGenerator.h"
#include "Application.h"
#include "MainForm.h"
#include "ShellResources.h"
#include "TrayBenchChild.h"
#include "WelcomeView.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kSettleMs = 4000;
constexpr int kBooks = 20;

// --- the children -----------------------------------------------------------

int runProgram(int AArgc, char *AArgv[])
{
    SetupLogging();
    TWelcomeView::PrepareApplication();
    TApplication app(AArgc, AArgv);
    TApplication::setApplicationName(APP_TITLE);
    TApplication::setWindowIcon(ApplicationIcon());
    TApplication::setQuitOnLastWindowClosed(false);
    TMainForm form;
    form.AfterConstruction();
    if (form.IsTerminating())
        return 2;
    form.show();
    auto *welcome = qobject_cast<TWelcomeView *>(form.WelcomeView());
    if (!welcome)
        return 3;
    bool settled = false;
    const auto settle = [&settled] {
        if (!settled) {
            settled = true;
            QTimer::singleShot(kSettleMs, [] { TellParent("settled"); });
        }
    };
    if (qEnvironmentVariableIsSet("TELLMO_BENCH_BOOKS")) {
        // Settled once the first scan has listed the download folder's books.
        QObject::connect(&form, &TMainForm::ScanFinished, &form, [&form, settle] {
            if (form.BookTable().RecordCount() > 0)
                settle();
        });
    } else {
        QObject::connect(welcome, &TWelcomeView::PageShown, &form, settle);
        // A page of the program's own is shown at once, while the window shows.
        if (welcome->PlainPage())
            settle();
    }
    // The offscreen platform has no tray, where minimising leaves the window
    // on the taskbar: it is hidden as minimising to a tray hides it.
    ListenToParent(
        &form,
        [&form] {
            form.showMinimized();
            form.hide();
        },
        kSettleMs);
    return TApplication::exec();
}

// --- the parent -------------------------------------------------------------

struct TMemory
{
    double RssMiB = 0;
    double PssMiB = 0;
    int Processes = 0;
    double HelpersPssMiB = 0; // the processes below the measured one
};

qint64 fieldKiB(const QByteArray &AText, const char *AName)
{
    for (const QByteArray &line : AText.split('\n')) {
        if (line.startsWith(AName))
            return line.mid(qsizetype(std::strlen(AName))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The process and every process below it.
TMemory measureTree(qint64 ARoot)
{
    std::map<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray stat = ReadProc(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        if (close > 0)
            parents[pid] = stat.mid(close + 2).split(' ').value(1).toLongLong();
    }
    TMemory memory;
    for (const auto &[pid, parent] : parents) {
        qint64 up = pid;
        while (up > 1 && up != ARoot)
            up = parents.count(up) ? parents[up] : 0;
        if (up != ARoot)
            continue;
        ++memory.Processes;
        memory.RssMiB += fieldKiB(ReadProc(QStringLiteral("/proc/%1/status").arg(pid)), "VmRSS:") / 1024.0;
        const double pss = fieldKiB(ReadProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)), "Pss:") / 1024.0;
        memory.PssMiB += pss;
        if (pid != ARoot)
            memory.HelpersPssMiB += pss;
    }
    return memory;
}

struct TRun
{
    TMemory Shown;
    TMemory Tray;
    bool Ok = false;
};

TRun measureChild(const QString &AProgram, const QString &ARole, const QProcessEnvironment &AEnvironment,
                  const QString &AHome)
{
    TRun run;
    QProcess child;
    QProcessEnvironment environment = AEnvironment;
    environment.insert(QStringLiteral("TELLMO_BENCH_ROLE"), ARole);
    environment.insert(QStringLiteral("HOME"), AHome);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(AProgram, {});
    if (!child.waitForStarted() || !WaitForChild(child, "settled", 120000))
        return run;
    run.Shown = measureTree(child.processId());
    child.write("tray\n");
    if (!WaitForChild(child, "settled", 120000))
        return run;
    run.Tray = measureTree(child.processId());
    child.write("quit\n");
    child.closeWriteChannel();
    if (!child.waitForFinished(60000))
        child.kill();
    run.Ok = true;
    return run;
}

// Each figure the median over the runs, on its own.
TMemory medianMemory(std::vector<TMemory> AMemories)
{
    const auto medianOf = [&AMemories](auto AField) {
        std::vector<double> values;
        for (const TMemory &m : AMemories)
            values.push_back(double(m.*AField));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    TMemory memory;
    memory.RssMiB = medianOf(&TMemory::RssMiB);
    memory.PssMiB = medianOf(&TMemory::PssMiB);
    memory.Processes = int(medianOf(&TMemory::Processes));
    memory.HelpersPssMiB = medianOf(&TMemory::HelpersPssMiB);
    return memory;
}

TRun medianRun(const std::vector<TRun> &ARuns)
{
    std::vector<TMemory> shown;
    std::vector<TMemory> tray;
    for (const TRun &run : ARuns) {
        shown.push_back(run.Shown);
        tray.push_back(run.Tray);
    }
    return {medianMemory(shown), medianMemory(tray), true};
}

void printRow(QTextStream &AOut, const QString &AName, const TMemory &AMemory)
{
    AOut << QStringLiteral("%1 %2 %3 %4 %5\n")
                .arg(AName, -34)
                .arg(AMemory.RssMiB, 9, 'f', 1)
                .arg(AMemory.PssMiB, 9, 'f', 1)
                .arg(AMemory.Processes, 10)
                .arg(AMemory.HelpersPssMiB, 12, 'f', 1);
}

int runParent(int AArgc, char *AArgv[])
{
    QCoreApplication app(AArgc, AArgv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    QDir(home.path()).mkpath(QStringLiteral("Downloads"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    // A second home whose download folder holds books, for the window with
    // its list; its own download folder is the only thing it changes.
    QTemporaryDir booksHome;
    if (!booksHome.isValid() || !QDir(booksHome.path()).mkpath(QStringLiteral("Downloads")))
        return 1;
    testsupport::WriteNumberedBooks(booksHome.filePath(QStringLiteral("Downloads")), kBooks);
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QProcessEnvironment environment = PrivateHomeEnvironment(home.path());

    // The children run from a copy of their own name: every copy of the
    // program takes the running-copy lock named after its executable, and
    // this parent holds the one of its own name.
    const QString program = home.filePath(QStringLiteral("tellmo-bench-%1").arg(QCoreApplication::applicationPid()));
    if (!QFile::copy(QCoreApplication::applicationFilePath(), program))
        return 1;
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Turn by turn, the order swapped every round; the median of each figure.
    const int repeats = std::max(5, qEnvironmentVariableIntValue("TELLMO_BENCH_REPEATS"));
    std::vector<TRun> ourRuns;
    std::vector<TRun> bookRuns;
    std::vector<TRun> bareRuns;
    QProcessEnvironment books = environment;
    books.insert(QStringLiteral("TELLMO_BENCH_BOOKS"), QStringLiteral("1"));
    QTextStream out(stdout);
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < 3; ++i) {
            const int kind = (i + r) % 3;
            const TRun run = kind == 0   ? measureChild(program, QStringLiteral("program"), environment, home.path())
                             : kind == 1 ? measureChild(program, QStringLiteral("program"), books, booksHome.path())
                                         : measureChild(program, QStringLiteral("bare"), environment, home.path());
            if (!run.Ok) {
                out << "a child did not settle\n";
                return 1;
            }
            (kind == 0 ? ourRuns : kind == 1 ? bookRuns : bareRuns).push_back(run);
        }
    }
    const TRun ours = medianRun(ourRuns);
    const TRun withBooks = medianRun(bookRuns);
    const TRun bare = medianRun(bareRuns);
    out << QStringLiteral("medians of %1 runs each, turn by turn\n").arg(repeats);
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QString(), -34)
               .arg("RSS MiB", 9)
               .arg("PSS MiB", 9)
               .arg("processes", 10)
               .arg("helpers PSS", 12);
    printRow(out, QStringLiteral("program, window shown (welcome)"), ours.Shown);
    printRow(out, QStringLiteral("program, window shown (%1 books)").arg(kBooks), withBooks.Shown);
    printRow(out, QStringLiteral("program, in the tray"), ours.Tray);
    printRow(out, QStringLiteral("bare QMainWindow, shown"), bare.Shown);
    printRow(out, QStringLiteral("bare QMainWindow, hidden"), bare.Tray);
    out << QStringLiteral("in the tray against the bare window hidden: %1 x RSS, %2 x PSS (target <= 1.5 PSS)\n")
               .arg(ours.Tray.RssMiB / bare.Tray.RssMiB, 0, 'f', 2)
               .arg(ours.Tray.PssMiB / bare.Tray.PssMiB, 0, 'f', 2);
    out << QStringLiteral("welcome shown against the bare window shown: %1 x RSS, %2 x PSS (target <= 2 PSS)\n")
               .arg(ours.Shown.RssMiB / bare.Shown.RssMiB, 0, 'f', 2)
               .arg(ours.Shown.PssMiB / bare.Shown.PssMiB, 0, 'f', 2);
    out << QStringLiteral("books shown against the bare window shown: %1 x RSS, %2 x PSS (target <= 1.5 PSS)\n")
               .arg(withBooks.Shown.RssMiB / bare.Shown.RssMiB, 0, 'f', 2)
               .arg(withBooks.Shown.PssMiB / bare.Shown.PssMiB, 0, 'f', 2);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray role = qgetenv("TELLMO_BENCH_ROLE");
    if (role == "program")
        return runProgram(argc, argv);
    if (role == "bare")
        return RunBareWindow(argc, argv, "settled", kSettleMs, kSettleMs);
    return runParent(argc, argv);
}
