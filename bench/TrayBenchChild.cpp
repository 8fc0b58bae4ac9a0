/*
 * Runs both ends of a line-based conversation over a child's standard streams. The child announces
 * its state with TellParent and obeys ListenToParent's commands from its event loop, while the
 * parent blocks in WaitForChild.
 */
#include "TrayBenchChild.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <unistd.h>

void TellParent(const char *AWhat)
{
    std::printf("%s\n", AWhat);
    // Standard output to a pipe is buffered in blocks, so without the flush the word would stay in
    // the child.
    std::fflush(stdout);
}

void ListenToParent(QObject *AContext, std::function<void()> AToTray, int ASettleMs)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, AContext);
    QObject::connect(notifier, &QSocketNotifier::activated, AContext, [AToTray, notifier, ASettleMs] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        // One read is taken as one command. At end of input the descriptor stays readable, hence
        // the notifier is switched off.
        if (n <= 0 || std::strncmp(line, "quit", 4) == 0) {
            notifier->setEnabled(false);
            QCoreApplication::exit(0);
        } else if (std::strncmp(line, "tray", 4) == 0) {
            AToTray();
            QTimer::singleShot(ASettleMs, [] { TellParent("settled"); });
        }
    });
}

int RunBareWindow(int AArgc, char *AArgv[], const char *AReady, int AReadyAfterMs, int ASettleMs)
{
    QApplication app(AArgc, AArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMainWindow window;
    window.resize(1455, 918);
    window.show();
    QTimer::singleShot(AReadyAfterMs, [AReady] { TellParent(AReady); });
    ListenToParent(
        &window, [&window] { window.hide(); }, ASettleMs);
    return QApplication::exec();
}

bool WaitForChild(QProcess &AChild, const QByteArray &AWord, int ATimeoutMs)
{
    QByteArray seen;
    while (!seen.contains(AWord)) {
        if (!AChild.waitForReadyRead(ATimeoutMs))
            return false;
        // Output is gathered because a word may arrive in pieces, "set" then "tled". Each piece
        // restarts the timeout.
        seen += AChild.readAllStandardOutput();
    }
    return true;
}

QByteArray ReadProc(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
