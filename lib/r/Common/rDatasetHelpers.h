// Walking a record set and the rows of a grid view.
//
// Any class with the members named by the concepts below can be walked; the
// book table and the book grid are the first users.
#pragma once

// Qt's own header first: moc reads this header in files with Q_OBJECT and
// cannot parse <concepts> on its own.
#include <QtGlobal>

#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>

// A record set: a cursor with open/close, bookmarks and attached controls
// that can be held back from updating while a walk runs.
template <typename T>
concept TrRecordSet = requires(T &ADataset, const T &AConst, decltype(std::declval<T &>().GetBookmark()) ABookmark)
{
    {
        AConst.Active()
        } -> std::convertible_to<bool>;
    ADataset.Open();
    ADataset.Close();
    ADataset.First();
    ADataset.Next();
    {
        AConst.Eof()
        } -> std::convertible_to<bool>;
    ADataset.GetBookmark();
    {
        AConst.BookmarkValid(ABookmark)
        } -> std::convertible_to<bool>;
    ADataset.GotoBookmark(ABookmark);
    ADataset.DisableControls();
    ADataset.EnableControls();
};

// A view of rows, some of them data rows (others are group rows), each data
// row selected or not.
template <typename T>
concept TrSelectableRowView = requires(const T &AView, int AIndex)
{
    {
        AView.RowCount()
        } -> std::convertible_to<int>;
    {
        AView.IsDataRow(AIndex)
        } -> std::convertible_to<bool>;
    {
        AView.IsRowSelected(AIndex)
        } -> std::convertible_to<bool>;
    AView.Row(AIndex);
};

// Which rows ForEachRow visits.
enum class TrlibWhichRows { All, Selected, NotSelected };

class TDatasetHelper
{
public:
    TDatasetHelper() = delete;

    // Calls AForEachProc for every record, first to last. A procedure taking
    // (dataset, bool &ADoNext) may clear ADoNext when it has moved the cursor
    // itself (deleting the current record leaves it on the next one); one
    // taking (dataset) always moves on. The record set is opened for the walk
    // when it was closed and closed again afterwards, the caller's position is
    // restored when its bookmark is still valid, and the attached controls are
    // held back for the walk; all three also when the procedure raises.
    template <TrRecordSet TDataset, typename TProc>
    static void ForEach(TDataset &ADataset, TProc &&AForEachProc)
    {
        if constexpr (std::is_invocable_v<TProc &, TDataset &, bool &>) {
            walk(ADataset, AForEachProc);
        } else {
            static_assert(std::is_invocable_v<TProc &, TDataset &>,
                          "ForEach needs a procedure taking (dataset) or (dataset, bool &)");
            walk(ADataset, [&AForEachProc](TDataset &ADs, bool &) { AForEachProc(ADs); });
        }
    }

    // Calls AProc(index, row) for each data row that AWhichRows chooses. The
    // row count is read anew before every row, so rows that AProc adds or
    // removes are taken into account.
    template <TrSelectableRowView TView, typename TProc>
    static void ForEachRow(TView &AView, TProc &&AProc, TrlibWhichRows AWhichRows = TrlibWhichRows::All)
    {
        for (int i = 0; i < AView.RowCount(); ++i) {
            if (!AView.IsDataRow(i))
                continue;
            if (AWhichRows != TrlibWhichRows::All && AView.IsRowSelected(i) != (AWhichRows == TrlibWhichRows::Selected))
                continue;
            AProc(i, AView.Row(i));
        }
    }

private:
    template <typename TDataset, typename TProc>
    static void walk(TDataset &ADataset, TProc &&AProc)
    {
        ADataset.DisableControls();
        try {
            auto bookmark = ADataset.GetBookmark();
            const bool wasActive = ADataset.Active();
            if (!wasActive)
                ADataset.Open();
            try {
                ADataset.First();
                while (!ADataset.Eof()) {
                    bool doNext = true;
                    AProc(ADataset, doNext);
                    if (doNext)
                        ADataset.Next();
                }
            } catch (...) {
                restore(ADataset, wasActive, bookmark);
                throw;
            }
            restore(ADataset, wasActive, bookmark);
        } catch (...) {
            ADataset.EnableControls();
            throw;
        }
        ADataset.EnableControls();
    }

    template <typename TDataset, typename TBookmark>
    static void restore(TDataset &ADataset, bool AWasActive, const TBookmark &ABookmark)
    {
        if (!AWasActive)
            ADataset.Close();
        if (ADataset.BookmarkValid(ABookmark))
            ADataset.GotoBookmark(ABookmark);
    }
};
