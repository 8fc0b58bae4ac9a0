/*
 * Puts a shell script in the place of real programs and reads back what each start of it recorded.
 * The constructor points PATH and TELLMO_TEST_RECORD_DIR of this process at a temporary folder,
 * which children started later inherit, and the destructor puts the old values back. The script
 * claims the lowest free number with ln, which fails on an existing name, so overlapping starts
 * get different files; waitForCall() reads them in that order through m_nextCall.
 */
#include "DesktopRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Writes one record per start: program name, current folder, argument count,
// then each argument on a line of its own (arguments of the tests hold no
// line breaks). The record is renamed into place so it is never read half
// written.
const char *const cScript = R"SH(#!/bin/sh
dir="$TELLMO_TEST_RECORD_DIR"
tmp="$dir/.call.$$"
{
  printf '%s\n' "$(basename "$0")"
  pwd
  printf '%s\n' "$#"
  for a in "$@"; do printf '%s\n' "$a"; done
} > "$tmp"
n=0
while ! ln "$tmp" "$dir/call.$n" 2>/dev/null; do n=$((n+1)); done
rm -f "$tmp"
)SH";

} // namespace

TDesktopRecorder::TDesktopRecorder(bool AWithOpener)
{
    if (!m_dir.isValid())
        return;
    QDir().mkpath(folder() + QStringLiteral("/calls"));
    m_savedPath = qgetenv("PATH");
    m_savedRecord = qgetenv("TELLMO_TEST_RECORD_DIR");
    qputenv("TELLMO_TEST_RECORD_DIR", (folder() + QStringLiteral("/calls")).toLocal8Bit());
    if (AWithOpener) {
        makeProgram(QStringLiteral("xdg-open"));
        qputenv("PATH", folder().toLocal8Bit() + ':' + m_savedPath);
    } else {
        // Only folders that have no xdg-open of their own.
        QByteArray path = folder().toLocal8Bit();
        // An empty part of PATH means the current folder and is dropped too. Where /a holds an
        // xdg-open and /b does not, "/a:/b" becomes the recorder folder followed by ":/b".
        for (const QByteArray &part : m_savedPath.split(':')) {
            if (!part.isEmpty() && !QFileInfo::exists(QString::fromLocal8Bit(part) + QStringLiteral("/xdg-open")))
                path += ':' + part;
        }
        qputenv("PATH", path);
    }
    // Set last, so the destructor restores the environment just when it was changed here.
    m_valid = true;
}

TDesktopRecorder::~TDesktopRecorder()
{
    if (!m_valid)
        return;
    qputenv("PATH", m_savedPath);
    if (m_savedRecord.isEmpty())
        qunsetenv("TELLMO_TEST_RECORD_DIR");
    else
        qputenv("TELLMO_TEST_RECORD_DIR", m_savedRecord);
}

QString TDesktopRecorder::makeProgram(const QString &AName, const QString &AWhere) const
{
    const QString path = (AWhere.isEmpty() ? folder() : AWhere) + QLatin1Char('/') + AName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(cScript);
    // Closed before the path is handed out: Linux refuses to run a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return path;
}

std::optional<TDesktopRecorder::Call> TDesktopRecorder::waitForCall(int ATimeoutMs)
{
    const QString path = folder() + QStringLiteral("/calls/call.") + QString::number(m_nextCall);
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(path); }, ATimeoutMs))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return std::nullopt;
    // Counted up after a complete read, so a wait that timed out looks for the same record again.
    ++m_nextCall;
    Call call;
    call.program = lines.takeFirst();
    call.workFolder = lines.takeFirst();
    const int count = lines.takeFirst().toInt();
    // The final line break leaves an empty last part, which the count cuts off:
    // "xdg-open\n/tmp\n1\na.txt\n" gives just "a.txt".
    call.arguments = lines.mid(0, count);
    return call;
}

// Leaves m_nextCall alone, so a start seen here is still returned by the next waitForCall().
bool TDesktopRecorder::anyCall(int AWaitMs)
{
    const QString path = folder() + QStringLiteral("/calls/call.") + QString::number(m_nextCall);
    return QTest::qWaitFor([&] { return QFileInfo::exists(path); }, AWaitMs);
}
