/*
 * Drives a mocked notification daemon over D-Bus and turns what it recorded back into plain Qt
 * values. Both constructors end in start(), which loads the mock template on the bus and stores
 * the bus's reason when that fails. The readers ask the daemon for its call log afresh through
 * calls() and filter it by method name, so nothing is cached here. In the other direction
 * mockCall() sends control requests that clear the log, emit signals or replace a method.
 */
#include "MockNotifications.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QJsonObject>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// A D-Bus value as plain Qt values: nested arguments become lists and maps.
QVariant plain(const QVariant &AValue)
{
    // A variant inside a variant is unwrapped first, however deep, so the checks below see the
    // value itself.
    if (AValue.canConvert<QDBusVariant>() && AValue.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(AValue.value<QDBusVariant>().variant());
    if (AValue.metaType() != QMetaType::fromType<QDBusArgument>())
        return AValue;
    // The const matters: on a const QDBusArgument, beginArray(), endArray() and the like resolve
    // to the overloads that read, while on a non-const one they would start writing.
    const auto argument = AValue.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString key;
            QDBusVariant entry;
            // Expects string keys and variant values, as in a{sv}; a map of another signature does
            // not fit this extraction.
            argument >> key >> entry;
            map.insert(key, plain(entry.variant()));
            argument.endMapEntry();
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd())
            list.append(plain(argument.asVariant()));
        argument.endArray();
        return list;
    }
    default:
        return argument.asVariant();
    }
}

// Gives a string list whether the value arrives as a QStringList or as an array still to be
// unpacked. A value that is neither gives an empty list.
QStringList strings(const QVariant &AValue)
{
    QStringList result;
    const QVariant p = plain(AValue);
    if (p.metaType() == QMetaType::fromType<QStringList>())
        return p.toStringList();
    for (const QVariant &item : p.toList())
        result.append(item.toString());
    return result;
}

} // namespace

TMockNotifications::TMockNotifications(TPrivateBus &ABus, const QString &ACapabilities)
    : m_bus(ABus)
{
    start(ACapabilities);
}

// m_bus is a reference to the bus that m_ownBus holds, so m_ownBus must stay declared before m_bus
// in the class: members are initialised in declaration order, and the other way round this would
// dereference an empty pointer.
TMockNotifications::TMockNotifications(const QString &ACapabilities)
    : m_ownBus(std::make_unique<TPrivateBus>())
    , m_bus(*m_ownBus)
{
    start(ACapabilities);
}

void TMockNotifications::start(const QString &ACapabilities)
{
    // The reason is copied now, and isValid() looks at nothing but this copy.
    if (!m_bus.startMock(QStringLiteral("notification_daemon"), kService,
                         QJsonObject{{QStringLiteral("capabilities"), ACapabilities}}))
        m_error = m_bus.errorString();
}

// Blocks until the daemon answers. The public methods that use it drop the result, so a refused
// request shows up in a test only as this warning.
bool TMockNotifications::mockCall(const QString &AMethod, const QVariantList &AArguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kMock, AMethod);
    message.setArguments(AArguments);
    const QDBusMessage reply = m_bus.connection().call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("%s failed: %s", qPrintable(AMethod), qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

// Reads the daemon's log, an array of (time, method name, array of variants). The reads below must
// follow that order, since extraction moves a cursor through the message.
QList<TMockNotifications::Call> TMockNotifications::calls() const
{
    QList<Call> result;
    const QDBusMessage reply = m_bus.connection().call(
        QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("GetCalls")));
    // An error reply gives an empty list too, so callers cannot tell it from a daemon that was
    // never called.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Call call;
        // Read to move past the field; the time is not kept.
        qulonglong time = 0;
        argument.beginStructure();
        argument >> time >> call.method;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant v;
            argument >> v;
            call.arguments.append(v.variant());
        }
        argument.endArray();
        argument.endStructure();
        result.append(call);
    }
    argument.endArray();
    return result;
}

QStringList TMockNotifications::methodNames() const
{
    QStringList names;
    for (const Call &call : calls())
        names.append(call.method);
    return names;
}

QList<TMockNotifications::Notify> TMockNotifications::notifyCalls() const
{
    QList<Notify> result;
    for (const Call &call : calls()) {
        // Eight is the number of arguments in susssasa{sv}i: s, u, s, s, s, as, a{sv}, i. They
        // land in a[0] to a[7], so a[5] is the array of actions and a[6] the map of hints. The
        // size check also keeps the indexing below in range.
        if (call.method != QStringLiteral("Notify") || call.arguments.size() != 8)
            continue;
        const QVariantList &a = call.arguments;
        Notify n;
        n.appName = a[0].toString();
        n.replacesId = a[1].toUInt();
        n.icon = a[2].toString();
        n.summary = a[3].toString();
        n.body = a[4].toString();
        n.actions = strings(a[5]);
        n.hints = plain(a[6]).toMap();
        n.timeout = a[7].toInt();
        result.append(n);
    }
    return result;
}

QList<uint> TMockNotifications::closedIds() const
{
    QList<uint> result;
    for (const Call &call : calls()) {
        if (call.method == QStringLiteral("CloseNotification") && !call.arguments.isEmpty())
            result.append(call.arguments.constFirst().toUInt());
    }
    return result;
}

void TMockNotifications::clearCalls()
{
    mockCall(QStringLiteral("ClearCalls"), {});
}

void TMockNotifications::emitActionInvoked(uint AId, const QString &AKey)
{
    // EmitSignal takes the signal's arguments as one array of variants, and the signature next to
    // it says what they hold. For id 7 and key "default" the array holds a uint and a string,
    // which matches "us"; the types and their order must agree with that text.
    QDBusArgument arguments;
    arguments.beginArray(QMetaType::fromType<QDBusVariant>());
    arguments << QDBusVariant(AId) << QDBusVariant(AKey);
    arguments.endArray();
    mockCall(QStringLiteral("EmitSignal"),
             {kInterface, QStringLiteral("ActionInvoked"), QStringLiteral("us"), QVariant::fromValue(arguments)});
}

void TMockNotifications::emitClosed(uint AId, uint AReason)
{
    // As in emitActionInvoked(), but both values are uints, hence "uu".
    QDBusArgument arguments;
    arguments.beginArray(QMetaType::fromType<QDBusVariant>());
    arguments << QDBusVariant(AId) << QDBusVariant(AReason);
    arguments.endArray();
    mockCall(QStringLiteral("EmitSignal"),
             {kInterface, QStringLiteral("NotificationClosed"), QStringLiteral("uu"), QVariant::fromValue(arguments)});
}

void TMockNotifications::refuseNotify()
{
    // Redefines Notify on the running mock with a Python body that raises, so the caller gets the
    // named D-Bus error in place of an id. The input signature has to stay that of the real method
    // for a normal call to reach it.
    mockCall(QStringLiteral("AddMethod"),
             {kInterface, QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"), QStringLiteral("u"),
              QStringLiteral("raise dbus.exceptions.DBusException('refused', "
                             "name='org.freedesktop.Notifications.Error.Refused')")});
}
