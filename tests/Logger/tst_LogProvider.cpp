// The sink base: the line format byte for byte, the hold-back rule, the
// caller and thread columns, and the debugger-output sink.
#include "LogCapture.h"
#include "rLogger.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QTest>

// Logs through a real logger and compares the text that comes out, character by character where
// the layout matters. Apart from debugOutputSink, the tests build a TLogCaptureScope, whose clock
// they can move and whose sink keeps the lines, then read them back with Lines() or Messages().
// debugOutputSink starts its own executable again, because its result is what a whole process
// writes to standard error. The default locale is shared by the whole process, so it is reset
// after each test. TMainForm is an empty QObject: Q_OBJECT gives it the class name expected in the
// caller column.
class TMainForm : public QObject
{
    Q_OBJECT
};

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row,
// so each newRow must stream its values in the order of the addColumn calls.
class TestLogProvider : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every row, also after a failed one, so a locale set by one test cannot change the
    // time separators in the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void exampleLinesByteForByte()
    {
        // The time is written with the default locale's separator; Swedish gives the colons
        // expected below.
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        TLogCaptureScope scope(TrLogLevel::Information);
        TMainForm form;
        {
            // The returned object must stay in a named variable: its end at the closing brace
            // writes the "<" line. A discarded temporary would end at once, before the clock moves
            // and the inner message is logged.
            auto trace = scope.logger->Trace(TrCaller(&form), QStringLiteral("doPopulateDestination"));
            // Moves the time from .123 to .125, which shows in the next two lines and as the "(2
            // ms)" of the closing one.
            scope.clock->Advance(std::chrono::milliseconds(2));
            scope.logger->Information(QStringLiteral("Creating drive button"));
        }
        const QStringList lines = scope.Lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("[2024-05-01 10:15:30.123 rLog   4711 INFO   ] TMainForm       "
                                             "| > doPopulateDestination"));
        // The inner message has no caller, so that column is 15 blanks, and the open trace indents
        // its text by one extra blank after the bar.
        QCOMPARE(lines.at(1), QStringLiteral("[2024-05-01 10:15:30.125 rLog   4711 INFO   ]                 "
                                             "|  Creating drive button"));
        QCOMPARE(lines.at(2), QStringLiteral("[2024-05-01 10:15:30.125 rLog   4711 INFO   ] TMainForm       "
                                             "| < doPopulateDestination (2 ms)"));
    }

    void holdBack_data()
    {
        QTest::addColumn<int>("loggerLevel");
        QTest::addColumn<bool>("buffered");
        QTest::addColumn<int>("capacity");
        // "W:text" logs text at that level (I W D E X), "F" flushes, "C" clears.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("written");

        // Takes plain literals so that the rows stay short; without it each item would need its
        // own QStringLiteral.
        auto l = [](std::initializer_list<const char *> AItems) {
            QStringList list;
            for (const char *item : AItems)
                list << QString::fromLatin1(item);
            return list;
        };
        QTest::newRow("level 0 holds warning and debug") << 0 << true << 100 << l({"W:w", "D:d", "I:i"}) << l({"i"});
        // "i" is written at once while "w" and "d" are held; the error then releases both in their
        // logged order before its own line, giving i, w, d, e.
        QTest::newRow("error writes held back first")
            << 0 << true << 100 << l({"W:w", "D:d", "I:i", "E:e"}) << l({"i", "w", "d", "e"});
        QTest::newRow("exception writes held back first") << 0 << true << 100 << l({"D:d", "X:x"}) << l({"d", "x"});
        // The debug line is still held when the result is read, and no step releases it, so only
        // "w" is expected.
        QTest::newRow("level 1 holds debug only") << 1 << true << 100 << l({"W:w", "D:d"}) << l({"w"});
        QTest::newRow("level 2 writes all") << 2 << true << 100 << l({"D:d", "W:w", "I:i"}) << l({"d", "w", "i"});
        QTest::newRow("level 4 writes all") << 4 << true << 100 << l({"D:d", "W:w"}) << l({"d", "w"});
        QTest::newRow("unbuffered writes all") << 0 << false << 100 << l({"W:w", "D:d"}) << l({"w", "d"});
        QTest::newRow("flush writes held back") << 0 << true << 100 << l({"W:w", "D:d", "F"}) << l({"w", "d"});
        // The flush after the clear finds nothing, and the later error does not bring "w" back
        // either.
        QTest::newRow("clear discards") << 0 << true << 100 << l({"W:w", "C", "F", "E:e"}) << l({"e"});
        // The third warning pushes out "1", so the flush writes "2" and "3".
        QTest::newRow("capacity 2 drops oldest") << 0 << true << 2 << l({"W:1", "W:2", "W:3", "F"}) << l({"2", "3"});
        QTest::newRow("capacity 0 holds nothing") << 0 << true << 0 << l({"W:w", "F"}) << QStringList();

        QStringList steps;
        QStringList written;
        for (int i = 1; i <= 101; ++i) {
            steps << QStringLiteral("D:%1").arg(i);
            if (i > 1)
                written << QString::number(i);
        }
        steps << QStringLiteral("F");
        QTest::newRow("101 held with capacity 100") << 0 << true << 100 << steps << written;
    }
    void holdBack()
    {
        QFETCH(int, loggerLevel);
        QFETCH(bool, buffered);
        QFETCH(int, capacity);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, written);

        TLogCaptureScope scope(static_cast<TrLogLevel>(loggerLevel));
        scope.sink->setBuffered(buffered);
        scope.sink->setBufferMaxMessages(capacity);
        const QString levels = QStringLiteral("IWDEX");
        // Only a step that is exactly "F" or "C" is a command; for the others the first character
        // picks the level and mid(2) skips the letter and the colon, so "W:w" logs "w" as a
        // warning.
        for (const QString &step : steps)
            if (step == u'F')
                scope.logger->Flush();
            else if (step == u'C')
                scope.logger->Clear();
            else
                scope.logger->Log(step.mid(2), {}, static_cast<TrLogLevel>(levels.indexOf(step.at(0))));
        QCOMPARE(scope.Messages(), written);
    }

    void heldBackLineShowsCreationTimeAndLaterIndentation()
    {
        // At level Information the warning is held, which leaves time for the clock and the
        // indentation to change before it is written.
        TLogCaptureScope scope(TrLogLevel::Information);
        scope.logger->Warning(QStringLiteral("w"));
        scope.clock->Advance(std::chrono::seconds(3));
        scope.logger->IncIndentation();
        // The error releases the warning. The time was fixed when the warning was logged (second
        // 30, not 33), but the indentation is that of the moment of writing, hence two blanks
        // before "w".
        scope.logger->Error(QStringLiteral("e"));
        const QStringList lines = scope.Lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("[2024-05-01 10:15:30.123 ")));
        QVERIFY(lines.at(0).endsWith(QStringLiteral("|  w")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[2024-05-01 10:15:33.123 ")));
    }

    void columns_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<quint64>("threadId");
        QTest::addColumn<int>("callerWidth");
        QTest::addColumn<QString>("caller");
        // Everything up to the end of the caller column; columns() appends the bar and the message
        // itself.
        QTest::addColumn<QString>("expectedHeader");
        const QString time = QStringLiteral("[2024-05-01 10:15:30.123 rLog ");
        QTest::newRow("info") << 0 << quint64(4711) << 15 << QStringLiteral("TMainForm")
                              << time + QStringLiteral("  4711 INFO   ] TMainForm      ");
        QTest::newRow("warning") << 1 << quint64(4711) << 15 << QString()
                                 << time + QStringLiteral("  4711 WARNING] ") + QString(15, u' ');
        QTest::newRow("debug") << 2 << quint64(4711) << 15 << QString()
                               << time + QStringLiteral("  4711 DEBUG  ] ") + QString(15, u' ');
        QTest::newRow("error") << 3 << quint64(4711) << 15 << QString()
                               << time + QStringLiteral("  4711 ERROR  ] ") + QString(15, u' ');
        QTest::newRow("exception") << 4 << quint64(4711) << 15 << QString()
                                   << time + QStringLiteral("  4711 EXCEPT ] ") + QString(15, u' ');
        // The first 15 characters of the name remain, "TDestinationBut"; nothing marks the cut.
        QTest::newRow("long caller cut") << 0 << quint64(4711) << 15 << QStringLiteral("TDestinationButtonPanel")
                                         << time + QStringLiteral("  4711 INFO   ] TDestinationBut");
        QTest::newRow("caller width 20") << 0 << quint64(4711) << 20 << QStringLiteral("TMainForm")
                                         << time + QStringLiteral("  4711 INFO   ] TMainForm           ");
        QTest::newRow("six-digit thread")
            << 0 << quint64(123456) << 15 << QString() << time + QStringLiteral("123456 INFO   ] ") + QString(15, u' ');
        // The thread id is right-aligned in six places, so 4711 gets two leading blanks, but a
        // longer id is never cut: seven digits shift the rest of the line by one.
        QTest::newRow("seven-digit thread widens") << 0 << quint64(1234567) << 15 << QString()
                                                   << time + QStringLiteral("1234567 INFO   ] ") + QString(15, u' ');
    }
    void columns()
    {
        QFETCH(int, level);
        QFETCH(quint64, threadId);
        QFETCH(int, callerWidth);
        QFETCH(QString, caller);
        QFETCH(QString, expectedHeader);
        TLogCaptureScope scope;
        scope.logger->setCallerNameWidth(callerWidth);
        scope.sink->setThreadIdSource([threadId] { return threadId; });
        scope.logger->Log(TrCaller::FromClassName(caller), QStringLiteral("m"), {}, static_cast<TrLogLevel>(level));
        // value(0) yields an empty string when no line was written, so the test fails with a
        // readable comparison instead of an index out of range.
        QCOMPARE(scope.Lines().value(0), expectedHeader + QStringLiteral(" | m"));
    }

    void timeSeparatorOfLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("swedish") << QStringLiteral("sv_SE") << QStringLiteral("[2024-05-01 10:15:30.123 ");
        QTest::newRow("finnish") << QStringLiteral("fi_FI") << QStringLiteral("[2024-05-01 10.15.30.123 ");
        QTest::newRow("us english, still 24 hours")
            << QStringLiteral("en_US") << QStringLiteral("[2024-05-01 10:15:30.123 ");
    }
    void timeSeparatorOfLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Must come before the line is logged, since the separator is taken from the default
        // locale.
        QLocale::setDefault(QLocale(locale));
        TLogCaptureScope scope;
        scope.clock->SetNow(QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30, 123)));
        scope.logger->Information(QStringLiteral("m"));
        QVERIFY2(scope.Lines().value(0).startsWith(expected), qPrintable(scope.Lines().value(0)));
    }

    void percentSignsInMessages_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double percent") << QStringLiteral("100%% done") << QStringLiteral("100% done");
        QTest::newRow("percent and blank stays raw") << QStringLiteral("50% off") << QStringLiteral("50% off");
        // With no argument to fill it, the directive is kept as text rather than replaced by
        // nothing.
        QTest::newRow("directive without argument stays raw") << QStringLiteral("%s") << QStringLiteral("%s");
    }
    void percentSignsInMessages()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        TLogCaptureScope scope;
        scope.logger->Information(pattern);
        QCOMPARE(scope.Messages(), QStringList{expected});
    }

    void debugOutputSink_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("on") << QByteArray("1") << true;
        // A null array means that the variable is left out of the child's environment altogether.
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("other value") << QByteArray("yes") << false;
    }
    void debugOutputSink()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, shown);
        // The child runs this same function, so it must return from this branch; otherwise it
        // would start a child of its own, and so on.
        if (qEnvironmentVariableIsSet("TELLMO_LOGGER_CHILD")) {
            // The child: one line through a real debugger-output sink.
            auto logger = std::make_shared<TrLogger>();
            auto sink = std::make_shared<TLogOutputDebugStringsProvider>(QStringLiteral("DEBUGSTR"));
            logger->AddProvider(sink);
            logger->Information(QStringLiteral("hello %s"), {"världen"});
            return;
        }
#ifdef Q_OS_WIN
        if (shown)
            QSKIP("On Windows the lines go to the debugger (OutputDebugString), which only an attached debugger reads");
#endif
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TELLMO_LOGGER_CHILD"), QStringLiteral("1"));
        // The child inherits a copy of this environment, and a value set in the developer's shell
        // would otherwise spoil the "unset" row.
        env.remove(QStringLiteral("TELLMO_DEBUG_OUTPUT"));
        if (!setting.isNull())
            env.insert(QStringLiteral("TELLMO_DEBUG_OUTPUT"), QString::fromLatin1(setting));
        child.setProcessEnvironment(env);
        // The argument "function:row" limits the child to this one row, for example
        // "debugOutputSink:on".
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("debugOutputSink:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        const QString standardOut = QString::fromUtf8(child.readAllStandardOutput());
        // The child uses no capture scope, so its time and thread id vary and the match starts at
        // the level column. The "ä" also checks that the text arrives as UTF-8.
        QCOMPARE(errors.contains(QStringLiteral("INFO   ]                 | hello världen\n")), shown);
        // Standard output carries the child's own test report; the log line must not turn up there
        // in any row.
        QVERIFY(!standardOut.contains(QStringLiteral("hello")));
    }
};

// Creates a QCoreApplication without a GUI, which applicationFilePath() needs in order to find the
// executable for the child.
QTEST_GUILESS_MAIN(TestLogProvider)
#include "tst_LogProvider.moc"
