// The welcome view: fills the main window while no book is listed, showing
// the welcome page. A page of the program's own (a local file, as the
// build's welcome address is by default, or the bundled page) is shown in
// Qt's rich-text browser; only an address on the network is shown by the web
// engine, which is loaded from its plugin at the first such showing. Either
// widget exists only while the welcome view is visible: hidden in the tray,
// the program holds no page. Where the web engine cannot run (as root with
// its sandbox on, which it refuses, or without its plugin) or the address
// cannot be loaded, the bundled page is shown instead.
#pragma once

#include "WelcomeWeb.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <memory>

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

    // The web page while the view is visible with an address on the network;
    // null otherwise.
    IWelcomeWebPage *WebPage() const { return FWebPage.get(); }
    // The rich-text page while the view is visible with a page of the
    // program's own (or the bundled page in place of the address); null
    // otherwise.
    QTextBrowser *PlainPage() const { return FPlainPage; }
    QString Address() const { return FAddress; }

    // The welcome page built into the program, shown when the address cannot
    // be loaded (the machine may be offline).
    static QUrl BundledPage();
    // Whether the address is on the network (and so needs the web engine).
    static bool IsRemote(const QUrl &AUrl);

    // The folder where the web view keeps its data:
    // <local application data>/Vantor AB/Tellmo Vuzoruzize/WebView.
    static QString DataFolder();

    // Must run before the application object is created: the web engine
    // shares its graphics contexts with the application's windows. Only for
    // an address on the network (the build's welcome address by default):
    // the shared context loads the OpenGL driver at start, which a page of
    // the program's own does not need.
    static void PrepareApplication(const QString &AAddress = QString());

    // Whether the web engine can run: always for an ordinary user; as root
    // only when whoever started the program switched its sandbox off
    // (QTWEBENGINE_DISABLE_SANDBOX=1, or --no-sandbox among
    // QTWEBENGINE_CHROMIUM_FLAGS), since the engine refuses root otherwise
    // and ends the whole program.
    static bool WebEngineUsable(bool AElevated, const QByteArray &AChromiumFlags, const QByteArray &ADisableSandbox);
    static bool WebEngineUsable();
    // Shows the bundled page in place of a network address even where the
    // web engine could run.
    void setWebEngineAllowed(bool AAllowed) { FWebEngineAllowed = AAllowed; }

    // Shows the address; runs whenever the view becomes visible.
    void FormShow();

signals:
    // A page finished loading (the address or the bundled page).
    void PageShown(const QUrl &AUrl);
    // A widget showing the page was created (at a showing of the view); it
    // comes last in the window's tab order until the window places it.
    void PageWidgetCreated(QWidget *APage);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    bool doCreateWebPage();
    void doReleasePages();
    void doReleaseWebPage();
    void doWebPageFailed(const QUrl &AUrl);
    void doShowPlainPage(const QUrl &AUrl);

    QString FAddress;
    std::unique_ptr<IWelcomeWebPage> FWebPage;
    QPointer<QTextBrowser> FPlainPage;
    bool FWebEngineAllowed = true;
};
