// The program's notifications as the desktop gets them (python3-dbusmock's
// notification daemon on a private session bus): their names, the fire-date
// rule, activation, withdrawal, and the tray message when no daemon is there.
#include "AppConstants.h"
#include "MockNotifications.h"
#include "NotificationCenter.h"
#include "PrivateBus.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The desktop's session bus for the notification center is the private bus.
struct TSessionBusScope
{
    // The old address is saved in the initializer, before the body overwrites it; the destructor
    // puts it back.
    explicit TSessionBusScope(const TPrivateBus &ABus)
        : saved(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", ABus.address().toUtf8());
    }
    ~TSessionBusScope() { qputenv("DBUS_SESSION_BUS_ADDRESS", saved); }
    QByteArray saved;
};

const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0, 0));

} // namespace

// Each test starts on a new private bus, and all but the one without a daemon get a new mock
// daemon as well, so notification ids and recorded calls start afresh. The tests watch two ends:
// the center's signals through QSignalSpy, and the calls that reached the mock.
class TestNotificationCenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fireDateFollowsTheSpacing_data();
    void fireDateFollowsTheSpacing();
    void everyNotificationHasItsOwnGuidName();
    void desktopGetsTitleBodyAndActionButton();
    void activationComesBackWithTheAction();
    void cancelAllWithdrawsShownNotifications();
    void withoutDaemonTheTrayShowsIt();

private:
    // Members are destroyed in reverse order, so the environment variable is restored and the mock
    // is gone before the bus they refer to.
    std::unique_ptr<TPrivateBus> m_bus;
    std::unique_ptr<TMockNotifications> m_mock;
    std::unique_ptr<TSessionBusScope> m_session;
};

void TestNotificationCenter::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariant, so the type must be registered before the
    // tests can read a TNotification back from it.
    qRegisterMetaType<TNotification>();
}

void TestNotificationCenter::init()
{
    PRIVATEBUS_SKIP_IF_UNAVAILABLE();
    m_mock.reset();
    // Needed before the new scope is made. Assigning over a living scope would construct the new
    // one first and destroy the old one afterwards, and that destructor would put an earlier
    // address back over the new one.
    m_session.reset();
    m_bus = std::make_unique<TPrivateBus>();
    QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    m_session = std::make_unique<TSessionBusScope>(*m_bus);
    // This test needs a bus on which nobody offers notifications. The function is matched by its
    // name as text, so renaming it means changing this line too.
    if (QString(QTest::currentTestFunction()) != QStringLiteral("withoutDaemonTheTrayShowsIt")) {
        m_mock = std::make_unique<TMockNotifications>(*m_bus);
        QVERIFY2(m_mock->isValid(), qPrintable(m_mock->errorString()));
    }
}

void TestNotificationCenter::fireDateFollowsTheSpacing_data()
{
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<qint64>("delayMs");

    // Below 20 seconds the second notification gets a fire date a full 20 seconds after its own
    // request, not the remainder of the gap. A gap of exactly 20 seconds already counts as far
    // enough apart.
    QTest::newRow("10 s apart") << qint64(10000) << qint64(20000);
    QTest::newRow("19.9 s apart") << qint64(19900) << qint64(20000);
    QTest::newRow("20 s apart") << qint64(20000) << qint64(0);
    QTest::newRow("25 s apart") << qint64(25000) << qint64(0);
    QTest::newRow("same moment") << qint64(0) << qint64(20000);
}

void TestNotificationCenter::fireDateFollowsTheSpacing()
{
    QFETCH(qint64, gapMs);
    QFETCH(qint64, delayMs);

    TNotificationCenter center;
    QDateTime now = kStart;
    // The clock captures now by reference, so assigning to now below moves the center's time
    // without waiting.
    center.setClock([&] { return now; });
    QSignalSpy presented(&center, &TNotificationCenter::Presented);

    QVERIFY(!center.FLastNotification.isValid());
    center.doShowNotification(QStringLiteral("Tellmo Vuzoruzize"), QStringLiteral("ett"));
    now = kStart.addMSecs(gapMs);
    center.doShowNotification(QStringLiteral("Tellmo Vuzoruzize"), QStringLiteral("två"));

    QCOMPARE(presented.size(), 2);
    // The first one ever carries the time of its presentation.
    QCOMPARE(presented.at(0).at(0).value<TNotification>().FireDate, kStart);
    // With a gap of 10 seconds, now is 10:00:10 and the fire date 10:00:30. With a gap of 20
    // seconds both are 10:00:20.
    QCOMPARE(presented.at(1).at(0).value<TNotification>().FireDate, now.addMSecs(delayMs));
    // The center remembers when the notification was requested, not its later fire date.
    QCOMPARE(center.FLastNotification, now);
    // Both are presented at once, whatever their fire date.
    QTRY_COMPARE(m_mock->notifyCalls().size(), 2);
}

void TestNotificationCenter::everyNotificationHasItsOwnGuidName()
{
    TNotificationCenter center;
    QSignalSpy presented(&center, &TNotificationCenter::Presented);
    // Both requests are identical, so the names can differ only by what the center makes up
    // itself.
    center.doShowNotification(QStringLiteral("a"), QStringLiteral("b"), RESTORE_APP_NOTIFICATION);
    center.doShowNotification(QStringLiteral("a"), QStringLiteral("b"), RESTORE_APP_NOTIFICATION);

    // Braces and capital hex digits are required; the lower-case form that QUuid::toString()
    // writes would not match.
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString first = presented.at(0).at(0).value<TNotification>().Name;
    const QString second = presented.at(1).at(0).value<TNotification>().Name;
    QVERIFY2(guid.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(guid.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
}

void TestNotificationCenter::desktopGetsTitleBodyAndActionButton()
{
    TNotificationCenter center;
    center.doShowNotification(QStringLiteral("Tellmo Vuzoruzize"), QStringLiteral("Böcker väntar"),
                              RESTORE_APP_NOTIFICATION, TRepeatInterval::None);
    QTRY_COMPARE(m_mock->notifyCalls().size(), 1);
    const TMockNotifications::Notify n = m_mock->notifyCalls().constFirst();
    QCOMPARE(n.appName, QStringLiteral("Tellmo Vuzoruzize"));
    QCOMPARE(n.summary, QStringLiteral("Tellmo Vuzoruzize"));
    QCOMPARE(n.body, QStringLiteral("Böcker väntar"));
    QVERIFY(n.actions.contains(QStringLiteral("RESTOREAPP")));
    // Actions arrive as one flat list of key and label in turn, so the label follows its key. The
    // check above must come first: for a missing key indexOf() gives -1, and this would read entry
    // 0.
    QCOMPARE(n.actions.at(n.actions.indexOf(QStringLiteral("RESTOREAPP")) + 1), QStringLiteral("Visa applikationen"));
    QCOMPARE(n.icon, APP_DESKTOP_NAME);
}

void TestNotificationCenter::activationComesBackWithTheAction()
{
    TNotificationCenter center;
    QSignalSpy received(&center, &TNotificationCenter::ReceiveLocalNotification);
    center.doShowNotification(QStringLiteral("Tellmo Vuzoruzize"), QStringLiteral("Klicka"), RESTORE_APP_NOTIFICATION);
    // Clicked until the center knows the notification's id (its answer
    // may still be on the way at the first click).
    QDeadlineTimer deadline(10000);
    while (received.isEmpty() && !deadline.hasExpired()) {
        // The id is 1 because the daemon is new for this test and this is its first notification.
        // Repeated clicks may be received more than once, so the checks below look at the first
        // signal and do not count them.
        m_mock->emitActionInvoked(1, QStringLiteral("RESTOREAPP"));
        QTest::qWait(20);
    }
    QVERIFY(!received.isEmpty());
    QCOMPARE(received.at(0).at(0).value<TNotification>().AlertAction, RESTORE_APP_NOTIFICATION);
}

void TestNotificationCenter::cancelAllWithdrawsShownNotifications()
{
    auto center = std::make_unique<TNotificationCenter>();
    center->doShowNotification(QStringLiteral("a"), QStringLiteral("1"), RESTORE_APP_NOTIFICATION);
    center->doShowNotification(QStringLiteral("a"), QStringLiteral("2"));
    center->CancelAll();
    // Read without a retry, so both withdrawals must have reached the daemon when CancelAll()
    // returns, though the test never waited for the notifications to be shown.
    QList<uint> closed = m_mock->closedIds();
    // The order of withdrawal is left open; only the set of ids counts.
    std::sort(closed.begin(), closed.end());
    QCOMPARE(closed, (QList<uint>{1, 2}));
}

void TestNotificationCenter::withoutDaemonTheTrayShowsIt()
{
    TNotificationCenter center;
    QSignalSpy elsewhere(&center, &TNotificationCenter::PresentElsewhere);
    QSignalSpy presented(&center, &TNotificationCenter::Presented);
    center.doShowNotification(QStringLiteral("Tellmo Vuzoruzize"), QStringLiteral("Ingen tjänst"),
                              RESTORE_APP_NOTIFICATION);
    // There is no waiting here: the center must hand the notification over before
    // doShowNotification() returns.
    QCOMPARE(elsewhere.size(), 1);
    const auto shown = elsewhere.at(0).at(0).value<TNotification>();
    QCOMPARE(shown.Title, QStringLiteral("Tellmo Vuzoruzize"));
    QCOMPARE(shown.AlertBody, QStringLiteral("Ingen tjänst"));
    QCOMPARE(shown.AlertAction, RESTORE_APP_NOTIFICATION);
    QCOMPARE(presented.size(), 1);
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_NotificationCenter.moc"
