// A row of the book table for the tests of the windows that show it: the
// fields that every such test sets, with a file name that leads nowhere.
#pragma once

#include "BookTable.h"

namespace testsupport {

inline TBookRecord BookRecord(const QString &AId, const QString &ATitle, const QString &AAuthor, int AOrder,
                              TFileState AState)
{
    TBookRecord row;
    row.id = AId;
    row.filename = QStringLiteral("/nowhere/%1.zip").arg(AId);
    row.title = ATitle;
    row.author = AAuthor;
    row.order = AOrder;
    row.state = int(AState);
    return row;
}

} // namespace testsupport
