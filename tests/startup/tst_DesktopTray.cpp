// The main window on a desktop of its own (Xvfb, a private session bus), with
// a stand-in tray host and without one: closing asks the close question or,
// where no tray is left to quit from, the Quit command's question, and a
// tray that goes away while the window is in it brings the window back.
#include "MainForm.h"
#include "MessageBoxAnswerer.h"
#include "MockTrayHost.h"
#include "Settings.h"
#include "ShellTexts.h"
#include "TrayIcon.h"
#include "VirtualDesktop.h"
#include "WelcomeView.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestDesktopTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closing_data();
    void closing();
    void trayGoingAwayWithTheWindowInIt();

private:
    void setTrayHost(bool AThere);

    QTemporaryDir m_downloads;
    TMockTrayHost m_host;
    std::unique_ptr<TMainForm> m_form;
};

void TestDesktopTray::initTestCase()
{
    VIRTUALDESKTOP_SKIP_IF_UNAVAILABLE();
    QVERIFY(m_downloads.isValid());
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(m_downloads.path());
    settings.SaveSettings();
    // Before the first icon: the toolkit picks its kind of tray once, when
    // the first icon is made.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
}

void TestDesktopTray::init()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    m_form = std::make_unique<TMainForm>();
    m_form->StartupChecks().setAnotherCopyProbe([] { return false; });
    m_form->StartupChecks().setWait([](int) {});
    m_form->AfterConstruction();
    QVERIFY(!m_form->IsTerminating());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY(m_host.registeredItems() > 0);
}

void TestDesktopTray::cleanup()
{
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDesktopTray::setTrayHost(bool AThere)
{
    if (!AThere)
        m_host.stop();
    QCOMPARE(TTrayIcon::IsTrayAvailable(), AThere);
}

void TestDesktopTray::closing_data()
{
    QTest::addColumn<bool>("trayHost");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");

    QTest::newRow("tray, No") << true << int(QMessageBox::No) << ShellTexts::ConfirmClose();
    QTest::newRow("tray, Yes") << true << int(QMessageBox::Yes) << ShellTexts::ConfirmClose();
    QTest::newRow("no tray, No") << false << int(QMessageBox::No) << ShellTexts::ConfirmQuit();
    QTest::newRow("no tray, Yes") << false << int(QMessageBox::Yes) << ShellTexts::ConfirmQuit();
}

void TestDesktopTray::closing()
{
    QFETCH(bool, trayHost);
    QFETCH(int, answer);
    QFETCH(QString, question);
    setTrayHost(trayHost);

    const TMessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
    const bool yes = answer == QMessageBox::Yes;
    // Yes closes the main window, which ends the program; No leaves it shown.
    QCOMPARE(m_form->close(), yes);
    QCOMPARE(answerer.Texts, QStringList{question});
    QCOMPARE(answerer.Icons, QList<QMessageBox::Icon>{QMessageBox::Question});
    QCOMPARE(m_form->isVisible(), !yes);
    QVERIFY(!m_form->isMinimized());
}

void TestDesktopTray::trayGoingAwayWithTheWindowInIt()
{
    m_form->showMinimized();
    QTRY_VERIFY(!m_form->isVisible());

    // Back on the taskbar, and closing is quitting now.
    m_host.stop();
    QTRY_VERIFY(m_form->isVisible());
    QVERIFY(m_form->isMinimized());
    {
        const TMessageBoxAnswerer answerer({QMessageBox::No});
        QVERIFY(!m_form->close());
        QCOMPARE(answerer.Texts, QStringList{ShellTexts::ConfirmQuit()});
    }

    // The panel comes back: the icon joins it, and the tray is used again.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QTRY_VERIFY(m_host.registeredItems() > 0);
    {
        const TMessageBoxAnswerer answerer({QMessageBox::No});
        QVERIFY(!m_form->close());
        QCOMPARE(answerer.Texts, QStringList{ShellTexts::ConfirmClose()});
    }
    TTrayIcon::RestoreApplication(m_form.get());
    QTRY_VERIFY(!m_form->isMinimized());
    m_form->showMinimized();
    QTRY_VERIFY(!m_form->isVisible());
}

int main(int argc, char *argv[])
{
    if (const std::optional<int> exitCode = testsupport::RunOnVirtualDesktop(argc, argv))
        return *exitCode;
    TWelcomeView::PrepareApplication();
    QApplication app(argc, argv);
    TestDesktopTray test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DesktopTray.moc"
