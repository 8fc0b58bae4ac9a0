// The book grid as a screen reader meets it. Qt's own table interface
// exposes every column of the model, the hidden ones (order, path, marks,
// description) included, and makes the mark one cell's check box whose
// action selects the row. This one shows only the visible columns, in the
// order shown, each cell named by its text and described by the book's
// description; every cell of a row carries the row's mark as a checkable
// state, and one cell of the row (the current one, else the title) offers
// the "toggle" action (named as Orca looks for it) that marks or unmarks
// the book as Space does, so a reader takes that cell as a check box and
// says the mark once per row. With Qt 6.8 that cell has the check box
// role too, for the screen reader that comes with it (Orca 48), which
// ignores the toggle action of a Qt program's table cells.
// The view's row actions (moving a book up or down, the keyboard's way of
// dragging it) are offered beside it.
//
// Cells are known by their book and column, so a cell keeps its identity
// when the list is sorted or reordered; they live in Qt's accessibility
// cache and are dropped when their book leaves the list.
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QList>

class QModelIndex;
class TBookGridView;

class TBookGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TBookGridAccessible(TBookGridView *AView);
    ~TBookGridAccessible() override;

    // Installs the factory that gives every TBookGridView this interface.
    static void Install();

    // The child number of a model index (hidden columns count as the title
    // column), -1 for none.
    int ChildIndexOf(const QModelIndex &AIndex) const;

    // Tells the accessibility bus about marks that changed since it last
    // heard of them (cells it never asked for are not told).
    void NotifyMarkChanges();

    // Forgets the cells of books no longer listed.
    void DropCellsOfGoneBooks();

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType AType) override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int AX, int AY) const override;
    QAccessibleInterface *child(int AIndex) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *AChild) const override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int ARow, int AColumn) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int AColumn) const override;
    QString rowDescription(int ARow) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int ARow) const override;
    bool selectRow(int ARow) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int ARow) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *AEvent) override;

    TBookGridView *View() const;
    // The model columns shown, in the order shown.
    QList<int> VisibleColumns() const;
    QAccessibleInterface *HeaderCell(int AColumn) const;

private:
    mutable QHash<quint64, QAccessible::Id> FCells; // by book and model column
    mutable QHash<int, QAccessible::Id> FHeaders;   // by model column
};
