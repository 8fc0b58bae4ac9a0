// The marks of the book list and the deletion of the marked books.
#include "BookMarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// Plays the user in the deletion test. Ask gives the same prepared answer whatever is asked and
// notes the question and its buttons, which the test compares afterwards.
class TAnswers : public IQuestions
{
public:
    explicit TAnswers(TQuestionAnswer AAnswer)
        : FAnswer(AAnswer)
    {
    }
    TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons AButtons) override
    {
        FAsked << AQuestion;
        FButtons = AButtons;
        return FAnswer;
    }
    QStringList FAsked;
    // Starts at a value other than the YesNo the test expects, so the comparison also fails when
    // Ask was never called.
    TQuestionButtons FButtons = TQuestionButtons::YesNoCancel;

private:
    TQuestionAnswer FAnswer;
};

// "A+ B- C+u": id, selected (+/-), unavailable (u).
void fill(TBookTable &ATable, const QString &ABooks, const QString &AFolder = QStringLiteral("/nowhere"))
{
    // An empty text gives no rows. A part needs at least two characters, because b.at(1) is read
    // without a length check.
    for (const QString &b : ABooks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TBookRecord r;
        r.id = b.left(1);
        r.selected = b.at(1) == QLatin1Char('+');
        r.state = int(b.endsWith(QLatin1Char('u')) ? TFileState::Unavailable : TFileState::Available);
        // The path is folder, id and ".zip", so book A in /tmp/x becomes /tmp/x/A.zip. The
        // deletion test creates its files under these same paths.
        r.filename = AFolder + QLatin1Char('/') + r.id + QStringLiteral(".zip");
        ATable.Append(r);
    }
}

// Writes the stored `selected` of each row in row order and ignores the state, so a mark on an
// unavailable book still shows as "+".
QString marks(const TBookTable &ATable)
{
    QString out;
    for (const TBookRecord &r : ATable.Rows())
        out += r.id + (r.selected ? QStringLiteral("+") : QStringLiteral("-"));
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row its `_data` slot adds. Every test
// fills its own table, so no marks carry over.
class TestBookMarks : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("marked");
        // C starts out selected but unavailable. Marking all must clear it rather than skip it,
        // which leaves A, B and D: 3 marked.
        QTest::newRow("mark all, one unavailable") << "A- B- C+u D-"
                                                   << "all"
                                                   << "A+B+C-D+" << 3;
        QTest::newRow("unmark all") << "A+ B+ C+u"
                                    << "none"
                                    << "A-B-C-" << 0;
        QTest::newRow("mark one") << "A- B- C-"
                                  << "mark B"
                                  << "A-B+C-" << 1;
        QTest::newRow("unmark one") << "A+ B+"
                                    << "unmark A"
                                    << "A-B+" << 1;
        // The request for B is refused: B stays "-" and A keeps its mark, so the count remains 1.
        QTest::newRow("an unavailable book cannot be marked") << "A+ B-u"
                                                              << "mark B"
                                                              << "A+B-" << 1;
        // A book that became unavailable after it was marked is shown
        // unmarked; the next change of the marks clears its `selected`.
        QTest::newRow("a change of marks clears a hidden mark") << "A- B+u"
                                                                << "mark A"
                                                                << "A+B-" << 1;
    }

    void commands()
    {
        QFETCH(QString, books);
        QFETCH(QString, command);
        QFETCH(QString, selected);
        QFETCH(int, marked);
        TBookTable table;
        fill(table, books);
        TBookMarks m(table);
        if (command == QLatin1String("all")) {
            m.doSelectAllBooks();
        } else if (command == QLatin1String("none")) {
            m.doUnselectAllBooks();
        } else {
            // "mark B" splits into the word and the id. The id must be among the row's books,
            // because the result of FindById is dereferenced unchecked.
            const QStringList parts = command.split(QLatin1Char(' '));
            const bool result = m.SetMarked(table.FindById(parts[1])->RecId, parts[0] == QLatin1String("mark"));
            // Unmarking must report success, while marking succeeds just for a book that can be
            // selected. "mark B" on "B-u" therefore expects false.
            QCOMPARE(result, TBookMarks::CanSelect(*table.FindById(parts[1])) || parts[0] == QLatin1String("unmark"));
        }
        QCOMPARE(marks(table), selected);
        QCOMPARE(m.MarkedCount(), marked);
    }

    void deleteSelected_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("missing"); // a marked book whose file is already gone
        QTest::addColumn<QString>("rowsLeft");
        QTest::addColumn<QString>("filesLeft");
        QTest::newRow("answered No") << int(TQuestionAnswer::No) << ""
                                     << "ABCD"
                                     << "ABCD";
        QTest::newRow("answered Yes") << int(TQuestionAnswer::Yes) << ""
                                      << "BD"
                                      << "BD";
        // A and C are marked. A loses its file and its row first; then C fails because its file
        // was never created. Row C stays, giving rows BCD and files BD.
        QTest::newRow("a file that cannot be deleted stops there") << int(TQuestionAnswer::Yes) << "C"
                                                                   << "BCD"
                                                                   << "BD";
    }

    void deleteSelected()
    {
        QFETCH(int, answer);
        QFETCH(QString, missing);
        QFETCH(QString, rowsLeft);
        QFETCH(QString, filesLeft);
        QTemporaryDir dir;
        TBookTable table;
        fill(table, QStringLiteral("A+ B- C+ D-"), dir.path());
        for (const TBookRecord &r : table.Rows()) {
            // Opening for writing creates an empty file, and `file` closes it at the end of each
            // pass, before the deletion starts. The missing book gets no file.
            if (r.id != missing) {
                QFile file(r.filename);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        TAnswers answers{TQuestionAnswer(answer)};
        TBookMarks m(table);
        if (missing.isEmpty()) {
            QCOMPARE(m.doDeleteSelectedBooks(answers), answer == int(TQuestionAnswer::Yes));
        } else {
            try {
                m.doDeleteSelectedBooks(answers);
                QFAIL("no error raised");
            } catch (const EFileDeleteError &e) {
                // The exception must carry the system's own text for a file that doesn't exist.
                QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8(std::strerror(ENOENT)));
            }
        }
        // Comparing the whole list also proves that the question was asked exactly once, whether
        // the answer was Yes or No.
        QCOMPARE(answers.FAsked,
                 QStringList{QStringLiteral("Vill du verkligen radera alla markerade böcker i nedladdningsmappen?")});
        QCOMPARE(answers.FButtons, TQuestionButtons::YesNo);

        QString rows;
        for (const TBookRecord &r : table.Rows())
            rows += r.id;
        QCOMPARE(rows, rowsLeft);
        QString files;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
            files += name.left(1);
        QCOMPARE(files, filesLeft);
        // Notifications must be switched on again on every way out, including the one through the
        // exception.
        QVERIFY(!table.ControlsDisabled());
    }
};

// The test needs no windows, so it runs on a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBookMarks)
#include "tst_BookMarks.moc"
