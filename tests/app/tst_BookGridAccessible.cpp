// The book grid as a screen reader meets it: only the shown columns, each
// cell named by its text and headed by its column's caption, the book's
// description with every cell, the mark as a checkable state whose action
// marks the book, the keyboard's commands on a book offered as actions, and
// the focus and mark changes told with the right cell.
#include "BookGridAccessible.h"
#include "BookGridModel.h"
#include "BookGridView.h"
#include "BookRecords.h"
#include "BookTable.h"

#include <QAccessible>
#include <QAction>
#include <QSignalSpy>
#include <QTest>

namespace {

TBookRecord Book(const QString &AId, const QString &ATitle, int AOrder, TFileState AState)
{
    TBookRecord row = testsupport::BookRecord(AId, ATitle, QStringLiteral("Anna Ek"), AOrder, AState);
    row.filename = QStringLiteral("/hemligt/sökväg/%1.zip").arg(AId);
    row.narrator = QStringLiteral("Per Ek");
    row.revisionDate = QDate(2021, 3, 4);
    row.downloaded = QDateTime(QDate(2024, 5, 1), QTime(12, 30));
    row.contentSize = 3 * 1024 * 1024;
    row.description = QStringLiteral("Om %1.").arg(ATitle);
    return row;
}

// A grid of three books, the middle one grey (still being downloaded).
class TGrid
{
public:
    TGrid()
        : model(table)
        , view(model)
    {
        // The books go in after the model and view are built, so the row count checked later also
        // covers a table filled while the grid is attached.
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Röda rummet"), 1, TFileState::Available));
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Kallocain"), 2, TFileState::Unavailable));
        table.Append(Book(QStringLiteral("CA3"), QStringLiteral("Doktor Glas"), 3, TFileState::Available));
        view.resize(1200, 400);
        view.show();
        // QVERIFY would only return from the constructor and let the test run on, so the outcome
        // is kept for each test to check first.
        ok = QTest::qWaitForWindowExposed(&view);
        // Qt's accessibility cache owns this interface, so the fixture never deletes it.
        grid = QAccessible::queryAccessibleInterface(&view);
    }

    QAccessibleTableInterface *Table() const { return grid ? grid->tableInterface() : nullptr; }
    int ColumnOf(const QString &ACaption) const
    {
        for (int column = 0; column < Table()->columnCount(); ++column) {
            if (Table()->columnDescription(column) == ACaption)
                return column;
        }
        return -1;
    }
    QAccessibleInterface *Cell(int ARow, const QString &ACaption) const
    {
        return Table()->cellAt(ARow, ColumnOf(ACaption));
    }
    template <typename TChange>
    void Edit(int ARecId, TChange AChange)
    {
        TBookRecord row = *table.FindByRecId(ARecId);
        AChange(row);
        table.Post(row);
    }

    // Declaration order matters: the model is built on the table and the view on the model, and
    // destruction runs the other way, so neither outlives what it was built on.
    TBookTable table;
    TBookGridModel model;
    TBookGridView view;
    QAccessibleInterface *grid = nullptr;
    bool ok = false;
};

const QStringList kShownCaptions = {QStringLiteral("Titel"),     QStringLiteral("Författare"),
                                    QStringLiteral("Uppläsare"), QStringLiteral("Revisionsdatum"),
                                    QStringLiteral("Nedladdad"), QStringLiteral("Storlek"),
                                    QStringLiteral("CA")};

} // namespace

class TestBookGridAccessible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void onlyTheShownColumnsAreThere()
    {
        TGrid g;
        QVERIFY(g.ok);
        QVERIFY(g.Table());
        QCOMPARE(g.grid->role(), QAccessible::Table);
        QCOMPARE(g.Table()->rowCount(), 3);
        QCOMPARE(g.Table()->columnCount(), int(kShownCaptions.size()));
        // Every child: a header per shown column, then the rows' cells; no
        // path, order, mark or description column among them.
        QCOMPARE(g.grid->childCount(), int(kShownCaptions.size()) * 4);
        QStringList headers;
        for (int i = 0; i < g.grid->childCount(); ++i) {
            QAccessibleInterface *child = g.grid->child(i);
            QVERIFY2(child, qPrintable(QString::number(i)));
            QCOMPARE(g.grid->indexOfChild(child), i);
            if (i < kShownCaptions.size()) {
                QCOMPARE(child->role(), QAccessible::ColumnHeader);
                headers << child->text(QAccessible::Name);
                continue;
            }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            // The cell that holds the row's mark is a check box there.
            const bool holdsMark = child->actionInterface()->actionNames().contains(QStringLiteral("toggle"));
            QCOMPARE(child->role(), holdsMark ? QAccessible::CheckBox : QAccessible::Cell);
#else
            QCOMPARE(child->role(), QAccessible::Cell);
#endif
            const QString name = child->text(QAccessible::Name);
            for (const QString &hidden : {QStringLiteral("/hemligt"), QStringLiteral("true"), QStringLiteral("Om ")})
                QVERIFY2(!name.contains(hidden), qPrintable(name));
            QVERIFY2(name != QStringLiteral("1") && name != QStringLiteral("2"), qPrintable(name));
        }
        QCOMPARE(headers, kShownCaptions);
    }

    void aRowReadsItsCellsWithTheirColumnsAndItsMark_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("description");
        QTest::newRow("marked book") << 0 << QStringLiteral("Röda rummet") << true << QStringLiteral("Om Röda rummet.");
        // The grey book's own description is "Om Kallocain.", but the hint is expected in its
        // place.
        QTest::newRow("grey book") << 1 << QStringLiteral("Kallocain") << false << TBookGridModel::UnavailableHint();
    }

    void aRowReadsItsCellsWithTheirColumnsAndItsMark()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(bool, available);
        QFETCH(QString, description);
        TGrid g;
        QVERIFY(g.ok);
        for (int column = 0; column < g.Table()->columnCount(); ++column) {
            QAccessibleInterface *cell = g.Table()->cellAt(row, column);
            QVERIFY(cell && cell->tableCellInterface());
            QAccessibleTableCellInterface *place = cell->tableCellInterface();
            QCOMPARE(place->rowIndex(), row);
            QCOMPARE(place->columnIndex(), column);
            QCOMPARE(place->columnHeaderCells().size(), 1);
            QCOMPARE(place->columnHeaderCells().at(0)->text(QAccessible::Name), kShownCaptions.at(column));
            QCOMPARE(cell->text(QAccessible::Description), description);
            // Every cell says whether the book is marked; a grey book cannot be.
            QVERIFY(cell->state().checkable);
            // Nothing has been toggled yet, so this also fixes the starting marks: available books
            // begin marked, the grey one unmarked.
            QCOMPARE(bool(cell->state().checked), available);
            QCOMPARE(bool(cell->state().disabled), !available);
            QVERIFY(!cell->rect().isEmpty());
        }
        QCOMPARE(g.Cell(row, QStringLiteral("Titel"))->text(QAccessible::Name), title);
        QCOMPARE(g.Cell(row, QStringLiteral("Författare"))->text(QAccessible::Name), QStringLiteral("Anna Ek"));
        QCOMPARE(g.Cell(row, QStringLiteral("CA"))->text(QAccessible::Name), QStringLiteral("CA%1").arg(row + 1));
        // A point inside a cell finds that cell.
        QAccessibleInterface *author = g.Cell(row, QStringLiteral("Uppläsare"));
        // Both rect() and childAt() use screen coordinates, so the centre can be passed on
        // unconverted.
        QCOMPARE(g.grid->childAt(author->rect().center().x(), author->rect().center().y()), author);
    }

    // Orca takes a cell as a check box, and speaks its mark, only when the
    // cell offers an action named exactly "toggle"; one cell a row offers
    // it, so that the mark is said once when the row is read.
    void theToggleActionMarksTheBook()
    {
        TGrid g;
        QVERIFY(g.ok);
        const QString toggle = QStringLiteral("toggle");
        QSignalSpy toggled(&g.view, &TBookGridView::MarksToggled);
        QSignalSpy refused(&g.view, &TBookGridView::MarkRefused);
        g.view.setCurrentRecId(g.model.RecIdAt(0));
        QAccessibleInterface *author = g.Cell(2, QStringLiteral("Författare"));
        QAccessibleInterface *title = g.Cell(2, QStringLiteral("Titel"));
        // Outside the current row the title holds the mark.
        QCOMPARE(title->actionInterface()->actionNames().count(toggle), 1);
        QVERIFY(!author->actionInterface()->actionNames().contains(toggle));
        title->actionInterface()->doAction(toggle);
        QCOMPARE(g.model.MarkedCount(), 1);
        QCOMPARE(toggled.count(), 1);
        QVERIFY(!title->state().checked);
        QVERIFY(!author->state().checked);
        // The action marks; it does not move the current row.
        QCOMPARE(g.view.CurrentRecId(), g.model.RecIdAt(0));
        // In the current row the current cell holds it; Space marks.
        g.view.setFocus();
        g.view.setCurrentRecId(g.model.RecIdAt(2));
        QTest::keyClick(&g.view, Qt::Key_Right);
        QVERIFY(author->actionInterface()->actionNames().contains(toggle));
        QVERIFY(!title->actionInterface()->actionNames().contains(toggle));
        QTest::keyClick(&g.view, Qt::Key_Space);
        QVERIFY(title->state().checked);
        QCOMPARE(g.model.MarkedCount(), 2);
        // The toolkit's own name for the action runs it too.
        author->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!title->state().checked);
        QCOMPARE(refused.count(), 0);
        // A grey book offers no mark to toggle; Space on it is refused.
        QAccessibleInterface *grey = g.Cell(1, QStringLiteral("Titel"));
        QVERIFY(!grey->actionInterface()->actionNames().contains(toggle));
        g.view.setCurrentRecId(g.model.RecIdAt(1));
        QTest::keyClick(&g.view, Qt::Key_Space);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toInt(), 1);
        QCOMPARE(g.model.MarkedCount(), 1);
    }

    void theFocusIsOnTheCurrentCell()
    {
        TGrid g;
        QVERIFY(g.ok);
        g.view.setFocus();
        // The window system may grant focus later, so this waits instead of checking once.
        QTRY_VERIFY(g.view.hasFocus());
        g.view.setCurrentRecId(g.model.RecIdAt(2));
        QAccessibleInterface *title = g.Cell(2, QStringLiteral("Titel"));
        QCOMPARE(g.grid->focusChild(), title);
        QVERIFY(title->state().focused);
        QVERIFY(title->state().selected);
        QCOMPARE(g.Table()->selectedRows(), QList<int>{2});
        // Right moves to the author of the same book; Up to the book above.
        QTest::keyClick(&g.view, Qt::Key_Right);
        QCOMPARE(g.grid->focusChild(), g.Cell(2, QStringLiteral("Författare")));
        QVERIFY(!title->state().focused);
        QTest::keyClick(&g.view, Qt::Key_Up);
        // The author is the same in all rows, so the name proves only that the column was kept;
        // the row index below proves the move up.
        QCOMPARE(g.grid->focusChild()->text(QAccessible::Name), QStringLiteral("Anna Ek"));
        QCOMPARE(g.grid->focusChild()->tableCellInterface()->rowIndex(), 1);
        // A screen reader's "select row" makes the book current.
        QVERIFY(g.Table()->selectRow(0));
        QCOMPARE(g.view.CurrentRecId(), g.model.RecIdAt(0));
    }

    void cellsFollowTheirBooks()
    {
        TGrid g;
        QVERIFY(g.ok);
        QAccessibleInterface *glas = g.Cell(2, QStringLiteral("Titel"));
        // Sorted by author descending, then back: the cell stays the book's.
        g.model.sort(int(TBookColumn::revisionDate), Qt::DescendingOrder);
        g.Edit(g.model.RecIdAt(2), [](TBookRecord &ARow) { ARow.order = 0; });
        g.model.sort(-1);
        QCOMPARE(g.Cell(0, QStringLiteral("Titel")), glas);
        QCOMPARE(glas->tableCellInterface()->rowIndex(), 0);
        // A book that leaves the list leaves no cell behind.
        const QAccessible::Id id = QAccessible::uniqueId(glas);
        g.table.DeleteRecId(g.model.RecIdAt(0));
        QCOMPARE(g.Table()->rowCount(), 2);
        QVERIFY(!QAccessible::accessibleInterface(id));
        QCOMPARE(g.Cell(0, QStringLiteral("Titel"))->text(QAccessible::Name), QStringLiteral("Röda rummet"));
    }

    void theRowsCommandsAreOffered()
    {
        TGrid g;
        QVERIFY(g.ok);
        QAction up(QStringLiteral("Flytta upp"));
        up.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
        QAction hidden(QStringLiteral("Dold"));
        hidden.setVisible(false);
        int movedRecId = 0;
        connect(&up, &QAction::triggered, this, [&] { movedRecId = g.view.CurrentRecId(); });
        g.view.setRowActions({&up, &hidden});
        QAccessibleInterface *cell = g.Cell(2, QStringLiteral("Titel"));
        QAccessibleActionInterface *actions = cell->actionInterface();
        QCOMPARE(actions->actionNames(), (QStringList{QStringLiteral("toggle"), QStringLiteral("Flytta upp")}));
        QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Flytta upp")).size(), 1);
        // The command runs on the cell's book.
        actions->doAction(QStringLiteral("Flytta upp"));
        QCOMPARE(movedRecId, g.model.RecIdAt(2));
        up.setEnabled(false);
        QCOMPARE(actions->actionNames(), QStringList{QStringLiteral("toggle")});
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here as well.
QTEST_MAIN(TestBookGridAccessible)
#include "tst_BookGridAccessible.moc"
