// Benchmark (not a test): the time from exec to the main window mapped on the
// X server, for the program over a download folder with books and over an
// empty one (the welcome view), beside two peers measured in the same run,
// turn by turn: a bare Qt Widgets program showing one window of the same
// size, and a plain Qt Widgets window of the program's shape (toolbar of
// themed icons, a table of books with a header, a card button, a status
// line) doing none of the program's own work. Both are this benchmark in
// another role. The benchmark starts a private Xvfb and listens on its root
// window for the first top-level window of main-window size to be mapped;
// the child is ended after its first frame.
//   bench_startup [--repeats N]
// Each case also tells when its first frame was drawn (TELLMO_STARTUP_TRACE,
// the program's StartupTrace), which the benchmark prints beside the map;
// BENCH_PHASES=1 prints every phase each case told (the program tells its
// start-up's steps) as medians.
// BENCH_VERBOSE=1 prints every single run. BENCH_WRAP="strace -f -tt -o F"
// (or "perf record -o F", ...) runs the program under that command, to see
// where its time goes. BENCH_OTHER=/path/to/tellmo adds that build of the
// program over the same two folders, for an old build beside the new one.
#include "BenchHome.h"
#include "BenchOptions.h"
#include "BookGenerator.h"
#include "Settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kBooks = 20;
constexpr int kMinWidth = 600; // the splash and tooltips are smaller

// Tells a phase on the standard error output as the program does
// (StartupTrace).
void mark(const char *APhase)
{
    std::fprintf(stderr, "tellmo-startup %s %lld\n", APhase,
                 static_cast<long long>(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()));
}

// Tells "first frame" on the standard error output as the program does
// (StartupTrace): from the message loop, once the window's first paint event
// was handled.
class TFirstFrameMark : public QObject
{
public:
    explicit TFirstFrameMark(QWidget &AWindow)
        : QObject(&AWindow)
    {
        AWindow.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            QTimer::singleShot(0, this, [] { mark("first frame"); });
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    bool FSeen = false;
};

// A peer of the program: a Qt Widgets application that shows one main
// window of the program's size, with what AFill puts in it, and marks its
// phases as the program marks its own.
int runPeerWindow(int AArgc, char *AArgv[], const std::function<void(QMainWindow &)> &AFill)
{
    mark("main");
    QApplication app(AArgc, AArgv);
    mark("application");
    QMainWindow window;
    window.resize(1455, 918);
    AFill(window);
    new TFirstFrameMark(window);
    window.show();
    mark("shown");
    return QApplication::exec();
}

// The program's window as plain widgets: seven themed tool buttons, three
// books in seven columns under a header, one card button with an image and a
// caption, and a status line.
void fillSameShape(QMainWindow &AWindow)
{
    auto *central = new QWidget(&AWindow);
    AWindow.setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    auto *toolbar = new QHBoxLayout;
    for (const char *name : {"media-playback-start", "edit-select-all", "edit-select-none", "folder-download",
                             "edit-delete", "preferences-system", "help-browser"}) {
        auto *button = new QToolButton(central);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(63, 55);
        button->setAutoRaise(true);
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    auto *table = new QTableWidget(3, 7, central);
    table->setHorizontalHeaderLabels({QStringLiteral("Titel"), QStringLiteral("Författare"), QStringLiteral("Id"),
                                      QStringLiteral("Storlek"), QStringLiteral("Datum"), QStringLiteral("Filer"),
                                      QStringLiteral("Fil")});
    for (int row = 0; row < table->rowCount(); ++row) {
        const QStringList cells = {QStringLiteral("Bok nummer %1").arg(row),   QStringLiteral("Författare %1").arg(row),
                                   QStringLiteral("CA%1").arg(10000 + row),    QStringLiteral("1,2 MB"),
                                   QStringLiteral("2026-12-%1").arg(10 + row), QStringLiteral("4"),
                                   QStringLiteral("bok%1.zip").arg(row)};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    auto *cards = new QHBoxLayout;
    auto *card = new QToolButton(central);
    card->setIcon(QIcon::fromTheme(QStringLiteral("drive-removable-media")));
    card->setIconSize(QSize(32, 32));
    card->setText(QStringLiteral("KORT (E:)"));
    card->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    card->setFixedSize(150, 100);
    cards->addWidget(card);
    cards->addWidget(new QLabel(QStringLiteral("Sätt i ett minneskort i kortläsaren"), central), 1);
    layout->addLayout(cards);
    AWindow.statusBar()->showMessage(QStringLiteral("3 böcker"));
    table->setFocus();
    mark("window made");
}

double median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

// A private X server, ended with the object.
class TXServer
{
public:
    TXServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        ::close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
        ::close(fds[0]);
        if (n > 0)
            FDisplay = QStringLiteral(":") + QString::fromLatin1(buffer).trimmed();
    }
    ~TXServer()
    {
        FServer.terminate();
        FServer.waitForFinished(5000);
    }
    QString Display() const { return FDisplay; }

private:
    QProcess FServer;
    QString FDisplay;
};

// Listens on the root window of a display for windows being mapped.
class TMapWatch
{
public:
    explicit TMapWatch(const QString &ADisplay)
    {
        FConnection = xcb_connect(ADisplay.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
        FOk = true;
    }
    ~TMapWatch() { xcb_disconnect(FConnection); }
    bool Ok() const { return FOk; }

    // Drops every event seen so far.
    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(FConnection))
            std::free(event);
    }

    // Waits until a window at least kMinWidth wide is mapped; false after
    // ATimeoutMs.
    bool WaitForMainWindow(int ATimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ATimeoutMs) {
            xcb_generic_event_t *event = xcb_poll_for_event(FConnection);
            if (!event) {
                pollfd fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
                ::poll(&fd, 1, 50);
                continue;
            }
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            std::free(event);
            if (!mapped)
                continue;
            xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(FConnection,
                                                                        xcb_get_geometry(FConnection, window), nullptr);
            const bool large = geometry && geometry->width >= kMinWidth;
            std::free(geometry);
            if (large)
                return true;
        }
        return false;
    }

private:
    xcb_connection_t *FConnection = nullptr;
    xcb_window_t FRoot = 0;
    bool FOk = false;
};

// A home of its own with a settings file whose download folder holds
// ABooks books.
class THome
{
public:
    explicit THome(int ABooks)
    {
        QDir(FDir.path()).mkpath(QStringLiteral("Downloads"));
        QDir(FDir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(FDir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString downloads = FDir.filePath(QStringLiteral("Downloads"));
        testsupport::WriteNumberedBooks(downloads, ABooks);
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral(".local/share"))));
        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        settings.setCustomDownloadFolder(downloads);
        settings.setAutoEject(false);
        settings.SaveSettings();
        qputenv("XDG_DATA_HOME", before);
    }

    QProcessEnvironment Environment(const QString &ADisplay) const
    {
        // On the benchmark's own X server, not offscreen.
        QProcessEnvironment environment = PrivateHomeEnvironment(FDir.path());
        environment.insert(QStringLiteral("DISPLAY"), ADisplay);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

private:
    QTemporaryDir FDir;
};

struct TCase
{
    QString Name;
    QString Program;
    QProcessEnvironment Environment;
    std::vector<double> Ms;
    QStringList Arguments = {};
    // The phases the case told, ms after exec, by run: the first frame
    // drawn, and the program's others.
    QStringList PhaseOrder = {};
    QMap<QString, std::vector<double>> Phases = {};
};

// The program's case, under BENCH_WRAP when that is set.
TCase programCase(const QString &AName, const QString &AProgram, const QProcessEnvironment &AEnvironment)
{
    const QStringList wrap = qEnvironmentVariable("BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (wrap.isEmpty())
        return {AName, AProgram, AEnvironment, {}};
    return {AName, wrap.first(), AEnvironment, {}, wrap.mid(1) + QStringList{AProgram}};
}

// The phases the program told (StartupTrace), in ms after AExecNs.
void collectPhases(TCase &ACase, const QByteArray &AOutput, qint64 AExecNs)
{
    for (const QByteArray &line : AOutput.split('\n')) {
        if (!line.startsWith("tellmo-startup "))
            continue;
        const int last = line.lastIndexOf(' ');
        const QString phase = QString::fromUtf8(line.mid(15, last - 15));
        const double ms = double(line.mid(last + 1).toLongLong() - AExecNs) / 1e6;
        if (!ACase.PhaseOrder.contains(phase))
            ACase.PhaseOrder.append(phase);
        ACase.Phases[phase].push_back(ms);
    }
}

// One start: exec to the main window mapped, in ms; negative on failure.
// With ACollect the phases of the start join ACase's.
double startOnce(TMapWatch &AWatch, TCase &ACase, bool ACollect = false)
{
    AWatch.Drain();
    QProcess child;
    QProcessEnvironment environment = ACase.Environment;
    environment.insert(QStringLiteral("TELLMO_STARTUP_TRACE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    const qint64 execNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    timer.start();
    child.start(ACase.Program, ACase.Arguments);
    const bool mapped = child.waitForStarted() && AWatch.WaitForMainWindow(60000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QByteArray told;
    // A build that tells no phases (BENCH_OTHER) is given up on after 3 s.
    const qint64 mappedAt = timer.elapsed();
    while (mapped && timer.elapsed() < mappedAt + 3000 && !told.contains("tellmo-startup first frame")) {
        child.waitForReadyRead(100);
        told += child.readAllStandardError();
    }
    if (qEnvironmentVariableIsSet("BENCH_PHASES")) {
        QThread::msleep(300); // the phases that follow the first frame
        told += child.readAllStandardError();
    }
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (mapped && ACollect)
        collectPhases(ACase, told, execNs);
    return mapped ? ms : -1;
}

int runParent(int AArgc, char *AArgv[])
{
    QCoreApplication app(AArgc, AArgv);
    QTextStream out(stdout);
    const int repeats = TBenchOptions(app.arguments()).Number(QStringLiteral("--repeats"), 7, 5);
    const TXServer server;
    if (server.Display().isEmpty()) {
        out << "Xvfb did not start\n";
        return 1;
    }
    TMapWatch watch(server.Display());
    if (!watch.Ok()) {
        out << "cannot connect to " << server.Display() << "\n";
        return 1;
    }
    const THome withBooks(kBooks);
    const THome empty(0);
    QProcessEnvironment bare = empty.Environment(server.Display());
    bare.insert(QStringLiteral("TELLMO_BENCH_ROLE"), QStringLiteral("bare"));
    QProcessEnvironment shape = empty.Environment(server.Display());
    shape.insert(QStringLiteral("TELLMO_BENCH_ROLE"), QStringLiteral("shape"));
    std::vector<TCase> cases = {
        {QStringLiteral("bare Qt window"), QCoreApplication::applicationFilePath(), bare, {}},
        {QStringLiteral("Qt window of the same shape"), QCoreApplication::applicationFilePath(), shape, {}},
        programCase(QStringLiteral("program, %1 books").arg(kBooks), QStringLiteral(TELLMO_APP),
                    withBooks.Environment(server.Display())),
        programCase(QStringLiteral("program, empty folder (welcome)"), QStringLiteral(TELLMO_APP),
                    empty.Environment(server.Display())),
    };
    const QString other = qEnvironmentVariable("BENCH_OTHER");
    if (!other.isEmpty()) {
        cases.push_back(programCase(QStringLiteral("other build, %1 books").arg(kBooks), other,
                                    withBooks.Environment(server.Display())));
        cases.push_back(
            programCase(QStringLiteral("other build, empty folder"), other, empty.Environment(server.Display())));
    }
    // One start of each first, not counted: the program makes its files.
    for (TCase &c : cases) {
        if (startOnce(watch, c) < 0) {
            out << c.Name << ": no main window mapped\n";
            return 1;
        }
    }
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < int(cases.size()); ++i) {
            TCase &c = cases[(i + r) % cases.size()];
            const double ms = startOnce(watch, c, true);
            if (ms < 0) {
                out << c.Name << ": no main window mapped\n";
                return 1;
            }
            c.Ms.push_back(ms);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                out << "    " << c.Name << " " << ms << Qt::endl;
        }
    }
    out << QStringLiteral("exec to main window mapped (Xvfb), median of %1 runs, turn by turn\n").arg(repeats);
    const auto table = [&](const std::function<double(const TCase &)> &AMs) {
        const double bareMs = AMs(cases[0]);
        const double shapeMs = AMs(cases[1]);
        for (const TCase &c : cases) {
            if (AMs(c) <= 0) {
                out << QStringLiteral("  %1 (not told)\n").arg(c.Name, -34);
                continue;
            }
            out << QStringLiteral("  %1 %2 ms").arg(c.Name, -34).arg(AMs(c), 8, 'f', 1);
            if (&c != &cases[0])
                out << QStringLiteral("  %1 x the bare window").arg(AMs(c) / bareMs, 0, 'f', 2);
            if (&c != &cases[0] && &c != &cases[1])
                out << QStringLiteral(", %1 x the same shape (target <= 1.2)").arg(AMs(c) / shapeMs, 0, 'f', 2);
            out << "\n";
        }
    };
    table([](const TCase &AC) { return median(AC.Ms); });
    out << QStringLiteral("exec to the main window's first frame drawn, median of the same runs\n");
    table([](const TCase &AC) { return median(AC.Phases.value(QStringLiteral("first frame"))); });
    if (!qEnvironmentVariableIsSet("BENCH_PHASES"))
        return 0;
    for (const TCase &c : cases) {
        if (c.PhaseOrder.size() < 2)
            continue;
        out << QStringLiteral("  phases of %1, ms after exec (median):\n").arg(c.Name);
        for (const QString &phase : c.PhaseOrder)
            out << QStringLiteral("    %1 %2\n").arg(phase, -24).arg(median(c.Phases[phase]), 8, 'f', 1);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray role = qgetenv("TELLMO_BENCH_ROLE");
    if (role == "bare")
        return runPeerWindow(argc, argv, [](QMainWindow &) {});
    if (role == "shape")
        return runPeerWindow(argc, argv, fillSameShape);
    return runParent(argc, argv);
}
