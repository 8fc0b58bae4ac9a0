// The format expander: directives, argument kinds, the locale's decimal
// separator, and failures that fall back to the raw pattern in log messages.
#include "rFormat.h"
#include "rLogMessage.h"

#include <QLocale>
#include <QTest>

#include <limits>

// Lets the argument lists travel through QVariant, which is how addColumn() and QFETCH store and
// fetch them.
Q_DECLARE_METATYPE(TVarRecArray)

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each row, also after a failed one, because the default locale set by expands() is
    // shared by the whole process.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void expands_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<TVarRecArray>("args");
        QTest::addColumn<QString>("expected");

        const QString sv = QStringLiteral("sv_SE");
        const QString c = QStringLiteral("C");
        // The parameter type lets each row write its arguments as a braced list, which operator<<
        // would not accept.
        auto row = [](const char *AName, const QString &ALocale, const char *APattern, TVarRecArray AArgs,
                      const QString &AExpected) {
            QTest::newRow(AName) << ALocale << QString::fromUtf8(APattern) << AArgs << AExpected;
        };
        row("text", c, "%s av %s (%s)\r\n", {"Boken", "Ann", "CA123"}, QStringLiteral("Boken av Ann (CA123)\r\n"));
        row("character", c, "[%s]", {QChar(u'x')}, QStringLiteral("[x]"));
        row("std string and utf-8", c, "%s", {std::string("Åsa")}, QStringLiteral("Åsa"));
        row("min digits", c, "%.2d - ", {7}, QStringLiteral("07 - "));
        row("min digits exceeded", c, "%.2d - ", {100}, QStringLiteral("100 - "));
        // The precision counts digits only, so the sign comes on top: three digits and a minus.
        row("negative min digits", c, "%.3d", {-5}, QStringLiteral("-005"));
        row("width right", c, "%6d|", {4711}, QStringLiteral("  4711|"));
        row("width left", c, "%-6d|", {42}, QStringLiteral("42    |"));
        row("width smaller than value", c, "%2d", {123456}, QStringLiteral("123456"));
        // Argument 1, counting from 0, aligned left in a width of 7 and cut at 7 characters:
        // "INFO" gets three blanks, and "EXCEPTION" in the next row loses its last two letters.
        row("index with cut and fill", c, "%1:-7.7s|", {"x", "INFO"}, QStringLiteral("INFO   |"));
        row("index cuts long text", c, "%1:-7.7s|", {"x", "EXCEPTION"}, QStringLiteral("EXCEPTI|"));
        // A directive without an index takes the argument after the one used last. After %0 that
        // is argument 1, so "b" comes twice and "c" is not used.
        row("index then next", c, "%1:s %0:s %s", {"a", "b", "c"}, QStringLiteral("b a b"));
        // Arguments are picked out of order: 0, 4, 2, 1 and 3. The number is filled to 6 places
        // from the left, and "TMainForm", 9 characters long, gets 6 blanks after it.
        row("header pattern", c, "[%0:s %4:s %2:6d %1:-7.7s] %3:-15.15s|",
            {"T", "INFO", qint64(4711), "TMainForm", "rLog"},
            QStringLiteral("[T rLog   4711 INFO   ] TMainForm      |"));
        row("int64 limits", c, "%d %d", {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()},
            QStringLiteral("9223372036854775807 -9223372036854775808"));
        row("unsigned 64", c, "%d", {std::numeric_limits<quint64>::max()}, QStringLiteral("18446744073709551615"));
        row("hex", c, "%x %.4x", {255, 255}, QStringLiteral("FF 00FF"));
        // The type of the argument sets the length for negative numbers: 8 digits for an int, 16
        // for a qint64.
        row("hex negative 32", c, "%x", {-1}, QStringLiteral("FFFFFFFF"));
        row("hex negative 64", c, "%x", {qint64(-1)}, QStringLiteral("FFFFFFFFFFFFFFFF"));
        row("float default two decimals", sv, "%f", {1.5}, QStringLiteral("1,50"));
        row("float one decimal", sv, "%.1f %s", {7.4, "Gb"}, QStringLiteral("7,4 Gb"));
        row("float c locale", c, "%.1f", {7.4}, QStringLiteral("7.4"));
        // 2.5, 1.25 and -0.125 are exact in binary, so these rows test true halves. Rounding to
        // even would give 2 and 1,2 here.
        row("float no decimals", sv, "%.0f", {2.5}, QStringLiteral("3"));
        row("float half rounds away from zero", sv, "%.1f", {1.25}, QStringLiteral("1,3"));
        row("float negative half", sv, "%.2f", {-0.125}, QStringLiteral("-0,13"));
        row("float carry into whole", sv, "%.1f", {9.96}, QStringLiteral("10,0"));
        // A value that rounds to zero loses its minus sign.
        row("float rounds to zero", sv, "%.1f", {-0.04}, QStringLiteral("0,0"));
        // 1e20 is more than a 64-bit integer can hold, so the whole part cannot be formatted by
        // way of one.
        row("float large", c, "%.0f", {1e20}, QStringLiteral("100000000000000000000"));
        row("float width", sv, "%8.2f|", {3.14159}, QStringLiteral("    3,14|"));
        // Only the decimal separator comes from the locale; Swedish grouping of thousands must not
        // appear.
        row("float no group separator", sv, "%.0f", {1234567.0}, QStringLiteral("1234567"));
        row("percent", c, "100%% sure", {}, QStringLiteral("100% sure"));
        row("upper-case types", c, "%S=%D", {"a", 1}, QStringLiteral("a=1"));
        row("variant integer", c, "%d/%s", {QVariant(5), QVariant(QStringLiteral("v"))}, QStringLiteral("5/v"));
        row("variant float", sv, "%.1f", {QVariant(2.25)}, QStringLiteral("2,3"));
        // Arguments left over are ignored, whereas too few make the expansion fail.
        row("no directives", c, "plain text", {1, 2}, QStringLiteral("plain text"));
    }
    void expands()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(TVarRecArray, args);
        QFETCH(QString, expected);
        // rFormat takes no locale argument and follows the default one, so it has to be set before
        // the calls.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(rFormat(pattern, args), expected);
        QCOMPARE(rTryFormat(pattern, args), std::optional<QString>(expected));
    }

    void fails_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<TVarRecArray>("args");
        auto row = [](const char *AName, const char *APattern, TVarRecArray AArgs) {
            QTest::newRow(AName) << QString::fromUtf8(APattern) << AArgs;
        };
        row("d with text", "%d books", {"many"});
        // Kinds are not converted: %s refuses an integer, and %f in the next row does too.
        row("s with integer", "%s", {42});
        row("f with integer", "%.1f", {42});
        row("x with float", "%x", {1.5});
        row("boolean", "%s", {true});
        row("object", "%s", {TrCaller::FromClassName(QStringLiteral("TMainForm"))});
        row("null variant", "%s", {QVariant()});
        row("missing argument", "%s and %s", {"one"});
        row("no arguments", "%s", {});
        row("index beyond list", "%3:s", {"a", "b"});
        // %2 uses the last of the three arguments, so the plain %s after it asks for argument 3,
        // which does not exist.
        row("next after index beyond list", "%2:s %s", {"a", "b", "c"});
        row("percent and blank", "50% off", {});
        row("lone percent at end", "50%", {});
        row("unknown type", "%q", {1});
        // The dash has to come before the width, as in "%-6d".
        row("dash after width", "%5-d", {1});
        row("colon without index", "%:s", {"a"});
        row("unterminated directive", "%1:-7.", {"a", "b"});
        row("huge width", "%70000d", {1});
        // The number is beyond the signed 64-bit range, so reading the digits must end in a format
        // error and not in a wrapped value.
        row("huge precision", "%.99999999999999999999d", {1});
    }
    void fails()
    {
        QFETCH(QString, pattern);
        QFETCH(TVarRecArray, args);
        // The same failure has two forms: rTryFormat returns nullopt and rFormat throws
        // ErFormatError.
        QCOMPARE(rTryFormat(pattern, args), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(ErFormatError, rFormat(pattern, args));
        // A log message falls back to its raw pattern.
        const TrLogMessage message(TrCaller(), pattern, args, TrLogLevel::Information);
        QCOMPARE(message.getFormattedMessage(), pattern);
    }

    void messageOwnsItsArguments()
    {
        QString title = QStringLiteral("Boken");
        std::string path = "/tmp/a.zip";
        // c_str() passes a bare pointer into path. The message has to copy the characters, as the
        // two changes below would otherwise show up in its text.
        const TrLogMessage message(TrCaller(), QStringLiteral("%s %s"), {title, path.c_str()}, TrLogLevel::Debug);
        title[0] = u'X';
        path.assign("overwritten, longer than before");
        QCOMPARE(message.getFormattedMessage(), QStringLiteral("Boken /tmp/a.zip"));
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_Format.moc"
