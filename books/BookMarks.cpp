/*
 * Keeps the user's marks, stored as the selected field of the table's rows, in step with the set
 * of RecIds marked in the grid, and deletes the marked books. Changes to marks go through
 * doSyncDataSetWithGridSelections, which takes the complete set: a row that is not in it loses its
 * mark.
 */
#include "BookMarks.h"

#include "rPaths.h"
#include "rDatasetHelpers.h"
#include "rLogger.h"

#include <QCoreApplication>
#include <QFile>

#include <filesystem>
#include <system_error>

QString TBookMarks::DeleteQuestion()
{
    return tr("Vill du verkligen radera alla markerade böcker i nedladdningsmappen?");
}

TBookMarks::TBookMarks(TBookTable &ATable, const TrCaller &ACaller)
    : FTable(ATable)
    , FCaller(ACaller)
{
}

bool TBookMarks::CanSelect(const TBookRecord &ARow)
{
    return ARow.fileState() == TFileState::Available;
}

bool TBookMarks::IsMarked(const TBookRecord &ARow)
{
    // A stored mark can outlast the file's availability, so both are tested.
    return ARow.selected && CanSelect(ARow);
}

QSet<int> TBookMarks::GridMarks() const
{
    QSet<int> marks;
    for (const TBookRecord &row : FTable.Rows()) {
        if (IsMarked(row))
            marks.insert(row.RecId);
    }
    return marks;
}

int TBookMarks::MarkedCount() const
{
    return int(GridMarks().size());
}

void TBookMarks::doSyncDataSetWithGridSelections(const QSet<int> &AMarks)
{
    const TBookTableControlsOff quiet(FTable);
    // The ids are collected first, so that no loop over Rows() is under way while Post changes the
    // table.
    std::vector<int> recIds;
    for (const TBookRecord &row : FTable.Rows())
        recIds.push_back(row.RecId);
    for (const int recId : recIds) {
        const TBookRecord *row = FTable.FindByRecId(recId);
        if (!row)
            continue;
        const bool marked = AMarks.contains(recId);
        // Rows that already agree are not posted, which spares the table needless changes.
        if (row->selected != marked) {
            TBookRecord changed = *row;
            changed.selected = marked;
            FTable.Post(std::move(changed));
        }
    }
}

bool TBookMarks::SetMarked(int ARecId, bool AMarked)
{
    const TBookRecord *row = FTable.FindByRecId(ARecId);
    // Removing a mark is allowed on an unavailable book; only setting one is refused.
    if (!row || (AMarked && !CanSelect(*row)))
        return false;
    QSet<int> marks = GridMarks();
    if (AMarked)
        marks.insert(ARecId);
    else
        marks.remove(ARecId);
    // GridMarks leaves out unavailable books, so their stored marks are cleared too. With 1
    // marked, 2 marked but held, SetMarked(3, true) passes {1, 3} and 2 loses its mark.
    doSyncDataSetWithGridSelections(marks);
    return true;
}

void TBookMarks::doSelectAllBooks()
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doSelectAllBooks"));
    QSet<int> marks;
    for (const TBookRecord &row : FTable.Rows()) {
        if (CanSelect(row))
            marks.insert(row.RecId);
    }
    doSyncDataSetWithGridSelections(marks);
}

void TBookMarks::doUnselectAllBooks()
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doUnselectAllBoks"));
    doSyncDataSetWithGridSelections({});
}

bool TBookMarks::doDeleteSelectedBooks(IQuestions &AQuestions)
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doDeleteSelectedBooks"));
    if (AQuestions.Ask(DeleteQuestion(), TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return false;
    TDatasetHelper::ForEach(FTable, [](TBookTable &ATable, bool &ADoNext) {
        const TBookRecord &row = ATable.Current();
        if (!row.selected)
            return;
        std::error_code error;
        const std::filesystem::path path = ToFilePath(row.filename);
        // remove() returns false without an error when the file does not exist; that is turned
        // into an error here, so the row is not dropped silently.
        if (!std::filesystem::remove(path, error) && !error)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        if (error)
            throw EFileDeleteError(error.message());
        ATable.Delete();
        ADoNext = false;
    });
    // Also reached when no row was marked: true means the user agreed and nothing failed.
    return true;
}
