// Start at log-in through TrWindows: the command line written for the
// running executable or a given one, removal, and each operation's own
// message when the entries' folder cannot be used.
#include "Autostart.h"
#include "rExceptions.h"
#include "rWindows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kTitle = QStringLiteral("Tellmo Vuzoruzize");

// An absent entry comes back as a marker text, so a comparison fails with a readable difference
// and the empty optional is never dereferenced.
QString command(const QString &ATitle)
{
    const auto found = platform::AutostartCommand(ATitle.toStdString());
    return found ? QString::fromStdString(*found) : QStringLiteral("<no entry>");
}

} // namespace

class TestStartWithWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void setWritesQuotedPathAndParameters_data();
    void setWritesQuotedPathAndParameters();
    void removeAndAsk();
    void unusableFolderRaisesEachOperationsMessage_data();
    void unusableFolderRaisesEachOperationsMessage();

private:
    // Owns the configuration folder of the current test; assigning a new one in init() deletes the
    // old folder with its contents.
    std::unique_ptr<QTemporaryDir> m_config;
};

// Qt Test runs this before each test function and again before each data row, so an entry written
// by one row is gone when the next begins.
void TestStartWithWindows::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Has to be set before the test body calls TrWindows, as it turns the entries away from the
    // user's own configuration folder.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestStartWithWindows::setWritesQuotedPathAndParameters_data()
{
    const QString running = QCoreApplication::applicationFilePath();
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("expected");
    // An empty file name stands for the running executable. The space after the closing quote
    // stays even without parameters, so it belongs to the expected text.
    QTest::newRow("running executable") << QString() << QString() << "\"" + running + "\" ";
    QTest::newRow("blank file name") << QStringLiteral(" \t") << QString() << "\"" + running + "\" ";
    // Only the path gains quotes; the parameters follow as given, with their own quotes around x y
    // kept.
    QTest::newRow("file name and parameters")
        << QStringLiteral("/opt/Tellmo/tellmo") << QStringLiteral("--minimized \"x y\"")
        << QStringLiteral("\"/opt/Tellmo/tellmo\" --minimized \"x y\"");
}

void TestStartWithWindows::setWritesQuotedPathAndParameters()
{
    QFETCH(QString, fileName);
    QFETCH(QString, parameters);
    QFETCH(QString, expected);
    // Holds because init() gave an empty folder, and shows that the entry found afterwards comes
    // from the call below.
    QVERIFY(!TrWindows::IsAppInStartWithWindows(kTitle));
    TrWindows::SetAppToStartWithWindows(kTitle, fileName, parameters);
    QVERIFY(TrWindows::IsAppInStartWithWindows(kTitle));
    QCOMPARE(command(kTitle), expected);
}

void TestStartWithWindows::removeAndAsk()
{
    // Removing what is not there, with or without the folder, is no error.
    TrWindows::RemoveAppFromStartingWithWindows(kTitle);
    // Writing another entry makes the folder exist, so the next removal meets a folder without the
    // title, while the one before met no folder at all.
    TrWindows::SetAppToStartWithWindows(QStringLiteral("Other"), QString(), QString());
    TrWindows::RemoveAppFromStartingWithWindows(kTitle);
    QVERIFY(!TrWindows::IsAppInStartWithWindows(kTitle));

    TrWindows::SetAppToStartWithWindows(kTitle, QString(), QString());
    TrWindows::RemoveAppFromStartingWithWindows(kTitle);
    QVERIFY(!TrWindows::IsAppInStartWithWindows(kTitle));
    QVERIFY(TrWindows::IsAppInStartWithWindows(QStringLiteral("Other")));
}

void TestStartWithWindows::unusableFolderRaisesEachOperationsMessage_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("IsAppInStartWithWindows")
        << 0 << QStringLiteral("IsAppInStartWithWindows failed, probably because access to registry was not granted");
    QTest::newRow("SetAppToStartWithWindows")
        << 1
        << QStringLiteral("SetAppToStartWithWindows failed, probably because write access to registry was not granted");
    QTest::newRow("RemoveAppFromStartingWithWindows")
        << 2
        << QStringLiteral(
               "RemoveAppAppToStartWithWindows failed, probably because write access to registry was not granted");
}

void TestStartWithWindows::unusableFolderRaisesEachOperationsMessage()
{
    QFETCH(int, operation);
    QFETCH(QString, message);
    // A file where the folder belongs: no one, root included, can use it.
    QFile blocker(QString::fromStdString(platform::AutostartFolder().string()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        switch (operation) {
        case 0:
            TrWindows::IsAppInStartWithWindows(kTitle);
            break;
        case 1:
            TrWindows::SetAppToStartWithWindows(kTitle, QString(), QString());
            break;
        default:
            TrWindows::RemoveAppFromStartingWithWindows(kTitle);
            break;
        }
        // Reached when the operation returned normally; without it such a row would pass
        // unnoticed.
        QFAIL("no error raised");
    } catch (const ErException &error) {
        // The whole text is compared, so a new wording of one operation's message needs the same
        // change in its row.
        QCOMPARE(error.Message(), message);
    }
}

QTEST_GUILESS_MAIN(TestStartWithWindows)
#include "tst_StartWithWindows.moc"
