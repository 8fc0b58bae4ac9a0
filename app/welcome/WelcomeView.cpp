/*
 * Shows the welcome address while the view is visible and lets its page widgets go when it is
 * hidden. FormShow sends a local or built-in address to the rich-text browser and a network
 * address to a page made by the plugin's factory, with the bundled page as the fallback. Links
 * from either widget go through linkAddress to TrUtils::Execute, so the view itself stays on its
 * page.
 */
#include "WelcomeView.h"

#include "AppConstants.h"
#include "KnownFolders.h"
#include "Processes.h"
#include "RichTextPage.h"
#include "WebSites.h"
#include "WelcomePage.h"
#include "rPaths.h"
#include "rUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QVBoxLayout>

// Stays outside the namespace below, because Q_INIT_RESOURCE cannot be used inside one.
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
    if (AUrl.scheme() != QStringLiteral("qrc") && AUrl.scheme() != QStringLiteral("file") && !AUrl.isRelative())
        return AUrl.toString(QUrl::FullyEncoded);
    // Only the file name and the fragment are kept: qrc:/welcome/manual.html#start becomes
    // manual.html#start, which is then looked up among the installed pages. The path does not
    // contain the fragment, so it is added back.
    QString page = QFileInfo(AUrl.path()).fileName();
    if (AUrl.hasFragment())
        page += u'#' + AUrl.fragment();
    return TWebSites::Resolve(page, TWebSites::ProgramPagesFolder());
}

// The web engine's plugin, loaded at the first call and kept: the engine
// does not unload. Null when it cannot be loaded.
IWelcomeWebFactory *webFactory()
{
    // The outcome is kept even when it is null, so a failed search is not repeated at later
    // showings.
    static IWelcomeWebFactory *const factory = []() -> IWelcomeWebFactory * {
        const QString program = FromFilePath(platform::CurrentProcessExecutable().parent_path());
        const QString installed = QDir(program).filePath(QStringLiteral(TELLMO_WELCOME_WEB_INSTALLED));
        // The installed plugin is tried before the one in the build folder. A file that exists but
        // does not load, or lacks the interface, lets the loop go on to the next path.
        for (const QString &path : {installed, QStringLiteral(TELLMO_WELCOME_WEB_BUILT)}) {
            if (!QFileInfo::exists(path))
                continue;
            static QPluginLoader loader;
            loader.setFileName(path);
            if (auto *found = qobject_cast<IWelcomeWebFactory *>(loader.instance()))
                return found;
        }
        return nullptr;
    }();
    return factory;
}

} // namespace

TWelcomeView::TWelcomeView(QWidget *AParent, const QString &AAddress)
    : QWidget(AParent)
    , FAddress(AAddress.isEmpty() ? TWebSites::URL_WELCOME() : AAddress)
{
    ensureWelcomeResources();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// FWebPage is destroyed before the QWidget base deletes its children, so the page's destructor
// still finds its view alive.
TWelcomeView::~TWelcomeView() = default;

QUrl TWelcomeView::BundledPage()
{
    return BundledWelcomePage(ActiveLanguage());
}

bool TWelcomeView::IsRemote(const QUrl &AUrl)
{
    return AUrl.scheme() != QStringLiteral("file") && AUrl.scheme() != QStringLiteral("qrc") && !AUrl.isRelative();
}

QString TWelcomeView::DataFolder()
{
    const QString data = FromFilePath(platform::LocalAppDataFolder());
    return QDir::cleanPath(data + u'/' + APP_COMPANY + u'/' + APP_TITLE + QStringLiteral("/WebView"));
}

void TWelcomeView::PrepareApplication(const QString &AAddress)
{
    if (IsRemote(QUrl(AAddress.isEmpty() ? TWebSites::URL_WELCOME() : AAddress)))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool TWelcomeView::WebEngineUsable(bool AElevated, const QByteArray &AChromiumFlags, const QByteArray &ADisableSandbox)
{
    if (!AElevated)
        return true;
    // The flags are compared as whole words: "--disable-gpu --no-sandbox" counts, "--no-sandbox-x"
    // does not. The variable counts only as 1, with white space around it ignored.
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
    doReleasePages();
}

void TWelcomeView::FormShow()
{
    const QUrl address(FAddress);
    if (!IsRemote(address)) {
        // Only a file address is checked for existence; a missing file gives way to the bundled
        // page.
        const bool present = address.scheme() != QStringLiteral("file") || QFileInfo::exists(address.toLocalFile());
        doShowPlainPage(present ? address : BundledPage());
        return;
    }
    // The order matters: doCreateWebPage loads the plugin, so it comes last and is not reached
    // when the engine is disallowed or unusable.
    if (!FWebEngineAllowed || !WebEngineUsable() || !doCreateWebPage()) {
        doShowPlainPage(BundledPage());
        return;
    }
    FWebPage->Load(address);
}

QString TWelcomeView::AccessibleName()
{
    return tr("Välkomstsida");
}

bool TWelcomeView::doCreateWebPage()
{
    // FormShow can run again while the view is visible; the page is then reused and just loads the
    // address anew.
    if (FWebPage)
        return true;
    IWelcomeWebFactory *factory = webFactory();
    if (!factory)
        return false;
    TWelcomeWebCallbacks callbacks;
    callbacks.Loaded = [this](const QUrl &AUrl) { emit PageShown(AUrl); };
    callbacks.Failed = [this](const QUrl &AUrl) { doWebPageFailed(AUrl); };
    callbacks.LinkClicked = [](const QUrl &AUrl) { TrUtils::Execute(linkAddress(AUrl)); };
    FWebPage = factory->Create(this, DataFolder(), AccessibleName(), std::move(callbacks));
    layout()->addWidget(FWebPage->Widget());
    emit PageWidgetCreated(FWebPage->Widget());
    return true;
}

void TWelcomeView::doWebPageFailed(const QUrl &AUrl)
{
    // Only the welcome address itself falls back; a link that was sent to
    // the default browser ends its load here too.
    if (AUrl != QUrl(FAddress))
        return;
    // This runs inside a signal of the failing page. The release only schedules the view's
    // deletion, so the sender outlives this call.
    doReleaseWebPage();
    doShowPlainPage(BundledPage());
}

void TWelcomeView::doShowPlainPage(const QUrl &AUrl)
{
    if (!FPlainPage) {
        FPlainPage = new TRichTextPage(this);
        FPlainPage->setFrameShape(QFrame::NoFrame);
        // The browser only reports a clicked link and does not follow it.
        FPlainPage->setOpenLinks(false);
        FPlainPage->setAccessibleName(AccessibleName());
        connect(FPlainPage, &QTextBrowser::anchorClicked, this,
                [](const QUrl &ALink) { TrUtils::Execute(linkAddress(ALink)); });
        layout()->addWidget(FPlainPage);
        emit PageWidgetCreated(FPlainPage);
    }
    // Read anew at every showing: the page may have changed meanwhile.
    FPlainPage->clearHistory();
    // Setting the address already shown would not load it again; the empty address in between
    // forces the load.
    FPlainPage->setSource(QUrl());
    FPlainPage->setSource(AUrl);
    emit PageShown(AUrl);
}

void TWelcomeView::doReleasePages()
{
    if (FPlainPage) {
        layout()->removeWidget(FPlainPage);
        FPlainPage->hide();
        FPlainPage->deleteLater();
        // Cleared at once, since the guarded pointer would otherwise stay set until the deferred
        // deletion and a quick new showing would reuse the dying widget.
        FPlainPage = nullptr;
    }
    doReleaseWebPage();
}

void TWelcomeView::doReleaseWebPage()
{
    if (!FWebPage)
        return;
    // The widget must leave the layout before the reset, after which there is no page left to ask
    // for it.
    layout()->removeWidget(FWebPage->Widget());
    // The view goes once the events of this moment are handled; its profile
    // follows it.
    FWebPage.reset();
}
