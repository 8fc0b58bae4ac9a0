// The titles of the program's windows as the desktop shows them. The test
// runs on an X server of its own, where the X11 platform composes each
// window's title from the title the window sets and the application's
// display name, if one is set; the window manager reads the result from the
// window's _NET_WM_NAME. Each title must name the program exactly once.
#include "Application.h"
#include "MainForm.h"
#include "MessageBoxQuestions.h"
#include "Settings.h"
#include "SplashForm.h"
#include "StartupChecks.h"
#include "VirtualDisplay.h"
#include "WelcomeView.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace {

const QString kName = QStringLiteral("Tellmo Vuzoruzize");

xcb_atom_t Atom(xcb_connection_t *AConnection, const char *AName)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(AConnection, 0, uint16_t(qstrlen(AName)), AName);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(AConnection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The title the window manager reads for the window.
QString TitleOnTheDisplay(QWidget *AWindow)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("<no X11>");
    xcb_connection_t *connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(AWindow->winId());
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, Atom(connection, "_NET_WM_NAME"),
                                                              Atom(connection, "UTF8_STRING"), 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    QString title = QStringLiteral("<none>");
    if (reply && reply->format == 8)
        title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
    free(reply);
    return title;
}

// Runs AOpen, which shows a modal window and returns when it closes, and
// gives that window's title on the display; the window is closed as the user
// would close it.
QString TitleOfModal(const std::function<void()> &AOpen)
{
    std::optional<QString> title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || title || !QTest::qWaitForWindowExposed(modal))
            return;
        title = TitleOnTheDisplay(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    poll.start(20);
    AOpen();
    return title.value_or(QStringLiteral("<not shown>"));
}

} // namespace

class TestWindowTitles : public QObject
{
    Q_OBJECT

public:
    explicit TestWindowTitles(std::string ADisplayError)
        : FDisplayError(std::move(ADisplayError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nameShownOnce_data();
    void nameShownOnce();

private:
    std::string FDisplayError;
    QTemporaryDir FDownloads;
    std::unique_ptr<TMainForm> FForm;
};

void TestWindowTitles::initTestCase()
{
    if (!FDisplayError.empty())
        QSKIP(FDisplayError.c_str());
    QVERIFY(FDownloads.isValid());
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(FDownloads.path());
    settings.setStartWithWindows(false);
    settings.SaveSettings();
    // The window as the program starts it, the application title included.
    FForm = std::make_unique<TMainForm>();
    FForm->StartupChecks().setAnotherCopyProbe([] { return false; });
    FForm->StartupChecks().setWait([](int) {});
    FForm->AfterConstruction();
    QVERIFY(!FForm->IsTerminating());
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void TestWindowTitles::cleanupTestCase()
{
    FForm.reset();
}

void TestWindowTitles::nameShownOnce_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("main window") << "main" << kName;
    QTest::newRow("settings dialog") << "settings" << QStringLiteral("Tellmo Vuzoruzize - Inställningar");
    QTest::newRow("question") << "question" << kName;
    QTest::newRow("error report") << "error" << kName;
    QTest::newRow("splash window") << "splash" << kName;
}

void TestWindowTitles::nameShownOnce()
{
    QFETCH(QString, window);
    QFETCH(QString, title);

    QString shown;
    if (window == QStringLiteral("main")) {
        shown = TitleOnTheDisplay(FForm.get());
    } else if (window == QStringLiteral("settings")) {
        shown = TitleOfModal([this] { FForm->doShowSettings(); });
    } else if (window == QStringLiteral("question")) {
        TMessageBoxQuestions questions(FForm.get());
        shown = TitleOfModal([&] { questions.Ask(QStringLiteral("Vill du?"), TQuestionButtons::YesNo); });
    } else if (window == QStringLiteral("error")) {
        shown = TitleOfModal([] { TApplication::ShowError(QStringLiteral("Något gick fel")); });
    } else if (window == QStringLiteral("splash")) {
        QPointer<TSplashForm> splash = new TSplashForm;
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        shown = TitleOnTheDisplay(splash);
        delete splash.data();
    }
    QCOMPARE(shown, title);
    QCOMPARE(shown.count(kName), 1);
}

int main(int argc, char *argv[])
{
    TWelcomeView::PrepareApplication();
    const testsupport::TVirtualDisplay display;
    if (display.IsValid())
        display.UseForQt();
    TApplication app(argc, argv);
    TApplication::SetupIdentity(QStringLiteral("2.1.0.57"));
    TestWindowTitles test(display.Error());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowTitles.moc"
