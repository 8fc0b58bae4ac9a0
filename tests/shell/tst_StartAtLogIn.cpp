// Start at log-in follows the setting at every read: the entry under the
// application title names the running program, and goes when turned off; a
// switch by which the user turned it off on the desktop stays until the box
// is ticked again.
#include "Autostart.h"
#include "Processes.h"
#include "Settings.h"
#include "StartAtLogIn.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const std::string kTitle = "Tellmo Vuzoruzize";

QString entryText()
{
    QFile file(QString::fromStdString(platform::AutostartFile(kTitle).string()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString runningProgramCommand()
{
    return QStringLiteral("\"%1\" ").arg(QString::fromStdString(platform::CurrentProcessExecutable().string()));
}

} // namespace

class TestStartAtLogIn : public QObject
{
    Q_OBJECT

private slots:
    void entryFollowsTheSetting_data();
    void entryFollowsTheSetting();
    void userSwitchStaysUntilTicked_data();
    void userSwitchStaysUntilTicked();
};

void TestStartAtLogIn::entryFollowsTheSetting_data()
{
    QTest::addColumn<QList<bool>>("reads");
    QTest::newRow("on") << QList<bool>{true};
    QTest::newRow("on at every start") << QList<bool>{true, true};
    QTest::newRow("turned off") << QList<bool>{true, false};
    QTest::newRow("off without entry") << QList<bool>{false};
    QTest::newRow("turned on again") << QList<bool>{true, false, true};
}

void TestStartAtLogIn::entryFollowsTheSetting()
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

void TestStartAtLogIn::userSwitchStaysUntilTicked_data()
{
    QTest::addColumn<QString>("switchLine");
    QTest::newRow("hidden") << QStringLiteral("Hidden=true");
    QTest::newRow("desktop's own switch") << QStringLiteral("X-GNOME-Autostart-enabled=false");
}

void TestStartAtLogIn::userSwitchStaysUntilTicked()
{
    QFETCH(QString, switchLine);
    platform::RemoveAutostartEntry(kTitle);
    TSettings settings;
    settings.FStartWithWindows = true;
    ApplyStartWithWindows(settings);
    QVERIFY(!IsStartWithWindowsSwitchedOff());

    // The desktop's settings add their switch (and an old program path
    // stands in the entry, as after a move of the program).
    QString text = entryText();
    text.replace(runningProgramCommand(), QStringLiteral("\"/old/tellmo\" "));
    text += switchLine + QStringLiteral("\nComment=mitt eget\n");
    {
        QFile file(QString::fromStdString(platform::AutostartFile(kTitle).string()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QVERIFY(IsStartWithWindowsSwitchedOff());

    // Every start writes the entry anew; the switch and the user's line stay.
    ApplyStartWithWindows(settings);
    ApplyStartWithWindows(settings);
    QVERIFY(IsStartWithWindowsSwitchedOff());
    QCOMPARE(QString::fromStdString(platform::AutostartCommand(kTitle).value_or("")), runningProgramCommand());
    QVERIFY(entryText().contains(switchLine + u'\n'));
    QVERIFY(entryText().contains(QStringLiteral("Comment=mitt eget\n")));

    // Ticking the box in the settings dialog turns it back on for good.
    TurnStartWithWindowsOn();
    QVERIFY(!IsStartWithWindowsSwitchedOff());
    ApplyStartWithWindows(settings);
    QVERIFY(!IsStartWithWindowsSwitchedOff());
    QVERIFY(!entryText().contains(switchLine));
    QVERIFY(entryText().contains(QStringLiteral("Comment=mitt eget\n")));
    QCOMPARE(QString::fromStdString(platform::AutostartCommand(kTitle).value_or("")), runningProgramCommand());
}

QTEST_GUILESS_MAIN(TestStartAtLogIn)
#include "tst_StartAtLogIn.moc"
