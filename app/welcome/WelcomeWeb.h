// What the welcome view asks of the web engine, which lives in a plugin of
// its own (tellmo_welcome_web) loaded only when a page from the network must
// be shown: the program itself neither links nor loads the engine otherwise.
// The interface is plain C++ so that the plugin needs no symbol of the
// program.
#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// One web view showing a page; releasing it releases the view (once the
// events of the moment are handled) and the renderer process behind it.
class IWelcomeWebPage
{
public:
    virtual ~IWelcomeWebPage() = default;
    virtual QWidget *Widget() const = 0;
    virtual void Load(const QUrl &AUrl) = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    virtual void RunJavaScript(const QString &AScript) = 0;
};

struct TWelcomeWebCallbacks
{
    std::function<void(const QUrl &)> Loaded;
    std::function<void(const QUrl &)> Failed;
    // A link the user followed: the page itself stays.
    std::function<void(const QUrl &)> LinkClicked;
};

class IWelcomeWebFactory
{
public:
    virtual ~IWelcomeWebFactory() = default;
    // A web view, a child of AParent, keeping its data below ADataFolder.
    virtual std::unique_ptr<IWelcomeWebPage> Create(QWidget *AParent, const QString &ADataFolder,
                                                    const QString &AAccessibleName,
                                                    TWelcomeWebCallbacks ACallbacks) = 0;
};

#define TELLMO_WELCOME_WEB_IID "se.vantor.tellmo.WelcomeWeb/1"
Q_DECLARE_INTERFACE(IWelcomeWebFactory, TELLMO_WELCOME_WEB_IID)
