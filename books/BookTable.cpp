/*
 * Holds the book rows in one vector and keeps them findable, unique by identifier and, once asked,
 * sorted. Append and Post follow the same path: cut the texts, check the identifier, store, move
 * the row to its sorted place, then notify. The cursor is a plain index, so code that shifts
 * single rows also adjusts it. Storing, deleting or sorting can move rows, so a record pointer or
 * reference must not be kept across such a call; a RecId can.
 */
#include "BookTable.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool sameId(const QString &AA, const QString &AB)
{
    return QString::compare(AA, AB, Qt::CaseInsensitive) == 0;
}

// RecIds are unique, so two different rows never tie and each has exactly one sorted place.
bool sortedBefore(const TBookRecord &AA, const TBookRecord &AB)
{
    return AA.order != AB.order ? AA.order < AB.order : AA.RecId < AB.RecId;
}

} // namespace

const std::vector<TBookField> &TBookTable::Fields()
{
    static const std::vector<TBookField> fields = {
        {"id", IdWidth},
        {"filename", 250},
        {"contentSize", 0},
        {"title", TitleWidth},
        {"cover", 0},
        {"downloaded", 0},
        {"selected", 0},
        {"order", 0},
        {"revisionDate", 0},
        {"description", DescriptionWidth},
        {"author", AuthorWidth},
        {"narrator", NarratorWidth},
        {"state", 0},
    };
    return fields;
}

QString TBookTable::Cut(const QString &AText, int AWidth)
{
    if (AText.size() <= AWidth)
        return AText;
    // Width 20 with a high surrogate at index 19 gives 19 units, dropping the whole character.
    qsizetype n = AWidth;
    if (n > 0 && AText.at(n - 1).isHighSurrogate())
        --n;
    return AText.left(n);
}

TBookTable::TBookTable(QObject *AParent)
    : QObject(AParent)
{
}

// Runs before the uniqueness check, so identifiers that differ only after 255 units count as the
// same.
void TBookTable::cutTexts(TBookRecord &ARecord)
{
    ARecord.id = Cut(ARecord.id, IdMaxLength);
    ARecord.title = Cut(ARecord.title, TitleWidth);
    ARecord.description = Cut(ARecord.description, DescriptionWidth);
    ARecord.author = Cut(ARecord.author, AuthorWidth);
    ARecord.narrator = Cut(ARecord.narrator, NarratorWidth);
}

// A linear search, since rows sorted by `order` are not in RecId order.
int TBookTable::IndexOfRecId(int ARecId) const
{
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].RecId == ARecId)
            return int(i);
    }
    return -1;
}

const TBookRecord *TBookTable::FindByRecId(int ARecId) const
{
    const int index = IndexOfRecId(ARecId);
    return index < 0 ? nullptr : &FRows[size_t(index)];
}

const TBookRecord *TBookTable::FindById(const QString &AId) const
{
    if (AId.isEmpty())
        return nullptr;
    const QString key = Cut(AId, IdMaxLength);
    // Identifiers are unique without regard to case, so a row whose
    // identifier is exactly the key is the one; a scan asks for the same
    // identifiers at every pass.
    if (const auto hint = FIdHints.constFind(key); hint != FIdHints.constEnd()) {
        // The index may be stale, so range, RecId and exact text must all match; otherwise the
        // full search decides.
        const size_t index = size_t(hint->index);
        if (index < FRows.size() && FRows[index].RecId == hint->recId && FRows[index].id == key)
            return &FRows[index];
    }
    for (const TBookRecord &row : FRows) {
        if (sameId(row.id, key)) {
            // Bounds the hints left by deleted or renamed books: with 10 rows they are dropped
            // once there are more than 84.
            if (FIdHints.size() > qsizetype(2 * FRows.size() + 64))
                FIdHints.clear();
            FIdHints.insert(key, TIdHint{row.RecId, int(&row - FRows.data())});
            return &row;
        }
    }
    return nullptr;
}

const TBookRecord *TBookTable::FindWithoutId(const QString &AFilename) const
{
    for (const TBookRecord &row : FRows) {
        if (row.id.isEmpty() && row.filename == AFilename)
            return &row;
    }
    return nullptr;
}

// A row may keep its own identifier when posted again, and any number of rows may have an empty
// one, because FindById returns null for it.
void TBookTable::checkUniqueId(const TBookRecord &ARecord) const
{
    const TBookRecord *other = FindById(ARecord.id);
    if (other && other->RecId != ARecord.RecId)
        throw std::logic_error("Duplicate book id " + ARecord.id.toStdString());
}

int TBookTable::Append(TBookRecord ARecord)
{
    cutTexts(ARecord);
    ARecord.RecId = FNextRecId;
    // Throws before the counter or the rows change, so a refused book uses up no RecId.
    checkUniqueId(ARecord);
    ++FNextRecId;
    FRows.push_back(std::move(ARecord));
    if (FSortedByOrder)
        placeSorted(RecordCount() - 1);
    changed();
    return FNextRecId - 1;
}

void TBookTable::Post(TBookRecord ARecord)
{
    const int index = IndexOfRecId(ARecord.RecId);
    if (index < 0)
        throw std::logic_error("No book row " + std::to_string(ARecord.RecId));
    cutTexts(ARecord);
    checkUniqueId(ARecord);
    FRows[size_t(index)] = std::move(ARecord);
    if (FSortedByOrder)
        placeSorted(index);
    changed();
}

// Takes the row out and inserts it again among the others, which are already sorted. The cursor
// stays on its book: with it at 2, moving row 0 to the end makes it 1, and moving row 3 to the
// front makes it 3.
void TBookTable::placeSorted(int AIndex)
{
    const bool wasCurrent = AIndex == FCursor;
    TBookRecord row = std::move(FRows[size_t(AIndex)]);
    FRows.erase(FRows.begin() + AIndex);
    const auto at = std::upper_bound(FRows.begin(), FRows.end(), row, sortedBefore);
    const int newIndex = int(at - FRows.begin());
    FRows.insert(at, std::move(row));
    if (wasCurrent) {
        FCursor = newIndex;
    } else {
        if (AIndex < FCursor)
            --FCursor;
        if (newIndex <= FCursor)
            ++FCursor;
    }
}

void TBookTable::DeleteRecId(int ARecId)
{
    const int index = IndexOfRecId(ARecId);
    if (index < 0)
        return;
    FRows.erase(FRows.begin() + index);
    // When the current row itself goes, the index stays and now means the following row, or the
    // end.
    if (index < FCursor)
        --FCursor;
    changed();
}

void TBookTable::Clear()
{
    if (FRows.empty())
        return;
    // FNextRecId is not reset, so an old bookmark cannot match a book added later.
    FRows.clear();
    FCursor = 0;
    changed();
}

void TBookTable::SortByOrder()
{
    FSortedByOrder = true;
    // The cursor keeps its index, not its book; a bookmark taken beforehand finds the book again.
    std::stable_sort(FRows.begin(), FRows.end(), sortedBefore);
    changed();
}

void TBookTable::DisableControls()
{
    ++FDisableCount;
}

void TBookTable::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FPendingChange) {
        // Cleared before the signal, so a listener that disables and enables controls itself does
        // not set off a second one.
        FPendingChange = false;
        emit Changed();
    }
}

void TBookTable::changed()
{
    if (FDisableCount > 0) {
        FPendingChange = true;
        return;
    }
    emit Changed();
}

void TBookTable::Next()
{
    if (!Eof())
        ++FCursor;
}

void TBookTable::Delete()
{
    if (!Eof())
        DeleteRecId(Current().RecId);
}

void TBookTable::GotoBookmark(TBookmark ABookmark)
{
    // A bookmark taken at the end is 0, which no row has, so the cursor then stays where it is.
    const int index = IndexOfRecId(ABookmark);
    if (index >= 0)
        FCursor = index;
}
