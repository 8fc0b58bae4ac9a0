// Walking a record set and the rows of a grid view, with a small table of the
// test's own: every record once, deletions while walking, the record set's
// open state, position and controls restored, also when the walk raises.
#include "rDatasetHelpers.h"

#include <QStringList>
#include <QTest>

#include <optional>
#include <stdexcept>

namespace {

// A record set over a list of names; the bookmark is the name of the current
// record.
class TNameTable
{
public:
    // The table starts open on its first name. Names have to be unique, since a bookmark is looked
    // up by name and the first match wins.
    explicit TNameTable(QStringList ANames)
        : FNames(std::move(ANames))
    {
    }

    bool Active() const { return FActive; }
    // Opening moves to the first record, so a position held before closing is lost. The counter
    // lets a test see whether the helper opened the table.
    void Open()
    {
        FActive = true;
        FCursor = 0;
        ++Opened;
    }
    void Close()
    {
        FActive = false;
        ++Closed;
    }
    void First() { FCursor = 0; }
    void Next() { ++FCursor; }
    // A closed table is at its end as well, so GetBookmark() gives nothing for it.
    bool Eof() const { return !FActive || FCursor >= FNames.size(); }
    std::optional<QString> GetBookmark() const
    {
        if (Eof())
            return std::nullopt;
        return FNames.at(FCursor);
    }
    // A bookmark turns invalid when its name has been deleted, even though the cursor could still
    // stand on some record.
    bool BookmarkValid(const std::optional<QString> &ABookmark) const
    {
        return FActive && ABookmark && FNames.contains(*ABookmark);
    }
    // Call only after BookmarkValid() has said yes: a missing name would set the cursor to -1, and
    // an empty bookmark must not be dereferenced.
    void GotoBookmark(const std::optional<QString> &ABookmark) { FCursor = FNames.indexOf(*ABookmark); }
    // A count and not a flag, so a missing or doubled EnableControls() shows as a value other than
    // zero.
    void DisableControls() { ++FDisabled; }
    void EnableControls() { --FDisabled; }

    // The current record, and deleting it (the cursor then stands on the next).
    QString Current() const { return FNames.at(FCursor); }
    // The following names move down by one while the cursor stays. Deleting the last record leaves
    // the cursor at the size of the list, which is Eof().
    void Delete() { FNames.removeAt(FCursor); }
    void MoveTo(int AIndex) { FCursor = AIndex; }

    const QStringList &Names() const { return FNames; }
    int Disabled() const { return FDisabled; }
    int Opened = 0;
    int Closed = 0;

private:
    QStringList FNames;
    qsizetype FCursor = 0;
    bool FActive = true;
    int FDisabled = 0;
};
// Stops the build here if the table no longer meets what the helper asks of a record set.
static_assert(TrRecordSet<TNameTable>);

// Grid rows: group rows (no data) and data rows, some selected.
struct TRow
{
    bool data;
    bool selected;
    QString value;
};

class TRowView
{
public:
    explicit TRowView(QList<TRow> ARows)
        : Rows(std::move(ARows))
    {
    }
    int RowCount() const { return static_cast<int>(Rows.size()); }
    bool IsDataRow(int AIndex) const { return Rows.at(AIndex).data; }
    bool IsRowSelected(int AIndex) const { return Rows.at(AIndex).selected; }
    // Gives a reference into Rows, so it holds only until the list is changed.
    const TRow &Row(int AIndex) const { return Rows.at(AIndex); }
    QList<TRow> Rows;
};
static_assert(TrSelectableRowView<TRowView>);

} // namespace

class TestDatasetHelpers : public QObject
{
    Q_OBJECT
private slots:
    void walksEveryRecordAndRestores()
    {
        TNameTable table({"a", "b", "c", "d"});
        // Starting in the middle shows that the walk begins at the first record anyway and
        // afterwards returns to "c".
        table.MoveTo(2);
        QStringList seen;
        int disabledDuringWalk = -1;
        TDatasetHelper::ForEach(table, [&](TNameTable &ATable) {
            seen << ATable.Current();
            disabledDuringWalk = ATable.Disabled();
        });
        QCOMPARE(seen, (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(disabledDuringWalk, 1);
        QCOMPARE(table.Disabled(), 0);
        QCOMPARE(table.Current(), QStringLiteral("c"));
        // A record set that was already open must be neither reopened nor closed.
        QCOMPARE(table.Opened + table.Closed, 0);
    }

    void deletesWhileWalking()
    {
        TNameTable table({"x1", "a", "x2", "x3", "b", "x4"});
        table.MoveTo(1);
        QStringList seen;
        TDatasetHelper::ForEach(table, [&](TNameTable &ATable, bool &ADoNext) {
            seen << ATable.Current();
            if (ATable.Current().startsWith(QLatin1Char('x'))) {
                ATable.Delete();
                // Delete() already put the cursor on the next record, so a further step would skip
                // one: after x2 goes, x3 stands in its place and would be missed. The flag has to
                // be true again for the next record, or the walk would never get past "a".
                ADoNext = false;
            }
        });
        QCOMPARE(seen, (QStringList{"x1", "a", "x2", "x3", "b", "x4"}));
        QCOMPARE(table.Names(), (QStringList{"a", "b"}));
        QCOMPARE(table.Current(), QStringLiteral("a")); // back on the caller's record
    }

    // The caller's record is gone: the cursor stays where the walk left it.
    void bookmarkDeleted()
    {
        TNameTable table({"a", "b"});
        table.MoveTo(1);
        TDatasetHelper::ForEach(table, [&](TNameTable &ATable, bool &ADoNext) {
            if (ATable.Current() == QLatin1String("b")) {
                ATable.Delete();
                ADoNext = false;
            }
        });
        QCOMPARE(table.Names(), QStringList{"a"});
        // Deleting "b" at index 1 leaves one name and the cursor at 1, past the end; with the
        // bookmark invalid, nothing moves it back.
        QVERIFY(table.Eof());
    }

    void closedRecordSet()
    {
        TNameTable table({"a", "b"});
        table.Close();
        // The test's own Close() was counted too; clearing the count leaves only what the helper
        // does.
        table.Closed = 0;
        QStringList seen;
        TDatasetHelper::ForEach(table, [&](TNameTable &ATable) { seen << ATable.Current(); });
        QCOMPARE(seen, (QStringList{"a", "b"}));
        QCOMPARE(table.Opened, 1);
        QCOMPARE(table.Closed, 1);
        QVERIFY(!table.Active());
        QCOMPARE(table.Disabled(), 0);
    }

    void raisingProcedure_data()
    {
        QTest::addColumn<bool>("wasOpen");
        QTest::newRow("open") << true;
        QTest::newRow("closed") << false;
    }
    void raisingProcedure()
    {
        QFETCH(bool, wasOpen);
        TNameTable table({"a", "b", "c"});
        table.MoveTo(0);
        if (!wasOpen)
            table.Close();
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TDatasetHelper::ForEach(table, [&](TNameTable &ATable) {
                                     ++calls;
                                     if (ATable.Current() == QLatin1String("b"))
                                         throw std::runtime_error("stop");
                                 }));
        // The walk stops at the record that raised, so "c" is never reached.
        QCOMPARE(calls, 2);
        QCOMPARE(table.Active(), wasOpen);
        QCOMPARE(table.Disabled(), 0);
        // The position is checked only for a table that was open; the raise happened on "b", so
        // "a" shows that the cursor was brought back.
        if (wasOpen)
            QCOMPARE(table.Current(), QStringLiteral("a"));
    }

    void emptyRecordSet()
    {
        TNameTable table({});
        int calls = 0;
        TDatasetHelper::ForEach(table, [&](TNameTable &) { ++calls; });
        QCOMPARE(calls, 0);
        QCOMPARE(table.Disabled(), 0);
    }

    void rows_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QList<int>>("visited");
        // Rows 0 and 3 are group rows and are left out of every choice, although row 3 is marked
        // as selected. The numbers are positions in the whole view, not a count of data rows.
        QTest::newRow("all") << int(TrlibWhichRows::All) << QList<int>{1, 2, 4, 5};
        QTest::newRow("selected") << int(TrlibWhichRows::Selected) << QList<int>{2, 5};
        QTest::newRow("not selected") << int(TrlibWhichRows::NotSelected) << QList<int>{1, 4};
    }
    void rows()
    {
        QFETCH(int, which);
        QFETCH(QList<int>, visited);
        TRowView view({{false, false, "Grupp A"},
                       {true, false, "a"},
                       {true, true, "b"},
                       {false, true, "Grupp B"},
                       {true, false, "c"},
                       {true, true, "d"}});
        QList<int> seen;
        TDatasetHelper::ForEachRow(
            view,
            [&](int AIndex, const TRow &ARow) {
                // A failing QCOMPARE returns from the lambda only, so the walk goes on; the index
                // is then missing from seen and the last comparison fails too.
                QCOMPARE(ARow.value, view.Rows.at(AIndex).value);
                seen << AIndex;
            },
            static_cast<TrlibWhichRows>(which));
        QCOMPARE(seen, visited);
    }

    // The row count is read before every row.
    void rowsChangingUnderway()
    {
        // The count goes from 3 to 2 after "a" and back to 3 after "b", where "e" takes index 2
        // and is still visited.
        TRowView view({{true, false, "a"}, {true, false, "b"}, {true, false, "c"}});
        QStringList seen;
        TDatasetHelper::ForEachRow(view, [&](int AIndex, const TRow &ARow) {
            seen << ARow.value;
            if (ARow.value == QLatin1String("a"))
                view.Rows.removeLast(); // "c" goes
            // Appending can move the rows in memory, so ARow must not be read after it.
            if (ARow.value == QLatin1String("b"))
                view.Rows.append({true, false, "e"});
            Q_UNUSED(AIndex);
        });
        QCOMPARE(seen, (QStringList{"a", "b", "e"}));
    }
};

QTEST_GUILESS_MAIN(TestDatasetHelpers)
#include "tst_rDatasetHelpers.moc"
