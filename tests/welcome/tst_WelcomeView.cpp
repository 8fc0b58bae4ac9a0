// The welcome view (offscreen): the program's own pages in the rich-text
// browser without the web engine, an address on the network in the real web
// engine from its plugin, a page only while the view is visible, the address
// loaded at every showing, the built-in page when the address cannot be
// loaded, and links that leave for the default browser.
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
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Upper limit for a wait, not a delay: QSignalSpy::wait() returns as soon as the signal comes.
constexpr int kLoadTimeoutMs = 60000;

// Returns the page's file address, or an empty string when the file cannot be opened. Writing a
// name again replaces the page, which the tests use to change it between two showings. Both texts
// go in through one arg() call, so a "%2" in the title is not taken for the body's place.
QString writePage(const QTemporaryDir &ADir, const QString &AName, const QString &ATitle, const QString &ABody)
{
    const QString path = ADir.filePath(AName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                              "<body>%2</body></html>")
                   .arg(ATitle, ABody)
                   .toUtf8());
    return QUrl::fromLocalFile(path).toString();
}

// A web server on the loopback serving the files of a folder.
class TPageServer
{
public:
    // Listens on a port the system picks, so parallel runs do not collide. The server works in the
    // test's own thread and answers only while events are processed, such as in
    // QSignalSpy::wait(). The file is read at each request, so a page rewritten in the meantime is
    // served in its new form.
    explicit TPageServer(const QString &AFolder)
        : FFolder(AFolder)
    {
        FServer.listen(QHostAddress::LocalHost);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // "GET /a.html HTTP/1.1" splits at the spaces into the path "/a.html", which
                    // without its slash is the file a.html. value(1) gives an empty array when
                    // there is no second word.
                    const QByteArray path = request.split(' ').value(1);
                    QFile file(QDir(FFolder).filePath(QString::fromUtf8(path.mid(1))));
                    const bool found = file.open(QIODevice::ReadOnly);
                    const QByteArray body = found ? file.readAll() : QByteArray("not found");
                    socket->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n")
                                  + QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ")
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Address(const QString &AName) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(FServer.serverPort()).arg(AName);
    }

private:
    QString FFolder;
    QTcpServer FServer;
};

// Whether the web engine's library is mapped into this process.
bool webEngineLoaded()
{
    // The kernel lists mapped libraries by file name here. The answer is also false when the list
    // cannot be read.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("WebEngineCore");
}

// An address nothing answers at: a local port that was free a moment ago.
QString deadAddress()
{
    // Listening makes the system pick a free port; after close() a connection to it is refused
    // instead of running into a timeout.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/valkommen.html").arg(port);
}

} // namespace

// A typical test makes its view in a window that is still hidden, attaches a spy to PageShown and
// then shows the window. Rich-text pages report within show(), so their tests count signals
// directly, while web pages load through the event loop and need wait(). QtTest runs the slots in
// the order declared, and the first test checks that the web engine is not loaded, so it has to
// stay ahead of those that use it.
class TestWelcomeView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void localPageInTheRichTextBrowser();
    void missingLocalPageShowsTheBuiltInPage();
    void richTextPageKeepsTheLook();
    void webViewLivesOnlyWhileVisible();
    void addressIsLoadedAtEveryShowing();
    void unreachableAddressShowsTheBuiltInPage();
    void hidingTheWindowReleasesTheWebView();
    void linksOpenInTheDefaultBrowser_data();
    void linksOpenInTheDefaultBrowser();
    void webEngineUsable_data();
    void webEngineUsable();
    void plainPageWhereTheEngineCannotRun();

private:
    TWelcomeView *makeView(const QString &AAddress);

    QTemporaryDir m_dir;
    // Built from the path of m_dir, so it must be declared after it.
    TPageServer m_server{m_dir.path()};
    std::unique_ptr<QMainWindow> m_window;
};

// QtTest calls this before each test function and each data row, so every one gets a fresh window.
// The folder and the server are shared, and a page written by one test is still there for the
// next.
void TestWelcomeView::init()
{
    QVERIFY(m_dir.isValid());
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(800, 600);
}

void TestWelcomeView::cleanup()
{
    m_window.reset();
    // Objects passed to deleteLater() wait for an event loop. Sending these events now finishes
    // their deletion before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window takes ownership of the view, so cleanup() deletes both together. It must still be
// hidden here: in a visible window a page could be reported before the caller has attached its
// spy.
TWelcomeView *TestWelcomeView::makeView(const QString &AAddress)
{
    auto *view = new TWelcomeView(nullptr, AAddress);
    m_window->setCentralWidget(view);
    return view;
}

void TestWelcomeView::localPageInTheRichTextBrowser()
{
    const QString page = writePage(m_dir, QStringLiteral("lokal.html"), QStringLiteral("Lokal sida"),
                                   QStringLiteral("<p>Lokal</p>"));
    TWelcomeView *view = makeView(page);
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toUrl(), QUrl(page));
    QVERIFY(view->WebPage() == nullptr);
    QVERIFY(view->PlainPage() != nullptr);
    QCOMPARE(view->PlainPage()->documentTitle(), QStringLiteral("Lokal sida"));
    QCOMPARE(view->PlainPage()->accessibleName(), TWelcomeView::AccessibleName());
    // A page of the program's own never brings in the web engine.
    QVERIFY(!webEngineLoaded());

    // Read anew at the next showing.
    view->hide();
    // The page is gone as soon as hide() returns, so the next showing has to build it again.
    QVERIFY(view->PlainPage() == nullptr);
    writePage(m_dir, QStringLiteral("lokal.html"), QStringLiteral("Lokal sida, ny"), QStringLiteral("<p>Ny</p>"));
    view->show();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(view->PlainPage()->documentTitle(), QStringLiteral("Lokal sida, ny"));
}

void TestWelcomeView::missingLocalPageShowsTheBuiltInPage()
{
    TWelcomeView *view = makeView(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("saknas.html"))).toString());
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QCOMPARE(shown.size(), 1);
    // The signal carries the page the view ended up with, not the address it was given.
    QCOMPARE(shown.at(0).at(0).toUrl(), TWelcomeView::BundledPage());
    QCOMPARE(view->PlainPage()->documentTitle(), QStringLiteral("Välkommen till Tellmo Vuzoruzize"));
}

void TestWelcomeView::richTextPageKeepsTheLook()
{
    TWelcomeView *view = makeView(TWelcomeView::BundledPage().toString());
    m_window->show();
    QTextDocument *document = view->PlainPage()->document();
    // The header: white text on the blue band across the page.
    auto *header = qobject_cast<QTextTable *>(document->rootFrame()->childFrames().value(0));
    QVERIFY(header);
    const QTextTableCell cell = header->cellAt(0, 0);
    QCOMPARE(cell.format().background().color(), QColor(QStringLiteral("#2c72b0")));
    QCOMPARE(cell.format().toTableCellFormat().leftPadding(), 48.0);
    const QTextBlock title = cell.firstCursorPosition().block();
    QCOMPARE(title.text().trimmed(), QStringLiteral("Välkommen till Tellmo Vuzoruzize"));
    QCOMPARE(title.charFormat().foreground().color(), QColor(Qt::white));
    // Every text of the page is there, the numbered steps as a list.
    const QString text = document->toPlainText();
    QVERIFY(text.contains(QStringLiteral("Så här gör du")));
    QVERIFY(text.contains(QStringLiteral("Sätt i minneskortet i datorn.")));
    // find() leaves the cursor on the match. Without a match the cursor is null and has no list,
    // so the next check fails.
    QTextCursor steps = document->find(QStringLiteral("Ladda ned talböcker"));
    QVERIFY(steps.currentList() != nullptr);
    QCOMPARE(steps.currentList()->format().style(), QTextListFormat::ListDecimal);
}

void TestWelcomeView::webViewLivesOnlyWhileVisible()
{
    writePage(m_dir, QStringLiteral("a.html"), QStringLiteral("Sida A"), QStringLiteral("A"));
    const QString page = m_server.Address(QStringLiteral("a.html"));
    TWelcomeView *view = makeView(page);
    QVERIFY(view->WebPage() == nullptr);

    m_window->show();
    QVERIFY(view->WebPage() != nullptr);
    QVERIFY(view->PlainPage() == nullptr);
    // The pointer turns null when the widget is destroyed, which tells a deleted browser from one
    // the view has merely let go.
    QPointer<QWidget> browser = view->WebPage()->Widget();
    QCOMPARE(browser->accessibleName(), TWelcomeView::AccessibleName());
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QCOMPARE(shown.at(0).at(0).toUrl(), QUrl(page));
    QCOMPARE(view->WebPage()->Title(), QStringLiteral("Sida A"));

    // The book grid takes the content panel's place.
    view->hide();
    QVERIFY(view->WebPage() == nullptr);
    // WebPage() is null at once, but the widget may be deleted later, so this check is repeated
    // while events are processed.
    QTRY_VERIFY(browser.isNull());
}

void TestWelcomeView::addressIsLoadedAtEveryShowing()
{
    writePage(m_dir, QStringLiteral("b.html"), QStringLiteral("Sida B"), QStringLiteral("B"));
    TWelcomeView *view = makeView(m_server.Address(QStringLiteral("b.html")));
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));

    // The page changes on the server side while the list has books.
    view->hide();
    // The address stays the same, so only a real reload can bring the new title.
    writePage(m_dir, QStringLiteral("b.html"), QStringLiteral("Sida B, ny"), QStringLiteral("B2"));
    view->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(view->WebPage()->Title(), QStringLiteral("Sida B, ny"));
}

void TestWelcomeView::unreachableAddressShowsTheBuiltInPage()
{
    TWelcomeView *view = makeView(deadAddress());
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    // A single signal: the failed address is not reported as shown before the built-in page takes
    // its place.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toUrl(), TWelcomeView::BundledPage());
    // The web view gives way to the rich-text page.
    QVERIFY(view->WebPage() == nullptr);
    QCOMPARE(view->PlainPage()->documentTitle(), QStringLiteral("Välkommen till Tellmo Vuzoruzize"));
}

void TestWelcomeView::hidingTheWindowReleasesTheWebView()
{
    writePage(m_dir, QStringLiteral("c.html"), QStringLiteral("Sida C"), QStringLiteral("C"));
    TWelcomeView *view = makeView(m_server.Address(QStringLiteral("c.html")));
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QPointer<QWidget> browser = view->WebPage()->Widget();

    // Into the tray: the window hides, the welcome view with it.
    m_window->hide();
    QVERIFY(view->WebPage() == nullptr);
    QTRY_VERIFY(browser.isNull());

    m_window->show();
    QVERIFY(view->WebPage() != nullptr);
    QVERIFY(shown.wait(kLoadTimeoutMs));
}

// link is the CSS selector of an anchor in the page, opened the full address the default browser
// should be given. The server already listens when the rows are made, so its port is known. No
// manual.html is written, since only the address handed over is checked.
void TestWelcomeView::linksOpenInTheDefaultBrowser_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");

    QTest::newRow("web site") << "#l"
                              << "https://www.legimus.se/";
    // A relative link of a page on the network leads to that server.
    QTest::newRow("page beside the welcome page") << "#m" << m_server.Address(QStringLiteral("manual.html"));
}

void TestWelcomeView::linksOpenInTheDefaultBrowser()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);

    TDesktopRecorder desktop;
    QVERIFY(desktop.isValid());
    writePage(m_dir, QStringLiteral("d.html"), QStringLiteral("Sida D"),
              QStringLiteral("<a id=\"l\" href=\"https://www.legimus.se/\">Legimus</a> "
                             "<a id=\"m\" href=\"manual.html\">Manual</a>"));
    TWelcomeView *view = makeView(m_server.Address(QStringLiteral("d.html")));
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    QVERIFY(shown.wait(kLoadTimeoutMs));
    const QUrl before = view->WebPage()->Url();

    // For "#l" the script becomes document.querySelector("#l").click(), which follows the link as
    // a user's click would.
    view->WebPage()->RunJavaScript(QStringLiteral("document.querySelector(\"%1\").click();").arg(link));
    const auto call = desktop.waitForCall(kLoadTimeoutMs);
    QVERIFY(call.has_value());
    QCOMPARE(call->program, QStringLiteral("xdg-open"));
    QCOMPARE(call->arguments, QStringList{opened});
    // The view stays on its page.
    QTest::qWait(200);
    QCOMPARE(view->WebPage()->Url(), before);
    QCOMPARE(shown.size(), 1);
}

// The rows pass the rights, the engine's flags and the sandbox variable as plain values, so the
// root cases run without root. An ordinary user can use the engine, root only with the sandbox
// off. The flag has to match as a whole word, so "--no-sandboxing" does not count, and neither
// does the variable with the value "0".
void TestWelcomeView::webEngineUsable_data()
{
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("disableSandbox");
    QTest::addColumn<bool>("usable");

    QTest::newRow("ordinary user") << false << QByteArray() << QByteArray() << true;
    QTest::newRow("root") << true << QByteArray() << QByteArray() << false;
    QTest::newRow("root, sandbox off by flag")
        << true << QByteArray("--disable-gpu --no-sandbox") << QByteArray() << true;
    QTest::newRow("root, a look-alike flag") << true << QByteArray("--no-sandboxing") << QByteArray() << false;
    QTest::newRow("root, sandbox off by variable") << true << QByteArray() << QByteArray("1") << true;
    QTest::newRow("root, variable 0") << true << QByteArray() << QByteArray("0") << false;
}

void TestWelcomeView::webEngineUsable()
{
    QFETCH(bool, elevated);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, disableSandbox);
    QFETCH(bool, usable);
    QCOMPARE(TWelcomeView::WebEngineUsable(elevated, flags, disableSandbox), usable);
}

void TestWelcomeView::plainPageWhereTheEngineCannotRun()
{
    TDesktopRecorder desktop;
    QVERIFY(desktop.isValid());
    TWelcomeView *view = makeView(deadAddress());
    // Has to come before the window is shown, as the view chooses its browser then.
    view->setWebEngineAllowed(false);
    QSignalSpy shown(view, &TWelcomeView::PageShown);
    m_window->show();
    // The signal has come within show(), so the engine was not tried first: a failed load would
    // bring the built-in page only after a wait, as in unreachableAddressShowsTheBuiltInPage().
    QCOMPARE(shown.size(), 1);
    QVERIFY(view->WebPage() == nullptr);
    QPointer<QTextBrowser> page = view->PlainPage();
    QVERIFY(page);
    QCOMPARE(page->source(), TWelcomeView::BundledPage());
    QCOMPARE(page->documentTitle(), QStringLiteral("Välkommen till Tellmo Vuzoruzize"));

    // Emitting the signal stands in for a click. The relative address is expected to resolve
    // against the folder of the program's pages, not against a server.
    emit page->anchorClicked(QUrl(QStringLiteral("manual.html")));
    const auto call = desktop.waitForCall();
    QVERIFY(call.has_value());
    QCOMPARE(call->arguments,
             QStringList{TWebSites::Resolve(QStringLiteral("manual.html"), TWebSites::ProgramPagesFolder())});

    m_window->hide();
    QVERIFY(view->PlainPage() == nullptr);
    QTRY_VERIFY(page.isNull());
}

int main(int argc, char *argv[])
{
    // The web engine's cases show addresses on the network.
    TWelcomeView::PrepareApplication(QStringLiteral("http://127.0.0.1/"));
    QApplication app(argc, argv);
    // Made after the application and so destroyed before it: the window and the server it holds
    // need the application object.
    TestWelcomeView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WelcomeView.moc"
