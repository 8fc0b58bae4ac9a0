// Benchmark (not a test): the time from exec to the main window mapped on the
// X server, for the program over a download folder with books and over an
// empty one (the welcome view), beside a bare Qt Widgets program showing one
// window of the same size (this benchmark itself in another role), measured
// in the same run, turn by turn. The benchmark starts a private Xvfb and
// listens on its root window for the first top-level window of main-window
// size to be mapped; the child is then ended.
//   bench_startup [--repeats N]
// BENCH_VERBOSE=1 prints every single run. BENCH_WRAP="strace -f -tt -o F"
// (or "perf record -o F", ...) runs the program under that command, to see
// where its time goes. BENCH_OTHER=/path/to/tellmo adds that build of the
// program over the same two folders, for an old build beside the new one.
#include "BookGenerator.h"
#include "Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kBooks = 20;
constexpr int kMinWidth = 600; // the splash and tooltips are smaller

int runBareWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1455, 918);
    window.show();
    return QApplication::exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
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
        FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QString::number(fds[1]),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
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
            xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr);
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
        for (int i = 0; i < ABooks; ++i) {
            testsupport::BookSpec spec;
            spec.identifier = QStringLiteral("CA%1").arg(10000 + i);
            spec.title = QStringLiteral("Bok nummer %1").arg(i);
            spec.audioFiles = 4;
            spec.audioSize = 2000;
            testsupport::WriteBook(QDir(downloads).filePath(QStringLiteral("bok%1.zip").arg(i, 3, 10, QLatin1Char('0'))),
                                   spec);
        }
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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), FDir.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), FDir.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DISPLAY"), ADisplay);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        // As an ordinary user would run it: the web engine refuses root
        // with its sandbox on.
        QString flags = QStringLiteral("--disable-gpu");
        if (::geteuid() == 0)
            flags += QStringLiteral(" --no-sandbox");
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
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
};

// The program's case, under BENCH_WRAP when that is set.
TCase programCase(const QString &AName, const QString &AProgram, const QProcessEnvironment &AEnvironment)
{
    const QStringList wrap = qEnvironmentVariable("BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (wrap.isEmpty())
        return {AName, AProgram, AEnvironment, {}};
    return {AName, wrap.first(), AEnvironment, {}, wrap.mid(1) + QStringList{AProgram}};
}

// One start: exec to the main window mapped, in ms; negative on failure.
double startOnce(TMapWatch &AWatch, const TCase &ACase)
{
    AWatch.Drain();
    QProcess child;
    child.setProcessEnvironment(ACase.Environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(ACase.Program, ACase.Arguments);
    const bool mapped = child.waitForStarted() && AWatch.WaitForMainWindow(60000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return mapped ? ms : -1;
}

int runParent(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    int repeats = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--repeats"))
            repeats = std::max(5, args[i + 1].toInt());
    }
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
    std::vector<TCase> cases = {
        {QStringLiteral("bare Qt window"), QCoreApplication::applicationFilePath(), bare, {}},
        programCase(QStringLiteral("program, %1 books").arg(kBooks), QStringLiteral(TELLMO_APP),
                    withBooks.Environment(server.Display())),
        programCase(QStringLiteral("program, empty folder (welcome)"), QStringLiteral(TELLMO_APP),
                    empty.Environment(server.Display())),
    };
    const QString other = qEnvironmentVariable("BENCH_OTHER");
    if (!other.isEmpty()) {
        cases.push_back(programCase(QStringLiteral("other build, %1 books").arg(kBooks), other,
                                    withBooks.Environment(server.Display())));
        cases.push_back(programCase(QStringLiteral("other build, empty folder"), other,
                                    empty.Environment(server.Display())));
    }
    // One start of each first, not counted: the program makes its files.
    for (const TCase &c : cases) {
        if (startOnce(watch, c) < 0) {
            out << c.Name << ": no main window mapped\n";
            return 1;
        }
    }
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < int(cases.size()); ++i) {
            TCase &c = cases[(i + r) % cases.size()];
            const double ms = startOnce(watch, c);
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
    const double peer = median(cases[0].Ms);
    for (const TCase &c : cases) {
        out << QStringLiteral("  %1 %2 ms").arg(c.Name, -34).arg(median(c.Ms), 8, 'f', 1);
        if (&c != &cases[0])
            out << QStringLiteral("  ratio to the bare window %1 (target <= 1.5)").arg(median(c.Ms) / peer, 0, 'f', 2);
        out << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qgetenv("TELLMO_BENCH_ROLE") == "bare")
        return runBareWindow(argc, argv);
    return runParent(argc, argv);
}
