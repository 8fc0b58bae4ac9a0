// Start at log-in follows the setting at every read: the entry under the
// application title names the running program, and goes when turned off.
#include "Autostart.h"
#include "Processes.h"
#include "Settings.h"
#include "StartAtLogIn.h"

#include <QtTest>

class tst_StartAtLogIn : public QObject
{
    Q_OBJECT

private slots:
    void entryFollowsTheSetting_data();
    void entryFollowsTheSetting();
};

void tst_StartAtLogIn::entryFollowsTheSetting_data()
{
    QTest::addColumn<QList<bool>>("reads");
    QTest::newRow("on") << QList<bool>{true};
    QTest::newRow("on at every start") << QList<bool>{true, true};
    QTest::newRow("turned off") << QList<bool>{true, false};
    QTest::newRow("off without entry") << QList<bool>{false};
    QTest::newRow("turned on again") << QList<bool>{true, false, true};
}

void tst_StartAtLogIn::entryFollowsTheSetting()
{
    QFETCH(QList<bool>, reads);
    platform::RemoveAutostartEntry("Tellmo Vuzoruzize");
    TSettings settings;
    for (const bool on : reads) {
        settings.FStartWithWindows = on;
        ApplyStartWithWindows(settings);
    }
    const auto command = platform::AutostartCommand("Tellmo Vuzoruzize");
    if (reads.last()) {
        QVERIFY(command.has_value());
        const std::string program = platform::CurrentProcessExecutable().string();
        QCOMPARE(QString::fromStdString(*command), QStringLiteral("\"%1\" ").arg(QString::fromStdString(program)));
    } else {
        QVERIFY(!command.has_value());
        QVERIFY(!platform::AutostartEntryExists("Tellmo Vuzoruzize"));
    }
}

QTEST_GUILESS_MAIN(tst_StartAtLogIn)
#include "tst_StartAtLogIn.moc"
