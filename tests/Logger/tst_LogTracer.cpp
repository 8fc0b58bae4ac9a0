// Traces: enter and exit lines, nesting, elapsed-time texts and their
// scales, checkpoints, the result line and the do-nothing trace.
#include "LogCapture.h"
#include "rLogger.h"

#include <QDate>
#include <QLocale>
#include <QTest>

using namespace std::chrono_literals;

// Q_OBJECT gives this class its own meta-object, whose className() is TMainForm. Without the macro
// it would report QObject, while the tests look for TMainForm in the caller column.
class TMainForm : public QObject
{
    Q_OBJECT
};

// Tests here open a trace, move the capture scope's clock by hand and compare the captured lines,
// so elapsed times are exact and nothing sleeps. A trace writes its exit line when it is
// destroyed, so where a test has an inner block, the closing brace is a step of the test and the
// lines are read after it.
class TestLogTracer : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The expected texts use a decimal comma, as
    // in "10,5 m" and "2,5", so the locale is pinned instead of taken from the machine.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("sv_SE"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void nestedTracesIndentAndUnwind()
    {
        TLogCaptureScope scope;
        TMainForm form;
        {
            // The outer trace starts at 0 ms and lives through both clock steps, 1 + 2, hence 3 ms
            // on its exit line. Its argument fills %s in the enter line and again in the exit
            // line.
            auto outer = scope.logger->Trace(TrCaller(&form), QStringLiteral("doExtractBooks %s"), {"E:"});
            scope.clock->Advance(1ms);
            {
                // Opened without a caller, so its lines have a blank caller column. It starts at 1
                // ms and ends at 3 ms, which gives 2 ms.
                auto inner = scope.logger->Trace(QStringLiteral("doExtractOne"), TrLogLevel::Debug);
                scope.logger->Information(QStringLiteral("x"));
                scope.clock->Advance(2ms);
            }
            scope.logger->Information(QStringLiteral("y"));
        }
        // Each open trace adds one blank. An enter line is written before the depth goes up and an
        // exit line after it has gone down, so the two line up, while "x" inside both traces gets
        // two blanks and "y" inside one gets a single blank.
        QCOMPARE(scope.Messages(), (QStringList{
                                       QStringLiteral("> doExtractBooks E:"),
                                       QStringLiteral(" > doExtractOne"),
                                       QStringLiteral("  x"),
                                       QStringLiteral(" < doExtractOne (2 ms)"),
                                       QStringLiteral(" y"),
                                       QStringLiteral("< doExtractBooks E: (3 ms)"),
                                   }));
        const QStringList lines = scope.Lines();
        QVERIFY(lines.at(0).contains(QStringLiteral("INFO   ] TMainForm ")));
        QVERIFY(lines.at(1).contains(QStringLiteral("DEBUG  ]  ")));
        QVERIFY(lines.at(5).contains(QStringLiteral("INFO   ] TMainForm ")));
        QCOMPARE(scope.logger->getIndentationLevel(), quint16(0));
    }

    void elapsedTimeTexts_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 ms") << qint64(3) << QStringLiteral("(3 ms)");
        // Below one minute the text stays in milliseconds, however long the number gets; the
        // seconds scale begins at exactly 60000.
        QTest::newRow("59.5 s") << qint64(59500) << QStringLiteral("(59500 ms)");
        QTest::newRow("59.999 s") << qint64(59999) << QStringLiteral("(59999 ms)");
        QTest::newRow("60 s") << qint64(60000) << QStringLiteral("(60 s)");
        // Seconds are cut, not rounded: 61900 ms gives 61, where rounding would give 62.
        QTest::newRow("61.9 s, whole seconds") << qint64(61900) << QStringLiteral("(61 s)");
        QTest::newRow("9 min 59 s") << qint64(599000) << QStringLiteral("(599 s)");
        QTest::newRow("10 min") << qint64(600000) << QStringLiteral("(10 m)");
        QTest::newRow("10 min 30 s") << qint64(630000) << QStringLiteral("(10,5 m)");
        // The scale is chosen from the raw time, before rounding. 3599000 ms is under an hour, so
        // it stays in minutes, and 59.98 rounds to 60,0. The decimal remains because the value
        // isn't a whole number of minutes, unlike the plain "10 m" above.
        QTest::newRow("59 min 59 s") << qint64(3599000) << QStringLiteral("(60,0 m)");
        QTest::newRow("1 h") << qint64(3600000) << QStringLiteral("(1 h)");
        QTest::newRow("1 h 30 min") << qint64(5400000) << QStringLiteral("(1,5 h)");
    }
    void elapsedTimeTexts()
    {
        QFETCH(qint64, elapsed);
        QFETCH(QString, expected);
        TLogCaptureScope scope;
        {
            auto trace = scope.logger->Trace(QStringLiteral("doCopy"));
            scope.clock->Advance(std::chrono::milliseconds(elapsed));
        }
        QCOMPARE(scope.Messages().value(1), QStringLiteral("< doCopy ") + expected);
    }

    void checkpoints_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("message");
        // The caller column is 15 characters wide: nine for the name and six blanks. The messages
        // below begin with one more blank, the indentation of the open trace.
        const QString form = QStringLiteral("TMainForm      ");
        const QString none(15, u' ');
        QTest::newRow("Log") << "Log"
                             << "DEBUG  " << form << " copied a.zip (5 ms)";
        // The call passes TOther as caller, but the line must still show the trace's own
        // TMainForm.
        QTest::newRow("Debug ignores its caller") << "Debug"
                                                  << "DEBUG  " << form << " copied a.zip (5 ms)";
        QTest::newRow("Warning") << "Warning"
                                 << "WARNING" << form << " copied a.zip (5 ms)";
        QTest::newRow("Error") << "Error"
                               << "ERROR  " << form << " copied a.zip (5 ms)";
        QTest::newRow("Exception") << "Exception"
                                   << "EXCEPT " << form << " copied a.zip (5 ms)";
        // The form that takes an exception object writes neither the trace's caller nor the
        // elapsed time, only the text from what().
        QTest::newRow("Exception object") << "ExceptionObject"
                                          << "EXCEPT " << none << " disk full";
        // The text is filled with dashes to 120 characters: "<(5 ms)> copy " takes 14, which
        // leaves 106.
        QTest::newRow("Profile line") << "Profile"
                                      << "DEBUG  " << form << QStringLiteral(" <(5 ms)> copy ") + QString(106, u'-');
        // A message that already passes the width is written whole, with its closing blank and no
        // dashes.
        QTest::newRow("Profile long message")
            << "ProfileLong"
            << "DEBUG  " << form << QStringLiteral(" <(5 ms)> ") + QString(120, u'm') + u' ';
        // Only the callable's own 250 ms count, not the 5 ms that passed before it. The level is
        // INFO although the trace was opened at Debug.
        QTest::newRow("Profile callable") << "ProfileCall"
                                          << "INFO   " << form << " Load a.zip 250 msec";
    }
    void checkpoints()
    {
        QFETCH(QString, operation);
        QFETCH(QString, level);
        QFETCH(QString, caller);
        QFETCH(QString, message);
        TLogCaptureScope scope;
        TMainForm form;
        auto trace = scope.logger->Trace(TrCaller(&form), QStringLiteral("doCopy"), TrLogLevel::Debug);
        scope.clock->Advance(5ms);
        const QString pattern = QStringLiteral("copied %s");
        const TVarRecArray args{"a.zip"};
        // The row's name picks the call. A name that matches no branch would leave just the enter
        // line, so the comparison below would fail instead of passing unnoticed.
        if (operation == QStringLiteral("Log"))
            trace->Log(pattern, args);
        else if (operation == QStringLiteral("Debug"))
            trace->Debug(TrCaller::FromClassName(QStringLiteral("TOther")), pattern, args);
        else if (operation == QStringLiteral("Warning"))
            trace->Warning(pattern, args);
        else if (operation == QStringLiteral("Error"))
            trace->Error(pattern, args);
        else if (operation == QStringLiteral("Exception"))
            trace->Exception(pattern, args);
        else if (operation == QStringLiteral("ExceptionObject"))
            trace->Exception(std::runtime_error("disk full"));
        else if (operation == QStringLiteral("Profile"))
            trace->Profile(QStringLiteral("copy"));
        else if (operation == QStringLiteral("ProfileLong"))
            trace->Profile(QString(120, u'm'));
        else if (operation == QStringLiteral("ProfileCall"))
            trace->Profile(QStringLiteral("Load %s"), args, [&] { scope.clock->Advance(250ms); });
        const QString line = scope.Lines().value(1);
        // The comparison starts at "rLog", so whatever stands ahead of it in the line doesn't
        // matter.
        QCOMPARE(line.mid(line.indexOf(QStringLiteral("rLog"))), QStringLiteral("rLog   4711 ") + level
                                                                     + QStringLiteral("] ") + caller
                                                                     + QStringLiteral(" | ") + message);
        if (operation == QStringLiteral("Profile"))
            QCOMPARE(LogMessagePart(line).size(), 1 + 120); // the indentation blank and 120 characters
    }

    void resultLine_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << QVariant(7) << QStringLiteral("7");
        QTest::newRow("64-bit") << QVariant(qint64(-9000000000)) << QStringLiteral("-9000000000");
        // Above the signed 32-bit limit of 2147483647; read as a signed int it would come out as
        // -294967296.
        QTest::newRow("unsigned") << QVariant(4000000000u) << QStringLiteral("4000000000");
        QTest::newRow("float") << QVariant(2.5) << QStringLiteral("2,5");
        QTest::newRow("float, 15 digits") << QVariant(1.0 / 3.0) << QStringLiteral("0,333333333333333");
        // The percent sign must come through unchanged, so a result text can't be treated as a
        // format pattern.
        QTest::newRow("text") << QVariant(QStringLiteral("klart 100%")) << QStringLiteral("klart 100%");
        QTest::newRow("empty value") << QVariant() << QStringLiteral("<empty>");
        // A type without a conversion gives a fixed text in the log; the call still returns the
        // date itself.
        QTest::newRow("date") << QVariant(QDate(2024, 5, 1)) << QStringLiteral("Unhandled value conversion");
    }
    void resultLine()
    {
        QFETCH(QVariant, result);
        QFETCH(QString, expected);
        TLogCaptureScope scope;
        TMainForm form;
        {
            auto trace = scope.logger->Trace(TrCaller(&form), QStringLiteral("doCount"), TrLogLevel::Debug);
            // LogResult hands its argument back unchanged, so a caller can log a value and return
            // it in one expression.
            QCOMPARE(trace->LogResult(result), result);
        }
        QCOMPARE(scope.Messages(),
                 (QStringList{QStringLiteral("> doCount"), QStringLiteral(" Method result: ") + expected,
                              QStringLiteral("< doCount (0 ms)")}));
        // The result line is written at INFO with the trace's caller, even though the trace itself
        // runs at Debug.
        QVERIFY(scope.Lines().at(1).contains(QStringLiteral("INFO   ] TMainForm ")));
    }

    // A trace that never got a result writes only its enter and exit lines. That differs from
    // logging an invalid QVariant, which does give a line, with "<empty>".
    void noResultNoResultLine()
    {
        TLogCaptureScope scope;
        {
            auto trace = scope.logger->Trace(QStringLiteral("doCount"));
        }
        QCOMPARE(scope.Messages().size(), 2);
    }

    void exitLineUsesValuesCurrentAtTheEnd()
    {
        TLogCaptureScope scope;
        {
            // The enter line is already written with "doFirst" when the setters run, so they can
            // change only the exit line. With no arguments given, the %s in the new message stays
            // as it is.
            auto trace = scope.logger->Trace(QStringLiteral("doFirst"));
            trace->setMessage(QStringLiteral("doSecond %s"));
            trace->setCaller(TrCaller::FromClassName(QStringLiteral("TBookfile")));
            trace->setLogLevel(TrLogLevel::Warning);
        }
        const QString exitLine = scope.Lines().value(1);
        QVERIFY2(exitLine.contains(QStringLiteral("WARNING] TBookfile       | < doSecond %s (0 ms)")),
                 qPrintable(exitLine));
    }

    void dummyTraceDoesNothing()
    {
        TLogCaptureScope scope;
        scope.logger->setEnabled(false);
        // The logger decides here, while disabled, which kind of trace to hand out. Enabling it
        // afterwards must not wake this one.
        auto trace = scope.logger->Trace(QStringLiteral("doWork"));
        scope.logger->setEnabled(true); // enabled again while the do-nothing trace lives
        bool called = false;
        trace->Profile(QStringLiteral("x"), [&] { called = true; });
        trace->Debug(QStringLiteral("d"));
        trace->Exception(QStringLiteral("e"));
        // Even a do-nothing trace returns something usable from Profile, so chained calls need no
        // check for null.
        trace->Profile(QStringLiteral("p"))->Log(QStringLiteral("l"));
        QCOMPARE(trace->LogResult(QStringLiteral("r")), QVariant(QStringLiteral("r")));
        // Destroyed before the checks, so that an exit line written at the end of its life would
        // be seen.
        trace.reset();
        QVERIFY(!called);
        QVERIFY(scope.Lines().isEmpty());
        QCOMPARE(scope.logger->getIndentationLevel(), quint16(0));
    }
};

QTEST_GUILESS_MAIN(TestLogTracer)
#include "tst_LogTracer.moc"
