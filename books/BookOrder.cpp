/*
 * Computes the display order of the books and rewrites their `order` numbers, either as one run
 * from 1 or by making room for a dropped book. Both writers first collect RecIds and then look
 * each row up afresh, because a Post can move rows and leave an earlier record pointer on another
 * book. They hold the table's notifications off meanwhile, so listeners hear of at most one
 * change, at the end.
 */
#include "BookOrder.h"

#include "rLogger.h"
#include "rTypesHelpers.h"

#include <algorithm>
#include <stdexcept>

bool BookListLess(const TBookRecord &AA, const TBookRecord &AB)
{
    if (AA.order != AB.order)
        return AA.order < AB.order;
    return CompareText(AA.title, AB.title) < 0;
}

std::vector<int> BookListOrder(const TBookTable &ATable)
{
    std::vector<const TBookRecord *> rows;
    for (const TBookRecord &row : ATable.Rows())
        rows.push_back(&row);
    // Stable, so books equal in number and title keep the table's row order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TBookRecord *AA, const TBookRecord *AB) { return BookListLess(*AA, *AB); });
    std::vector<int> ids;
    for (const TBookRecord *row : rows)
        ids.push_back(row->RecId);
    return ids;
}

TBookOrder::TBookOrder(TBookTable &ATable, const TrCaller &ACaller)
    : FTable(ATable)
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
        // A row that already holds its number is not posted: 1, 5, 5 becomes 1, 2, 3 with two
        // posts.
        if (row->order == ++k)
            continue;
        TBookRecord changed = *row;
        changed.order = k;
        FTable.Post(std::move(changed));
    }
}

bool TBookOrder::doCustomSortingDragDrop(bool AUseCustomSorting, int ASourceRecId, std::optional<int> ATargetRecId)
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doCustomSortingDragDrop"));
    if (!AUseCustomSorting || !ATargetRecId)
        return false;
    const TBookRecord *target = FTable.FindByRecId(*ATargetRecId);
    if (!target)
        return false;
    const TBookRecord *source = FTable.FindByRecId(ASourceRecId);
    if (!source) {
        Logger()->Information(FCaller, QStringLiteral("Couldn't find target record"));
        return false;
    }
    const int t = target->order;

    // Every other book numbered T or more, by its number before this drop.
    std::vector<int> following;
    // With A=1, B=2, C=3 and C dropped on A, T is 1 and this collects A and B; the result is C=1,
    // A=2, B=3.
    for (const TBookRecord &row : FTable.Rows()) {
        if (row.RecId != ASourceRecId && row.order >= t)
            following.push_back(row.RecId);
    }
    const TBookTableControlsOff quiet(FTable);
    TBookRecord moved = *source;
    // Must be worked out before the next line overwrites the old number.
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
