// The folder chooser of the XDG desktop portal: the desktop's own dialog
// (GNOME's, KDE's, ...) with the desktop's own keyboard and screen-reader
// support.
#include "FolderChooser.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// Choosing folders came with version 3 of the interface.
constexpr uint kFolderVersion = 3;
constexpr int kAnswerTimeoutMs = 2000;

// The portal's version of the chooser, 0 when no portal answers.
uint chooserVersion(QDBusConnection &bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kFileChooser << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kAnswerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

// The request object the portal makes for a call with `token`: its path is
// known before the call, so the answer cannot come before we listen.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

// Receives the request's Response signal; a QObject because D-Bus signals
// are delivered to slots.
class PortalResponse : public QObject
{
    Q_OBJECT

public:
    QEventLoop loop;
    bool answered = false;
    uint response = 2;
    QVariantMap results;

public slots:
    void Response(uint code, const QVariantMap &values)
    {
        answered = true;
        response = code;
        results = values;
        loop.quit();
    }
};

FolderChoice ChooseFolderOnDesktop(const std::string &title, const std::filesystem::path &start,
                                   std::uintptr_t parentWindow)
{
    const QString name = QStringLiteral("tellmo-folder-chooser-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    FolderChoice choice;
    {
        QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                                : QDBusConnection::connectToBus(address, name);
        if (!bus.isConnected() || chooserVersion(bus) < kFolderVersion) {
            QDBusConnection::disconnectFromBus(name);
            return choice;
        }

        const QString token = QStringLiteral("tellmo") + QUuid::createUuid().toString(QUuid::Id128);
        PortalResponse answer;
        QString path = requestPath(bus, token);
        bus.connect(kService, path, kRequest, QStringLiteral("Response"), &answer, SLOT(Response(uint, QVariantMap)));
        // A portal that ends before it answers has cancelled.
        QDBusServiceWatcher gone(kService, bus, QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &answer.loop, &QEventLoop::quit);

        QVariantMap options{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("modal"), true},
                            {QStringLiteral("directory"), true}};
        std::error_code unknown;
        if (!start.empty() && std::filesystem::is_directory(start, unknown)) {
            // A byte string ending in NUL, as the portal reads file names.
            QByteArray folder = QByteArray::fromStdString(start.native());
            folder.append('\0');
            options.insert(QStringLiteral("current_folder"), folder);
        }
        const QString parent = parentWindow ? QStringLiteral("x11:%1").arg(parentWindow, 0, 16) : QString();
        QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kFileChooser, QStringLiteral("OpenFile"));
        open << parent << QString::fromStdString(title) << options;
        const QDBusMessage reply = bus.call(open, QDBus::Block, kAnswerTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // An older portal names its own request object.
            const QString named = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!named.isEmpty() && named != path) {
                bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &answer,
                               SLOT(Response(uint, QVariantMap)));
                path = named;
                bus.connect(kService, path, kRequest, QStringLiteral("Response"), &answer,
                            SLOT(Response(uint, QVariantMap)));
            }
            if (!answer.answered)
                answer.loop.exec();
            choice.outcome = FolderChoice::Outcome::Cancelled;
            const QStringList uris = answer.results.value(QStringLiteral("uris")).toStringList();
            const QUrl chosen = uris.isEmpty() ? QUrl() : QUrl(uris.constFirst());
            if (answer.answered && answer.response == 0 && chosen.isLocalFile()) {
                choice.outcome = FolderChoice::Outcome::Chosen;
                choice.folder = QFile::encodeName(QDir::cleanPath(chosen.toLocalFile())).toStdString();
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return choice;
}

} // namespace platform

#include "FolderChooser.moc"
