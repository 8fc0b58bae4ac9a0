/*
 * Supplies the web engine's side of the welcome page as a Qt plugin. The factory's Create builds a
 * page object that owns a view under the caller's parent widget, and load results and followed
 * links travel back through the callbacks given at creation. Either side may end first: the parent
 * can delete the view, or the caller can release the page object.
 */
#include "WelcomeWeb.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Links the user follows go to the callback; the view keeps its page.
class TLinkPage : public QWebEnginePage
{
public:
    TLinkPage(QWebEngineProfile *AProfile, QObject *AParent, std::function<void(const QUrl &)> ALinkClicked)
        : QWebEnginePage(AProfile, AParent)
        , FLinkClicked(std::move(ALinkClicked))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &AUrl, NavigationType AType, bool AIsMainFrame) override
    {
        // Only a link clicked in the main frame is diverted. Addresses set by Load, redirects and
        // clicks inside subframes go through, and without a callback a diverted click does
        // nothing.
        if (AType != NavigationTypeLinkClicked || !AIsMainFrame)
            return true;
        if (FLinkClicked)
            FLinkClicked(AUrl);
        return false;
    }

private:
    std::function<void(const QUrl &)> FLinkClicked;
};

class TWebPage final : public IWelcomeWebPage
{
public:
    TWebPage(QWidget *AParent, const QString &ADataFolder, const QString &AAccessibleName,
             TWelcomeWebCallbacks ACallbacks)
    {
        // Without a parent: it must outlive the page, which goes with the view.
        auto *profile = new QWebEngineProfile(QStringLiteral("Welcome"));
        profile->setPersistentStoragePath(ADataFolder + QStringLiteral("/Storage"));
        profile->setCachePath(ADataFolder + QStringLiteral("/Cache"));
        FView = new QWebEngineView(AParent);
        // LinkClicked is copied here, before the loading handler below takes ACallbacks by move.
        // The page is a child of the view and is deleted with it.
        FView->setPage(new TLinkPage(profile, FView, ACallbacks.LinkClicked));
        FView->setContextMenuPolicy(Qt::NoContextMenu);
        FView->setAccessibleName(AAccessibleName);
        // destroyed is emitted before the view deletes its children, the page among them.
        // deleteLater puts the profile's end off to the event loop, by when the page is gone.
        QObject::connect(FView, &QObject::destroyed, profile, &QObject::deleteLater);
        FLoading = QObject::connect(
            FView->page(), &QWebEnginePage::loadingChanged, FView,
            [callbacks = std::move(ACallbacks)](const QWebEngineLoadingInfo &AInfo) {
                if (AInfo.status() == QWebEngineLoadingInfo::LoadSucceededStatus && callbacks.Loaded)
                    callbacks.Loaded(AInfo.url());
                else if (AInfo.status() == QWebEngineLoadingInfo::LoadFailedStatus && callbacks.Failed)
                    callbacks.Failed(AInfo.url());
            });
    }

    ~TWebPage() override
    {
        // Disconnecting first keeps a late load result from reaching an owner that has let go. The
        // view is hidden at once but deleted from the event loop, so a callback may itself release
        // this object.
        QObject::disconnect(FLoading);
        if (FView) {
            FView->hide();
            FView->deleteLater();
        }
    }

    // Null once the parent has deleted the view; the calls below need the view alive.
    QWidget *Widget() const override { return FView; }
    void Load(const QUrl &AUrl) override { FView->setUrl(AUrl); }
    QUrl Url() const override { return FView->url(); }
    QString Title() const override { return FView->title(); }
    void RunJavaScript(const QString &AScript) override { FView->page()->runJavaScript(AScript); }

private:
    QPointer<QWebEngineView> FView;
    QMetaObject::Connection FLoading;
};

} // namespace

class TWelcomeWebPlugin : public QObject, public IWelcomeWebFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "se.vantor.tellmo.WelcomeWeb/1")
    Q_INTERFACES(IWelcomeWebFactory)

public:
    std::unique_ptr<IWelcomeWebPage> Create(QWidget *AParent, const QString &ADataFolder,
                                            const QString &AAccessibleName, TWelcomeWebCallbacks ACallbacks) override
    {
        return std::make_unique<TWebPage>(AParent, ADataFolder, AAccessibleName, std::move(ACallbacks));
    }
};

#include "WelcomeWebPlugin.moc"
