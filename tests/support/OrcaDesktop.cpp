/*
 * Starts a desktop with Orca through shell scripts, hands its environment to programs under test
 * and finds out what was spoken from the log in the desktop's folder. The constructor tries up to
 * three times, and Start() fills m_desktop from the env.sh that the script writes. Mark() gives a
 * position in the log as a number of lines; the methods that look for speech take that number and
 * consider what comes after it. A test therefore takes its mark before the action whose speech it
 * wants to check.
 */
#include "OrcaDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int kScriptTimeoutMs = 60000;
// Four minutes, for each attempt to start the desktop.
constexpr int kOtherOrcaWaitMs = 240000;
const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a shared script with bash; false when it failed (AError then says
// why). Its standard output goes to AOutput.
bool RunScript(const QString &AScript, const QStringList &AArguments, QString *AError = nullptr,
               QString *AOutput = nullptr)
{
    QProcess script;
    script.start(QStringLiteral("bash"), QStringList{TOrcaDesktop::ScriptsFolder() + u'/' + AScript} + AArguments);
    // Covers a script that could not be started, one that ran out of time, a crash and a non-zero
    // exit code.
    if (!script.waitForFinished(kScriptTimeoutMs) || script.exitStatus() != QProcess::NormalExit
        || script.exitCode() != 0) {
        if (AError)
            *AError = QStringLiteral("%1 failed: %2%3")
                          .arg(AScript, QString::fromLocal8Bit(script.readAllStandardError()), script.errorString());
        // After a timeout the script still runs; it is ended and waited for before the QProcess
        // goes out of scope. For a script that has already exited this does nothing.
        script.kill();
        script.waitForFinished(5000);
        return false;
    }
    if (AOutput)
        *AOutput = QString::fromUtf8(script.readAllStandardOutput());
    return true;
}

// Orca's own test for another copy: a process named orca of this user.
bool OtherOrcaRuns()
{
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"),
                {QStringLiteral("-u"), QString::number(getuid()), QStringLiteral("-x"), QStringLiteral("orca")});
    // pgrep exits with 0 when at least one process matches. If pgrep itself cannot run, the answer
    // is false, as if no Orca were there.
    return pgrep.waitForFinished(kScriptTimeoutMs) && pgrep.exitStatus() == QProcess::NormalExit
           && pgrep.exitCode() == 0;
}

} // namespace

QString TOrcaDesktop::ScriptsFolder()
{
    return QDir::cleanPath(QStringLiteral(TELLMO_SHARED_DIR "/orca"));
}

// Goes from cheap file checks to starting Python, and returns the first thing found missing.
QString TOrcaDesktop::UnavailableReason()
{
    for (const char *script : {"orca-desktop.sh", "orca-said.sh"}) {
        if (!QFileInfo::exists(ScriptsFolder() + u'/' + QString::fromLatin1(script)))
            return QStringLiteral("the screen reader's desktop is missing: no %1/%2 "
                                  "(configure with -DTELLMO_SHARED_DIR=<folder holding orca/>)")
                .arg(ScriptsFolder(), QString::fromLatin1(script));
    }
    for (const char *program : {"Xvfb", "dbus-daemon", "openbox", "speech-dispatcher", "orca", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
    }
    // Checked by its full path, as it is not looked up through PATH like the programs above.
    if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        return QStringLiteral("at-spi2-core is not installed");
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi, orca")});
    if (!probe.waitForFinished(kScriptTimeoutMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("Orca's Python modules (orca, python3-pyatspi) are not installed");
    return QString();
}

TOrcaDesktop::TOrcaDesktop()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a folder for the desktop: %1").arg(m_dir.errorString());
        return;
    }
    // The script gives the X server a few seconds to name its display; on a
    // busy machine it can take longer, and then the desktop has no display:
    // it is stopped and started again.
    // Each attempt in a folder of its own: the script would take the
    // display named by an earlier attempt's files for its own.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // What a failed attempt left behind must go: isValid() is true only while m_error is
        // empty, and a stale DISPLAY in m_desktop could pass the check in Start(). After the third
        // failure m_error keeps the last reason.
        m_error.clear();
        m_desktop.clear();
        m_folder = m_dir.filePath(QStringLiteral("desktop%1").arg(attempt));
        m_started = true;
        if (Start())
            return;
        // A failed start may leave processes behind, so the stop runs here too. It passes no error
        // string, which keeps the reason from Start() in m_error. Clearing m_started then spares
        // the destructor a second stop.
        RunScript(QStringLiteral("orca-desktop.sh"), {QStringLiteral("stop"), m_folder});
        m_started = false;
        QThread::sleep(1);
    }
}

bool TOrcaDesktop::Start()
{
    // Orca refuses to start while another Orca of the same user runs
    // (another test, a developer's own): wait for it to end.
    const QDeadlineTimer othersGone(kOtherOrcaWaitMs);
    while (OtherOrcaRuns()) {
        if (othersGone.hasExpired()) {
            m_error = QStringLiteral("another Orca of this user still runs after %1 s (Orca allows one per user)")
                          .arg(kOtherOrcaWaitMs / 1000);
            return false;
        }
        QThread::msleep(500);
    }
    if (!RunScript(QStringLiteral("orca-desktop.sh"), {QStringLiteral("start"), m_folder}, &m_error))
        return false;
    // env.sh holds lines "export NAME=value NAME=value ..." without quotes.
    QFile env(m_folder + QStringLiteral("/env.sh"));
    if (!env.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the desktop wrote no env.sh");
        return false;
    }
    // Takes a name, the first equals sign and everything up to the next blank. In "A=1
    // B=unix:path=/tmp/x" it finds A with "1" and B with "unix:path=/tmp/x", so equals signs
    // within a value survive.
    static const QRegularExpression assignment(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)=(\\S*)"));
    for (const QByteArray &line : env.readAll().split('\n')) {
        if (!line.startsWith("export "))
            continue;
        // Skips the seven characters of "export ".
        auto matches = assignment.globalMatch(QString::fromUtf8(line.mid(7)));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            m_desktop.insert(match.captured(1), match.captured(2));
        }
    }
    // Accepts a colon and digits, such as ":99". A missing variable gives an empty string, which
    // fails here and leads to another attempt.
    static const QRegularExpression display(QStringLiteral("^:[0-9]+$"));
    if (!display.match(m_desktop.value(QStringLiteral("DISPLAY"))).hasMatch()) {
        m_error = QStringLiteral("the desktop's X server named no display in time");
        return false;
    }
    if (!m_desktop.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))) {
        m_error = QStringLiteral("env.sh names no session bus");
        return false;
    }
    return true;
}

TOrcaDesktop::~TOrcaDesktop()
{
    if (!m_started)
        return;
    RunScript(QStringLiteral("orca-desktop.sh"), {QStringLiteral("stop"), m_folder});
    // The folder goes once the processes that write into it have ended.
    QFile pids(m_folder + QStringLiteral("/pids"));
    // Without the list of processes there is nothing to wait for.
    if (!pids.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = pids.readAll().split('\n');
    // Ten seconds for all the processes together, not for each.
    const QDeadlineTimer deadline(10000);
    for (const QByteArray &line : lines) {
        // The pid is the first word of the line. An empty line, such as the one after the last
        // newline, gives an empty pid and is passed over; without that check the path would be
        // /proc/ itself, which exists.
        const QByteArray pid = line.split(' ').value(0);
        // The wait has to happen in the destructor's body, because m_dir removes the folder when
        // the members are destroyed right after it.
        while (!pid.isEmpty() && QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid))
               && !deadline.hasExpired())
            QThread::msleep(100);
    }
}

QProcessEnvironment TOrcaDesktop::Environment(QProcessEnvironment ABase) const
{
    // Copies just the variables that env.sh set; for the others the value in ABase stays.
    for (const char *name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                             "QT_ACCESSIBILITY", "NO_AT_BRIDGE", "GTK_MODULES"}) {
        const QString key = QString::fromLatin1(name);
        if (m_desktop.contains(key))
            ABase.insert(key, m_desktop.value(key));
    }
    // A window on the X server, not the offscreen platform of the tests.
    ABase.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Keeps a toolkit that prefers Wayland from opening its window on the developer's own desktop,
    // where this Orca would not hear it.
    ABase.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return ABase;
}

// Counts finished lines: a last line without its newline is left out and so falls after the mark.
// Gives 0 while there is no log.
int TOrcaDesktop::Mark() const
{
    QFile log(m_folder + QStringLiteral("/orca.log"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

void TOrcaDesktop::ReportIfTestFailed(int AMark) const
{
    if (QTest::currentTestFailed())
        qInfo().noquote() << "Orca spoke:\n" << SaidSince(AMark).join(u'\n');
}

QStringList TOrcaDesktop::SaidSince(int AMark) const
{
    QString said;
    // A failing script leaves the text empty, so the result looks the same as silence.
    RunScript(QStringLiteral("orca-said.sh"), {m_folder, QString::number(AMark)}, nullptr, &said);
    return said.split(u'\n', Qt::SkipEmptyParts);
}

// Walks the log once, keeping announcements that still wait for their speech. An utterance is
// returned if it matches one of them; speech with other causes, such as a change of focus, is
// dropped, and so is an announcement that was never spoken.
QStringList TOrcaDesktop::AnnouncedSince(int AMark) const
{
    QFile log(m_folder + QStringLiteral("/orca.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The event's line gives the text, a long one shortened to its head and
    // tail with its length; the utterance follows on a line of its own.
    static const QRegularExpression event(
        QStringLiteral("EVENT MANAGER: object:announcement for .* \\(\\d+, \\d+, (.*)\\)$"));
    // For "Hello wor... the end (42 chars.)" this captures "Hello wor", "the end" and 42. An
    // utterance then matches if it is 42 long, starts with the first part and ends with the
    // second.
    static const QRegularExpression shortened(QStringLiteral("^(.*)\\.\\.\\. (.*) \\((\\d+) chars\\.\\)$"));
    static const QRegularExpression speech(QStringLiteral("SPEECH OUTPUT: '(.*)' \\{'established'"));
    QStringList announced;
    QStringList heard;
    const auto isAnnounced = [](const QString &AText, const QString &AUtterance) {
        const QRegularExpressionMatch part = shortened.match(AText);
        if (!part.hasMatch())
            return AText == AUtterance;
        return AUtterance.size() == part.captured(3).toInt() && AUtterance.startsWith(part.captured(1))
               && AUtterance.endsWith(part.captured(2));
    };
    int number = 0;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        if (number++ < AMark)
            continue;
        if (const QRegularExpressionMatch match = event.match(line); match.hasMatch()) {
            announced << match.captured(1);
            continue;
        }
        const QRegularExpressionMatch said = speech.match(line);
        if (!said.hasMatch())
            continue;
        const QString utterance = said.captured(1);
        for (qsizetype i = 0; i < announced.size(); ++i) {
            if (isAnnounced(announced[i], utterance)) {
                heard << utterance;
                // Each announcement accounts for one utterance: a text announced twice but spoken
                // once is returned once, and the other stays waiting.
                announced.removeAt(i);
                break;
            }
        }
    }
    return heard;
}

// Looks before it checks the time, so even a timeout of 0 searches once. The text must lie within
// a single utterance; one split over two lines is not found.
bool TOrcaDesktop::WaitForSaid(int AMark, const QString &AText, int ATimeoutMs) const
{
    const QDeadlineTimer deadline(ATimeoutMs);
    for (;;) {
        for (const QString &line : SaidSince(AMark)) {
            if (line.contains(AText))
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(250);
    }
}

void TOrcaDesktop::WaitUntilQuiet(int AQuietMs, int ATimeoutMs) const
{
    const QDeadlineTimer deadline(ATimeoutMs);
    // Watches the whole log, not just speech, so Orca still handling events also counts as not
    // quiet.
    int lines = Mark();
    QDeadlineTimer quiet(AQuietMs);
    while (!quiet.hasExpired() && !deadline.hasExpired()) {
        QThread::msleep(200);
        const int now = Mark();
        if (now != lines) {
            lines = now;
            // Each growth restarts the quiet period. With 1500 ms, growth last noticed at 3000 ms
            // ends the wait at about 4500 ms, unless ATimeoutMs comes first; the caller is not
            // told which it was.
            quiet.setRemainingTime(AQuietMs);
        }
    }
}

bool TOrcaDesktop::Key(const QString &AKeys) const
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // xdotool must reach the desktop's X server, not the display of whoever runs the tests.
    environment.insert(QStringLiteral("DISPLAY"), m_desktop.value(QStringLiteral("DISPLAY")));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), AKeys});
    // True means that xdotool exited with 0, not that the program has handled the key; wait for
    // its effect separately.
    return xdotool.waitForFinished(kScriptTimeoutMs) && xdotool.exitStatus() == QProcess::NormalExit
           && xdotool.exitCode() == 0;
}
