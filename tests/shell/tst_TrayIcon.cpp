// The tray icon around a real window on a desktop of its own (Xvfb, a
// private session bus) with a stand-in tray host that comes and goes: its
// menu, minimising to the tray or, without a tray, to the taskbar, a window
// stranded in a tray that goes away, bringing the window back by double
// click, by the menu and by a notification, and the tray message standing in
// for a notification.
#include "AppConstants.h"
#include "DesktopRecorder.h"
#include "MockTrayHost.h"
#include "NotificationReceiver.h"
#include "TrayIcon.h"
#include "VirtualDesktop.h"
#include "WebSites.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuOffersRestoreGoAndQuit();
    void minimising_data();
    void minimising();
    void trayHostGoingAway_data();
    void trayHostGoingAway();
    void trayHostComingBack();
    void bringsTheWindowBack_data();
    void bringsTheWindowBack();
    void restoreWaitsWhileTheMenuIsOpen();
    void notificationActions_data();
    void notificationActions();
    void trayMessageHandsBackItsAction();

private:
    void hideToTray();

    std::unique_ptr<QMainWindow> m_window;
    QAction *m_restore = nullptr;
    QAction *m_go = nullptr;
    QAction *m_quit = nullptr;
    TTrayIcon *m_tray = nullptr;
    TMockTrayHost m_host;
};

void TestTrayIcon::initTestCase()
{
    VIRTUALDESKTOP_SKIP_IF_UNAVAILABLE();
    // Before the first icon: the toolkit picks its kind of tray once, when
    // the first icon is made.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY(TTrayIcon::IsTrayAvailable());
}

void TestTrayIcon::init()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(400, 300);
    m_restore = new QAction(QStringLiteral("Visa applikationen"), m_window.get());
    m_go = new QAction(QStringLiteral("Starta"), m_window.get());
    m_quit = new QAction(QStringLiteral("Avsluta Tellmo Vuzoruzize"), m_window.get());
    m_tray = new TTrayIcon(m_window.get(), m_restore, m_go, m_quit);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTrayIcon::cleanup()
{
    m_window.reset();
}

void TestTrayIcon::hideToTray()
{
    m_window->showMinimized();
    QTRY_VERIFY(!m_window->isVisible());
}

void TestTrayIcon::menuOffersRestoreGoAndQuit()
{
    QMenu *menu = m_tray->popTrayIcon();
    QCOMPARE(m_tray->TrayIcon()->contextMenu(), menu);
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, (QStringList{"Visa applikationen", "-", "Starta", "-", "Avsluta Tellmo Vuzoruzize"}));
    QCOMPARE(menu->defaultAction(), m_restore);
    QVERIFY(m_restore->font().bold());
    QVERIFY(!m_go->font().bold());
    QVERIFY(m_tray->TrayIcon()->isVisible());
    QVERIFY(!m_tray->TrayIcon()->icon().isNull());
}

void TestTrayIcon::minimising_data()
{
    QTest::addColumn<bool>("trayHost");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void TestTrayIcon::minimising()
{
    QFETCH(bool, trayHost);
    QTRY_VERIFY(m_host.registeredItems() > 0);
    if (!trayHost)
        m_host.stop();
    QCOMPARE(TTrayIcon::IsTrayAvailable(), trayHost);

    m_window->showMinimized();
    QTRY_COMPARE(m_window->isVisible(), !trayHost);
    QTest::qWait(100);
    // Hidden with only the icon left, or minimised where the taskbar
    // still reaches it: never hidden without a tray to bring it back.
    QCOMPARE(m_window->isVisible(), !trayHost);
    QVERIFY(m_window->isMinimized());
    QVERIFY(m_tray->TrayIcon()->isVisible());
}

void TestTrayIcon::trayHostGoingAway_data()
{
    QTest::addColumn<bool>("inTheTray");
    QTest::newRow("window in the tray") << true;
    QTest::newRow("window shown") << false;
}

void TestTrayIcon::trayHostGoingAway()
{
    QFETCH(bool, inTheTray);
    if (inTheTray)
        hideToTray();

    m_host.stop();
    // A window in the tray comes back to the taskbar, still minimised; a
    // shown window stays as it is.
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_window->isMinimized(), inTheTray);
    QTest::qWait(100);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->isMinimized(), inTheTray);
}

void TestTrayIcon::trayHostComingBack()
{
    m_host.stop();
    m_window->showMinimized();
    QTest::qWait(100);
    QVERIFY(m_window->isVisible());

    // A panel starting again: the icon joins its tray, the minimised window
    // stays where the user left it, and the next minimising hides it.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QTRY_VERIFY(m_host.registeredItems() > 0);
    QVERIFY(m_window->isVisible());
    TTrayIcon::RestoreApplication(m_window.get());
    QTRY_VERIFY(!m_window->isMinimized());
    hideToTray();
}

void TestTrayIcon::bringsTheWindowBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("double click") << "double click";
    QTest::newRow("menu entry") << "menu entry";
    QTest::newRow("notification") << "notification";
}

void TestTrayIcon::bringsTheWindowBack()
{
    QFETCH(QString, way);
    hideToTray();

    if (way == QStringLiteral("double click")) {
        emit m_tray->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    } else if (way == QStringLiteral("menu entry")) {
        m_restore->trigger();
    } else {
        const TNotificationReceiver receiver([this] { TTrayIcon::RestoreApplication(m_window.get()); });
        TNotification activated;
        activated.AlertAction = RESTORE_APP_NOTIFICATION;
        receiver.NotificationCenterReceiveLocalNotification(activated);
    }
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());
}

void TestTrayIcon::restoreWaitsWhileTheMenuIsOpen()
{
    hideToTray();
    m_tray->popTrayIcon()->popup(QPoint(10, 10));
    QTRY_VERIFY(m_tray->IsMenuOpen());
    m_tray->actRestoreExecute();
    QVERIFY(!m_window->isVisible());
    m_tray->popTrayIcon()->hide();
    m_tray->actRestoreExecute();
    QTRY_VERIFY(m_window->isVisible());
}

void TestTrayIcon::notificationActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("restores");
    QTest::addColumn<bool>("opensMakersSite");

    QTest::newRow("restore") << "RESTOREAPP" << true << false;
    QTest::newRow("download update") << "DOWNLOADUPDATE" << false << true;
    QTest::newRow("case differs") << "restoreapp" << false << false;
    QTest::newRow("no action") << "" << false << false;
    QTest::newRow("unknown") << "OPENSETTINGS" << false << false;
}

void TestTrayIcon::notificationActions()
{
    QFETCH(QString, action);
    QFETCH(bool, restores);
    QFETCH(bool, opensMakersSite);

    TDesktopRecorder desktop;
    QVERIFY(desktop.isValid());
    hideToTray();
    const TNotificationReceiver receiver([this] { TTrayIcon::RestoreApplication(m_window.get()); });
    TNotification activated;
    activated.AlertAction = action;
    receiver.NotificationCenterReceiveLocalNotification(activated);

    QCOMPARE(m_window->isVisible(), restores);
    if (opensMakersSite) {
        const auto call = desktop.waitForCall();
        QVERIFY(call.has_value());
        QCOMPARE(call->program, QStringLiteral("xdg-open"));
        QCOMPARE(call->arguments, QStringList{TWebSites::URL_TELLMO()});
    } else {
        QVERIFY(!desktop.anyCall());
    }
}

void TestTrayIcon::trayMessageHandsBackItsAction()
{
    QSignalSpy clicked(m_tray, &TTrayIcon::MessageClicked);
    TNotification shown;
    shown.Title = QStringLiteral("Tellmo Vuzoruzize");
    shown.AlertBody = QStringLiteral("Böcker väntar");
    shown.AlertAction = RESTORE_APP_NOTIFICATION;
    m_tray->ShowMessage(shown);
    emit m_tray->TrayIcon()->messageClicked();
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).value<TNotification>().AlertAction, RESTORE_APP_NOTIFICATION);
}

TELLMO_TEST_MAIN_ON_VIRTUAL_DESKTOP(TestTrayIcon)
#include "tst_TrayIcon.moc"
