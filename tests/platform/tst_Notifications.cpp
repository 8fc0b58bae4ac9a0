// Desktop notifications against python3-dbusmock's notification daemon on a
// private bus: what Notify carries, how activations and closings come back,
// withdrawing, and the fallback when no daemon presents them.
#include "MockNotifications.h"
#include "Notifications.h"
#include "PrivateBus.h"

#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Drives the notification service against a mock daemon on a private bus and checks both
// directions: the calls that the mock records and the signals that it sends back. The bus comes
// before the service in every test, because the service's options take their address from it.
// notifyCalls() shows that the daemon has received a call, while ShownCount() shows that the
// service has handled the answer, so a test waits for whichever of the two its next step depends
// on.
platform::NotificationOptions optionsFor(const TPrivateBus &ABus)
{
    platform::NotificationOptions options;
    options.applicationName = "Tellmo Vuzoruzize";
    options.iconName = "tellmo";
    options.desktopEntry = "tellmo";
    options.busAddress = ABus.address().toStdString();
    return options;
}

// The braces fill the struct in order: summary, body, action key and label. Without an action the
// label stays empty too; any other action gets the same label.
platform::DesktopNotification note(const std::string &ABody, const std::string &AAction = {})
{
    return {"Tellmo Vuzoruzize", ABody, AAction, AAction.empty() ? std::string() : "Visa applikationen"};
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void notifyCarriesTheNotification_data();
    void notifyCarriesTheNotification();
    void bodyIsNeverReadAsMarkup_data();
    void bodyIsNeverReadAsMarkup();
    void activationHandsBackTheAction_data();
    void activationHandsBackTheAction();
    void closeAllWithdrawsWhatIsStillShown();
    void closeAllWaitsForPresentationsOnTheirWay();
    void withoutDaemonTheFallbackShowsIt();
    void refusedNotificationGoesToTheFallback();

private:
    // Waits until the daemon has received `count` Notify calls.
    bool waitForNotifies(const TMockNotifications &AMock, int ACount);
};

void TestNotifications::init()
{
    // init() runs before each test function and each data row, so a skip raised here keeps the
    // test body from running where no private bus can be had.
    PRIVATEBUS_SKIP_IF_UNAVAILABLE();
}

// Polls the mock's record for up to 10 seconds. ACount is a lower bound: more calls than that also
// give true.
bool TestNotifications::waitForNotifies(const TMockNotifications &AMock, int ACount)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (AMock.notifyCalls().size() >= ACount)
            return true;
        // qWait() runs the event loop, which a plain sleep would not, so D-Bus traffic of this
        // process keeps moving between two polls.
        QTest::qWait(20);
    }
    // The callers wrap the result in QVERIFY, so a timeout is reported at the line that waited.
    return false;
}

void TestNotifications::notifyCarriesTheNotification_data()
{
    QTest::addColumn<QString>("action");
    // The flat list that Notify carries, key and label in turn: two pairs for a note with an
    // action, nothing at all for one without.
    QTest::addColumn<QStringList>("actions");

    // A click on the notification itself ("default") chooses the action too.
    QTest::newRow("with action") << "RESTOREAPP"
                                 << QStringList{"default", "Visa applikationen", "RESTOREAPP", "Visa applikationen"};
    QTest::newRow("without action") << QString() << QStringList();
}

void TestNotifications::notifyCarriesTheNotification()
{
    QFETCH(QString, action);
    QFETCH(QStringList, actions);

    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    platform::NotificationService service(optionsFor(mock.bus()));
    // No event loop has run since the construction, so the daemon must be found by then.
    QVERIFY(service.IsAvailable());
    service.Present(note("Böcker väntar på dig", action.toStdString()));
    // constFirst() below needs a list that is not empty.
    QVERIFY(waitForNotifies(mock, 1));

    const TMockNotifications::Notify n = mock.notifyCalls().constFirst();
    QCOMPARE(n.appName, QStringLiteral("Tellmo Vuzoruzize"));
    // Zero asks for a new notification instead of replacing an earlier one.
    QCOMPARE(n.replacesId, 0u);
    QCOMPARE(n.icon, QStringLiteral("tellmo"));
    QCOMPARE(n.summary, QStringLiteral("Tellmo Vuzoruzize"));
    QCOMPARE(n.body, QStringLiteral("Böcker väntar på dig"));
    QCOMPARE(n.actions, actions);
    QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tellmo"));
    // -1 leaves the time on screen to the daemon.
    QCOMPARE(n.timeout, -1);
    // The service may handle the answer later than the mock records the call, hence the retrying
    // comparison.
    QTRY_COMPARE(service.ShownCount(), std::size_t(1));
}

void TestNotifications::bodyIsNeverReadAsMarkup_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("sent");

    // Both rows present the same body; the advertised body-markup alone decides. With it, <, > and
    // & must go out escaped to appear as typed. A server without it would show the entities
    // themselves, so it gets the text unchanged.
    QTest::newRow("server reads markup") << "body body-markup actions"
                                         << "&lt;b&gt;Böcker &amp; kort&lt;/b&gt;";
    QTest::newRow("plain server") << "body actions"
                                  << "<b>Böcker & kort</b>";
}

void TestNotifications::bodyIsNeverReadAsMarkup()
{
    QFETCH(QString, capabilities);
    QFETCH(QString, sent);

    TMockNotifications mock(capabilities);
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    platform::NotificationService service(optionsFor(mock.bus()));
    service.Present(note("<b>Böcker & kort</b>"));
    QVERIFY(waitForNotifies(mock, 1));
    QCOMPARE(mock.notifyCalls().constFirst().body, sent);
}

void TestNotifications::activationHandsBackTheAction_data()
{
    QTest::addColumn<QString>("action");
    // True aims the signal at id 1, the note presented here; false aims it at 42, an id that this
    // test never gets.
    QTest::addColumn<bool>("ownNotification");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("handedBack");

    QTest::newRow("its button") << "RESTOREAPP" << true << "RESTOREAPP"
                                << "RESTOREAPP";
    QTest::newRow("a click on it") << "RESTOREAPP" << true << "default"
                                   << "RESTOREAPP";
    // The handler receives the key from the signal, not the action stored with the note; "default"
    // is the key that is translated into the stored action.
    QTest::newRow("another action") << "RESTOREAPP" << true << "DOWNLOADUPDATE"
                                    << "DOWNLOADUPDATE";
    // An empty expectation means that the handler is not called, not that it is called with an
    // empty text.
    QTest::newRow("a click on one without action") << "" << true << "default"
                                                   << "";
    QTest::newRow("another program's notification") << "RESTOREAPP" << false << "RESTOREAPP"
                                                    << "";
}

void TestNotifications::activationHandsBackTheAction()
{
    QFETCH(QString, action);
    QFETCH(bool, ownNotification);
    QFETCH(QString, key);
    QFETCH(QString, handedBack);

    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    platform::NotificationService service(optionsFor(mock.bus()));
    QStringList received;
    service.SetActivationHandler([&](const std::string &AA) { received.append(QString::fromStdString(AA)); });
    service.Present(note("Klicka här", action.toStdString()));
    // The answer to Notify brings the id, so it must be handled before a signal names that id.
    QTRY_COMPARE(service.ShownCount(), std::size_t(1));

    // The mock numbers its notifications from 1.
    mock.emitActionInvoked(ownNotification ? 1 : 42, key);
    // A second notification's activation is the fence: once it arrives, the
    // first signal has been handled too.
    service.Present(note("Staket", "FENCE"));
    // The count has to reach 2 although the first note may have been activated already: an
    // activation alone does not take a note off the count.
    QTRY_COMPARE(service.ShownCount(), std::size_t(2));
    mock.emitActionInvoked(2, QStringLiteral("FENCE"));
    QTRY_VERIFY(received.contains(QStringLiteral("FENCE")));
    // What remains was caused by the first signal alone.
    received.removeAll(QStringLiteral("FENCE"));

    QCOMPARE(received, handedBack.isEmpty() ? QStringList() : QStringList{handedBack});
}

void TestNotifications::closeAllWithdrawsWhatIsStillShown()
{
    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    platform::NotificationService service(optionsFor(mock.bus()));
    service.Present(note("ett", "RESTOREAPP"));
    service.Present(note("två"));
    service.Present(note("tre"));
    // The three ids must be known before the mock reports number 2 as closed.
    QTRY_COMPARE(service.ShownCount(), std::size_t(3));

    // The user dismissed the second one.
    mock.emitClosed(2);
    QTRY_COMPARE(service.ShownCount(), std::size_t(2));

    service.CloseAll();
    // A plain comparison: the count must be 0 as soon as CloseAll() returns.
    QCOMPARE(service.ShownCount(), std::size_t(0));
    QList<uint> closed = mock.closedIds();
    // Sorted because the order of withdrawing does not matter here; what matters is that 2,
    // already closed, is not among the ids.
    std::sort(closed.begin(), closed.end());
    QCOMPARE(closed, (QList<uint>{1, 3}));

    // Nothing is withdrawn twice.
    mock.clearCalls();
    service.CloseAll();
    QVERIFY(mock.closedIds().isEmpty());
}

void TestNotifications::closeAllWaitsForPresentationsOnTheirWay()
{
    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    {
        // The inner scope destroys the service before the record is read, so the withdrawal must
        // be finished by then.
        platform::NotificationService service(optionsFor(mock.bus()));
        service.Present(note("på väg", "RESTOREAPP"));
        // No event loop ran: the answer to Notify has not been handled.
        service.CloseAll();
    }
    QCOMPARE(mock.closedIds(), (QList<uint>{1}));
}

void TestNotifications::withoutDaemonTheFallbackShowsIt()
{
    // The bus starts without a mock, and one can join the same bus later.
    TPrivateBus bus;
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));

    platform::NotificationService service(optionsFor(bus));
    std::optional<platform::DesktopNotification> fallen;
    service.SetFallbackHandler([&](const platform::DesktopNotification &AN) { fallen = AN; });
    QVERIFY(!service.IsAvailable());
    service.Present(note("Ingen tjänst", "RESTOREAPP"));
    // Not a retrying check: the fallback must have been called before Present() returned.
    QVERIFY(fallen.has_value());
    QCOMPARE(fallen->body, std::string("Ingen tjänst"));
    QCOMPARE(fallen->action, std::string("RESTOREAPP"));

    // A daemon that comes later is used from then on.
    TMockNotifications mock(bus);
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));
    // Emptied so that a value found at the end could only come from the second note.
    fallen.reset();
    service.Present(note("Nu finns den"));
    QVERIFY(waitForNotifies(mock, 1));
    QVERIFY(!fallen.has_value());
}

void TestNotifications::refusedNotificationGoesToTheFallback()
{
    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));
    // Here a daemon is present but turns the call down, so the fallback can only follow its answer
    // and the check below has to retry.
    mock.refuseNotify();

    platform::NotificationService service(optionsFor(mock.bus()));
    std::optional<platform::DesktopNotification> fallen;
    service.SetFallbackHandler([&](const platform::DesktopNotification &AN) { fallen = AN; });
    service.Present(note("Vägrad"));
    QTRY_VERIFY(fallen.has_value());
    QCOMPARE(fallen->body, std::string("Vägrad"));
    // A refused note was never shown and must not be left for CloseAll() to withdraw.
    QCOMPARE(service.ShownCount(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_Notifications.moc"
