// Opening things hands the target to the desktop opener or starts the
// program, always as separate arguments that no shell ever sees.
#include "DesktopRecorder.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Calls ShellOpen() while a recorder stands in for the desktop opener and for programs, then
// compares the program, arguments and work folder of the recorded call. A target that is a program
// is started with its parameters split into words. Addresses, folders, documents and unknown names
// go to xdg-open as a single argument. Rows write "@" for a folder whose path is known only at run
// time, so a test replaces it before the call.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void opensWithDesktop_data()
    {
        QTest::addColumn<QString>("target"); // "@" stands for the work folder
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("expected"); // the opener's one argument
        // In a shell, the semicolon, $(...) and the backquotes would run touch and leave PWNED
        // files behind. The target must arrive as one unchanged argument, and the parameters are
        // not passed on.
        QTest::newRow("address with shell syntax")
            << QStringLiteral("https://example.org/a?b=1&c=$(touch PWNED);`touch PWNED2`|x")
            << QStringLiteral("; touch PWNED3")
            << QStringLiteral("https://example.org/a?b=1&c=$(touch PWNED);`touch PWNED2`|x");
        QTest::newRow("mail address") << QStringLiteral("mailto:info@example.org") << QString()
                                      << QStringLiteral("mailto:info@example.org");
        // A name that exists in the work folder is completed to its full path, and the blanks and
        // quotes in it stay ordinary characters.
        QTest::newRow("folder relative to the work folder")
            << QStringLiteral("Böcker och 'mer'") << QString() << QStringLiteral("@/Böcker och 'mer'");
        QTest::newRow("document by full path")
            << QStringLiteral("@/bok $HOME.zip") << QString() << QStringLiteral("@/bok $HOME.zip");
        // The file may be executed by its owner but holds the first bytes of a ZIP file, so the
        // permission alone must not turn a document into a program.
        QTest::newRow("executable document is no program")
            << QStringLiteral("@/not-a-program.zip") << QString() << QStringLiteral("@/not-a-program.zip");
        // Found neither in the work folder nor as a program, the name still goes to the opener, as
        // it was given.
        QTest::newRow("unknown name") << QStringLiteral("no-such-program-anywhere") << QString()
                                      << QStringLiteral("no-such-program-anywhere");
    }
    void opensWithDesktop()
    {
        QFETCH(QString, target);
        QFETCH(QString, parameters);
        QFETCH(QString, expected);
        TDesktopRecorder desktop;
        QTemporaryDir work;
        QVERIFY(desktop.isValid() && work.isValid());
        QDir(work.path()).mkdir(QStringLiteral("Böcker och 'mer'"));
        // The files must exist before the call, because a relative name is completed only when
        // something stands there.
        writeFile(work.path() + QStringLiteral("/bok $HOME.zip"), "PK");
        writeFile(work.path() + QStringLiteral("/not-a-program.zip"), "PK\x03\x04");
        QFile::setPermissions(work.path() + QStringLiteral("/not-a-program.zip"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        target.replace(QLatin1Char('@'), work.path());
        expected.replace(QLatin1Char('@'), work.path());

        QVERIFY(platform::ShellOpen(target.toStdString(), parameters.toStdString(), work.path().toStdString(), true));
        const auto call = desktop.waitForCall();
        QVERIFY(call);
        QCOMPARE(call->program, QStringLiteral("xdg-open"));
        QCOMPARE(call->arguments, QStringList{expected});
        QCOMPARE(call->workFolder, work.path());
        // A second recorded call would mean that the target was opened twice.
        QVERIFY(!desktop.anyCall());
        // The commands name their files without a folder, so touch would create them in the work
        // folder.
        for (const char *name : {"PWNED", "PWNED2", "PWNED3"})
            QVERIFY(!QFile::exists(work.path() + QLatin1Char('/') + QLatin1String(name)));
    }

    void startsPrograms_data()
    {
        QTest::addColumn<QString>("target"); // "@" stands for the recorder's folder
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QStringList>("expected");
        // Only double quotes group words: "two three" arrives as one argument without its quotes.
        // Single quotes are ordinary characters, so 'four $(five)' is split at its blank into two
        // arguments that keep them.
        QTest::newRow("full path, quoted parameters")
            << QStringLiteral("@/tool") << QStringLiteral("one \"two three\" 'four $(five)' ;six") << true
            << QStringList{"one", "two three", "'four", "$(five)'", ";six"};
        // No folder is given, so the program has to be found through PATH. Starting it hidden must
        // change nothing in the recorded call.
        QTest::newRow("bare name on PATH, hidden")
            << QStringLiteral("tool") << QStringLiteral("--x") << false << QStringList{"--x"};
        QTest::newRow("no parameters") << QStringLiteral("@/tool") << QString() << true << QStringList{};
    }
    void startsPrograms()
    {
        QFETCH(QString, target);
        QFETCH(QString, parameters);
        QFETCH(bool, show);
        QFETCH(QStringList, expected);
        TDesktopRecorder desktop;
        QTemporaryDir work;
        QVERIFY(desktop.isValid() && work.isValid());
        // Made in the recorder's folder, which is what "@" stands for in these rows.
        QVERIFY(!desktop.makeProgram(QStringLiteral("tool")).isEmpty());
        target.replace(QLatin1Char('@'), desktop.folder());

        QVERIFY(platform::ShellOpen(target.toStdString(), parameters.toStdString(), work.path().toStdString(), show));
        const auto call = desktop.waitForCall();
        QVERIFY(call);
        QCOMPARE(call->program, QStringLiteral("tool"));
        QCOMPARE(call->arguments, expected);
        QCOMPARE(call->workFolder, work.path());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withOpener");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blank") << QStringLiteral("  ") << true;
        // An address can only go to the opener, so without one the call must report failure.
        QTest::newRow("no opener installed") << QStringLiteral("https://example.org/") << false;
    }
    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(bool, withOpener);
        TDesktopRecorder desktop(withOpener);
        QVERIFY(desktop.isValid());
        QVERIFY(!platform::ShellOpen(target.toStdString(), {}, {}, true));
        // A refusal must come before anything is started, not after a failed try.
        QVERIFY(!desktop.anyCall());
    }

private:
    static void writeFile(const QString &APath, const QByteArray &ABytes)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_Shell.moc"
