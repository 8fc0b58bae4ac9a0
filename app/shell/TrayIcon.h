// The program's icon in the tray: it stays while the window is hidden, its
// menu offers restore, Go and Quit, a double click brings the window back,
// and minimising the window hides it so only the icon remains. Where the
// desktop has no tray, minimising leaves the window minimised, and a window
// hidden in a tray that goes away comes back.
#pragma once

#include "NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace platform {
class TrayHostWatcher;
}

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class TTrayIcon : public QObject
{
    Q_OBJECT

public:
    // Builds popTrayIcon from the window's three commands (actRestore the
    // default entry, in bold) and shows the icon. Triggering actRestore
    // restores AWindow; minimising AWindow hides it while a tray shows the
    // icon.
    TTrayIcon(QWidget *AWindow, QAction *AActRestore, QAction *AActGo, QAction *AActQuit);
    ~TTrayIcon() override;

    QSystemTrayIcon *TrayIcon() const { return FTrayIcon; }
    QMenu *popTrayIcon() const { return FMenu; }
    bool IsMenuOpen() const;

    // Whether the desktop has a tray that shows the icon, asked anew at
    // every call (the tray can come and go while the program runs).
    static bool IsTrayAvailable();

    // Restores the window unless the tray menu is open at that moment.
    void actRestoreExecute();

    // Shows a notification that the desktop could not present as the icon's
    // message; a click on the message hands it back through MessageClicked.
    void ShowMessage(const TNotification &ANotification);

    // Brings a window back from the minimised or hidden state, with its
    // taskbar entry, and makes it the active window.
    static void RestoreApplication(QWidget *AWindow);

signals:
    void MessageClicked(const TNotification &ANotification);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Asks whether the tray is there after a change of the desktop's tray
    // host and before the window goes to the tray: a window hidden in a tray
    // that is gone comes back, minimised, so that it can still be reached.
    void doRecheckTray();

    QPointer<QWidget> FWindow;
    QAction *FActRestore;
    QMenu *FMenu;
    QSystemTrayIcon *FTrayIcon;
    TNotification FLastMessage;
    bool FTrayAvailable;
    std::unique_ptr<platform::TrayHostWatcher> FTrayHost;
};
