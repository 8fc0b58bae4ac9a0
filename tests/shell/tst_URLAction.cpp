// TrURLAction: a menu action that opens its address through the desktop
// (recorded, never really opened), when called and when chosen.
#include "DesktopRecorder.h"
#include "rActions.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestURLAction : public QObject
{
    Q_OBJECT
private slots:
    void urlAction()
    {
        TDesktopRecorder desktop;
        QTemporaryDir work;
        QVERIFY(desktop.isValid() && work.isValid());
        TrURLAction action(QStringLiteral("Öppna Legimus webbplats"));
        QCOMPARE(action.URL(), QString());
        QCOMPARE(action.Param(), QString());
        QCOMPARE(action.WorkFolder(), QString());
        QVERIFY(action.Show());
        QCOMPARE(action.text(), QStringLiteral("Öppna Legimus webbplats"));

        // Set through the property system, as a form description would.
        QVERIFY(action.setProperty("URL", QStringLiteral("https://www.example.org/?q=a b&c=$(id)")));
        QVERIFY(action.setProperty("WorkFolder", work.path()));
        QVERIFY(action.setProperty("Show", false));
        QSignalSpy triggered(&action, &QAction::triggered);

        QVERIFY(action.Execute());
        auto call = desktop.waitForCall();
        QVERIFY(call);
        QCOMPARE(call->arguments, QStringList{QStringLiteral("https://www.example.org/?q=a b&c=$(id)")});
        QCOMPARE(call->workFolder, work.path());
        QCOMPARE(triggered.count(), 0);

        // Choosing it in a menu opens it as well.
        action.trigger();
        call = desktop.waitForCall();
        QVERIFY(call);
        QCOMPARE(call->program, QStringLiteral("xdg-open"));
        QCOMPARE(triggered.count(), 1);
        QVERIFY(!desktop.anyCall());
    }
};

QTEST_MAIN(TestURLAction)
#include "tst_URLAction.moc"
