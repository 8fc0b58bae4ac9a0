// The status line as a screen reader reads it again: the whole line, a
// word, a character, the words before and after, and nothing past its ends.
#include "StatusLine.h"

#include <QAccessible>
#include <QTest>

// Asks the accessible text interface of a status line for the piece at, before and after an
// offset, once per table row. Each row announces the same 15 characters on a new line, so the
// offsets in the table count from the B of "Bok" at 0 to the r of "klar" at 14.
class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void readsByPieces_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const int word = QAccessible::WordBoundary;
        // Spaces are pieces of their own: "Bok" covers 0 to 2, so the piece after it is the space
        // at 3 and not the "2".
        QTest::newRow("first word") << 1 << word << "Bok"
                                    << ""
                                    << " ";
        QTest::newRow("a number") << 4 << word << "2"
                                  << " "
                                  << " ";
        // Offset 13 lies inside "klar", which starts at 11; the answer is the whole word, not the
        // rest of it from the offset.
        QTest::newRow("last word") << 13 << word << "klar"
                                   << " "
                                   << "";
        QTest::newRow("a character") << 4 << int(QAccessible::CharBoundary) << "2"
                                     << " "
                                     << " ";
        QTest::newRow("the line") << 6 << int(QAccessible::LineBoundary) << "Bok 2 av 5 klar"
                                  << ""
                                  << "";
        // The text ends at 15, so offset 40 must give three empty answers, not the nearest word.
        QTest::newRow("past the end") << 40 << word << ""
                                      << ""
                                      << "";
    }
    void readsByPieces()
    {
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(QString, at);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TStatusLine line;
        line.Announce(QStringLiteral("Bok 2 av 5 klar"));
        // Qt keeps the interface in its own cache, so the test does not delete it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&line);
        QVERIFY(face && face->textInterface());
        QAccessibleTextInterface *text = face->textInterface();
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Bok 2 av 5 klar"));
        QCOMPARE(text->characterCount(), 15);
        int start = 0;
        int end = 0;
        const auto type = QAccessible::TextBoundaryType(boundary);
        QCOMPARE(text->textAtOffset(offset, type, &start, &end), at);
        // The end offset is the first character not included: "2" at offset 4 gives 4 and 5. With
        // no piece there is no range to read back.
        if (!at.isEmpty())
            QCOMPARE(text->text(start, end), at);
        QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), before);
        QCOMPARE(text->textAfterOffset(offset, type, &start, &end), after);
    }
};

QTEST_MAIN(TestStatusLine)
#include "tst_StatusLine.moc"
