#include "TrayBenchChild.h"

#include <QApplication>
#include <QDir>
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
    std::fflush(stdout);
}

void ListenToParent(QObject *AContext, std::function<void()> AToTray, int ASettleMs)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, AContext);
    QObject::connect(notifier, &QSocketNotifier::activated, AContext, [AToTray, notifier, ASettleMs] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0 || std::strncmp(line, "quit", 4) == 0) {
            notifier->setEnabled(false);
            QCoreApplication::exit(0);
        } else if (std::strncmp(line, "tray", 4) == 0) {
            AToTray();
            QTimer::singleShot(ASettleMs, [] { TellParent("settled"); });
        }
    });
}

int RunBareWindow(int argc, char *argv[], const char *AReady, int AReadyAfterMs, int ASettleMs)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMainWindow window;
    window.resize(1455, 918);
    window.show();
    QTimer::singleShot(AReadyAfterMs, [AReady] { TellParent(AReady); });
    ListenToParent(
        &window, [&window] { window.hide(); }, ASettleMs);
    return QApplication::exec();
}

QProcessEnvironment PrivateHomeEnvironment(const QString &AHome)
{
    const QDir home(AHome);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), AHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    QString flags = QStringLiteral("--disable-gpu");
    if (::geteuid() == 0)
        flags += QStringLiteral(" --no-sandbox");
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    return environment;
}

bool WaitForChild(QProcess &AChild, const QByteArray &AWord, int ATimeoutMs)
{
    QByteArray seen;
    while (!seen.contains(AWord)) {
        if (!AChild.waitForReadyRead(ATimeoutMs))
            return false;
        seen += AChild.readAllStandardOutput();
    }
    return true;
}

QByteArray ReadProc(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
