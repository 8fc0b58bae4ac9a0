/*
 * Defines how the book list is ordered and changes the `order` numbers behind it, either for the
 * whole list or for one dropped book. Rows are remembered by RecId and looked up again before each
 * change, since posting a new number can move rows in a sorted table.
 */
#include "BookOrder.h"

#include "rLogger.h"
#include "rTypesHelpers.h"

#include <algorithm>
#include <stdexcept>

bool BookListLess(const TBookRecord &a, const TBookRecord &b)
{
    if (a.order != b.order)
        return a.order < b.order;
    // Rows equal in number and title are not less either way; the stable sort in BookListOrder
    // then leaves them in table order.
    return CompareText(a.title, b.title) < 0;
}

std::vector<int> BookListOrder(const TBookTable &table)
{
    std::vector<const TBookRecord *> rows;
    for (const TBookRecord &row : table.Rows())
        rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TBookRecord *a, const TBookRecord *b) { return BookListLess(*a, *b); });
    std::vector<int> ids;
    for (const TBookRecord *row : rows)
        ids.push_back(row->RecId);
    return ids;
}

TBookOrder::TBookOrder(TBookTable &table, const TrCaller &ACaller)
    : FTable(table)
    , FCaller(ACaller)
{
}

void TBookOrder::doAdjustSortOrder()
{
    std::vector<int> recIds;
    for (const TBookRecord &row : FTable.Rows())
        recIds.push_back(row.RecId);
    const TBookTableControlsOff quiet(FTable);
    int k = 0;
    for (const int recId : recIds) {
        const TBookRecord *row = FTable.FindByRecId(recId);
        if (!row)
            continue;
        // k advances for every row found, changed or not: the numbers 2, 2, 5 become 1, 2, 3, and
        // the middle row is not posted.
        if (row->order == ++k)
            continue;
        TBookRecord changed = *row;
        changed.order = k;
        FTable.Post(std::move(changed));
    }
}

bool TBookOrder::doCustomSortingDragDrop(bool useCustomSorting, int sourceRecId, std::optional<int> targetRecId)
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doCustomSortingDragDrop"));
    if (!useCustomSorting || !targetRecId)
        return false;
    const TBookRecord *target = FTable.FindByRecId(*targetRecId);
    if (!target)
        return false;
    const TBookRecord *source = FTable.FindByRecId(sourceRecId);
    if (!source) {
        Logger()->Information(FCaller, QStringLiteral("Couldn't find target record"));
        return false;
    }
    // Copied now, because the posts below may change the target's number and place.
    const int t = target->order;

    // Every other book numbered T or more, by its number before this drop.
    std::vector<int> following;
    for (const TBookRecord &row : FTable.Rows()) {
        if (row.RecId != sourceRecId && row.order >= t)
            following.push_back(row.RecId);
    }
    const TBookTableControlsOff quiet(FTable);
    TBookRecord moved = *source;
    // Worked out before the source gets its new number. With A1, B2, C3, dropping C on A gives C1,
    // A2, B3. Dropping A on C gives B2, A3, C4: the gap at 1 stays, as only the relative order
    // counts.
    const bool changed = moved.order != t || !following.empty();
    moved.order = t;
    FTable.Post(std::move(moved));
    for (const int recId : following) {
        const TBookRecord *row = FTable.FindByRecId(recId);
        if (!row)
            throw std::logic_error("Target record not found");
        TBookRecord next = *row;
        ++next.order;
        FTable.Post(std::move(next));
    }
    return changed;
}
