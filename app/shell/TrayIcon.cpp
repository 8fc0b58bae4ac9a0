/*
 * Ties one window to a tray icon and its menu. Minimising the window reaches eventFilter, which
 * hides it on a later turn of the event loop if a tray is there. A double click and the restore
 * entry both trigger FActRestore, which leads to RestoreApplication. FTrayAvailable holds the last
 * known state of the tray; doRecheckTray refreshes it when the tray host watcher calls and before
 * the window is hidden.
 */
#include "TrayIcon.h"

#include "AppConstants.h"
#include "ShellResources.h"

#include "TrayHost.h"
#include "rLogger.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

TTrayIcon::TTrayIcon(QWidget *AWindow, QAction *AActRestore, QAction *AActGo, QAction *AActQuit)
    : QObject(AWindow)
    , FWindow(AWindow)
    , FActRestore(AActRestore)
    , FMenu(new QMenu(AWindow))
    , FTrayIcon(new QSystemTrayIcon(this))
    , FTrayAvailable(IsTrayAvailable())
    , FTrayHost(std::make_unique<platform::TrayHostWatcher>([this] { doRecheckTray(); }))
{
    QFont bold = FActRestore->font();
    bold.setBold(true);
    FActRestore->setFont(bold);
    FMenu->addAction(FActRestore);
    FMenu->setDefaultAction(FActRestore);
    FMenu->addSeparator();
    FMenu->addAction(AActGo);
    FMenu->addSeparator();
    FMenu->addAction(AActQuit);

    // The application's own icon comes first; the built-in picture is drawn only when none is set.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = ApplicationIcon();
    FTrayIcon->setIcon(icon);
    FTrayIcon->setToolTip(APP_TITLE);
    FTrayIcon->setContextMenu(FMenu);

    connect(FActRestore, &QAction::triggered, this, &TTrayIcon::actRestoreExecute);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason AReason) {
        // Goes through the action instead of calling the restore directly, so a disabled action
        // also disables the double click.
        if (AReason == QSystemTrayIcon::DoubleClick)
            FActRestore->trigger();
    });
    // The signal says nothing about the message, so the notification kept by ShowMessage is handed
    // back.
    connect(FTrayIcon, &QSystemTrayIcon::messageClicked, this, [this] { emit MessageClicked(FLastMessage); });
    AWindow->installEventFilter(this);
    // Shown even without a tray: the icon appears when a tray does.
    FTrayIcon->show();
    if (!FTrayAvailable)
        Logger()->Information(QStringLiteral("No system tray: minimising keeps the window on the taskbar"));
}

// Defined here because destroying FTrayHost needs the complete type of TrayHostWatcher, which the
// header only declares.
TTrayIcon::~TTrayIcon()
{
    FTrayIcon->hide();
}

bool TTrayIcon::IsMenuOpen() const
{
    return FMenu->isVisible();
}

bool TTrayIcon::IsTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::doRecheckTray()
{
    const bool available = IsTrayAvailable();
    if (available != FTrayAvailable) {
        FTrayAvailable = available;
        Logger()->Information(available ? QStringLiteral("The system tray is available")
                                        : QStringLiteral("The system tray went away"));
    }
    // A window hidden by eventFilter is still marked as minimised. Testing both states leaves
    // alone a window that was hidden without being minimised.
    if (!available && FWindow && FWindow->isHidden() && FWindow->isMinimized())
        FWindow->showMinimized();
}

void TTrayIcon::actRestoreExecute()
{
    if (!IsMenuOpen() && FWindow)
        RestoreApplication(FWindow);
}

void TTrayIcon::ShowMessage(const TNotification &ANotification)
{
    FLastMessage = ANotification;
    FTrayIcon->showMessage(ANotification.Title, ANotification.AlertBody, FTrayIcon->icon());
}

void TTrayIcon::RestoreApplication(QWidget *AWindow)
{
    // Clears only the minimised flag, so a window that was maximised before comes back maximised.
    if (AWindow->isMinimized())
        AWindow->setWindowState(AWindow->windowState() & ~Qt::WindowMinimized);
    AWindow->show();
    AWindow->raise();
    AWindow->activateWindow();
}

bool TTrayIcon::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FWindow && AEvent->type() == QEvent::WindowStateChange && FWindow->isMinimized()) {
        // Hidden once the minimising is done, so that the window system
        // does not show it again; without a tray it stays minimised, where
        // the taskbar still reaches it.
        QTimer::singleShot(0, this, [this] {
            // Some time has passed since the event: the tray may have gone, and the window may
            // have been restored or destroyed, so all of it is tested again. With this as the
            // timer's context, nothing runs once the tray icon object is gone.
            doRecheckTray();
            if (FTrayAvailable && FWindow && FWindow->isMinimized())
                FWindow->hide();
        });
    }
    // The event is passed on, so the window still handles its own state change.
    return QObject::eventFilter(AWatched, AEvent);
}
