#include "WelcomeView.h"

#include "AppConstants.h"
#include "KnownFolders.h"
#include "Processes.h"
#include "WebSites.h"
#include "WelcomePage.h"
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

// A link of a page: the built-in page's links lead to the installed page of
// the same name, which the default browser can open.
QString linkAddress(const QUrl &AUrl)
{
    if (AUrl.scheme() != QStringLiteral("qrc") && !AUrl.isRelative())
        return AUrl.toString(QUrl::FullyEncoded);
    QString page = QFileInfo(AUrl.path()).fileName();
    if (AUrl.hasFragment())
        page += u'#' + AUrl.fragment();
    return TWebSites::Resolve(page, TWebSites::ProgramPagesFolder());
}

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
        TrUtils::Execute(linkAddress(AUrl));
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
    return BundledWelcomePage(ActiveLanguage());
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

bool TWelcomeView::WebEngineUsable(bool AElevated, const QByteArray &AChromiumFlags, const QByteArray &ADisableSandbox)
{
    if (!AElevated)
        return true;
    return ADisableSandbox.trimmed() == "1" || AChromiumFlags.split(' ').contains("--no-sandbox");
}

bool TWelcomeView::WebEngineUsable()
{
    return WebEngineUsable(platform::IsCurrentProcessElevated(), qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
                           qgetenv("QTWEBENGINE_DISABLE_SANDBOX"));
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
    if (!FWebEngineAllowed || !WebEngineUsable()) {
        doShowPlainPage();
        return;
    }
    if (!FBrowser)
        doCreateBrowser();
    FFellBack = false;
    FBrowser->setUrl(QUrl(FAddress));
}

QString TWelcomeView::AccessibleName()
{
    return tr("Välkomstsida");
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
    FBrowser->setAccessibleName(AccessibleName());
    connect(FBrowser->page(), &QWebEnginePage::loadingChanged, this, &TWelcomeView::doLoadingChanged);
    connect(FBrowser, &QObject::destroyed, FProfile, &QObject::deleteLater);
    layout()->addWidget(FBrowser);
    emit PageWidgetCreated(FBrowser);
}

void TWelcomeView::doShowPlainPage()
{
    if (!FPlainPage) {
        FPlainPage = new QTextBrowser(this);
        FPlainPage->setFrameShape(QFrame::NoFrame);
        FPlainPage->setOpenLinks(false);
        FPlainPage->setAccessibleName(AccessibleName());
        connect(FPlainPage, &QTextBrowser::anchorClicked, this,
                [](const QUrl &AUrl) { TrUtils::Execute(linkAddress(AUrl)); });
        layout()->addWidget(FPlainPage);
        emit PageWidgetCreated(FPlainPage);
    }
    FPlainPage->setSource(BundledPage());
    emit PageShown(BundledPage());
}

void TWelcomeView::doReleaseBrowser()
{
    if (FPlainPage) {
        layout()->removeWidget(FPlainPage);
        FPlainPage->hide();
        FPlainPage->deleteLater();
        FPlainPage = nullptr;
    }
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
