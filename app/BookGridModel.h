// The book grid's model: the book table as the grid shows it. One row per
// book in display order (`order`, then `title`, unless the user sorted by a
// column header), the grid's columns with their captions and widths, the
// texts of each cell, the marks as check boxes, grey rows with their hint,
// the description for the preview line, and the clipboard lines.
//
// The model follows the table's Changed() signal with one reset, so the grid
// repaints once per scan (the scan keeps the table's notifications off while
// it works), not once per book.
#pragma once

#include "BookMarks.h"
#include "BookTable.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The grid's columns, in their order.
enum class TBookColumn : int {
    RecId,
    filename,
    cover,
    title,
    author,
    narrator,
    revisionDate,
    downloaded,
    contentSize,
    id,
    selected,
    order,
    description,
    state,
    Count
};

// One column of the grid. Widths are pixels at 120 dots per inch; the grid
// shares its width among the shown columns in proportion to `width`, except
// the `fixed` ones, which keep theirs.
struct TBookColumnInfo
{
    TBookColumn column;
    const char *name;    // the column's component name, e.g. "viewBookstitle"
    const char *caption; // the Swedish source text (translated when shown); nullptr for none
    bool shown;
    int width; // 0 for columns that are not shown
    int minWidth;
    bool fixed;
    bool userSorting; // the user may sort by a click on the header
};

class TBookGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Roles beside Qt's own.
    enum Role {
        RecIdRole = Qt::UserRole + 1, // the row's RecId (any column)
        PreviewRole,                  // the description shown as the preview line
        AvailableRole,                // whether the book may be marked
    };

    static QString EmptyListText();
    static QString UnavailableHint();
    // Shown after the title of a grey book, so that not only its colour
    // tells it apart.
    static QString UnavailableMark();
    static QString ClipboardLineFormat();
    // A column's caption in the language of the user interface.
    static QString Caption(const TBookColumnInfo &AColumn);
    static constexpr int DesignDpi = 120;
    static constexpr int RowIndicatorWidth = 36;
    static constexpr int PreviewLeftIndent = 50;
    static constexpr int PreviewRightIndent = 14;

    static const std::vector<TBookColumnInfo> &Columns();
    static const TBookColumnInfo &Column(TBookColumn AColumn);

    // The display text of a `contentSize` value: one decimal and a unit,
    // "-" for 1024 bytes and less (and for a size that is not known).
    static QString ContentSizeText(qint64 ASize);

    // One clipboard line: title, author and identifier, ended by CR LF.
    static QString ClipboardLine(const QString &ATitle, const QString &AAuthor, const QString &AId);

    explicit TBookGridModel(TBookTable &ATable, QObject *AParent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts by a column the user may sort by; any other column (or -1)
    // brings back the list order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The column the user sorted by, or -1 for the list order.
    int sortColumn() const { return FSortColumn; }
    Qt::SortOrder sortOrder() const { return FSortOrder; }

    // --- rows ---------------------------------------------------------------
    int RecIdAt(int ARow) const;      // 0 when out of range
    int RowOfRecId(int ARecId) const; // -1 when absent
    const TBookRecord *RecordAt(int ARow) const;
    const std::vector<int> &DisplayOrder() const { return FRows; }

    // --- marks --------------------------------------------------------------
    // How many rows are marked ("selected rows" of the enabling rules).
    int MarkedCount() const;
    // Toggles the mark of the row; false when the book may not be marked.
    bool ToggleMark(int ARow);

    // The clipboard text: one line per marked book from the top of the list
    // to the bottom; empty when no book is marked.
    QString ClipboardText() const;

    // Follows the table (its Changed() calls it): a model reset only when
    // books came or went; a new order of the same books is a layout change
    // that keeps the current row; otherwise only the texts are updated.
    void Refresh();

private:
    std::vector<int> computeOrder() const;
    QVariant displayText(const TBookRecord &ARow, TBookColumn AColumn) const;

    TBookTable &FTable;
    TBookMarks FMarks;
    std::vector<int> FRows; // RecIds in display order
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
