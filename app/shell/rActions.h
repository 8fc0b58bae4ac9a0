// TrURLAction: a menu or toolbar action that opens an address, a document, a
// folder or a program when it is triggered.
#pragma once

#include <QAction>
#include <QString>

class TrURLAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QString Param READ Param WRITE setParam)
    Q_PROPERTY(QString WorkFolder READ WorkFolder WRITE setWorkFolder)
    Q_PROPERTY(bool Show READ Show WRITE setShow)

public:
    explicit TrURLAction(QObject *AOwner = nullptr);
    explicit TrURLAction(const QString &ACaption, QObject *AOwner = nullptr);

    QString URL() const { return FURL; }
    void setURL(const QString &AValue) { FURL = AValue; }
    QString Param() const { return FParam; }
    void setParam(const QString &AValue) { FParam = AValue; }
    QString WorkFolder() const { return FWorkFolder; }
    void setWorkFolder(const QString &AValue) { FWorkFolder = AValue; }
    bool Show() const { return FShow; }
    void setShow(bool AValue) { FShow = AValue; }

public slots:
    // Opens URL like TrUtils::Execute(URL, Param, WorkFolder, Show) and returns
    // true (the action is handled). Triggering the action calls it; calling it
    // does not emit triggered().
    bool Execute();

private:
    QString FURL;
    QString FParam;
    QString FWorkFolder;
    bool FShow = true;
};
