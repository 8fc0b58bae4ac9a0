/*
 * Builds the accessible table of the book grid on demand. Qt asks the factory for the grid's
 * interface; that interface makes header and cell objects when a reader first asks for them,
 * registers them in Qt's accessibility cache and keeps only their ids. A cell stores a record id
 * and a model column, and looks its row up in the model at each question, so sorting does not make
 * it stale. Column numbers on the table interface are positions among the visible columns, and are
 * turned into model columns through VisibleColumns(). The child numbers put the headers first,
 * then the cells row by row; child(), indexOfChild() and ChildIndexOf() must agree on that.
 */
#include "BookGridAccessible.h"

#include "BookGridModel.h"
#include "BookGridView.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QWindow>

namespace {

// The record id sits above the low eight bits, which hold the column: book 5 in column 3 gives 5 *
// 256 + 3 = 1283. Columns must stay below 256, or two cells would share a key. The step through
// quint32 keeps a negative id from spreading its sign into the upper half.
quint64 CellKey(int ARecId, int AColumn)
{
    return (quint64(quint32(ARecId)) << 8) | quint64(quint8(AColumn));
}

// Null when there is no view or when its interface is of another type, so callers check the
// result.
TBookGridAccessible *GridInterface(TBookGridView *AView)
{
    return AView ? dynamic_cast<TBookGridAccessible *>(QAccessible::queryAccessibleInterface(AView)) : nullptr;
}

QRect GlobalRect(const QWidget *AWidget, const QRect &ALocal)
{
    // Only the corner is mapped; the size is the same in both coordinate systems.
    return QRect(AWidget->mapToGlobal(ALocal.topLeft()), ALocal.size());
}

// What cells and headers share: a part of the grid without children.
class TGridPartAccessible : public QAccessibleInterface
{
public:
    explicit TGridPartAccessible(TBookGridView *AView)
        : FView(AView)
    {
    }

    QObject *object() const override { return nullptr; }
    // Asks the top-level window, as a child widget need not have a native window handle of its
    // own.
    QWindow *window() const override { return FView ? FView->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return GridInterface(FView); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    // Turns null when the view is destroyed, while a reader may still hold this object; hence the
    // checks of FView before use.
    QPointer<TBookGridView> FView;
};

// One cell: a book's text in one shown column.
class TBookCellAccessible : public TGridPartAccessible,
                            public QAccessibleTableCellInterface,
                            public QAccessibleActionInterface
{
public:
    // The mark at creation counts as already told, so only a later change sends an event. Marked()
    // runs here in the initialiser list and needs FView and FRecId, which must therefore be
    // initialised before FReportedMarked.
    TBookCellAccessible(TBookGridView *AView, int ARecId, int AColumn)
        : TGridPartAccessible(AView)
        , FRecId(ARecId)
        , FColumn(AColumn)
        , FReportedMarked(Marked())
    {
    }

    int RecId() const { return FRecId; }
    int Column() const { return FColumn; }
    // Looked up anew at each call, because the book's row changes when the list is sorted. A
    // negative result means that the view is gone or the book is not listed; the other methods use
    // it as their test before they touch FView.
    int Row() const { return FView ? FView->BookModel().RowOfRecId(FRecId) : -1; }

    // The check state is read from the title column whatever column this cell shows, so the cells
    // of one row agree.
    bool Marked() const
    {
        const int row = Row();
        return row >= 0
               && FView->BookModel().index(row, int(TBookColumn::title)).data(Qt::CheckStateRole).toInt()
                      == Qt::Checked;
    }
    bool Available() const
    {
        const int row = Row();
        return row >= 0 && FView->BookModel().index(row, 0).data(TBookGridModel::AvailableRole).toBool();
    }

    // Sends a state change when the mark differs from the one last told.
    void NotifyMark()
    {
        const bool marked = Marked();
        if (marked == FReportedMarked)
            return;
        // Stored before the event goes out, so that a listener that leads back here does not cause
        // a second event for the same change.
        FReportedMarked = marked;
        QAccessible::State changed;
        // In this event a set flag means that the state changed, not that it is now on; it is set
        // for unmarking too. The listener reads the new value from state().
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }

    // QAccessibleInterface
    bool isValid() const override { return Row() >= 0 && !FView->isColumnHidden(FColumn); }
    QAccessible::Role role() const override
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Orca 48, the screen reader that comes with Qt 6.8, ignores the
        // toggle action of a cell in a Qt program and says a checked state
        // only for a check box: the cell that holds the row's mark is one.
        if (FView && Row() >= 0 && HoldsMark())
            return QAccessible::CheckBox;
#endif
        return QAccessible::Cell;
    }

    QString text(QAccessible::Text AText) const override
    {
        const int row = Row();
        if (row < 0)
            return QString();
        const TBookGridModel &model = FView->BookModel();
        switch (AText) {
        case QAccessible::Name:
            return model.index(row, FColumn).data(Qt::DisplayRole).toString();
        // The description belongs to the book, so each column's cell takes it from the title
        // column.
        case QAccessible::Description:
            return model.index(row, int(TBookColumn::title)).data(Qt::AccessibleDescriptionRole).toString();
        default:
            return QString();
        }
    }

    QRect rect() const override
    {
        const int row = Row();
        if (row < 0)
            return QRect();
        // visualRect() answers in viewport coordinates, so the viewport, not the view, is the
        // widget to map from.
        return GlobalRect(FView->viewport(), FView->visualRect(FView->BookModel().index(row, FColumn)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int row = Row();
        // A cell without a row reports the default state, with no flag of its own set.
        if (row < 0)
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = FView->selectionModel() && FView->selectionModel()->isRowSelected(row, QModelIndex());
        const QModelIndex current = FView->currentIndex();
        // Both sides go through CurrentColumn(): when the current index lies in a hidden column,
        // the title cell reports the focus. This matches ChildIndexOf(), through which
        // focusChild() picks its cell; the two must name the same one.
        if (FView->hasFocus() && current.isValid() && current.row() == row
            && FView->BookModel().index(row, FColumn) == FView->BookModel().index(row, CurrentColumn(current)))
            state.focused = true;
        state.checkable = true;
        state.checked = Marked();
        state.disabled = !Available();
        // Scrolled out of view in either direction; a partly visible cell still counts as on
        // screen.
        if (!FView->viewport()->rect().intersects(FView->visualRect(FView->BookModel().index(row, FColumn))))
            state.offscreen = true;
        return state;
    }

    // The casts matter: with several base classes each interface has its own address within the
    // object, and the void pointer handed back carries no type to correct it later.
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (AType == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return state().selected;
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        TBookGridAccessible *grid = GridInterface(FView);
        QAccessibleInterface *header = grid ? grid->HeaderCell(FColumn) : nullptr;
        // An empty list, never a list holding null, when the grid's interface or the column's
        // header is not there.
        return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        return {};
    }
    int columnIndex() const override
    {
        TBookGridAccessible *grid = GridInterface(FView);
        // The position among the visible columns, the same numbering cellAt() takes, not the model
        // column. With model columns 2, 0 and 1 shown in that order, a cell of model column 0
        // answers 1. A hidden column gives -1.
        return grid ? int(grid->VisibleColumns().indexOf(FColumn)) : -1;
    }
    int rowIndex() const override
    {
        return Row();
    }
    int columnExtent() const override
    {
        return 1;
    }
    int rowExtent() const override
    {
        return 1;
    }
    QAccessibleInterface *table() const override
    {
        return GridInterface(FView);
    }

    // QAccessibleActionInterface
    QStringList actionNames() const override
    {
        // An action is known by its text from here on: doAction() and the key and description
        // lookups find it by comparing that text, so of two actions with the same text the first
        // is used.
        QStringList names;
        if (HoldsMark())
            names << ToggleName;
        for (const QAction *action : RowActions())
            names << action->text();
        return names;
    }
    void doAction(const QString &AName) override
    {
        const int row = Row();
        if (row < 0)
            return;
        if (IsToggle(AName)) {
            FView->ToggleRowMark(row);
            return;
        }
        for (QAction *action : RowActions()) {
            if (action->text() == AName) {
                // trigger() carries no row, so the book is made current before the action runs.
                FView->setCurrentRecId(FRecId);
                action->trigger();
                return;
            }
        }
    }
    QStringList keyBindingsForAction(const QString &AName) const override
    {
        if (IsToggle(AName))
            return {QStringLiteral("Space")};
        for (const QAction *action : RowActions()) {
            // An action without a shortcut falls through to the empty list instead of giving an
            // empty key name.
            if (action->text() == AName && !action->shortcut().isEmpty())
                return {action->shortcut().toString(QKeySequence::NativeText)};
        }
        return {};
    }
    QString localizedActionName(const QString &AName) const override
    {
        if (!IsToggle(AName))
            return AName;
        // Names what the action would do now, so the wording turns round with the mark: a marked
        // book offers the unmarking.
        return Marked() ? QCoreApplication::translate("BookGridAccessible", "Avmarkera")
                        : QCoreApplication::translate("BookGridAccessible", "Markera");
    }
    QString localizedActionDescription(const QString &AName) const override
    {
        if (IsToggle(AName))
            return Marked() ? QCoreApplication::translate("BookGridAccessible", "Boken kopieras inte")
                            : QCoreApplication::translate("BookGridAccessible", "Boken kopieras till minneskortet");
        for (const QAction *action : RowActions()) {
            if (action->text() == AName)
                return action->toolTip();
        }
        return QString();
    }

private:
    // Orca takes a cell as a check box, and speaks its mark, only when it
    // offers an action named exactly "toggle"; the toolkit's own name is
    // "Toggle". Either runs it.
    static inline const QString ToggleName = QStringLiteral("toggle");
    static bool IsToggle(const QString &AName)
    {
        return AName.compare(ToggleName, Qt::CaseInsensitive) == 0;
    }

    // One cell per row offers the mark, so that a reader reading the row
    // says it once: the current cell in the current row, the title cell in
    // the others. A book that cannot be marked offers none.
    bool HoldsMark() const
    {
        // Guards the lines below as well: Available() is false when the view is gone or the book
        // is not listed, so FView can be used after it.
        if (!Available())
            return false;
        const QModelIndex current = FView->currentIndex();
        // With the current index at row 3, column 2, row 3 offers the mark in column 2 and row 4
        // in its title cell.
        if (current.isValid() && current.row() == Row())
            return FColumn == CurrentColumn(current);
        return FColumn == int(TBookColumn::title);
    }

    // The column whose cell holds the focus: the current one, or the title
    // when the current index lies in a hidden column.
    int CurrentColumn(const QModelIndex &ACurrent) const
    {
        return FView->isColumnHidden(ACurrent.column()) ? int(TBookColumn::title) : ACurrent.column();
    }
    // The one filter for listing, running and describing actions: a hidden or disabled action is
    // neither offered nor run, even if a reader still remembers its name.
    QList<QAction *> RowActions() const
    {
        QList<QAction *> shown;
        if (!FView)
            return shown;
        for (QAction *action : FView->RowActions()) {
            if (action && action->isVisible() && action->isEnabled())
                shown << action;
        }
        return shown;
    }

    int FRecId;
    int FColumn;
    bool FReportedMarked;
};

// A column's header: its caption.
class TBookHeaderAccessible : public TGridPartAccessible
{
public:
    TBookHeaderAccessible(TBookGridView *AView, int AColumn)
        : TGridPartAccessible(AView)
        , FColumn(AColumn)
    {
    }

    bool isValid() const override { return FView && !FView->isColumnHidden(FColumn); }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return {}; }

    QString text(QAccessible::Text AText) const override
    {
        // A header has a name only; descriptions and other texts are empty.
        if (!FView || AText != QAccessible::Name)
            return QString();
        return FView->BookModel().headerData(FColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    QRect rect() const override
    {
        if (!FView)
            return QRect();
        const QHeaderView *header = FView->horizontalHeader();
        // The section's position is relative to the header's viewport and follows horizontal
        // scrolling. FColumn is a model column, which is what the section calls expect, however
        // the columns are ordered on screen.
        const QRect local(header->sectionViewportPosition(FColumn), 0, header->sectionSize(FColumn), header->height());
        return GlobalRect(header->viewport(), local);
    }

private:
    int FColumn;
};

// Qt asks with the class name of the object and then of its base classes, so a class derived from
// the view is served too. Null leaves the object to other factories.
QAccessibleInterface *Factory(const QString &AClassName, QObject *AObject)
{
    if (AClassName == QLatin1String("TBookGridView"))
        if (auto *view = qobject_cast<TBookGridView *>(AObject))
            return new TBookGridAccessible(view);
    return nullptr;
}

} // namespace

TBookGridAccessible::TBookGridAccessible(TBookGridView *AView)
    : QAccessibleWidget(AView, QAccessible::Table)
{
    // Gives the view a plain pointer to this object, which the destructor takes back.
    AView->setAccessibleInterface(this);
}

TBookGridAccessible::~TBookGridAccessible()
{
    // The widget may already be gone when Qt's cache destroys this interface, hence the null test.
    if (TBookGridView *view = View())
        view->setAccessibleInterface(nullptr);
    // The cache owns the registered cells and headers; deleting them by id both destroys them and
    // removes them from it.
    for (const QAccessible::Id id : std::as_const(FCells))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(FHeaders))
        QAccessible::deleteAccessibleInterface(id);
}

void TBookGridAccessible::Install()
{
    // A local static is initialised once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TBookGridView *TBookGridAccessible::View() const
{
    return static_cast<TBookGridView *>(widget());
}

QList<int> TBookGridAccessible::VisibleColumns() const
{
    QList<int> columns;
    const QHeaderView *header = View()->horizontalHeader();
    // Walks the columns from left to right as shown and collects their model numbers. With 2, 0, 1
    // on screen and 0 hidden the result is 2, 1, so table column 1 is model column 1.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!View()->isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

void *TBookGridAccessible::interface_cast(QAccessible::InterfaceType AType)
{
    if (AType == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(AType);
}

int TBookGridAccessible::columnCount() const
{
    return int(VisibleColumns().size());
}

int TBookGridAccessible::rowCount() const
{
    return View()->BookModel().rowCount();
}

QAccessibleInterface *TBookGridAccessible::cellAt(int ARow, int AColumn) const
{
    const QList<int> columns = VisibleColumns();
    if (AColumn < 0 || AColumn >= columns.size())
        return nullptr;
    const int recId = View()->BookModel().RecIdAt(ARow);
    // An id of 0 stands for no book at this row, so a row the model cannot place gives no cell.
    if (recId == 0)
        return nullptr;
    const quint64 key = CellKey(recId, columns.at(AColumn));
    auto known = FCells.constFind(key);
    // The same book and column must give the same object each time, or a reader would take it for
    // a new cell. The hash is mutable because this const method fills it.
    if (known != FCells.constEnd())
        return QAccessible::accessibleInterface(*known);
    auto *cell = new TBookCellAccessible(View(), recId, columns.at(AColumn));
    FCells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *TBookGridAccessible::HeaderCell(int AColumn) const
{
    // Tested before the cache: a header made while its column was shown stays registered, but is
    // not handed out while the column is hidden.
    if (View()->isColumnHidden(AColumn))
        return nullptr;
    auto known = FHeaders.constFind(AColumn);
    if (known != FHeaders.constEnd())
        return QAccessible::accessibleInterface(*known);
    auto *header = new TBookHeaderAccessible(View(), AColumn);
    FHeaders.insert(AColumn, QAccessible::registerAccessibleInterface(header));
    return header;
}

int TBookGridAccessible::childCount() const
{
    const int columns = columnCount();
    // The headers count as children: 4 columns and 10 books make 4 + 10 * 4 = 44.
    return columns + rowCount() * columns;
}

QAccessibleInterface *TBookGridAccessible::child(int AIndex) const
{
    const QList<int> columns = VisibleColumns();
    const int count = int(columns.size());
    if (AIndex < 0 || count == 0)
        return nullptr;
    if (AIndex < count)
        return HeaderCell(columns.at(AIndex));
    // With 4 columns, child 9 is (9 - 4) / 4 = row 1 and (9 - 4) % 4 = column 1. A number past the
    // last row is turned down by cellAt().
    return cellAt((AIndex - count) / count, (AIndex - count) % count);
}

int TBookGridAccessible::indexOfChild(const QAccessibleInterface *AChild) const
{
    if (!AChild)
        return -1;
    const QList<int> columns = VisibleColumns();
    for (auto it = FHeaders.constBegin(); it != FHeaders.constEnd(); ++it) {
        // Headers have no cell interface, so they are found by comparing objects. A cached header
        // whose column is now hidden gives -1.
        if (QAccessible::accessibleInterface(it.value()) == AChild)
            return int(columns.indexOf(it.key()));
    }
    // The accessor is not const in Qt, hence the cast; the child is only read. The test of table()
    // turns down cells of another grid.
    if (const QAccessibleTableCellInterface *cell = const_cast<QAccessibleInterface *>(AChild)->tableCellInterface()) {
        if (cell->table() == this && cell->rowIndex() >= 0 && cell->columnIndex() >= 0)
            return int(columns.size()) * (1 + cell->rowIndex()) + cell->columnIndex();
    }
    return -1;
}

int TBookGridAccessible::ChildIndexOf(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid())
        return -1;
    const QList<int> columns = VisibleColumns();
    qsizetype column = columns.indexOf(AIndex.column());
    if (column < 0)
        column = columns.indexOf(int(TBookColumn::title));
    if (column < 0)
        return -1;
    // The inverse of child(): the 1 skips the header row. With 4 columns, row 1 and column 1 give
    // 4 * 2 + 1 = 9.
    return int(columns.size()) * (1 + AIndex.row()) + int(column);
}

QAccessibleInterface *TBookGridAccessible::focusChild() const
{
    const QModelIndex current = View()->currentIndex();
    if (!View()->hasFocus() || !current.isValid())
        return nullptr;
    return child(ChildIndexOf(current));
}

QAccessibleInterface *TBookGridAccessible::childAt(int AX, int AY) const
{
    const QPoint global(AX, AY);
    const QHeaderView *header = View()->horizontalHeader();
    // Header and rows have separate viewports, so the point is mapped into each in turn, the
    // header first.
    const QPoint inHeader = header->viewport()->mapFromGlobal(global);
    if (header->viewport()->rect().contains(inHeader))
        return HeaderCell(header->logicalIndexAt(inHeader));
    const QPoint inRows = View()->viewport()->mapFromGlobal(global);
    if (!View()->viewport()->rect().contains(inRows))
        return nullptr;
    const QModelIndex index = View()->indexAt(inRows);
    return index.isValid() ? child(ChildIndexOf(index)) : nullptr;
}

QList<int> TBookGridAccessible::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel *selection = View()->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows())
            rows << index.row();
    }
    // The selection model gives rows in no promised order; callers get them from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TBookGridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

int TBookGridAccessible::selectedCellCount() const
{
    // Selection is counted by whole rows, so 2 selected rows of 4 visible columns make 8 cells;
    // hidden columns do not count.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> TBookGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    const int columns = columnCount();
    for (const int row : selectedRows()) {
        for (int column = 0; column < columns; ++column) {
            if (QAccessibleInterface *cell = cellAt(row, column))
                cells << cell;
        }
    }
    return cells;
}

bool TBookGridAccessible::isRowSelected(int ARow) const
{
    return View()->selectionModel() && View()->selectionModel()->isRowSelected(ARow, QModelIndex());
}

QString TBookGridAccessible::columnDescription(int AColumn) const
{
    const QList<int> columns = VisibleColumns();
    // The argument is a position among the visible columns and must be checked before it is used
    // as an index into them.
    if (AColumn < 0 || AColumn >= columns.size())
        return QString();
    return View()->BookModel().headerData(columns.at(AColumn), Qt::Horizontal, Qt::DisplayRole).toString();
}

QString TBookGridAccessible::rowDescription(int ARow) const
{
    return View()->BookModel().index(ARow, int(TBookColumn::title)).data(Qt::AccessibleDescriptionRole).toString();
}

bool TBookGridAccessible::selectRow(int ARow)
{
    const int recId = View()->BookModel().RecIdAt(ARow);
    if (recId == 0)
        return false;
    // Selects by making the book current, so the grid's current row moves along with the reader.
    View()->setCurrentRecId(recId);
    return true;
}

bool TBookGridAccessible::unselectRow(int ARow)
{
    QItemSelectionModel *selection = View()->selectionModel();
    if (!selection || !isRowSelected(ARow))
        return false;
    // The Rows flag widens the one title index to the whole row, hidden columns included.
    selection->select(View()->BookModel().index(ARow, int(TBookColumn::title)),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void TBookGridAccessible::modelChange(QAccessibleTableModelChangeEvent *AEvent)
{
    // Changed data leaves the books in place. Other changes may remove some, and a sweep over the
    // known cells finds them whatever the kind of change.
    if (AEvent->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        DropCellsOfGoneBooks();
}

void TBookGridAccessible::DropCellsOfGoneBooks()
{
    const TBookGridModel &model = View()->BookModel();
    for (auto it = FCells.begin(); it != FCells.end();) {
        // The cast holds because cellAt() alone fills FCells, and only with cells of this type.
        // The lookup is null when the cache no longer knows the id.
        const auto *cell = static_cast<const TBookCellAccessible *>(QAccessible::accessibleInterface(it.value()));
        if (cell && model.RowOfRecId(cell->RecId()) >= 0) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        // erase() returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = FCells.erase(it);
    }
}

void TBookGridAccessible::NotifyMarkChanges()
{
    // Copied first: a listener may ask for cells while it is told.
    const QList<QAccessible::Id> ids = FCells.values();
    // Each id is looked up just before use, as a listener may have caused cells to be dropped. A
    // cell in a hidden column is skipped and keeps the mark it last told, so a later call can
    // still report the difference once the column is shown.
    for (const QAccessible::Id id : ids) {
        if (auto *cell = static_cast<TBookCellAccessible *>(QAccessible::accessibleInterface(id));
            cell && cell->isValid())
            cell->NotifyMark();
    }
}
