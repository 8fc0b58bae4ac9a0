#include "TrayIcon.h"

#include "AppConstants.h"
#include "ShellResources.h"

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

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = ApplicationIcon();
    FTrayIcon->setIcon(icon);
    FTrayIcon->setToolTip(APP_TITLE);
    FTrayIcon->setContextMenu(FMenu);

    connect(FActRestore, &QAction::triggered, this, &TTrayIcon::actRestoreExecute);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason AReason) {
        if (AReason == QSystemTrayIcon::DoubleClick)
            FActRestore->trigger();
    });
    connect(FTrayIcon, &QSystemTrayIcon::messageClicked, this, [this] { emit MessageClicked(FLastMessage); });
    AWindow->installEventFilter(this);
    FTrayIcon->show();
}

TTrayIcon::~TTrayIcon()
{
    FTrayIcon->hide();
}

bool TTrayIcon::IsMenuOpen() const
{
    return FMenu->isVisible();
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
        // does not show it again.
        QTimer::singleShot(0, FWindow, [window = FWindow] {
            if (window && window->isMinimized())
                window->hide();
        });
    }
    return QObject::eventFilter(AWatched, AEvent);
}
