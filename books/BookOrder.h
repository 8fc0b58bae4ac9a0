// The order of the book list: the display order, the numbering of the list
// and the move of one book in front of another by drag and drop.
#pragma once

#include "BookTable.h"

#include "rLoggerTypes.h"

#include <optional>
#include <vector>

// The list's display order: `order` ascending, then `title` ascending.
bool BookListLess(const TBookRecord &AA, const TBookRecord &AB);

// The RecIds of the table's rows in display order.
std::vector<int> BookListOrder(const TBookTable &ATable);

class TBookOrder
{
public:
    // ACaller names the lines this class logs (the main window passes itself).
    explicit TBookOrder(TBookTable &ATable, const TrCaller &ACaller = TrCaller());

    // Numbers the rows 1, 2, 3, ... in the table's row order (the order of
    // addition, or of `order` and addition once the table is sorted).
    void doAdjustSortOrder();

    // Moves the book `sourceRecId` directly in front of the book
    // `targetRecId` (the row under the drop point, none when the drop is not
    // on a row): the source takes the target's number T, every other book
    // numbered T or more moves down one. Does nothing when custom sorting is
    // off or there is no target. Returns whether any number changed.
    bool doCustomSortingDragDrop(bool AUseCustomSorting, int ASourceRecId, std::optional<int> ATargetRecId);

private:
    TBookTable &FTable;
    TrCaller FCaller;
};
