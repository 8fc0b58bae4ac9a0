// The welcome view: fills the main window while no book is listed, showing
// the welcome page in an embedded web view. The web view (and with it the
// browser's helper processes) exists only while the welcome view is visible:
// hidden in the tray, the program holds no page.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

class TWelcomeView : public QWidget
{
    Q_OBJECT

public:
    // AAddress is the page shown at every showing (the build's welcome
    // address by default).
    explicit TWelcomeView(QWidget *AParent = nullptr, const QString &AAddress = QString());
    ~TWelcomeView() override;

    // The web view while the welcome view is visible; null otherwise.
    QWebEngineView *Browser() const { return FBrowser; }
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

    // Navigates to the address; runs whenever the view becomes visible.
    void FormShow();

signals:
    // A page finished loading in the web view (the address or the bundled
    // page).
    void PageShown(const QUrl &AUrl);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void doCreateBrowser();
    void doReleaseBrowser();
    void doLoadingChanged(const QWebEngineLoadingInfo &AInfo);

    QString FAddress;
    QPointer<QWebEngineView> FBrowser;
    QPointer<QWebEngineProfile> FProfile;
    bool FFellBack = false;
};
