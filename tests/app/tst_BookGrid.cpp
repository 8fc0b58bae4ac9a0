// The book grid: its columns and widths, the texts of its cells under a
// Swedish locale, grey rows with their hint, marking by click and Space,
// the clipboard lines, and the repaint once per change of the table.
#include "BookGridModel.h"
#include "BookGridView.h"
#include "BookRecords.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a record through the shared helper and then marks it, whatever its state. Tests that
// count marks start from every row selected, and an unavailable book is selected in the table too,
// which is what lets them check that the model does not show or count such a mark.
TBookRecord Book(const QString &AId, const QString &ATitle, const QString &AAuthor, int AOrder,
                 TFileState AState = TFileState::Available)
{
    TBookRecord row = testsupport::BookRecord(AId, ATitle, AAuthor, AOrder, AState);
    row.narrator = QStringLiteral("Bo Uppläsare");
    row.selected = true;
    return row;
}

// Walks the header by visual position and maps each to its logical section, so the captions come
// out in the order seen on screen, left to right, and not in the order of the model's columns.
QStringList ShownCaptions(const QTableView &AView)
{
    QStringList captions;
    const QHeaderView *header = AView.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section))
            captions << AView.model()->headerData(section, Qt::Horizontal).toString();
    }
    return captions;
}

// Shows AView AWidth wide and 400 high; whether it came on screen.
bool ShownAt(QTableView &AView, int AWidth)
{
    // The size is set before the view is shown, so the first layout already has it. Tests that
    // click or measure go through here first, because cell rectangles and the viewport width mean
    // little until the window is exposed.
    AView.resize(AWidth, 400);
    AView.show();
    return QTest::qWaitForWindowExposed(&AView);
}

} // namespace

// Each test builds its own table, model and view, so nothing but the default locale carries over
// between them. Qt Test pairs a slot named with the suffix _data with the test of the same name
// and runs that test once per row it adds.
class TestBookGrid : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The decimal comma in the expected sizes depends on this
    // default, which holds for the whole process, so it must be set before any cell text is
    // formed.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void columnsInOrder()
    {
        // Table, model and view are declared in this order because each is built on the one
        // before. Locals are destroyed in reverse, so the view goes first and the table outlives
        // both.
        TBookTable table;
        TBookGridModel model(table);
        TBookGridView view(model);
        QCOMPARE(ShownCaptions(view),
                 (QStringList{QStringLiteral("Titel"), QStringLiteral("Författare"), QStringLiteral("Uppläsare"),
                              QStringLiteral("Revisionsdatum"), QStringLiteral("Nedladdad"), QStringLiteral("Storlek"),
                              QStringLiteral("CA")}));
        // The order column is never shown, nor can it be sorted by.
        QVERIFY(view.isColumnHidden(int(TBookColumn::order)));
        QVERIFY(!TBookGridModel::Column(TBookColumn::order).userSorting);
    }

    void widthsShareTheGrid_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::newRow("wide") << 1800;
        QTest::newRow("narrow") << 1000;
        QTest::newRow("minimum widths reached") << 800;
    }

    void widthsShareTheGrid()
    {
        QFETCH(int, gridWidth);
        TBookTable table;
        TBookGridModel model(table);
        TBookGridView view(model);
        QVERIFY(ShownAt(view, gridWidth));
        // Called again once the view is exposed, so the widths are worked out from the viewport's
        // final size.
        view.doAdjustColumnWidths();
        // Fixed columns keep their width at any grid width ...
        for (const TBookColumn fixed : {TBookColumn::downloaded, TBookColumn::contentSize, TBookColumn::id})
            QCOMPARE(view.columnWidth(int(fixed)), view.Scaled(TBookGridModel::Column(fixed).width));
        // ... the others share the rest in proportion to their widths, none
        // below its minimum nor narrower than its caption, and together
        // they fill the grid.
        auto least = [&](TBookColumn AColumn) {
            // A column has two floors, its scaled minimum and the width its content needs, and the
            // larger one holds.
            return std::max(view.Scaled(TBookGridModel::Column(AColumn).minWidth), view.NeededWidth(AColumn));
        };
        // Title and author should stand as 778 to 250. The check cross-multiplies instead of
        // dividing: widths of 778 and 250 give a difference of 0, a title of 779 gives 250, and
        // one pixel off on both in opposite directions gives 1028, the limit. An author column
        // already at its floor is left out, since it no longer follows the proportion.
        const double title = view.columnWidth(int(TBookColumn::title));
        const double author = view.columnWidth(int(TBookColumn::author));
        // (within a pixel of rounding each)
        if (author > least(TBookColumn::author))
            QVERIFY(qAbs(title * 250.0 - author * 778.0) <= 778.0 + 250.0);
        int total = 0;
        for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
            if (!info.shown)
                continue;
            total += view.columnWidth(int(info.column));
            QVERIFY(view.columnWidth(int(info.column)) >= least(info.column));
            // Compared with the header's own size hint as well, so the check does not rest on the
            // view's calculation alone.
            QVERIFY(view.columnWidth(int(info.column)) >= view.horizontalHeader()->sectionSizeHint(int(info.column)));
        }
        // Measured against the viewport and not the view, whose width also takes in the frame and
        // any scroll bar. The match is exact, so pixels lost in rounding the shares must end up in
        // some column.
        QCOMPARE(total, view.viewport()->width());
    }

    void cellTexts_data()
    {
        // The size matters only to the rows for the size column; the others pass 0 and take their
        // values from the record built in the test.
        QTest::addColumn<int>("column");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("700 MiB") << int(TBookColumn::contentSize) << qint64(700) * 1024 * 1024
                                 << QStringLiteral("700,0 Mb");
        // Sizes this small give a dash instead of a number. The pair 1000 and 1024 shows that a
        // full 1024 bytes is still not enough for one.
        QTest::newRow("1000 bytes") << int(TBookColumn::contentSize) << qint64(1000) << QStringLiteral("-");
        QTest::newRow("1024 bytes") << int(TBookColumn::contentSize) << qint64(1024) << QStringLiteral("-");
        // The first factor is cast to qint64 because 3 * 1024 * 1024 * 1024 is 3221225472, more
        // than a 32-bit int can hold.
        QTest::newRow("3 GiB") << int(TBookColumn::contentSize) << qint64(3) * 1024 * 1024 * 1024
                               << QStringLiteral("3,0 Gb");
        QTest::newRow("revision date") << int(TBookColumn::revisionDate) << qint64(0) << QStringLiteral("2021-03-15");
        QTest::newRow("downloaded") << int(TBookColumn::downloaded) << qint64(0) << QStringLiteral("2024-05-06 07:08");
        QTest::newRow("identifier") << int(TBookColumn::id) << qint64(0) << QStringLiteral("CA12345");
    }

    void cellTexts()
    {
        QFETCH(int, column);
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        TBookTable table;
        TBookRecord row = Book(QStringLiteral("CA12345"), QStringLiteral("Boken"), QStringLiteral("Anna"), 1);
        row.contentSize = size;
        row.revisionDate = QDate(2021, 3, 15);
        // The nine seconds are there to be dropped: the expected text ends at 07:08.
        row.downloaded = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        table.Append(row);
        TBookGridModel model(table);
        QCOMPARE(model.index(0, column).data().toString(), expected);
    }

    void emptyRevisionDateIsBlank()
    {
        TBookTable table;
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Boken"), QStringLiteral("Anna"), 1));
        TBookGridModel model(table);
        QCOMPARE(model.index(0, int(TBookColumn::revisionDate)).data().toString(), QString());
    }

    void greyRowsAndHint_data()
    {
        // The state travels as an int, a type Qt's test data knows already, and is cast back when
        // the record is built.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("grey");
        QTest::newRow("unknown") << int(TFileState::Unknown) << true;
        QTest::newRow("available") << int(TFileState::Available) << false;
        QTest::newRow("unavailable") << int(TFileState::Unavailable) << true;
    }

    void greyRowsAndHint()
    {
        QFETCH(int, state);
        QFETCH(bool, grey);
        TBookTable table;
        table.Append(
            Book(QStringLiteral("CA1"), QStringLiteral("Boken"), QStringLiteral("Anna"), 1, TFileState(state)));
        TBookGridModel model(table);
        // Every cell of a grey book in a colour of its own (its contrast is
        // checked in tst_Contrast).
        for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
            // An available book must give an invalid variant here and not merely the normal text
            // colour, so that the view falls back on its own palette.
            const QVariant colour = model.index(0, int(info.column)).data(Qt::ForegroundRole);
            QCOMPARE(colour.isValid(), grey);
            if (grey)
                QVERIFY(colour.value<QColor>() != QGuiApplication::palette().color(QPalette::Text));
        }
        const QModelIndex title = model.index(0, int(TBookColumn::title));
        QCOMPARE(title.data(Qt::ToolTipRole).toString(), grey ? TBookGridModel::UnavailableHint() : QString());
        // The hint belongs to the title cell alone; the author cell has none even when the book is
        // grey.
        QCOMPARE(model.index(0, int(TBookColumn::author)).data(Qt::ToolTipRole).toString(), QString());
        // A grey book shows no mark, even when the table says selected, and
        // refuses one.
        QCOMPARE(title.data(Qt::CheckStateRole).value<Qt::CheckState>(), grey ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(bool(model.flags(title) & Qt::ItemIsUserCheckable), !grey);
        // Clearing a mark is accepted for a grey book too; only setting one is refused. Clearing
        // first also makes the count below depend on the second call: it ends at 1 for an
        // available book and 0 for a grey one.
        QVERIFY(model.setData(title, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.setData(title, Qt::Checked, Qt::CheckStateRole), !grey);
        QCOMPARE(model.MarkedCount(), grey ? 0 : 1);
    }

    void clickAndSpaceToggleMarks()
    {
        TBookTable table;
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Aaa"), QStringLiteral("Anna"), 1));
        table.Append(
            Book(QStringLiteral("CA2"), QStringLiteral("Bbb"), QStringLiteral("Bo"), 2, TFileState::Unavailable));
        table.Append(Book(QStringLiteral("CA3"), QStringLiteral("Ccc"), QStringLiteral("Cia"), 3));
        TBookGridModel model(table);
        TBookGridView view(model);
        QVERIFY(ShownAt(view, 1200));
        // Aims at the author cell, away from the title cell that carries the check state, so the
        // clicks show that the row can be toggled from another column.
        auto centre = [&](int ARow) { return view.visualRect(model.index(ARow, int(TBookColumn::author))).center(); };

        // A click toggles one row's mark and leaves the others.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(0));
        QVERIFY(!table.At(0).selected);
        QVERIFY(table.At(2).selected);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(0));
        QVERIFY(table.At(0).selected);
        // A grey row cannot be marked by a click.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(1));
        // All three records are selected in the table, yet the count is 2: the grey book's mark
        // does not count. The click on it still moves the focus there.
        QCOMPARE(model.MarkedCount(), 2);
        QCOMPARE(view.FocusedRecId(), table.At(1).RecId);
        // Space toggles the current row.
        view.setCurrentRecId(table.At(2).RecId);
        // Keys are sent to the view itself, while the mouse clicks above go to its viewport, the
        // widget that covers the cells.
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(!table.At(2).selected);
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(table.At(2).selected);
    }

    void clipboardLines_data()
    {
        // The marks are given in the order of the model's rows, not in the order the books are
        // added.
        QTest::addColumn<QList<bool>>("marks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two marked") << QList<bool>{true, true, false}
                                    << QStringLiteral("Boken av Anna A (CA1)\r\nAndra av Bo B (CA2)\r\n");
        // With no author the text around it stays, which leaves two spaces between "av" and the
        // identifier.
        QTest::newRow("empty author") << QList<bool>{false, false, true} << QStringLiteral("Utan av  (CA3)\r\n");
        QTest::newRow("none marked") << QList<bool>{false, false, false} << QString();
    }

    void clipboardLines()
    {
        QFETCH(QList<bool>, marks);
        QFETCH(QString, expected);
        TBookTable table;
        // Added in another order than the list shows them.
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Andra"), QStringLiteral("Bo B"), 2));
        table.Append(Book(QStringLiteral("CA3"), QStringLiteral("Utan"), QString(), 3));
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Boken"), QStringLiteral("Anna A"), 1));
        TBookGridModel model(table);
        // Each row is set explicitly, unmarked ones too, because the records start out selected.
        // The orders 2, 3, 1 put CA1 first, so the marks true, true, false fall on CA1 and CA2.
        for (int row = 0; row < model.rowCount(); ++row) {
            model.setData(model.index(row, int(TBookColumn::title)), marks.at(row) ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
        }
        QCOMPARE(model.ClipboardText(), expected);
    }

    void headerSortingOnlyWhereAllowed()
    {
        TBookTable table;
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Aaa"), QStringLiteral("Örjan"), 1));
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Bbb"), QStringLiteral("Anna"), 2));
        table.Append(Book(QStringLiteral("CA3"), QStringLiteral("Ccc"), QStringLiteral("Åsa"), 3));
        TBookGridModel model(table);
        TBookGridView view(model);
        // The titles only tell the rows apart; the sorting itself is by author.
        auto titles = [&] {
            QStringList list;
            for (int row = 0; row < model.rowCount(); ++row)
                list << model.index(row, int(TBookColumn::title)).data().toString();
            return list;
        };
        const QStringList listOrder{QStringLiteral("Aaa"), QStringLiteral("Bbb"), QStringLiteral("Ccc")};
        // The title column may not be sorted by the user.
        emit view.horizontalHeader()->sectionClicked(int(TBookColumn::title));
        QCOMPARE(titles(), listOrder);
        // The author column: ascending (Swedish: Å before Ö), descending, back.
        emit view.horizontalHeader()->sectionClicked(int(TBookColumn::author));
        QCOMPARE(titles(), (QStringList{QStringLiteral("Bbb"), QStringLiteral("Ccc"), QStringLiteral("Aaa")}));
        emit view.horizontalHeader()->sectionClicked(int(TBookColumn::author));
        QCOMPARE(titles(), (QStringList{QStringLiteral("Aaa"), QStringLiteral("Ccc"), QStringLiteral("Bbb")}));
        emit view.horizontalHeader()->sectionClicked(int(TBookColumn::author));
        QCOMPARE(titles(), listOrder);
    }

    void oneResetPerTableChange()
    {
        TBookTable table;
        TBookGridModel model(table);
        // Checks the model's signals and indexes against Qt's model rules while the table changes,
        // and reports a breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        {
            // Holds back the table's notices while it lives. The inner block matters: the guard
            // must be destroyed before the comparison, since the single reset for all 50 books
            // comes when it is released.
            const TBookTableControlsOff quiet(table);
            for (int i = 1; i <= 50; ++i)
                table.Append(Book(QStringLiteral("CA%1").arg(i), QStringLiteral("T%1").arg(i), QString(), i));
        }
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 50);
    }

    void unchangedBooksKeepTheGridsPlace_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reset");
        QTest::newRow("same books stored again") << "none" << false;
        QTest::newRow("new order") << "order" << false;
        QTest::newRow("a book added") << "add" << true;
    }

    // A scan stores every book every few seconds: unless books come or go,
    // the grid keeps its current row (a screen reader stays where it was).
    void unchangedBooksKeepTheGridsPlace()
    {
        QFETCH(QString, change);
        QFETCH(bool, reset);
        TBookTable table;
        for (int i = 1; i <= 3; ++i)
            table.Append(Book(QStringLiteral("CA%1").arg(i), QStringLiteral("T%1").arg(i), QString(), i));
        TBookGridModel model(table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TBookGridView view(model);
        // The middle book is tracked by its record id and not by its row, since rows can move
        // while the id stays with the book.
        const int current = table.At(1).RecId;
        view.setCurrentRecId(current);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        {
            const TBookTableControlsOff quiet(table);
            // Loops over a copy of the rows, because posting changes the table being read. With a
            // new order the books numbered 1, 2, 3 get 9, 8, 7, so the list is reversed and the
            // third book comes first.
            for (const TBookRecord &row : std::vector<TBookRecord>(table.Rows())) {
                TBookRecord same = row;
                if (change == "order")
                    same.order = 10 - row.order;
                table.Post(same);
            }
            if (change == "add")
                table.Append(Book(QStringLiteral("CA9"), QStringLiteral("T9"), QString(), 9));
        }
        QCOMPARE(resets.size(), reset ? 1 : 0);
        // Holds in the case with a reset as well: the view must find the current book again after
        // the model has been rebuilt.
        QCOMPARE(view.CurrentRecId(), current);
        if (change == "order")
            QCOMPARE(model.RecIdAt(0), table.At(2).RecId);
    }

    void previewLineTakesRoom()
    {
        TBookTable table;
        TBookRecord row = Book(QStringLiteral("CA1"), QStringLiteral("Boken"), QStringLiteral("Anna"), 1);
        // Repeated so that the text needs more than two lines even in a grid 1200 wide, which the
        // height check below relies on.
        row.description = QStringLiteral("En lång beskrivning av boken. ").repeated(8);
        table.Append(row);
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Utan"), QStringLiteral("Bo"), 2));
        TBookGridModel model(table);
        TBookGridView view(model);
        QVERIFY(ShownAt(view, 1200));
        // Taken before previews are turned on. Both books have one-line cells, so this height also
        // serves as the expected one for the second row.
        const int plain = view.rowHeight(0);
        view.setViewPreviews(true);
        QVERIFY(view.PreviewHeight(0) > 2 * view.fontMetrics().lineSpacing());
        // The row keeps room for its cells above the preview band.
        QVERIFY(view.rowHeight(0) >= view.PreviewHeight(0) + view.fontMetrics().height());
        // A book without a description gets no preview band.
        QCOMPARE(view.PreviewHeight(1), 0);
        QCOMPARE(view.rowHeight(1), plain);
        view.setViewPreviews(false);
        QCOMPARE(view.rowHeight(0), plain);
    }

    void longTextWrapsInATallerRow()
    {
        TBookTable table;
        // Wider than the author column's share of the grid.
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Boken"),
                          QStringLiteral("Hjalmar Söderberg och Anna Författare"), 1));
        // The reference row: it has the same title and a short author, so a difference in height
        // comes from the long author's wrapping. Half a text height is asked for instead of a
        // whole one, to leave slack for padding and rounding.
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Boken"), QStringLiteral("Bo"), 2));
        TBookGridModel model(table);
        TBookGridView view(model);
        QVERIFY(ShownAt(view, 1200));
        // Two lines of the author fit, not cut off under a one-line row.
        QVERIFY2(view.rowHeight(0) >= view.rowHeight(1) + view.fontMetrics().height() / 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(view.rowHeight(0)).arg(view.rowHeight(1))));
    }
};

// Supplies main(), with the application object that widgets need, and runs the slots of the class.
// The moc output is included after it because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestBookGrid)
#include "tst_BookGrid.moc"
