// The program's icon in the tray: it stays while the window is hidden, its
// menu offers restore, Go and Quit, a double click brings the window back,
// and minimising the window hides it so only the icon remains.
#pragma once

#include "NotificationCenter.h"

#include <QObject>
#include <QPointer>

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
    // restores AWindow; minimising AWindow hides it.
    TTrayIcon(QWidget *AWindow, QAction *AActRestore, QAction *AActGo, QAction *AActQuit);
    ~TTrayIcon() override;

    QSystemTrayIcon *TrayIcon() const { return FTrayIcon; }
    QMenu *popTrayIcon() const { return FMenu; }
    bool IsMenuOpen() const;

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
    QPointer<QWidget> FWindow;
    QAction *FActRestore;
    QMenu *FMenu;
    QSystemTrayIcon *FTrayIcon;
    TNotification FLastMessage;
};
