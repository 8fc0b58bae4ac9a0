// Text, GUID and integer helpers: emptiness after trimming, cutting and
// copying up to a substring, 1-based positions, comparisons under the user's
// locale (Swedish here).
#include "rCommonRttiTypes.h"
#include "rTypesHelpers.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestTypesHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, ahead of all others. The default locale applies to the whole
    // process and stays Swedish until the program ends.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void emptiness_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("nothing") << QString() << true << QString();
        QTest::newRow("blanks") << QStringLiteral("   ") << true << QString();
        QTest::newRow("tabs and line breaks") << QStringLiteral("\t\r\n \t") << true << QString();
        // A hex escape takes in all hex digits that follow it, so the backslash and the blank are
        // what end the two escapes here.
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f ") << true << QString();
        // This is a string of length one holding code 0, not a null string, and it still counts as
        // empty.
        QTest::newRow("NUL") << QString(QChar(0)) << true << QString();
        QTest::newRow("text inside blanks") << QStringLiteral(" \tbok 1\n") << false << QStringLiteral("bok 1");
        // Only codes up to 32 are trimmed: a no-break space is text.
        QTest::newRow("no-break space") << QStringLiteral("\u00a0") << false << QStringLiteral("\u00a0");
        // Code 33 is the first one that is kept, the neighbour of the blank at 32.
        QTest::newRow("code 33") << QStringLiteral(" ! ") << false << QStringLiteral("!");
    }
    void emptiness()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QFETCH(QString, trimmed);
        QCOMPARE(IsEmpty(text), empty);
        QCOMPARE(IsNotEmpty(text), !empty);
        QCOMPARE(Trim(text, true), trimmed);
        // The second argument of Trim makes no difference for these rows.
        QCOMPARE(Trim(text, false), trimmed);
        // IfEmpty decides on the trimmed text but returns the original: " \tbok 1\n" comes back
        // with its blanks.
        QCOMPARE(IfEmpty(text, QStringLiteral("ersatt")), empty ? QStringLiteral("ersatt") : text);
        // The reverse case: a text of three blanks is returned as three blanks, not as an empty
        // string.
        QCOMPARE(IfNotEmpty(text, QStringLiteral("ersatt")), empty ? text : QStringLiteral("ersatt"));
    }

    void contains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<bool>("expected");
        QTest::newRow("other case") << QStringLiteral("xaBy") << QStringLiteral("Ab") << true;
        QTest::newRow("Swedish letters") << QStringLiteral("BÅTEN") << QStringLiteral("åt") << true;
        QTest::newRow("empty") << QStringLiteral("abc") << QString() << true;
        // A search text of nothing but blanks is treated like an empty one and is found in any
        // text of these rows, even in an empty one.
        QTest::newRow("blank") << QStringLiteral("abc") << QStringLiteral(" \t") << true;
        QTest::newRow("blank in empty text") << QString() << QStringLiteral(" ") << true;
        QTest::newRow("not there") << QStringLiteral("abc") << QStringLiteral("d") << false;
        // Only an all-blank text counts as empty; otherwise blanks are searched.
        QTest::newRow("blank kept") << QStringLiteral("abc") << QStringLiteral(" b") << false;
        QTest::newRow("longer than text") << QStringLiteral("ab") << QStringLiteral("abc") << false;
    }
    void contains()
    {
        QFETCH(QString, text);
        QFETCH(QString, sub);
        QFETCH(bool, expected);
        QCOMPARE(Contains(text, sub), expected);
    }

    void copy_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // Length 0 means everything up to the end, so it cannot be used to ask for no characters.
        QTest::newRow("from 3 to the end") << 3 << 0 << QStringLiteral("cdef");
        QTest::newRow("from 1, two") << 1 << 2 << QStringLiteral("ab");
        // A length beyond the end is cut down: from position 5 only "ef" is left of the six
        // characters.
        QTest::newRow("past the end") << 5 << 10 << QStringLiteral("ef");
        QTest::newRow("last") << 6 << 0 << QStringLiteral("f");
        QTest::newRow("after the last") << 7 << 0 << QString();
        // Position 0 is moved to 1 without shortening the length, so two characters come back and
        // not one.
        QTest::newRow("position 0 counts as 1") << 0 << 2 << QStringLiteral("ab");
        // Unlike 0, a negative length gives an empty text.
        QTest::newRow("negative length") << 2 << -1 << QString();
    }
    void copy()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(Copy(QStringLiteral("abcdef"), start, length), expected);
    }

    void cutAndCopyTo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("left"); // what CutTo leaves in the text
        QTest::newRow("extension") << QStringLiteral("book.zip") << QStringLiteral(".zip") << false
                                   << QStringLiteral("book") << QString();
        QTest::newRow("extension inclusive")
            << QStringLiteral("book.zip") << QStringLiteral(".zip") << true << QStringLiteral("book.zip") << QString();
        QTest::newRow("hours") << QStringLiteral("2h30m") << QStringLiteral("h") << false << QStringLiteral("2")
                               << QStringLiteral("30m");
        QTest::newRow("hours inclusive") << QStringLiteral("2h30m") << QStringLiteral("h") << true
                                         << QStringLiteral("2h") << QStringLiteral("30m");
        QTest::newRow("two-character separator") << QStringLiteral("ab::cd") << QStringLiteral("::") << false
                                                 << QStringLiteral("ab") << QStringLiteral("cd");
        QTest::newRow("first occurrence")
            << QStringLiteral("a-b-c") << QStringLiteral("-") << false << QStringLiteral("a") << QStringLiteral("b-c");
        QTest::newRow("case-sensitive") << QStringLiteral("2H30m") << QStringLiteral("h") << false
                                        << QStringLiteral("2H30m") << QString();
        QTest::newRow("not there") << QStringLiteral("book") << QStringLiteral(".zip") << true << QStringLiteral("book")
                                   << QString();
        QTest::newRow("empty separator") << QStringLiteral("book") << QString() << false << QStringLiteral("book")
                                         << QString();
        QTest::newRow("at the start") << QStringLiteral("::x") << QStringLiteral("::") << false << QString()
                                      << QStringLiteral("x");
    }
    void cutAndCopyTo()
    {
        QFETCH(QString, text);
        QFETCH(QString, sub);
        QFETCH(bool, inclusive);
        QFETCH(QString, result);
        QFETCH(QString, left);
        QCOMPARE(CopyTo(text, sub, inclusive), result);
        QString cut = text;
        QCOMPARE(CutTo(cut, sub, inclusive), result);
        QCOMPARE(cut, left);
    }

    void equals_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("anyCase");
        QTest::newRow("program name") << QStringLiteral("ABC.EXE") << QStringLiteral("abc.exe") << false << true;
        QTest::newRow("same") << QStringLiteral("abc") << QStringLiteral("abc") << true << true;
        QTest::newRow("Swedish letters") << QStringLiteral("ÅSA ÖBERG") << QStringLiteral("åsa öberg") << false << true;
        QTest::newRow("accent matters") << QStringLiteral("e") << QStringLiteral("é") << false << false;
        QTest::newRow("å is not a") << QStringLiteral("å") << QStringLiteral("a") << false << false;
        QTest::newRow("different") << QStringLiteral("abc") << QStringLiteral("abd") << false << false;
        QTest::newRow("empty and blank") << QString() << QStringLiteral(" ") << false << false;
    }
    void equals()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, exact);
        QFETCH(bool, anyCase);
        QCOMPARE(Equals(a, b, false), exact);
        QCOMPARE(Equals(a, b), exact);
        QCOMPARE(Equals(a, b, true), anyCase);
        QCOMPARE(InArray(a, {QStringLiteral("x"), b}), anyCase);
    }

    void inArrayEmpty() { QVERIFY(!InArray(QStringLiteral("a"), {})); }

    void editing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted") << "Quoted" << QStringLiteral("it's") << QString() << QString()
                                << QStringLiteral("'it''s'");
        QTest::newRow("quoted empty") << "Quoted" << QString() << QString() << QString() << QStringLiteral("''");
        QTest::newRow("remove all") << "Remove" << QStringLiteral("a.b.c") << QStringLiteral(".") << QString()
                                    << QStringLiteral("abc");
        QTest::newRow("remove case-sensitive")
            << "Remove" << QStringLiteral("aAa") << QStringLiteral("a") << QString() << QStringLiteral("A");
        QTest::newRow("remove nothing") << "Remove" << QStringLiteral("abc") << QString() << QString()
                                        << QStringLiteral("abc");
        QTest::newRow("replace all") << "Replace" << QStringLiteral("a-b-c") << QStringLiteral("-")
                                     << QStringLiteral("::") << QStringLiteral("a::b::c");
        QTest::newRow("replace case-sensitive")
            << "Replace" << QStringLiteral("Hh") << QStringLiteral("h") << QStringLiteral(":") << QStringLiteral("H:");
        QTest::newRow("replace empty search")
            << "Replace" << QStringLiteral("abc") << QString() << QStringLiteral("x") << QStringLiteral("abc");
        QTest::newRow("lower Swedish") << "ToLower" << QStringLiteral("ÅÄÖ ABC") << QString() << QString()
                                       << QStringLiteral("åäö abc");
        QTest::newRow("if true") << "IfTrue1" << QStringLiteral("ignored") << QStringLiteral("ja")
                                 << QStringLiteral("nej") << QStringLiteral("ja");
        QTest::newRow("if false") << "IfTrue0" << QStringLiteral("ignored") << QStringLiteral("ja")
                                  << QStringLiteral("nej") << QStringLiteral("nej");
        QTest::newRow("length counts UTF-16 units")
            << "Length" << QStringLiteral("å😀") << QString() << QString() << QStringLiteral("3");
    }
    void editing()
    {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        QString actual;
        if (op == QLatin1String("Quoted"))
            actual = Quoted(text);
        else if (op == QLatin1String("Remove"))
            actual = Remove(text, a);
        else if (op == QLatin1String("Replace"))
            actual = Replace(text, a, b);
        else if (op == QLatin1String("ToLower"))
            actual = ToLower(text);
        else if (op.startsWith(QLatin1String("IfTrue")))
            actual = IfTrue(text, op.endsWith(QLatin1Char('1')), a, b);
        else if (op == QLatin1String("Length"))
            actual = QString::number(Length(text));
        QCOMPARE(actual, expected);
    }

    void add()
    {
        QString text = QStringLiteral("bok");
        QCOMPARE(Add(text, QStringLiteral(".zip"), true), QStringLiteral("bok.zip"));
        // Add changes the variable and also returns it. This call therefore starts from "bok.zip",
        // and false puts the new part in front.
        QCOMPARE(Add(text, QStringLiteral("01 "), false), QStringLiteral("01 bok.zip"));
        QCOMPARE(text, QStringLiteral("01 bok.zip"));
    }

    void guids()
    {
        // The hex digits come out in upper case and the braces are kept.
        QCOMPARE(TGUIDHelper::AsString(QUuid(QStringLiteral("{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}"))),
                 QStringLiteral("{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}"));
        // Anchored at both ends and limited to A-F, so lower-case digits or extra characters fail.
        // It is static and built only once.
        static const QRegularExpression shape(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QUuid guid = TGUIDHelper::NewGuid();
            QCOMPARE(guid.version(), QUuid::Random);
            const QString text = TGUIDHelper::AsString(guid);
            QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
            seen.insert(text);
        }
        // The set drops duplicates, so 200 entries after 200 rounds mean that no GUID was
        // repeated.
        QCOMPARE(seen.size(), 200);
    }

    void integers()
    {
        int value = 5;
        QCOMPARE(TIntegerHelper::Inc(value, 3), 8);
        QCOMPARE(value, 8);
        // A negative amount counts down: 8 - 10 gives -2, both as the return value and in the
        // variable.
        QCOMPARE(TIntegerHelper::Inc(value, -10), -2);
        QCOMPARE(value, -2);
    }

    void typeNames()
    {
        const auto &dict = CommonRttiTypesDict();
        const QStringList expectedNames = {"TGUID",  "TDate",   "TDateTime", "TTime",
                                           "string", "Integer", "Double",    "Boolean"};
        const QList<TCommonRttiTypeEnum> expectedKinds = {
            TCommonRttiTypeEnum::ctypGuid,  TCommonRttiTypeEnum::ctypDate,   TCommonRttiTypeEnum::ctypDateTime,
            TCommonRttiTypeEnum::ctypTime,  TCommonRttiTypeEnum::ctypString, TCommonRttiTypeEnum::ctypInteger,
            TCommonRttiTypeEnum::ctypFloat, TCommonRttiTypeEnum::ctypBoolean};
        QStringList names;
        QList<TCommonRttiTypeEnum> kinds;
        for (const auto &[name, kind] : dict.Entries()) {
            names << name;
            kinds << kind;
        }
        QCOMPARE(names, expectedNames);
        QCOMPARE(kinds, expectedKinds);
        QCOMPARE(dict.TryGetValue(QStringLiteral("Double")), std::optional(TCommonRttiTypeEnum::ctypFloat));
        QVERIFY(!dict.ContainsKey(QStringLiteral("String"))); // names compare exactly
        QVERIFY(!dict.ContainsKey(QStringLiteral("Unknown")));
        QCOMPARE(&CommonRttiTypesDict(), &dict);
    }
};

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestTypesHelpers)
#include "tst_rTypesHelpers.moc"
