#include "BookTable.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool sameId(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool sortedBefore(const TBookRecord &a, const TBookRecord &b)
{
    return a.order != b.order ? a.order < b.order : a.RecId < b.RecId;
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

QString TBookTable::Cut(const QString &text, int width)
{
    if (text.size() <= width)
        return text;
    qsizetype n = width;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

TBookTable::TBookTable(QObject *parent)
    : QObject(parent)
{
}

void TBookTable::cutTexts(TBookRecord &record)
{
    record.id = Cut(record.id, IdMaxLength);
    record.title = Cut(record.title, TitleWidth);
    record.description = Cut(record.description, DescriptionWidth);
    record.author = Cut(record.author, AuthorWidth);
    record.narrator = Cut(record.narrator, NarratorWidth);
}

int TBookTable::IndexOfRecId(int recId) const
{
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].RecId == recId)
            return int(i);
    }
    return -1;
}

const TBookRecord *TBookTable::FindByRecId(int recId) const
{
    const int index = IndexOfRecId(recId);
    return index < 0 ? nullptr : &FRows[size_t(index)];
}

const TBookRecord *TBookTable::FindById(const QString &id) const
{
    if (id.isEmpty())
        return nullptr;
    const QString key = Cut(id, IdMaxLength);
    // Identifiers are unique without regard to case, so a row whose
    // identifier is exactly the key is the one; a scan asks for the same
    // identifiers at every pass.
    if (const auto hint = FIdHints.constFind(key); hint != FIdHints.constEnd()) {
        const size_t index = size_t(hint->index);
        if (index < FRows.size() && FRows[index].RecId == hint->recId && FRows[index].id == key)
            return &FRows[index];
    }
    for (const TBookRecord &row : FRows) {
        if (sameId(row.id, key)) {
            if (FIdHints.size() > qsizetype(2 * FRows.size() + 64))
                FIdHints.clear();
            FIdHints.insert(key, TIdHint{row.RecId, int(&row - FRows.data())});
            return &row;
        }
    }
    return nullptr;
}

const TBookRecord *TBookTable::FindWithoutId(const QString &filename) const
{
    for (const TBookRecord &row : FRows) {
        if (row.id.isEmpty() && row.filename == filename)
            return &row;
    }
    return nullptr;
}

void TBookTable::checkUniqueId(const TBookRecord &record) const
{
    const TBookRecord *other = FindById(record.id);
    if (other && other->RecId != record.RecId)
        throw std::logic_error("Duplicate book id " + record.id.toStdString());
}

int TBookTable::Append(TBookRecord record)
{
    cutTexts(record);
    record.RecId = FNextRecId;
    checkUniqueId(record);
    ++FNextRecId;
    FRows.push_back(std::move(record));
    if (FSortedByOrder)
        placeSorted(RecordCount() - 1);
    changed();
    return FNextRecId - 1;
}

void TBookTable::Post(TBookRecord record)
{
    const int index = IndexOfRecId(record.RecId);
    if (index < 0)
        throw std::logic_error("No book row " + std::to_string(record.RecId));
    cutTexts(record);
    checkUniqueId(record);
    FRows[size_t(index)] = std::move(record);
    if (FSortedByOrder)
        placeSorted(index);
    changed();
}

void TBookTable::placeSorted(int index)
{
    const bool wasCurrent = index == FCursor;
    TBookRecord row = std::move(FRows[size_t(index)]);
    FRows.erase(FRows.begin() + index);
    const auto at = std::upper_bound(FRows.begin(), FRows.end(), row, sortedBefore);
    const int newIndex = int(at - FRows.begin());
    FRows.insert(at, std::move(row));
    if (wasCurrent) {
        FCursor = newIndex;
    } else {
        if (index < FCursor)
            --FCursor;
        if (newIndex <= FCursor)
            ++FCursor;
    }
}

void TBookTable::DeleteRecId(int recId)
{
    const int index = IndexOfRecId(recId);
    if (index < 0)
        return;
    FRows.erase(FRows.begin() + index);
    if (index < FCursor)
        --FCursor;
    changed();
}

void TBookTable::Clear()
{
    if (FRows.empty())
        return;
    FRows.clear();
    FCursor = 0;
    changed();
}

void TBookTable::SortByOrder()
{
    FSortedByOrder = true;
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

void TBookTable::GotoBookmark(TBookmark bookmark)
{
    const int index = IndexOfRecId(bookmark);
    if (index >= 0)
        FCursor = index;
}
