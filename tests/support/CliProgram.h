// tellmo-cli as the tests run it: the program in the build tree, and one
// run's exit status and output, with Windows' line ends read as '\n'.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

namespace testsupport {

inline QString CliProgram()
{
#ifdef Q_OS_WIN
    return QStringLiteral(TELLMO_BINARY_DIR "/cli/tellmo-cli.exe");
#else
    return QStringLiteral(TELLMO_BINARY_DIR "/cli/tellmo-cli");
#endif
}

inline QString CliText(const QByteArray &AOutput)
{
    QString decoded = QString::fromUtf8(AOutput);
#ifdef Q_OS_WIN
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return decoded;
}

struct TCliRun
{
    int exitCode = -1; // -1: it did not end in time; -2: it crashed
    QStringList out;   // the lines of standard output, empty ones left out
    QString err;
};

// Runs tellmo-cli with AArgs in AProcess, which the caller may have set up
// (environment, a change to the child), and waits up to ATimeoutMs.
inline TCliRun RunCli(const QStringList &AArgs, QProcess &AProcess, int ATimeoutMs = 60000)
{
    // A start that the system refused is tried again: it is no fault of the
    // program's (under Wine a run after a killed one once ended at once with
    // no output). A program that started and then failed is not.
    for (int attempt = 0; attempt < 3; ++attempt) {
        AProcess.start(CliProgram(), AArgs);
        if (AProcess.waitForStarted() || AProcess.error() != QProcess::FailedToStart)
            break;
        QThread::msleep(200);
    }
    TCliRun run;
    if (!AProcess.waitForFinished(ATimeoutMs)) {
        // Not started, or not ended in time: say which.
        run.err = AProcess.errorString();
        return run;
    }
    run.exitCode = AProcess.exitStatus() == QProcess::NormalExit ? AProcess.exitCode() : -2;
    run.out = CliText(AProcess.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = CliText(AProcess.readAllStandardError());
    return run;
}

inline TCliRun RunCli(const QStringList &AArgs)
{
    QProcess process;
    return RunCli(AArgs, process);
}

} // namespace testsupport
