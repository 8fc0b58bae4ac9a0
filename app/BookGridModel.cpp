/*
 * Shows a table of book records as grid rows through FRows, a vector of RecIds in display order;
 * the records stay in the table and are looked up by id whenever a cell is read. A change of the
 * table or of the sort column leads to Refresh, which builds a new id vector with computeOrder and
 * compares it with the current one to pick the notification. Marks go the other way: setData and
 * ToggleMark pass the row's RecId to FMarks, which is built on the same table. The table is held
 * by reference and must outlive the model.
 */
#include "BookGridModel.h"

#include "BookOrder.h"
#include "Contrast.h"

#include "rFormat.h"
#include "rTypesHelpers.h"
#include "rUtils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>

QString TBookGridModel::EmptyListText()
{
    return tr("Inga nedladdade böcker hittades i nedladdningsmappen");
}

QString TBookGridModel::UnavailableHint()
{
    return tr("Denna bok verkar inte vara tillgänglig ännu, och den kan därför inte väljas.");
}

QString TBookGridModel::UnavailableMark()
{
    return tr("(upptagen)");
}

// The line end is added outside tr(), so a translation cannot drop it and ClipboardText can join
// lines without a separator.
QString TBookGridModel::ClipboardLineFormat()
{
    //: A book on the clipboard: title, author and identifier.
    return tr("%s av %s (%s)") + QStringLiteral("\r\n");
}

QString TBookGridModel::Caption(const TBookColumnInfo &AColumn)
{
    // The context "BookColumns" must match the one in the QT_TRANSLATE_NOOP entries of Columns(),
    // or the Swedish source text comes back untranslated.
    return AColumn.caption ? QCoreApplication::translate("BookColumns", AColumn.caption) : QString();
}

namespace {

// Colour, tooltip, check box and AvailableRole all ask this one function, so the grey rows are
// exactly those without a checkable title.
bool IsAvailable(const TBookRecord &ARow)
{
    return TBookMarks::CanSelect(ARow);
}

} // namespace

const std::vector<TBookColumnInfo> &TBookGridModel::Columns()
{
    // The entries must stand in the order of TBookColumn, because Column(), headerData() and
    // sort() index them by the enum's value. A column with `userSorting` set also needs its own
    // case in computeOrder. The list is built once, so references into it stay valid.
    static const std::vector<TBookColumnInfo> columns = {
        {TBookColumn::RecId, "viewBooksRecId", nullptr, false, 0, 25, false, true},
        {TBookColumn::filename, "viewBooksfilename", nullptr, false, 0, 25, false, false},
        {TBookColumn::cover, "viewBookscover", nullptr, false, 0, 25, false, false},
        {TBookColumn::title, "viewBookstitle", QT_TRANSLATE_NOOP("BookColumns", "Titel"), true, 778, 25, false, false},
        {TBookColumn::author, "viewBooksauthor", QT_TRANSLATE_NOOP("BookColumns", "Författare"), true, 250, 18, false,
         true},
        {TBookColumn::narrator, "viewBooksnarrator", QT_TRANSLATE_NOOP("BookColumns", "Uppläsare"), true, 250, 18,
         false, true},
        {TBookColumn::revisionDate, "viewBooksrevisionDate", QT_TRANSLATE_NOOP("BookColumns", "Revisionsdatum"), true,
         183, 123, false, true},
        {TBookColumn::downloaded, "viewBooksdownloaded", QT_TRANSLATE_NOOP("BookColumns", "Nedladdad"), true, 248, 164,
         true, false},
        {TBookColumn::contentSize, "viewBookscontentSize", QT_TRANSLATE_NOOP("BookColumns", "Storlek"), true, 134, 89,
         true, false},
        {TBookColumn::id, "viewBooksid", QT_TRANSLATE_NOOP("BookColumns", "CA"), true, 188, 125, true, false},
        {TBookColumn::selected, "viewBooksselected", nullptr, false, 0, 14, false, false},
        {TBookColumn::order, "viewBooksorder", nullptr, false, 0, 14, false, false},
        {TBookColumn::description, "viewBooksdescription", nullptr, false, 0, 18, false, true},
        {TBookColumn::state, "viewBooksstate", nullptr, false, 0, 18, false, true},
    };
    return columns;
}

const TBookColumnInfo &TBookGridModel::Column(TBookColumn AColumn)
{
    return Columns().at(size_t(AColumn));
}

QString TBookGridModel::ContentSizeText(qint64 ASize)
{
    return TrUtils::NiceSize(ASize);
}

QString TBookGridModel::ClipboardLine(const QString &ATitle, const QString &AAuthor, const QString &AId)
{
    return rFormat(ClipboardLineFormat(), {ATitle, AAuthor, AId});
}

TBookGridModel::TBookGridModel(TBookTable &ATable, QObject *AParent)
    : QAbstractTableModel(AParent)
    , FTable(ATable)
    , FMarks(ATable)
{
    // FRows is filled directly, without a reset, since no view can be attached during
    // construction. FSortColumn is still -1, so this is the list order.
    FRows = computeOrder();
    connect(&FTable, &TBookTable::Changed, this, &TBookGridModel::Refresh);
}

int TBookGridModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TBookGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(TBookColumn::Count);
}

const TBookRecord *TBookGridModel::RecordAt(int ARow) const
{
    // Callers test the result for nullptr before they use it.
    if (ARow < 0 || ARow >= int(FRows.size()))
        return nullptr;
    return FTable.FindByRecId(FRows[size_t(ARow)]);
}

int TBookGridModel::RecIdAt(int ARow) const
{
    const TBookRecord *record = RecordAt(ARow);
    // Zero stands for "no book", which is why setData refuses it before it reaches the marks.
    return record ? record->RecId : 0;
}

int TBookGridModel::RowOfRecId(int ARecId) const
{
    const auto it = std::find(FRows.begin(), FRows.end(), ARecId);
    return it == FRows.end() ? -1 : int(it - FRows.begin());
}

QVariant TBookGridModel::displayText(const TBookRecord &ARow, TBookColumn AColumn) const
{
    switch (AColumn) {
    case TBookColumn::RecId:
        return ARow.RecId;
    case TBookColumn::filename:
        return ARow.filename;
    case TBookColumn::cover:
        return QVariant();
    case TBookColumn::title:
        return ARow.title;
    case TBookColumn::author:
        return ARow.author;
    case TBookColumn::narrator:
        return ARow.narrator;
    case TBookColumn::revisionDate:
        // A missing date shows as an empty cell. Sorting compares the date itself, not this
        // localised text.
        return ARow.revisionDate.isValid() ? QLocale().toString(ARow.revisionDate, QLocale::ShortFormat) : QString();
    case TBookColumn::downloaded:
        return ARow.downloaded.isValid() ? QLocale().toString(ARow.downloaded, QLocale::ShortFormat) : QString();
    case TBookColumn::contentSize:
        return ContentSizeText(ARow.contentSize);
    case TBookColumn::id:
        // Only the shown identifier is cut; ClipboardText copies the whole one.
        return TBookTable::Cut(ARow.id, TBookTable::IdWidth);
    case TBookColumn::selected:
        return ARow.selected;
    case TBookColumn::order:
        return ARow.order;
    case TBookColumn::description:
        return ARow.description;
    case TBookColumn::state:
        return ARow.state;
    case TBookColumn::Count:
        break;
    }
    return QVariant();
}

QVariant TBookGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TBookRecord *row = RecordAt(index.row());
    if (!row)
        return QVariant();
    const auto column = TBookColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*row, column);
    case Qt::CheckStateRole:
        if (column == TBookColumn::title)
            return TBookMarks::IsMarked(*row) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::ForegroundRole:
        // Every cell of a book that cannot be marked is grey, as far as
        // the application's palette leaves room for a readable grey.
        if (!IsAvailable(*row))
            return Contrast::GridText(QGuiApplication::palette(), false, false);
        return QVariant();
    case Qt::ToolTipRole:
        if (column == TBookColumn::title && !IsAvailable(*row))
            return UnavailableHint();
        return QVariant();
    case Qt::AccessibleDescriptionRole:
        // A screen reader hears the hint of a grey book, else its description.
        if (column == TBookColumn::title)
            return IsAvailable(*row) ? row->description : UnavailableHint();
        return QVariant();
    case Qt::TextAlignmentRole:
        // Text starts at the top of the cell because the bottom of the row belongs to the preview
        // lines.
        return int(Qt::AlignLeft | Qt::AlignTop);
    case RecIdRole:
        return row->RecId;
    case PreviewRole:
        return row->description;
    case AvailableRole:
        return IsAvailable(*row);
    default:
        return QVariant();
    }
}

bool TBookGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || TBookColumn(index.column()) != TBookColumn::title)
        return false;
    const int recId = RecIdAt(index.row());
    // Any state other than Checked, a partial one included, clears the mark. No dataChanged is
    // emitted here; in this model only Refresh does that.
    return recId != 0 && FMarks.SetMarked(recId, value.value<Qt::CheckState>() == Qt::Checked);
}

Qt::ItemFlags TBookGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    const TBookRecord *row = RecordAt(index.row());
    if (row && TBookColumn(index.column()) == TBookColumn::title && IsAvailable(*row))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant TBookGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // An empty string replaces the row numbers that the base class would supply.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || section >= int(TBookColumn::Count))
        return QVariant();
    const TBookColumnInfo &info = Columns().at(size_t(section));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Caption(info);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

void TBookGridModel::sort(int column, Qt::SortOrder order)
{
    // A column that may not be sorted turns into -1: sort(4) sorts by author, while sort(3), the
    // title, restores the list order.
    const bool allowed = column >= 0 && column < int(TBookColumn::Count) && Columns().at(size_t(column)).userSorting;
    FSortColumn = allowed ? column : -1;
    FSortOrder = order;
    Refresh();
}

std::vector<int> TBookGridModel::computeOrder() const
{
    std::vector<int> rows = BookListOrder(FTable);
    if (FSortColumn < 0)
        return rows;
    const auto column = TBookColumn(FSortColumn);
    // The user's column decides first; the list order breaks ties.
    auto less = [&](int AA, int AB) {
        // The ids come from BookListOrder on the same table, and each must be found there, since
        // the result is dereferenced untested.
        const TBookRecord &x = *FTable.FindByRecId(AA);
        const TBookRecord &y = *FTable.FindByRecId(AB);
        switch (column) {
        case TBookColumn::RecId:
            return x.RecId < y.RecId;
        case TBookColumn::author:
            return CompareText(x.author, y.author) < 0;
        case TBookColumn::narrator:
            return CompareText(x.narrator, y.narrator) < 0;
        case TBookColumn::revisionDate:
            return x.revisionDate < y.revisionDate;
        case TBookColumn::description:
            return CompareText(x.description, y.description) < 0;
        case TBookColumn::state:
            return x.state < y.state;
        // Calling all rows equal makes the stable sort leave the list order as it is.
        default:
            return false;
        }
    };
    // Descending swaps the arguments instead of negating the result, which would put equal rows
    // before each other and break the sort's contract. Ties also keep their list order: books 1,
    // 2, 3 by B, A, A become 2, 3, 1 ascending and 1, 2, 3 descending.
    if (FSortOrder == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int AA, int AB) { return less(AB, AA); });
    return rows;
}

void TBookGridModel::Refresh()
{
    std::vector<int> rows = computeOrder();
    // The same books in the same places: only their texts may have changed.
    // A grid that keeps its rows keeps its scroll position and current row,
    // and a screen reader is not told that the whole table is new.
    if (rows == FRows) {
        // With no rows the last index would be row -1, which is invalid.
        if (!FRows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    // Sorted copies compare the books regardless of place: 3, 1, 2 against 1, 2, 3 is a new order,
    // while an added 4 leads to the reset below.
    std::vector<int> newSet = rows;
    std::vector<int> oldSet = FRows;
    std::sort(newSet.begin(), newSet.end());
    std::sort(oldSet.begin(), oldSet.end());
    if (newSet == oldSet) {
        // The same books in another order.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Fetched after the signal, because its receivers may still create persistent indexes.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &old : from) {
            // FRows must still hold the old order here. With 5, 8, 9 becoming 9, 5, 8, an index on
            // row 1 is book 8 and moves to row 2. The search cannot fail, as both vectors hold the
            // same ids.
            const int recId = FRows[size_t(old.row())];
            const int row = int(std::find(rows.begin(), rows.end(), recId) - rows.begin());
            to.append(index(row, old.column()));
        }
        FRows = std::move(rows);
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return;
    }
    // FRows may change only between these two calls: the view reads its current book's RecId from
    // the old rows when the reset is announced.
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

int TBookGridModel::MarkedCount() const
{
    return FMarks.MarkedCount();
}

bool TBookGridModel::ToggleMark(int ARow)
{
    const TBookRecord *record = RecordAt(ARow);
    if (!record)
        return false;
    // False thus means either that the row does not exist or that SetMarked did not accept the
    // change.
    return FMarks.SetMarked(record->RecId, !TBookMarks::IsMarked(*record));
}

QString TBookGridModel::ClipboardText() const
{
    QString text;
    // Walking FRows rather than the table gives the lines the order on screen, including a sort by
    // the user.
    for (const int recId : FRows) {
        const TBookRecord *row = FTable.FindByRecId(recId);
        if (row && TBookMarks::IsMarked(*row))
            text += ClipboardLine(row->title, row->author, row->id);
    }
    return text;
}
