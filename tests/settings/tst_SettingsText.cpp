// The text of the settings file: string escaping, the fixed object layout and
// the byte encodings written and accepted.
#include "SettingsText.h"
#include "Windows1252.h"

#include <QTest>

using Members = QList<QPair<QString, QString>>;

// Checks the settings text functions purely in memory, with no settings file involved. Each slot
// ending in _data fills a table, and Qt Test runs the slot of the same name once per row, so a new
// case needs only a new row. Expected values are spelled out character by character or byte by
// byte, which pins the exact output and not just an equivalent one. The last test has no table and
// sends all 256 byte values through decoding and back.
class TestSettingsText : public QObject
{
    Q_OBJECT
private slots:
    void quote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
        QTest::newRow("quotation mark") << QStringLiteral("a\"b") << QStringLiteral("\"a\\\"b\"");
        // Every backslash is doubled, the last one too; left single, it would escape the closing
        // quotation mark and the string would not end there.
        QTest::newRow("windows path") << QStringLiteral("C:\\Users\\Åsa\\")
                                      << QStringLiteral("\"C:\\\\Users\\\\Åsa\\\\\"");
        QTest::newRow("named controls") << QStringLiteral("\b\t\n\f\r") << QStringLiteral("\"\\b\\t\\n\\f\\r\"");
        QTest::newRow("other controls") << QString(QChar(0)) + QChar(0x01) + QChar(0x1B) + QChar(0x1F)
                                        << QStringLiteral("\"\\u0000\\u0001\\u001b\\u001f\"");
        // Neither the slash nor 0x7F is escaped. The space after \x7f also ends that hex escape in
        // the source.
        QTest::newRow("unchanged") << QStringLiteral("/x/y\x7f €Ωé") << QStringLiteral("\"/x/y\x7f €Ωé\"");
        // A lone surrogate has no UTF-8 form and is escaped; a pair stays as
        // it is, also where a lone half stands right beside it.
        QTest::newRow("lone high surrogate")
            << QStringLiteral("b") + QChar(0xD800) + u'c' << QStringLiteral("\"b\\ud800c\"");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDFFF)) << QStringLiteral("\"\\udfff\"");
        QTest::newRow("surrogate pair") << QStringLiteral("🎧") << QStringLiteral("\"🎧\"");
        // Both halves are present but in the wrong order, so they form no pair and each is escaped
        // by itself.
        QTest::newRow("low before high") << QString(QChar(0xDC00)) + QChar(0xDBFF)
                                         << QStringLiteral("\"\\udc00\\udbff\"");
        // The headphone character is D83C DFA7, so the text holds D83C D83C DFA7. The first D83C
        // is followed by another high half and is escaped; the second still pairs up.
        QTest::newRow("high, then a pair")
            << QString(QChar(0xD83C)) + QStringLiteral("🎧") << QStringLiteral("\"\\ud83c🎧\"");
    }
    void quote()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QuoteSettingsString(text), expected);
    }

    void layout_data()
    {
        QTest::addColumn<Members>("members");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << Members{{QStringLiteral("a"), QStringLiteral("true")}}
                             << QStringLiteral("{\r\n  \"a\":true\r\n}");
        // Values go in as finished text, which is why "x" brings its own quotation marks; only the
        // names are quoted here. Commas stand between members, and no line break follows the
        // closing brace.
        QTest::newRow("three") << Members{{QStringLiteral("s"), QStringLiteral("\"x\"")},
                                          {QStringLiteral("b"), QStringLiteral("false")},
                                          {QStringLiteral("c"), QStringLiteral("true")}}
                               << QStringLiteral("{\r\n  \"s\":\"x\",\r\n  \"b\":false,\r\n  \"c\":true\r\n}");
    }
    void layout()
    {
        QFETCH(Members, members);
        QFETCH(QString, expected);
        QCOMPARE(FormatSettingsObject(members), expected);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << QStringLiteral("{\"a\":1}") << QByteArray("{\"a\":1}");
        // The literal is split after \xF6 because a hex escape takes in every hex digit that
        // follows, and the c of "cker" is one.
        QTest::newRow("latin letters") << QStringLiteral("Böcker åÄ")
                                       << QByteArray("B\xF6"
                                                     "cker \xE5\xC4");
        // The skipped bytes 81, 8D, 8F, 90 and 9D have no printable character in windows-1252.
        QTest::newRow("high range") << QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")
                                    << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
                                                  "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F");
        // One character beyond windows-1252 turns the whole text into UTF-8,
        // the letters that would have fitted included.
        QTest::newRow("cyrillic") << QStringLiteral("ö книги")
                                  << QByteArray("\xEF\xBB\xBF\xC3\xB6 "
                                                "\xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8");
        QTest::newRow("greek") << QStringLiteral("Ω") << QByteArray("\xEF\xBB\xBF\xCE\xA9");
        // Byte 0x80 already means € there, so U+0080 cannot be written as that byte without being
        // read back as €; it forces UTF-8.
        QTest::newRow("c1 control defined in 1252") << QString(QChar(0x80)) << QByteArray("\xEF\xBB\xBF\xC2\x80");
        QTest::newRow("supplementary plane") << QStringLiteral("🎧") << QByteArray("\xEF\xBB\xBF\xF0\x9F\x8E\xA7");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(EncodeSettingsText(text), expected);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows-1252") << QByteArray("\xE5\x80\x9F") << QStringLiteral("å€Ÿ");
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF\xC3\xA5\xE2\x82\xAC") << QStringLiteral("å€");
        // The length 6 is needed because the bytes contain zeros; without it the array would end
        // at the first one, after three bytes.
        QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE{\0\xE5\0", 6) << QStringLiteral("{å");
        QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF\0{\0\xE5", 6) << QStringLiteral("{å");
        QTest::newRow("second mark is text")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QString(QChar(0xFEFF)) + u'x';
        // Without a mark the bytes are read as windows-1252 even when they are valid UTF-8: C3 A5
        // gives two characters, not å.
        QTest::newRow("utf-8 without mark") << QByteArray("\xC3\xA5") << QStringLiteral("Ã¥");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(DecodeSettingsText(bytes), expected);
    }

    // Whatever bytes a file without a mark holds, it is written back as it was.
    void everyByteRoundTrips()
    {
        QByteArray all;
        // The counter is an int because an 8-bit one could never reach 256 and the loop would not
        // end.
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = DecodeWindows1252(all);
        // One character per byte: none dropped, none merged.
        QCOMPARE(text.size(), 256);
        QCOMPARE(EncodeWindows1252(text).value_or(QByteArray("not encodable")), all);
        // The decoded text must also stay clear of the UTF-8 branch, which would put a mark in
        // front and change the bytes.
        QCOMPARE(EncodeSettingsText(text), all);
    }
};

QTEST_GUILESS_MAIN(TestSettingsText)
#include "tst_SettingsText.moc"
