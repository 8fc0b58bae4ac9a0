#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {
namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// An address such as https://…, mailto:… or file:///… (a scheme of two or
// more letters followed by ":").
bool looksLikeAddress(const QString &target)
{
    // "C:/x" does not match, as only one letter precedes the colon, so it is treated as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

// A program the system can run itself: an executable ELF binary or script.
bool isProgram(const QFileInfo &file)
{
    if (!file.isFile() || !file.isExecutable())
        return false;
    QFile f(file.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    return head.startsWith("\x7f"
                           "ELF")
           || head.startsWith("#!");
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workFolder, bool quiet)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workFolder.isEmpty())
        process.setWorkingDirectory(workFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    if (quiet) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    return process.startDetached();
}

bool openWithDesktop(const QString &target, const QString &workFolder)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return startDetached(opener, {target}, workFolder, true);
}

} // namespace

bool ShellOpen(const std::string &target, const std::string &parameters, const std::filesystem::path &workFolder,
               bool show)
{
    const QString what = fromUtf8(target);
    if (what.trimmed().isEmpty())
        return false;
    const QString folder = workFolder.empty() ? QString() : fromUtf8(workFolder.string());
    const QStringList arguments = QProcess::splitCommand(fromUtf8(parameters));

    if (!looksLikeAddress(what)) {
        const QDir base = folder.isEmpty() ? QDir::current() : QDir(folder);
        const QFileInfo file(QDir::isAbsolutePath(what) ? what : base.filePath(what));
        if (file.exists()) {
            if (isProgram(file))
                return startDetached(file.absoluteFilePath(), arguments, folder, !show);
            return openWithDesktop(file.absoluteFilePath(), folder);
        }
        if (!what.contains(QLatin1Char('/'))) {
            const QString onPath = QStandardPaths::findExecutable(what);
            if (!onPath.isEmpty())
                return startDetached(onPath, arguments, folder, !show);
        }
    }
    return openWithDesktop(what, folder);
}

} // namespace platform
