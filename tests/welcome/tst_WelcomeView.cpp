// The welcome view with the real web engine (offscreen): a web view only
// while the view is visible, the address loaded at every showing, the
// built-in page when the address cannot be loaded, and links that leave for
// the default browser.
#include "DesktopRecorder.h"
#include "WebSites.h"
#include "WelcomeView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

namespace {

constexpr int kLoadTimeoutMs = 60000;

QString writePage(const QTemporaryDir &dir, const QString &name, const QString &title, const QString &body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                              "<body>%2</body></html>")
                   .arg(title, body)
                   .toUtf8());
    return QUrl::fromLocalFile(path).toString();
}

// An address nothing answers at: a local port that was free a moment ago.
QString deadAddress()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/valkommen.html").arg(port);
}

} // namespace

class tst_WelcomeView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void webViewLivesOnlyWhileVisible();
    void addressIsLoadedAtEveryShowing();
    void unreachableAddressShowsTheBuiltInPage();
    void hidingTheWindowReleasesTheWebView();
    void linksOpenInTheDefaultBrowser_data();
    void linksOpenInTheDefaultBrowser();

private:
    TWelcomeView *makeView(const QString &address);

    QTemporaryDir m_dir;
    std::unique_ptr<QMainWindow> m_window;
};

void tst_WelcomeView::init()
{
    QVERIFY(m_dir.isValid());
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(800, 600);
}

void tst_WelcomeView::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TWelcomeView *tst_WelcomeView::makeView(const QString &address)
{
    auto *view = new TWelcomeView(nullptr, address);
    m_window->setCentralWidget(view);
    return view;
}

void tst_WelcomeView::webViewLivesOnlyWhileVisible()
{
    const QString page = writePage(m_dir, QStringLiteral("a.html"), QStringLiteral("Sida A"), QStringLiteral("A"));
    TWelcomeView *view = makeView(page);
    QVERIFY(view->Browser() == nullptr);

    m_window->show();
    QVERIFY(view->Browser() != nullptr);
    QPointer<QWebEngineView> browser = view->Browser();
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QCOMPARE(shown.at(0).at(0).toUrl(), QUrl(page));
    QCOMPARE(browser->title(), QStringLiteral("Sida A"));

    // The book grid takes the content panel's place.
    view->hide();
    QVERIFY(view->Browser() == nullptr);
    QTRY_VERIFY(browser.isNull());
}

void tst_WelcomeView::addressIsLoadedAtEveryShowing()
{
    const QString page = writePage(m_dir, QStringLiteral("b.html"), QStringLiteral("Sida B"), QStringLiteral("B"));
    TWelcomeView *view = makeView(page);
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));

    // The page changes on the server side while the list has books.
    view->hide();
    writePage(m_dir, QStringLiteral("b.html"), QStringLiteral("Sida B, ny"), QStringLiteral("B2"));
    view->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(view->Browser()->title(), QStringLiteral("Sida B, ny"));
}

void tst_WelcomeView::unreachableAddressShowsTheBuiltInPage()
{
    TWelcomeView *view = makeView(deadAddress());
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toUrl(), TWelcomeView::BundledPage());
    QCOMPARE(view->Browser()->title(), QStringLiteral("Välkommen till Tellmo Vuzoruzize"));
}

void tst_WelcomeView::hidingTheWindowReleasesTheWebView()
{
    const QString page = writePage(m_dir, QStringLiteral("c.html"), QStringLiteral("Sida C"), QStringLiteral("C"));
    TWelcomeView *view = makeView(page);
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QPointer<QWebEngineView> browser = view->Browser();

    // Into the tray: the window hides, the welcome view with it.
    m_window->hide();
    QVERIFY(view->Browser() == nullptr);
    QTRY_VERIFY(browser.isNull());

    m_window->show();
    QVERIFY(view->Browser() != nullptr);
    QVERIFY(shown.wait(kLoadTimeoutMs));
}

void tst_WelcomeView::linksOpenInTheDefaultBrowser_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");

    QTest::newRow("web site on the welcome page") << false << "#l" << "https://www.legimus.se/";
    // The built-in page's own links lead to the installed pages.
    QTest::newRow("manual on the built-in page")
        << true << "a[href='manual.html']"
        << TWebSites::Resolve(QStringLiteral("manual.html"), TWebSites::ProgramPagesFolder());
}

void tst_WelcomeView::linksOpenInTheDefaultBrowser()
{
    QFETCH(bool, builtIn);
    QFETCH(QString, link);
    QFETCH(QString, opened);

    DesktopRecorder desktop;
    QVERIFY(desktop.isValid());
    const QString page = builtIn ? deadAddress()
                                 : writePage(m_dir, QStringLiteral("d.html"), QStringLiteral("Sida D"),
                                             QStringLiteral("<a id=\"l\" href=\"https://www.legimus.se/\">Legimus</a>"));
    TWelcomeView *view = makeView(page);
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    const QUrl before = view->Browser()->url();

    view->Browser()->page()->runJavaScript(QStringLiteral("document.querySelector(\"%1\").click();").arg(link));
    const auto call = desktop.waitForCall(kLoadTimeoutMs);
    QVERIFY(call.has_value());
    QCOMPARE(call->program, QStringLiteral("xdg-open"));
    QCOMPARE(call->arguments, QStringList{opened});
    // The view stays on its page.
    QTest::qWait(200);
    QCOMPARE(view->Browser()->url(), before);
    QCOMPARE(shown.size(), 1);
}

int main(int argc, char *argv[])
{
    TWelcomeView::PrepareApplication();
    QApplication app(argc, argv);
    tst_WelcomeView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WelcomeView.moc"
