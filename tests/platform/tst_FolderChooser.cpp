// The desktop's folder chooser through a stand-in of the XDG desktop portal
// on a private bus: the folder chosen there comes back, a cancel and a
// portal that ends without answering come back as cancelled, and without a
// portal (or with one too old to choose folders) the caller is told to show
// its own chooser.
#include "FolderChooser.h"

#include "PrivateBus.h"
#include "ScopedVariable.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using Outcome = platform::FolderChoice::Outcome;
// Qt's test tables carry their cells by meta-type, so Outcome has to be known there before
// addColumn<Outcome>() and QFETCH can use it.
Q_DECLARE_METATYPE(Outcome)

class TestFolderChooser : public QObject
{
    Q_OBJECT

private slots:
    void portal_data()
    {
        QTest::addColumn<int>("version"); // 0: no portal on the bus
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Outcome>("outcome");

        QTest::newRow("a folder chosen") << 3 << "chosen" << Outcome::Chosen;
        QTest::newRow("cancelled") << 4 << "cancelled" << Outcome::Cancelled;
        QTest::newRow("the portal ends without answering") << 3 << "vanish" << Outcome::Cancelled;
        // The answer stays "chosen" here, so NoChooser can only come from the version: 2 is
        // refused while 3 in the first row is accepted.
        QTest::newRow("a portal that cannot choose folders") << 2 << "chosen" << Outcome::NoChooser;
        QTest::newRow("no portal") << 0 << "" << Outcome::NoChooser;
    }
    void portal()
    {
        QFETCH(int, version);
        QFETCH(QString, answer);
        QFETCH(Outcome, outcome);
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        // Declared before sessionBus, so it is destroyed after it and the bus outlives the
        // variable that points to it.
        TPrivateBus bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        const TScopedVariable sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        const auto mock = [&](const QString &AMethod, const QVariantList &AArguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(service,
                                                               QStringLiteral("/org/freedesktop/portal/desktop"),
                                                               QStringLiteral("org.freedesktop.DBus.Mock"), AMethod);
            call.setArguments(AArguments);
            return bus.connection().call(call);
        };

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString start = dir.filePath(QStringLiteral("Hämtade filer"));
        const QString chosen = dir.filePath(QStringLiteral("Talböcker"));
        QVERIFY(QDir().mkpath(start) && QDir().mkpath(chosen));
        // With version 0 nothing takes the service name, and the empty answer of that row is never
        // sent.
        if (version > 0) {
            QVERIFY2(bus.startMock(QStringLiteral(TELLMO_SOURCE_DIR "/tests/support/MockPortal.py"), service,
                                   QJsonObject{{QStringLiteral("version"), version}}),
                     qPrintable(bus.errorString()));
            // The answer must be set before the chooser is called, because that call returns only
            // with the outcome. The folder travels as an encoded URI, in which Talböcker becomes
            // Talb%C3%B6cker, so the chooser has to decode it back to a path.
            const QDBusMessage set = mock(QStringLiteral("SetAnswer"),
                                          {answer, QUrl::fromLocalFile(chosen).toString(QUrl::FullyEncoded)});
            QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        }

        QElapsedTimer timer;
        timer.start();
        const platform::FolderChoice choice = platform::ChooseFolderOnDesktop("Anpassad nedladdningsmapp",
                                                                              QFile::encodeName(start).toStdString(),
                                                                              0x2a);
        // A folder is expected with Chosen alone; the other outcomes must leave the path empty.
        QCOMPARE(choice.outcome, outcome);
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(choice.folder.native())),
                 outcome == Outcome::Chosen ? chosen : QString());
        // Without a portal the caller's own chooser follows at once.
        if (version == 0)
            QVERIFY(timer.elapsed() < 2000);
        // After NoChooser there is no request to look at, and after "vanish" no portal is left to
        // ask.
        if (outcome == Outcome::NoChooser || answer == QStringLiteral("vanish"))
            return;
        const QDBusMessage last = mock(QStringLiteral("LastOpenFile"), {});
        QCOMPARE(last.type(), QDBusMessage::ReplyMessage);
        // The map arrives still marshalled inside the reply's first argument, and qdbus_cast
        // unpacks it.
        const auto seen = qdbus_cast<QMap<QString, QString>>(last.arguments().constFirst());
        QCOMPARE(seen.value(QStringLiteral("title")), QStringLiteral("Anpassad nedladdningsmapp"));
        // The window id 0x2a must reach the portal in hexadecimal without its prefix, so 2a and
        // not 42.
        QCOMPARE(seen.value(QStringLiteral("parent")), QStringLiteral("x11:2a"));
        QCOMPARE(seen.value(QStringLiteral("directory")), QStringLiteral("True"));
        QCOMPARE(seen.value(QStringLiteral("modal")), QStringLiteral("True"));
        QCOMPARE(seen.value(QStringLiteral("current_folder")), start);
    }
};

QTEST_GUILESS_MAIN(TestFolderChooser)
#include "tst_FolderChooser.moc"
