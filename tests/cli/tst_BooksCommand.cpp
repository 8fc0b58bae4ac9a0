// tellmo-cli books, run as a program over a folder of real and generated
// book files.
#include "CliProgram.h"
#include "BookGenerator.h"
#include "DataHome.h"
#include "Settings.h"
#include "SharedSamples.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the command-line program as a child process for each call under test and compares its
// exit code, standard output and standard error with fixed expectations. The listing tests write
// zip files into a temporary folder of their own, run the books command and work out the expected
// sizes from the same book specifications or sample folders. The log under XDG_DATA_HOME is shared
// between runs, so a test that reads it or checks that it is absent removes it first. Settings
// reach the child only by way of the disk, so they are saved before it starts.
const QString kCli = testsupport::CliProgram();
// The samples lie here unpacked, one folder for each book, and are zipped into the test's own
// folder before use.
const QString kSamples = testsupport::SamplesFolder() + QStringLiteral("/books");
// The first line of the plain listing. Its ten columns are separated by tabs, so a tab inside a
// value has to be escaped to keep a row at ten.
const QString kHeader = QStringLiteral(
    "order\tid\ttitle\tauthor\tnarrator\trevisionDate\tcontentSize\tstate\tselected\tfilename");

using TRun = testsupport::TCliRun;

TRun run(const QStringList &AArgs)
{
    return testsupport::RunCli(AArgs);
}

// The variable is read at each call, so the path follows its present value. The program writes to
// this log and the tests read, count and delete it.
QString logFile()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize/logs"));
}

// The content size expected for a sample book: the bytes of its unpacked files, not the size of
// the zip.
qint64 folderSize(const QString &AFolder)
{
    qint64 size = 0;
    // Takes the files directly in the folder, without subfolders or hidden files, so it suits flat
    // samples only. A missing folder gives 0.
    for (const QFileInfo &info : QDir(AFolder).entryInfoList(QDir::Files))
        size += info.size();
    return size;
}

} // namespace

class TestBooksCommand : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots, and runs none of them if a check here fails.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kCli), qPrintable(kCli));
        // The tests delete the log and save settings below this folder. An unset variable reads as
        // an empty string and ends the run here.
        QVERIFY(qEnvironmentVariable("XDG_DATA_HOME").contains(QLatin1String("home")));
        // Has to come before folderFromTheSettings, which saves settings from this process for the
        // child to read.
        testsupport::UseTestDataHome();
    }

    // Real and generated books in list order; non-book zip files are
    // neither listed nor logged; a broken one goes to the log only.
    void listsAFolder()
    {
        TELLMO_SKIP_WITHOUT_SAMPLES();
        QTemporaryDir dir;
        // Gives the path both for writing an archive and for the filename column expected of it,
        // so the two cannot drift apart.
        const auto at = [&](const QString &AName) { return dir.filePath(AName); };
        testsupport::ZipFolder(at(QStringLiteral("kolibre-firesafety.zip")),
                               kSamples + QStringLiteral("/kolibre-firesafety"));
        testsupport::ZipFolder(at(QStringLiteral("amis-swedish-help.zip")),
                               kSamples + QStringLiteral("/amis-swedish-help"));
        // This archive is expected neither in the list nor in the log. Of the six archives written
        // here, three are listed and only trasig.zip is logged.
        testsupport::ZipFolder(at(QStringLiteral("ps-minimal.zip")), kSamples + QStringLiteral("/ps-minimal"));
        testsupport::TBookSpec odd;
        // The tab has to come out as a backslash and a t, or the row would gain a column.
        odd.identifier = QStringLiteral("CA\t7");
        odd.title = QStringLiteral("Rad\nbrytning \\ och tabb\t");
        odd.author = QStringLiteral("Åsa Öberg");
        // With no narrator and no revision date, the row has nothing between the tabs of those two
        // columns.
        odd.narrator.reset();
        odd.revisionDate.reset();
        // The ending in capitals checks that an archive is found whatever the case of its
        // extension.
        testsupport::WriteBook(at(QStringLiteral("Udda bok.ZIP")), odd);
        testsupport::WriteZip(at(QStringLiteral("bilder.zip")), {{QStringLiteral("bild.jpg"), "jpeg"}});
        // Starts with the signature of a zip file but goes on as plain text, so it cannot be
        // opened as an archive.
        QFile broken(at(QStringLiteral("trasig.zip")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("PK\x03\x04 inte klar");
        // QFile buffers what is written. Without the close, the child could meet a file that is
        // still empty.
        broken.close();
        // The log may hold lines from earlier runs, and the check further down wants exactly one
        // failure.
        QFile::remove(logFile());

        const TRun r = run(
            {QStringLiteral("books"), QStringLiteral("--folder"), dir.path(), QStringLiteral("--custom-sorting")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        // This book has no audio, so its content is just these two generated files, counted
        // unpacked.
        const qint64 oddSize = testsupport::MasterSmilBytes(odd).size() + testsupport::NccHtmlBytes(odd).size();
        // The order is that of the file names with case counted: U comes before a, and a before k.
        // A comparison blind to case would put Udda bok.ZIP last. In the first row, the single
        // backslash of the title is expected doubled. The size is filled in before the path, so a
        // percent sign in the path cannot be taken for a place marker.
        const QStringList expected = {
            kHeader,
            QStringLiteral("1\tCA\\t7\tRad\\nbrytning \\\\ och tabb\\t\tÅsa Öberg\t\t\t%1\tAvailable\t1\t%2")
                .arg(oddSize)
                .arg(at(QStringLiteral("Udda bok.ZIP"))),
            QStringLiteral("2\t\tAMIS Help\t\t\t\t%1\tAvailable\t1\t%2")
                .arg(folderSize(kSamples + QStringLiteral("/amis-swedish-help")))
                .arg(at(QStringLiteral("amis-swedish-help.zip"))),
            QStringLiteral("3\tPID4980\t4980FSafe\tBlaxland, Wendy\tUnknown\t2009-07-05\t%1\tAvailable\t1\t%2")
                .arg(folderSize(kSamples + QStringLiteral("/kolibre-firesafety")))
                .arg(at(QStringLiteral("kolibre-firesafety.zip"))),
        };
        QCOMPARE(r.out, expected);

        QFile log(logFile());
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logFile()));
        const QString text = QString::fromUtf8(log.readAll());
        // One failure in all, so neither bilder.zip nor ps-minimal may add another under the same
        // words.
        QCOMPARE(text.count(QStringLiteral("Failed to add book ")), 1);
        QVERIFY(text.contains(QStringLiteral("Failed to add book trasig.zip: ")));
        QVERIFY(!text.contains(QStringLiteral("bilder.zip")));
        QVERIFY(!text.contains(QStringLiteral("ps-minimal")));
    }

    // Equal numbers are shown by title; without custom sorting the numbers
    // follow discovery, and every book counts.
    void listOrderWithoutCustomSorting()
    {
        QTemporaryDir dir;
        // The titles are written out of alphabetical order, and the identifiers become Cec, Ada
        // and Ber, so the books stay distinct.
        for (const QString &title : {QStringLiteral("Cecilia"), QStringLiteral("Adam"), QStringLiteral("Bertil")}) {
            testsupport::TBookSpec spec;
            spec.identifier = title.left(3);
            spec.title = title;
            testsupport::WriteBook(dir.filePath(title + QStringLiteral(".zip")), spec);
        }
        const TRun r = run({QStringLiteral("books"), QStringLiteral("--folder"), dir.path()});
        QCOMPARE(r.exitCode, 0);
        // The header and three books.
        QCOMPARE(r.out.size(), 4);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(r.out[i].startsWith(QString::number(i) + QLatin1Char('\t')));
    }

    // One object per book in list order, with every value whole (no escapes
    // beyond JSON's own), sizes as numbers and dates in ISO 8601; a missing
    // revision date is null.
    void listsAsJson()
    {
        QTemporaryDir dir;
        testsupport::TBookSpec first;
        first.identifier = QStringLiteral("CA\t7");
        first.title = QStringLiteral("Rad\nbrytning \\ och \"citat\"");
        first.author = QStringLiteral("Åsa Öberg");
        first.narrator.reset();
        first.revisionDate.reset();
        first.description = QStringLiteral("Om allt.");
        testsupport::WriteBook(dir.filePath(QStringLiteral("Udda bok.ZIP")), first);
        // Keeps the generator's own title, narrator and revision date, which the last checks of
        // this test spell out.
        testsupport::TBookSpec second;
        second.audioFiles = 2;
        second.audioSize = 5000;
        testsupport::WriteBook(dir.filePath(QStringLiteral("Boken.zip")), second);

        const TRun r = run({QStringLiteral("books"), QStringLiteral("--folder"), dir.path(), QStringLiteral("--json"),
                            QStringLiteral("--custom-sorting")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        // One line for each book, with no header line in this format.
        QCOMPARE(r.out.size(), 2);
        const QStringList files{dir.filePath(QStringLiteral("Udda bok.ZIP")),
                                dir.filePath(QStringLiteral("Boken.zip"))};
        // By file, as listed in files; each in its place in the list.
        QList<QJsonObject> books(2);
        for (qsizetype line = 0; line < r.out.size(); ++line) {
            QJsonParseError error;
            // A line that cannot be parsed gives an empty object here, so the error is checked
            // before any value is used.
            const QJsonObject book = QJsonDocument::fromJson(r.out[line].toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out[line]));
            QCOMPARE(book["order"].toInt(), line + 1);
            // Must come before the next line, where a name not in files would give the index -1.
            QVERIFY2(files.contains(book["filename"].toString()), qPrintable(r.out[line]));
            books[files.indexOf(book["filename"].toString())] = book;
        }
        // QJsonObject returns its keys sorted, so this list has to stay in alphabetical order.
        // Equality also means that a book without a narrator or date still has those keys.
        const QStringList keys{"author",   "contentSize", "description",  "downloaded", "fileSize", "filename", "id",
                               "narrator", "order",       "revisionDate", "selected",   "state",    "title"};
        // Whole seconds and a zone are both required: a time ending in 12:30:00Z or 12:30:00+02:00
        // matches, but 12:30:00 alone or 12:30:00.5Z does not.
        const QRegularExpression iso8601(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"));
        for (int i = 0; i < 2; ++i) {
            const QJsonObject &book = books[i];
            QCOMPARE(book.keys(), keys);
            // The size of the archive on disk, unlike contentSize, which counts the unpacked
            // files.
            QCOMPARE(book["fileSize"].toInteger(), QFileInfo(files[i]).size());
            QCOMPARE(book["state"].toString(), QStringLiteral("Available"));
            QCOMPARE(book["selected"].toBool(), true);
            const QString downloaded = book["downloaded"].toString();
            QVERIFY2(iso8601.match(downloaded).hasMatch(), qPrintable(downloaded));
            const QFileInfo info(files[i]);
            // Not every file system records when a file was created. The time of the last change
            // stands in where it does not.
            const QDateTime expected = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
            // Compared as seconds since the epoch, because the text carries no fractions and may
            // be written in another zone than the file's time.
            QCOMPARE(QDateTime::fromString(downloaded, Qt::ISODate).toSecsSinceEpoch(), expected.toSecsSinceEpoch());
        }
        QCOMPARE(books[0]["id"].toString(), QStringLiteral("CA\t7"));
        QCOMPARE(books[0]["title"].toString(), QStringLiteral("Rad\nbrytning \\ och \"citat\""));
        QCOMPARE(books[0]["author"].toString(), QStringLiteral("Åsa Öberg"));
        QCOMPARE(books[0]["narrator"].toString(), QString());
        // True for a JSON null only; a missing key would be undefined and fail.
        QVERIFY(books[0]["revisionDate"].isNull());
        QCOMPARE(books[0]["description"].toString(), QStringLiteral("Om allt."));
        QCOMPARE(books[0]["contentSize"].toInteger(),
                 testsupport::MasterSmilBytes(first).size() + testsupport::NccHtmlBytes(first).size());
        QCOMPARE(books[1]["title"].toString(), QStringLiteral("Boken"));
        QCOMPARE(books[1]["narrator"].toString(), QStringLiteral("Bo Uppläsare"));
        QCOMPARE(books[1]["revisionDate"].toString(), QStringLiteral("2021-03-15"));
        // Two audio files of 5000 bytes make 10000, and the book's other files bring the sum above
        // that.
        QVERIFY(books[1]["contentSize"].toInteger() > 10000);
    }

    void folderFromTheSettings()
    {
        QTemporaryDir dir;
        testsupport::WriteBook(dir.filePath(QStringLiteral("Boken.zip")), testsupport::TBookSpec());
        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        settings.setCustomDownloadFolder(dir.path());
        // The child is a separate process and sees only what has been saved, so this has to come
        // before the run.
        settings.SaveSettings();

        const TRun r = run({QStringLiteral("books")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 2);
        // The end of a row is the selected column, here 1, and then the whole path.
        QVERIFY(r.out[1].endsWith(QStringLiteral("\t1\t") + dir.filePath(QStringLiteral("Boken.zip"))));
    }

    // Exit code 1 means that a valid command failed, 2 that the command line was wrong. The err
    // column holds only the beginning of the message.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("books"), QStringLiteral("--folder"),
                                                       QStringLiteral("/finns/inte")}
                                        << 1 << "Nedladdningsmappen finns inte: /finns/inte";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("books"), QStringLiteral("--sort")} << 2
                                        << "Användning: tellmo-cli books";
        QTest::newRow("unknown command") << QStringList{QStringLiteral("bok")} << 2 << "Okänt kommando: bok";
        QTest::newRow("no command") << QStringList{} << 2 << "Användning: tellmo-cli <kommando>";
        QTest::newRow("help on an unknown command")
            << QStringList{QStringLiteral("help"), QStringLiteral("bok")} << 2 << "Okänt kommando: bok";
        // The option exists for books and drives, but copy has to refuse it with its own usage
        // text.
        QTest::newRow("json for copy") << QStringList{QStringLiteral("copy"), QStringLiteral("--json")} << 2
                                       << "Användning: tellmo-cli copy";
    }

    // Help and version go to standard output and succeed, and asking for a
    // command's help never runs it.
    void information_data()
    {
        // The first text of each expected list has to start the output; the others may stand
        // anywhere in it.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        const QStringList overview{QStringLiteral("Användning: tellmo-cli <kommando>"), QStringLiteral("  books "),
                                   QStringLiteral("  eject ROOT"), QStringLiteral("Slutstatus:"),
                                   QStringLiteral("  2   fel i kommandoraden")};
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                                   << QStringList{QStringLiteral("tellmo-cli " TELLMO_VERSION_TEXT "\n")};
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << overview;
        QTest::newRow("help") << QStringList{QStringLiteral("help")} << overview;
        QTest::newRow("books --help") << QStringList{QStringLiteral("books"), QStringLiteral("--help")}
                                      << QStringList{QStringLiteral("Användning: tellmo-cli books [--folder DIR]"),
                                                     QStringLiteral("  --json ")};
        QTest::newRow("help drives") << QStringList{QStringLiteral("help"), QStringLiteral("drives")}
                                     << QStringList{QStringLiteral("Användning: tellmo-cli drives [--json]"),
                                                    QStringLiteral("freeSize")};
        // The card folder named here does not exist, so a copy that really started would fail
        // instead of showing the help.
        QTest::newRow("copy -h after options")
            << QStringList{QStringLiteral("copy"), QStringLiteral("--to"), QStringLiteral("/finns/inte"),
                           QStringLiteral("-h")}
            << QStringList{QStringLiteral("Användning: tellmo-cli copy"), QStringLiteral("  --keep-archives ")};
        // The help has to win even though a root to erase comes before it on the command line.
        QTest::newRow("erase --help") << QStringList{QStringLiteral("erase"), QStringLiteral("/"),
                                                     QStringLiteral("--help")}
                                      << QStringList{QStringLiteral("Användning: tellmo-cli erase ROOT")};
    }

    void information()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        // Removed first, so that a log found at the end can only come from this run.
        QFile::remove(logFile());
        // Started directly instead of through run(), which returns the output as separate lines;
        // the texts here are looked for in the output as a whole.
        QProcess p;
        p.start(kCli, args);
        // Also false when the program could not be started, or when it takes longer than a minute.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        const QString out = testsupport::CliText(p.readAllStandardOutput());
        QVERIFY2(out.startsWith(expected.front()), qPrintable(out));
        for (const QString &part : expected)
            QVERIFY2(out.contains(part), qPrintable(part + QStringLiteral(" missing in:\n") + out));
        // No command ran: not even the log was opened.
        QVERIFY(!QFile::exists(logFile()));
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const TRun r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        // A refusal writes to standard error only, so a script reading the output gets no rows.
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    }
};

// Runs the tests with a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestBooksCommand)
#include "tst_BooksCommand.moc"
