// The welcome view: fills the main window while no book is listed, showing
// the welcome page in an embedded web view. The web view (and with it the
// page's renderer process) exists only while the welcome view is visible:
// hidden in the tray, the program holds no page. Where the web engine cannot
// run (as root with its sandbox on, which it refuses), the built-in page is
// shown as plain rich text instead.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

class TWelcomeView : public QWidget
{
    Q_OBJECT

public:
    // What a screen reader calls the page.
    static QString AccessibleName();

    // AAddress is the page shown at every showing (the build's welcome
    // address by default).
    explicit TWelcomeView(QWidget *AParent = nullptr, const QString &AAddress = QString());
    ~TWelcomeView() override;

    // The web view while the welcome view is visible; null otherwise.
    QWebEngineView *Browser() const { return FBrowser; }
    // The plain page shown instead of the web view, while visible.
    QTextBrowser *PlainPage() const { return FPlainPage; }
    QString Address() const { return FAddress; }

    // The welcome page built into the program, shown when the address cannot
    // be loaded (the machine may be offline).
    static QUrl BundledPage();

    // The folder where the web view keeps its data:
    // <local application data>/Vantor AB/Tellmo Vuzoruzize/WebView.
    static QString DataFolder();

    // Must run before the application object is created: the web engine
    // shares its graphics contexts with the application's windows.
    static void PrepareApplication();

    // Whether the web engine can run: always for an ordinary user; as root
    // only when whoever started the program switched its sandbox off
    // (QTWEBENGINE_DISABLE_SANDBOX=1, or --no-sandbox among
    // QTWEBENGINE_CHROMIUM_FLAGS), since the engine refuses root otherwise
    // and ends the whole program.
    static bool WebEngineUsable(bool AElevated, const QByteArray &AChromiumFlags,
                                const QByteArray &ADisableSandbox);
    static bool WebEngineUsable();
    // Shows the plain page even where the web engine could run.
    void setWebEngineAllowed(bool AAllowed) { FWebEngineAllowed = AAllowed; }

    // Navigates to the address; runs whenever the view becomes visible.
    void FormShow();

signals:
    // A page finished loading in the web view (the address or the bundled
    // page).
    void PageShown(const QUrl &AUrl);
    // A widget showing the page was created (at a showing of the view); it
    // comes last in the window's tab order until the window places it.
    void PageWidgetCreated(QWidget *APage);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void doCreateBrowser();
    void doReleaseBrowser();
    void doLoadingChanged(const QWebEngineLoadingInfo &AInfo);
    void doShowPlainPage();

    QString FAddress;
    QPointer<QWebEngineView> FBrowser;
    QPointer<QWebEngineProfile> FProfile;
    QPointer<QTextBrowser> FPlainPage;
    bool FFellBack = false;
    bool FWebEngineAllowed = true;
};
