// The book table: the in-memory list of the books in the download folder,
// one row per book, keyed by `id` without regard to case. It is never saved.
//
// Row order is the order of addition until SortByOrder is called (a copy run
// does); from then on rows stay sorted by `order` and, among equal numbers,
// by `RecId`, and a row moves to its place whenever it is stored.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

// State of a book file at the last scan; only Available books can be marked.
enum class TFileState : int { Unknown = 0, Available = 1, Unavailable = 2 };

struct TBookRecord
{
    int RecId = 0; // the table's own creation number, from 1
    QString id;
    QString filename;
    qint64 contentSize = 0;
    QString title;
    QByteArray cover;
    QDateTime downloaded;
    bool selected = true;
    int order = 0;
    QDate revisionDate; // null: none
    QString description;
    QString author;
    QString narrator;
    int state = int(TFileState::Unknown);

    TFileState fileState() const { return TFileState(state); }
    bool operator==(const TBookRecord &) const = default;
};

// One field of the table, in field order, with the width a text is cut to
// when stored (0: not cut).
struct TBookField
{
    const char *name;
    int width;
};

class TBookTable : public QObject
{
    Q_OBJECT

public:
    // The identifier column shows 20 characters; the identifier is kept
    // whole (up to the longest name a card holds), since two books may share
    // their first 20 (ISBN-style "urn:isbn:978911308454x").
    static constexpr int IdWidth = 20;
    static constexpr int IdMaxLength = 255;
    static constexpr int TitleWidth = 250;
    static constexpr int DescriptionWidth = 1000;
    static constexpr int AuthorWidth = 100;
    static constexpr int NarratorWidth = 100;

    // The thirteen fields in order. `filename` keeps its declared width of
    // 250 here but is stored whole: it is used to copy and delete the file.
    static const std::vector<TBookField> &Fields();

    // A text cut to `width` UTF-16 units, never between a surrogate pair.
    static QString Cut(const QString &AText, int AWidth);

    explicit TBookTable(QObject *AParent = nullptr);

    // --- rows -----------------------------------------------------------
    int RecordCount() const { return int(FRows.size()); }
    const TBookRecord &At(int AIndex) const { return FRows.at(size_t(AIndex)); }
    const std::vector<TBookRecord> &Rows() const { return FRows; }
    int IndexOfRecId(int ARecId) const; // -1 when absent
    const TBookRecord *FindByRecId(int ARecId) const;
    // The row whose `id` equals `id` (cut to IdMaxLength) without regard to case.
    // An empty identifier is no key: such a book is found by its file path.
    const TBookRecord *FindById(const QString &AId) const;
    const TBookRecord *FindWithoutId(const QString &AFilename) const;

    // Stores a new row (texts cut to their widths) and returns its RecId.
    int Append(TBookRecord ARecord);
    // Stores the fields of the row `record.RecId`.
    void Post(TBookRecord ARecord);
    void DeleteRecId(int ARecId);
    void Clear();

    // Sorts by `order`, then `RecId`, and keeps that sort from now on.
    void SortByOrder();
    bool IsSortedByOrder() const { return FSortedByOrder; }

    // --- change notifications --------------------------------------------
    // While controls are disabled (nested), changes are collected and one
    // Changed() follows the last EnableControls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- record-set cursor -------------------------------------------------
    bool Active() const { return FActive; }
    void Open() { FActive = true; }
    void Close() { FActive = false; }
    void First() { FCursor = 0; }
    void Next();
    bool Eof() const { return FCursor >= RecordCount(); }
    int RecNo() const { return FCursor; }
    const TBookRecord &Current() const { return At(FCursor); }
    // Deletes the current row; the cursor then stands on the row after it.
    void Delete();
    using TBookmark = int;
    TBookmark GetBookmark() const { return Eof() ? 0 : Current().RecId; }
    bool BookmarkValid(TBookmark ABookmark) const { return IndexOfRecId(ABookmark) >= 0; }
    void GotoBookmark(TBookmark ABookmark);

signals:
    // The table changed (rows added, stored, deleted or reordered).
    void Changed();

private:
    static void cutTexts(TBookRecord &ARecord);
    void checkUniqueId(const TBookRecord &ARecord) const;
    void placeSorted(int AIndex);
    void changed();

    std::vector<TBookRecord> FRows;
    // Where FindById last found a row by each identifier; checked at every
    // use, since rows move and go.
    struct TIdHint
    {
        int recId;
        int index;
    };
    mutable QHash<QString, TIdHint> FIdHints;
    int FNextRecId = 1;
    bool FSortedByOrder = false;
    int FDisableCount = 0;
    bool FPendingChange = false;
    bool FActive = true;
    int FCursor = 0;
};

// Keeps a table's change notifications off for its lifetime.
class TBookTableControlsOff
{
public:
    explicit TBookTableControlsOff(TBookTable &ATable)
        : FTable(ATable)
    {
        FTable.DisableControls();
    }
    ~TBookTableControlsOff() { FTable.EnableControls(); }
    TBookTableControlsOff(const TBookTableControlsOff &) = delete;
    TBookTableControlsOff &operator=(const TBookTableControlsOff &) = delete;

private:
    TBookTable &FTable;
};
