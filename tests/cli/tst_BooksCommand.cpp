// tellmo-cli books, run as a program over a folder of real and generated
// book files.
#include "BookGenerator.h"
#include "Settings.h"
#include "SharedSamples.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCli = QStringLiteral(TELLMO_BINARY_DIR "/cli/tellmo-cli");
const QString kSamples = testsupport::SamplesFolder() + QStringLiteral("/books");
const QString kHeader = QStringLiteral(
    "order\tid\ttitle\tauthor\tnarrator\trevisionDate\tcontentSize\tstate\tselected\tfilename");

struct TRun
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

TRun run(const QStringList &args)
{
    QProcess p;
    p.start(kCli, args);
    TRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString logFile()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize/logs"));
}

qint64 folderSize(const QString &folder)
{
    qint64 size = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        size += info.size();
    return size;
}

} // namespace

class TestBooksCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kCli), qPrintable(kCli));
        QVERIFY(qEnvironmentVariable("XDG_DATA_HOME").contains(QLatin1String("home")));
    }

    // Real and generated books in list order; non-book zip files are
    // neither listed nor logged; a broken one goes to the log only.
    void listsAFolder()
    {
        TELLMO_SKIP_WITHOUT_SAMPLES();
        QTemporaryDir dir;
        const auto at = [&](const QString &name) { return dir.filePath(name); };
        testsupport::ZipFolder(at(QStringLiteral("kolibre-firesafety.zip")), kSamples + QStringLiteral("/kolibre-firesafety"));
        testsupport::ZipFolder(at(QStringLiteral("amis-swedish-help.zip")), kSamples + QStringLiteral("/amis-swedish-help"));
        testsupport::ZipFolder(at(QStringLiteral("ps-minimal.zip")), kSamples + QStringLiteral("/ps-minimal"));
        testsupport::BookSpec odd;
        odd.identifier = QStringLiteral("CA\t7");
        odd.title = QStringLiteral("Rad\nbrytning \\ och tabb\t");
        odd.author = QStringLiteral("Åsa Öberg");
        odd.narrator.reset();
        odd.revisionDate.reset();
        testsupport::WriteBook(at(QStringLiteral("Udda bok.ZIP")), odd);
        testsupport::WriteZip(at(QStringLiteral("bilder.zip")), {{QStringLiteral("bild.jpg"), "jpeg"}});
        QFile broken(at(QStringLiteral("trasig.zip")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("PK\x03\x04 inte klar");
        broken.close();
        QFile::remove(logFile());

        const TRun r = run({QStringLiteral("books"), QStringLiteral("--folder"), dir.path(),
                            QStringLiteral("--custom-sorting")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const qint64 oddSize = testsupport::MasterSmilBytes(odd).size() + testsupport::NccHtmlBytes(odd).size();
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
        for (const QString &title : {QStringLiteral("Cecilia"), QStringLiteral("Adam"), QStringLiteral("Bertil")}) {
            testsupport::BookSpec spec;
            spec.identifier = title.left(3);
            spec.title = title;
            testsupport::WriteBook(dir.filePath(title + QStringLiteral(".zip")), spec);
        }
        const TRun r = run({QStringLiteral("books"), QStringLiteral("--folder"), dir.path()});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 4);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(r.out[i].startsWith(QString::number(i) + QLatin1Char('\t')));
    }

    void folderFromTheSettings()
    {
        QTemporaryDir dir;
        testsupport::WriteBook(dir.filePath(QStringLiteral("Boken.zip")), testsupport::BookSpec());
        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        settings.setCustomDownloadFolder(dir.path());
        settings.SaveSettings();

        const TRun r = run({QStringLiteral("books")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 2);
        QVERIFY(r.out[1].endsWith(QStringLiteral("\t1\t") + dir.filePath(QStringLiteral("Boken.zip"))));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("books"), QStringLiteral("--folder"),
                                                       QStringLiteral("/finns/inte")}
                                        << 1 << "Nedladdningsmappen finns inte: /finns/inte";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("books"), QStringLiteral("--sort")} << 2
                                        << "Usage: tellmo-cli books";
        QTest::newRow("unknown command") << QStringList{QStringLiteral("bok")} << 2 << "Unknown command: bok";
        QTest::newRow("no command") << QStringList{} << 2 << "Usage: tellmo-cli <command>";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const TRun r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestBooksCommand)
#include "tst_BooksCommand.moc"
