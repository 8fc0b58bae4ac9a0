// The order of the book list: display order, numbering and the drop rule.
#include "BookOrder.h"
#include "LogCapture.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {

// "A1 B2 C3": books A, B, C with those order numbers, added in that order.
void fill(TBookTable &ATable, const QString &ABooks)
{
    for (const QString &b : ABooks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TBookRecord r;
        // The title equals the id, so where numbers are equal and the title decides, the expected
        // order can be read directly from the ids.
        r.id = b.left(1);
        r.title = b.left(1);
        r.order = b.mid(1).toInt();
        r.state = int(TFileState::Available);
        ATable.Append(r);
    }
}

// Gives -1 when no row has the id, so a misspelt id in a test row doesn't dereference null.
int recIdOf(const TBookTable &ATable, const QString &AId)
{
    const TBookRecord *row = ATable.FindById(AId);
    return row ? row->RecId : -1;
}

// "A1 B2 C3" again, in the table's row order.
QString numbers(const TBookTable &ATable)
{
    QStringList out;
    for (const TBookRecord &r : ATable.Rows())
        out << r.id + QString::number(r.order);
    return out.join(QLatin1Char(' '));
}

// Joins the ids in display order. BookListOrder yields RecIds, and each is looked up again because
// the rows themselves stay where they are; compare `numbers`, which follows the row order.
QString shown(const TBookTable &ATable)
{
    QString out;
    for (const int recId : BookListOrder(ATable))
        out += ATable.FindByRecId(recId)->id;
    return out;
}

} // namespace

// Each test fills its own table. What they share is the process-wide default locale, set before
// the first test, and the logger.
class TestBookOrder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. Without it the order of titles would depend
    // on the locale of the machine running the test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void displayOrder_data()
    {
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("shown");
        QTest::newRow("by number") << "C3 A1 B2"
                                   << "ABC";
        // B and C share number 1, so their titles put B first although C was added first. A has
        // number 2 and comes last.
        QTest::newRow("equal numbers by title") << "C1 B1 A2"
                                                << "BCA";
    }

    void displayOrder()
    {
        QFETCH(QString, books);
        QFETCH(QString, shown);
        TBookTable table;
        fill(table, books);
        // The fetched variable hides the function of the same name, hence the leading `::`.
        QCOMPARE(::shown(table), shown);
    }

    // No order number is set, so all four books have 0 and the title alone decides. Swedish puts
    // Å, Ä, Ö after Z in that sequence; by plain character codes Ärlig would come before Åska.
    void titlesSortUnderTheLocale()
    {
        TBookTable table;
        for (const QString &title :
             {QStringLiteral("Ödet"), QStringLiteral("Zebra"), QStringLiteral("Ärlig"), QStringLiteral("Åska")}) {
            TBookRecord r;
            r.id = title;
            r.title = title;
            table.Append(r);
        }
        QStringList titles;
        for (const int recId : BookListOrder(table))
            titles << table.FindByRecId(recId)->title;
        QCOMPARE(titles.join(QLatin1Char(' ')), QStringLiteral("Zebra Åska Ärlig Ödet"));
    }

    // Numbering follows the table's row order, not the display order.
    void numbering_data()
    {
        QTest::addColumn<QString>("books");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("numbers");
        // The old numbers 5, 2, 9, 1 have no influence: in an unsorted table the rows are simply
        // counted from the top.
        QTest::newRow("order of addition") << "A5 B2 C9 D1" << false << "A1 B2 C3 D4";
        // D arrives with number 1 in a sorted table and is placed after A, which has the same
        // number. Counting A, D, B, C then gives 1 to 4.
        QTest::newRow("sorted table, new book numbered 1") << "A1 B2 C3 D1" << true << "A1 D2 B3 C4";
        QTest::newRow("gaps closed") << "A2 B7 C7" << true << "A1 B2 C3";
    }

    void numbering()
    {
        QFETCH(QString, books);
        QFETCH(bool, sorted);
        QFETCH(QString, numbers);
        TBookTable table;
        const QStringList list = books.split(QLatin1Char(' '));
        // The last book is held back until after the optional sort, so that it's added to a table
        // that already keeps its order.
        fill(table, list.mid(0, list.size() - 1).join(QLatin1Char(' ')));
        if (sorted)
            table.SortByOrder();
        fill(table, list.last());
        // Created after the rows are added, so it counts the numbering alone. Several rows may
        // change, but listeners must hear of it once.
        QSignalSpy spy(&table, &TBookTable::Changed);
        TBookOrder(table).doAdjustSortOrder();
        QCOMPARE(::numbers(table), numbers);
        QCOMPARE(spy.count(), 1);
    }

    // The dragged book takes the target's number, and every other book with that number or a
    // higher one moves up by one. Numbers below the target's stay, and gaps aren't closed.
    void drop_data()
    {
        QTest::addColumn<QString>("books");
        QTest::addColumn<bool>("customSorting");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target"); // empty: not dropped on a row
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("shown");

        QTest::newRow("C on A") << "A1 B2 C3" << true << "C"
                                << "A"
                                << "A2 B3 C1"
                                << "CAB";
        // A takes 3 and C goes from 3 to 4, while B keeps 2. A thus lands just before C, and
        // number 1 is left unused.
        QTest::newRow("A on C") << "A1 B2 C3" << true << "A"
                                << "C"
                                << "A3 B2 C4"
                                << "BAC";
        QTest::newRow("A on B") << "A1 B2 C3" << true << "A"
                                << "B"
                                << "A2 B3 C4"
                                << "ABC";
        // Even here the rule is carried out: B keeps its 2, and C still moves from 3 to 4. The
        // display order doesn't change.
        QTest::newRow("on itself") << "A1 B2 C3" << true << "B"
                                   << "B"
                                   << "A1 B2 C4"
                                   << "ABC";
        QTest::newRow("custom sorting off") << "A1 B2 C3" << false << "C"
                                            << "A"
                                            << "A1 B2 C3"
                                            << "ABC";
        QTest::newRow("below the last row") << "A1 B2 C3" << true << "A"
                                            << ""
                                            << "A1 B2 C3"
                                            << "ABC";
        // B's number 1 is shared by A, B and C, so all three move to 2 and D, now 1, comes before
        // them all.
        QTest::newRow("equal numbers all move") << "A1 B1 C1 D2" << true << "D"
                                                << "B"
                                                << "A2 B2 C2 D1"
                                                << "DABC";
        // A takes 2, and both B and C move to 3. A therefore ends up ahead of B as well, although
        // it was dropped on C.
        QTest::newRow("onto a book of equal number") << "A1 B2 C2" << true << "A"
                                                     << "C"
                                                     << "A2 B3 C3"
                                                     << "ABC";
    }

    void drop()
    {
        QFETCH(QString, books);
        QFETCH(bool, customSorting);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, numbers);
        QFETCH(QString, shown);
        TBookTable table;
        fill(table, books);
        // Stays without a value when the row names no target, which is how a drop outside the rows
        // is passed on.
        std::optional<int> targetRecId;
        if (!target.isEmpty())
            targetRecId = recIdOf(table, target);
        TBookOrder(table).doCustomSortingDragDrop(customSorting, recIdOf(table, source), targetRecId);
        QCOMPARE(::numbers(table), numbers);
        QCOMPARE(::shown(table), shown);
    }

    void dropOfAVanishedBookChangesNothing()
    {
        TBookTable table;
        fill(table, QStringLiteral("A1 B2 C3"));
        // The RecId is fetched while C still exists; after the deletion it refers to no row, as
        // when a book disappears during a drag.
        const int gone = recIdOf(table, QStringLiteral("C"));
        table.DeleteRecId(gone);
        const auto log = std::make_shared<TLogCaptureProvider>();
        // The level and the capturing provider must be in place before the drop, or its message
        // would be missed.
        Logger()->setLogLevel(TrLogLevel::Debug);
        Logger()->AddProvider(log);
        QVERIFY(!TBookOrder(table).doCustomSortingDragDrop(true, gone, recIdOf(table, QStringLiteral("A"))));
        QCOMPARE(::numbers(table), QStringLiteral("A1 B2"));
        QStringList messages;
        for (const QString &line : log->Lines())
            messages << LogMessagePart(line);
        // Exactly one captured line must contain the text. If not, all the messages are printed
        // with the failure.
        QVERIFY2(messages.filter(QStringLiteral("Couldn't find target record")).size() == 1,
                 qPrintable(messages.join(u'\n')));
    }

    // In a table a copy run has sorted, the moved rows take their places.
    void dropInASortedTable()
    {
        TBookTable table;
        fill(table, QStringLiteral("A1 B2 C3"));
        // Sorting first makes the difference: the same drop in an unsorted table leaves the rows
        // as "A2 B3 C1", whereas here C also moves to the top.
        table.SortByOrder();
        TBookOrder(table).doCustomSortingDragDrop(true, recIdOf(table, QStringLiteral("C")),
                                                  recIdOf(table, QStringLiteral("A")));
        QCOMPARE(::numbers(table), QStringLiteral("C1 A2 B3"));
    }
};

QTEST_GUILESS_MAIN(TestBookOrder)
#include "tst_BookOrder.moc"
