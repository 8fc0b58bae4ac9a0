#include "WelcomeView.h"

#include "AppConstants.h"
#include "KnownFolders.h"
#include "WebSites.h"
#include "rUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

static void ensureWelcomeResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(welcome);
        return true;
    }();
    (void)registered;
}

namespace {

// The page of the welcome view: links the user follows open in the default
// browser, so the view always shows the welcome page.
class TWelcomePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &AUrl, NavigationType AType, bool AIsMainFrame) override
    {
        if (AType != NavigationTypeLinkClicked || !AIsMainFrame)
            return true;
        QString address = AUrl.toString(QUrl::FullyEncoded);
        // A link of the built-in page leads to the installed page of the same
        // name, which the browser can open.
        if (AUrl.scheme() == QStringLiteral("qrc")) {
            QString page = QFileInfo(AUrl.path()).fileName();
            if (AUrl.hasFragment())
                page += u'#' + AUrl.fragment();
            address = TWebSites::Resolve(page, TWebSites::ProgramPagesFolder());
        }
        TrUtils::Execute(address);
        return false;
    }
};

} // namespace

TWelcomeView::TWelcomeView(QWidget *AParent, const QString &AAddress)
    : QWidget(AParent)
    , FAddress(AAddress.isEmpty() ? TWebSites::URL_WELCOME() : AAddress)
{
    ensureWelcomeResources();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TWelcomeView::~TWelcomeView()
{
    // The page goes before its profile.
    delete FBrowser.data();
    delete FProfile.data();
}

QUrl TWelcomeView::BundledPage()
{
    return QUrl(QStringLiteral("qrc:/welcome/valkommen.html"));
}

QString TWelcomeView::DataFolder()
{
    const QString data = QString::fromStdString(platform::LocalAppDataFolder().string());
    return QDir::cleanPath(data + u'/' + APP_COMPANY + u'/' + APP_TITLE + QStringLiteral("/WebView"));
}

void TWelcomeView::PrepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void TWelcomeView::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    FormShow();
}

void TWelcomeView::hideEvent(QHideEvent *AEvent)
{
    QWidget::hideEvent(AEvent);
    doReleaseBrowser();
}

void TWelcomeView::FormShow()
{
    if (!FBrowser)
        doCreateBrowser();
    FFellBack = false;
    FBrowser->setUrl(QUrl(FAddress));
}

void TWelcomeView::doCreateBrowser()
{
    // Without a parent: it must outlive the page, which goes with the view.
    FProfile = new QWebEngineProfile(QStringLiteral("Welcome"));
    FProfile->setPersistentStoragePath(DataFolder() + QStringLiteral("/Storage"));
    FProfile->setCachePath(DataFolder() + QStringLiteral("/Cache"));
    FBrowser = new QWebEngineView(this);
    FBrowser->setPage(new TWelcomePage(FProfile, FBrowser));
    FBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    connect(FBrowser->page(), &QWebEnginePage::loadingChanged, this, &TWelcomeView::doLoadingChanged);
    connect(FBrowser, &QObject::destroyed, FProfile, &QObject::deleteLater);
    layout()->addWidget(FBrowser);
}

void TWelcomeView::doReleaseBrowser()
{
    if (!FBrowser)
        return;
    // Released once the events of this hiding are handled; the profile
    // follows its view.
    QWebEngineView *browser = FBrowser;
    FBrowser = nullptr;
    FProfile = nullptr;
    browser->disconnect(this);
    layout()->removeWidget(browser);
    browser->hide();
    browser->deleteLater();
}

void TWelcomeView::doLoadingChanged(const QWebEngineLoadingInfo &AInfo)
{
    if (!FBrowser)
        return;
    switch (AInfo.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        emit PageShown(AInfo.url());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // Only the welcome address itself falls back; a link that was sent
        // to the default browser ends its load here too.
        if (!FFellBack && AInfo.url() == QUrl(FAddress)) {
            FFellBack = true;
            FBrowser->setUrl(BundledPage());
        }
        break;
    default:
        break;
    }
}
