// The marks of the book list: which books are marked for copying, mark all,
// unmark all, and deleting the marked books from the download folder.
//
// The grid shows a book as marked exactly when IsMarked(row) holds; a change
// of the grid's marks is copied into `selected` of every row at once.
#pragma once

#include "BookTable.h"
#include "Questions.h"

#include "rLoggerTypes.h"

#include <QCoreApplication>
#include <QSet>

#include <stdexcept>

// A book file that could not be deleted; the message is the system's.
class EFileDeleteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TBookMarks
{
    Q_DECLARE_TR_FUNCTIONS(TBookMarks)

public:
    static QString DeleteQuestion();

    // ACaller names the traces this class opens (the main window passes itself).
    explicit TBookMarks(TBookTable &ATable, const TrCaller &ACaller = TrCaller());

    // Only books whose file was Available at the last scan can be marked.
    static bool CanSelect(const TBookRecord &ARow);
    // Whether the grid shows the row as marked.
    static bool IsMarked(const TBookRecord &ARow);

    // The RecIds the grid shows as marked, and how many there are.
    QSet<int> GridMarks() const;
    int MarkedCount() const;

    // Copies the grid's marks into `selected`: true for the rows in
    // `marks`, false for every other row.
    void doSyncDataSetWithGridSelections(const QSet<int> &AMarks);

    // The user toggles one row's mark; refused (false) for a row that cannot
    // be marked.
    bool SetMarked(int ARecId, bool AMarked);

    void doSelectAllBooks();
    void doUnselectAllBooks();

    // Asks DeleteQuestion; on Yes deletes the file of every row whose
    // `selected` is true, then its row. A file that cannot be deleted stops
    // the command there with EFileDeleteError. Returns whether it ran.
    bool doDeleteSelectedBooks(IQuestions &AQuestions);

private:
    TBookTable &FTable;
    TrCaller FCaller;
};
