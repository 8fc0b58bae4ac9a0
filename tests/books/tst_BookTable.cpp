// The book table: widths, lookup by id, row order before and after the
// first sort, change notifications, and the record-set cursor.
#include "BookTable.h"

#include <QSignalSpy>
#include <QTest>

#include "rDatasetHelpers.h"

// The table is a record set that TDatasetHelper::ForEach can walk.
static_assert(TrRecordSet<TBookTable>);

namespace {

// Builds a record with the few values a test cares about. The title falls back to the id, and the
// path is made from the id, so a record without an id needs its own path set.
TBookRecord book(const QString &AId, int AOrder = 0, const QString &ATitle = QString())
{
    TBookRecord r;
    r.id = AId;
    r.order = AOrder;
    r.title = ATitle.isEmpty() ? AId : ATitle;
    r.filename = QStringLiteral("/dl/") + AId + QStringLiteral(".zip");
    return r;
}

// Joins the ids in row order, which lets a test compare the positions of all rows in one text.
QString ids(const TBookTable &ATable)
{
    QStringList out;
    for (const TBookRecord &r : ATable.Rows())
        out << r.id;
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each test that needs rows builds its own table, so RecIds, the cursor and remembered lookups
// never pass from one test to another.
class TestBookTable : public QObject
{
    Q_OBJECT

private slots:
    void fields()
    {
        QStringList names;
        for (const TBookField &f : TBookTable::Fields())
            names << QString::fromLatin1(f.name);
        // Names and sequence are both fixed here: adding, renaming or moving a field breaks this
        // comparison.
        QCOMPARE(names.join(QLatin1Char(',')),
                 QStringLiteral("id,filename,contentSize,title,cover,downloaded,selected,order,"
                                "revisionDate,description,author,narrator,state"));
        const TBookRecord fresh;
        // A new record counts as selected unless the caller says otherwise.
        QCOMPARE(fresh.selected, true);
        QCOMPARE(fresh.order, 0);
        QVERIFY(fresh.revisionDate.isNull());
    }

    // Texts are cut to their field's width when stored; the path is kept
    // whole because it is used to copy and delete the file.
    void widths_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("stored");
        QTest::newRow("id kept whole") << "id" << 25 << 25;
        // Ids do have a limit, but a generous one: 300 characters are cut to 255, while the 25 of
        // the row above pass untouched.
        QTest::newRow("id longer than a card's names") << "id" << 300 << 255;
        QTest::newRow("title") << "title" << 300 << 250;
        QTest::newRow("description") << "description" << 1200 << 1000;
        QTest::newRow("author") << "author" << 101 << 100;
        QTest::newRow("narrator") << "narrator" << 150 << 100;
        // At 400 characters the path is longer than any limit that applies to the id, title or
        // author here, and it must still come back complete.
        QTest::newRow("filename kept whole") << "filename" << 400 << 400;
    }

    void widths()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(int, stored);
        const QString text(length, QLatin1Char('x'));
        // Starts from a short, valid record and lengthens one field, so the size read back can be
        // due to that field alone.
        TBookRecord r = book(QStringLiteral("A"));
        if (field == QLatin1String("id"))
            r.id = text;
        if (field == QLatin1String("title"))
            r.title = text;
        if (field == QLatin1String("description"))
            r.description = text;
        if (field == QLatin1String("author"))
            r.author = text;
        if (field == QLatin1String("narrator"))
            r.narrator = text;
        if (field == QLatin1String("filename"))
            r.filename = text;
        TBookTable table;
        const TBookRecord &row = *table.FindByRecId(table.Append(r));
        // Any name not listed falls through to the filename. A field added to the data rows has to
        // be added both here and to the assignments above, or the wrong text is measured.
        const QString value = field == QLatin1String("id")            ? row.id
                              : field == QLatin1String("title")       ? row.title
                              : field == QLatin1String("description") ? row.description
                              : field == QLatin1String("author")      ? row.author
                              : field == QLatin1String("narrator")    ? row.narrator
                                                                      : row.filename;
        QCOMPARE(value.size(), stored);
    }

    // QString counts UTF-16 units, and the emoji takes two of them, at positions 19 and 20 after
    // the nineteen letters. A cut at 20 would keep half of it, so the result shrinks to 19; a cut
    // at 21 keeps it whole.
    void cutNeverSplitsASurrogatePair()
    {
        const QString text = QString(19, QLatin1Char('a')) + QStringLiteral("😀b");
        QCOMPARE(TBookTable::Cut(text, 20), QString(19, QLatin1Char('a')));
        QCOMPARE(TBookTable::Cut(text, 21), QString(19, QLatin1Char('a')) + QStringLiteral("😀"));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "CA12345"
                              << "CA12345" << true;
        QTest::newRow("other case") << "CA12345"
                                    << "ca12345" << true;
        // Folding case for ASCII letters alone would fail here, since Å, Ä and Ö must match their
        // small forms too.
        QTest::newRow("non-ASCII other case") << "ÅÄÖ-1"
                                              << "åäö-1" << true;
        // The key is the stored id without its last character; a matching beginning isn't enough.
        QTest::newRow("different") << "CA12345"
                                   << "CA1234" << false;
        QTest::newRow("long id, looked up whole") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  << "abcdefghijklmnopqrstuvwxyz" << true;
        // The row itself is accepted with its empty id, but searching for an empty id must not
        // return it.
        QTest::newRow("empty id is no key") << ""
                                            << "" << false;
    }

    void lookup()
    {
        QFETCH(QString, stored);
        QFETCH(QString, key);
        QFETCH(bool, found);
        TBookTable table;
        // An unrelated row comes first, so a lookup that merely returned the first row would be
        // noticed.
        table.Append(book(QStringLiteral("other")));
        const int recId = table.Append(book(stored));
        const TBookRecord *row = table.FindById(key);
        QCOMPARE(row != nullptr, found);
        // The RecId is compared only when a row is expected, because `row` is null otherwise.
        if (found)
            QCOMPARE(row->RecId, recId);
    }

    // A lookup remembers where it found a row; whatever happens to the rows
    // since, the next lookup finds the row that has the identifier now.
    void lookupAfterRowsChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected"); // title of the row found, empty: none
        QTest::newRow("unchanged") << "none"
                                   << "b";
        QTest::newRow("rows moved by a sort") << "sort"
                                              << "b";
        QTest::newRow("row deleted") << "delete"
                                     << "";
        QTest::newRow("row deleted, another added in other case") << "replace"
                                                                  << "new";
        QTest::newRow("identifier of the row changed") << "rename"
                                                       << "";
        QTest::newRow("identifier moved to another row") << "move"
                                                         << "c";
        QTest::newRow("table cleared and filled again") << "refill"
                                                        << "new";
    }

    // Looks up CA2, changes the rows in the way the data row names, and looks up CA2 again. The
    // title tells which row was found, since the id may have passed to another one.
    void lookupAfterRowsChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        TBookTable table;
        const auto add = [&](const QString &AId, const QString &ATitle, int AOrder) {
            return table.Append(book(AId, AOrder, ATitle));
        };
        add(QStringLiteral("CA1"), QStringLiteral("a"), 3);
        const int b = add(QStringLiteral("CA2"), QStringLiteral("b"), 2);
        const int c = add(QStringLiteral("CA3"), QStringLiteral("c"), 1);
        // This lookup is part of the setup: it makes the table remember where CA2 is, so that the
        // change below can make that memory outdated.
        QCOMPARE(table.FindById(QStringLiteral("CA2"))->RecId, b);
        if (change == QLatin1String("sort")) {
            table.SortByOrder();
        } else if (change == QLatin1String("delete")) {
            table.DeleteRecId(b);
        } else if (change == QLatin1String("replace")) {
            // The old row has to go first, because "ca2" counts as the same id as "CA2" and the
            // table refuses duplicates.
            table.DeleteRecId(b);
            add(QStringLiteral("ca2"), QStringLiteral("new"), 4);
        } else if (change == QLatin1String("rename") || change == QLatin1String("move")) {
            // Works on a copy; the table changes only when Post stores it in the row with the same
            // RecId.
            TBookRecord row = *table.FindByRecId(b);
            row.id = QStringLiteral("CA9");
            table.Post(row);
            // The second step relies on the first: CA2 became free when its former row was posted
            // as CA9, so the other row can take it without a clash.
            if (change == QLatin1String("move")) {
                TBookRecord other = *table.FindByRecId(c);
                other.id = QStringLiteral("CA2");
                table.Post(other);
            }
        } else if (change == QLatin1String("refill")) {
            table.Clear();
            add(QStringLiteral("CA0"), QStringLiteral("first"), 1);
            // The new row again stands second, where the old CA2 was, but with other contents and
            // the id in mixed case. The lookup must return this row.
            add(QStringLiteral("Ca2"), QStringLiteral("new"), 2);
        }
        const TBookRecord *found = table.FindById(QStringLiteral("CA2"));
        // When nothing is found an empty QString is compared, and Qt treats it as equal to the
        // empty text in the data rows.
        QCOMPARE(found ? found->title : QString(), expected);
    }

    // Two rows with empty ids can exist together, since the rule of one row per id doesn't apply
    // to them. The path tells them apart, and an unknown path gives null.
    void booksWithoutIdAreFoundByPath()
    {
        TBookTable table;
        TBookRecord a = book(QString());
        a.filename = QStringLiteral("/dl/a.zip");
        TBookRecord b = book(QString());
        b.filename = QStringLiteral("/dl/b.zip");
        table.Append(a);
        const int bId = table.Append(b);
        QCOMPARE(table.FindWithoutId(QStringLiteral("/dl/b.zip"))->RecId, bId);
        QVERIFY(!table.FindWithoutId(QStringLiteral("/dl/c.zip")));
    }

    // Both ways of storing a row, Append and Post, must refuse an id that another row has, with
    // case ignored: "ca1" and "Ca1" clash with "CA1". The count of 2 at the end shows that the
    // refused Append left no row behind.
    void oneRowPerId()
    {
        TBookTable table;
        table.Append(book(QStringLiteral("CA1")));
        const int other = table.Append(book(QStringLiteral("CA2")));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, table.Append(book(QStringLiteral("ca1"))));
        TBookRecord clash = *table.FindByRecId(other);
        clash.id = QStringLiteral("Ca1");
        QVERIFY_THROWS_EXCEPTION(std::logic_error, table.Post(clash));
        QCOMPARE(table.RecordCount(), 2);
    }

    // Rows keep the order of addition until the table is sorted; from then
    // on a row that is added or renumbered moves to its place.
    void rowOrder()
    {
        TBookTable table;
        table.Append(book(QStringLiteral("A"), 3));
        table.Append(book(QStringLiteral("B"), 1));
        const int c = table.Append(book(QStringLiteral("C"), 2));
        QCOMPARE(ids(table), QStringLiteral("A B C"));

        TBookRecord renumbered = *table.FindByRecId(c);
        renumbered.order = 9;
        table.Post(renumbered);
        // C now has 9, but the table hasn't been sorted yet, so posting it moves nothing.
        QCOMPARE(ids(table), QStringLiteral("A B C"));

        table.SortByOrder();
        // The numbers are now B 1, A 3 and C 9.
        QCOMPARE(ids(table), QStringLiteral("B A C"));
        table.Append(book(QStringLiteral("D"), 1));
        // D has the same number as B and goes behind it: a newcomer is placed after the rows with
        // an equal number.
        QCOMPARE(ids(table), QStringLiteral("B D A C"));
        renumbered = *table.FindByRecId(c);
        renumbered.order = 3;
        table.Post(renumbered);
        // C drops from 9 to 3 and ties with A, so it stays behind A and the visible sequence is
        // unchanged.
        QCOMPARE(ids(table), QStringLiteral("B D A C"));
        renumbered.order = 0;
        table.Post(renumbered);
        // With 0, C is below every other number and moves from the last place to the first.
        QCOMPARE(ids(table), QStringLiteral("C B D A"));
        QVERIFY(table.IsSortedByOrder());
    }

    // Each row gives how many times notifications are switched off, how many books are then added,
    // and how many Changed signals must have come by the end.
    void notifications_data()
    {
        QTest::addColumn<int>("nesting");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("notified");
        QTest::newRow("on: one per change") << 0 << 3 << 3;
        QTest::newRow("off: one at the end") << 1 << 3 << 1;
        // The switches nest: after two calls of DisableControls the first EnableControls must stay
        // silent, and the second sends one signal for all three additions.
        QTest::newRow("off twice: one at the last switch on") << 2 << 3 << 1;
        // Switching back on isn't itself a change, so nothing is sent when no row was touched.
        QTest::newRow("off without a change: none") << 1 << 0 << 0;
    }

    void notifications()
    {
        QFETCH(int, nesting);
        QFETCH(int, changes);
        QFETCH(int, notified);
        TBookTable table;
        QSignalSpy spy(&table, &TBookTable::Changed);
        for (int i = 0; i < nesting; ++i)
            table.DisableControls();
        for (int i = 0; i < changes; ++i)
            table.Append(book(QStringLiteral("B%1").arg(i)));
        for (int i = 0; i < nesting; ++i) {
            // Checked just before the last switch on: until then the signal must be held back.
            // With nesting 0 this loop doesn't run at all.
            if (i == nesting - 1)
                QCOMPARE(spy.count(), 0);
            table.EnableControls();
        }
        QCOMPARE(spy.count(), notified);
        QVERIFY(!table.ControlsDisabled());
    }

    // The cursor as a record walk uses it: deleting the current row leaves
    // the cursor on the next one; bookmarks survive other rows' deletion.
    void cursor()
    {
        TBookTable table;
        for (const char *id : {"A", "B", "C", "D"})
            table.Append(book(QString::fromLatin1(id)));
        table.First();
        table.Next();
        // First and one Next put the cursor on the second row, B; one more Next reaches C for the
        // other bookmark.
        const TBookTable::TBookmark atB = table.GetBookmark();
        table.Next();
        const TBookTable::TBookmark atC = table.GetBookmark();
        table.First();
        QStringList visited;
        while (!table.Eof()) {
            visited << table.Current().id;
            // Delete already brings the cursor to the next row. Calling Next as well would step
            // over C, and the visited rows would read "ABD".
            if (table.Current().id == QLatin1String("B"))
                table.Delete();
            else
                table.Next();
        }
        QCOMPARE(visited.join(QString()), QStringLiteral("ABCD"));
        QVERIFY(!table.BookmarkValid(atB));
        // C has moved up one place since its bookmark was taken, so the bookmark has to follow the
        // row and not its position.
        QVERIFY(table.BookmarkValid(atC));
        table.GotoBookmark(atC);
        QCOMPARE(table.Current().id, QStringLiteral("C"));
    }
};

QTEST_GUILESS_MAIN(TestBookTable)
#include "tst_BookTable.moc"
