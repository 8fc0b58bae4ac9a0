// The zoom steps and the zoom file: what a file holds decides the zoom only
// when it is a whole regular file naming one step; anything else means
// 100 % and leaves the file as it was until the next save.
#include "Settings.h"
#include "TextZoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A failed check returns from this helper only: the test is marked as failed, but the caller
// carries on. The file closes on return, so the bytes are written out before Load reads them.
void WriteBytes(const QString &AFileName, const QByteArray &ABytes)
{
    QFile file(AFileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

} // namespace

// Load and Save are given a path in a fresh temporary folder each time, so no test reads or
// changes the user's own zoom file.
class TestTextZoom : public QObject
{
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("larger");
        QTest::addColumn<int>("smaller");
        // At either end the zoom stays where it is: 100 gets no smaller and, below, 300 no larger.
        QTest::newRow("normal") << 100 << 125 << 100;
        QTest::newRow("middle") << 200 << 250 << 175;
        QTest::newRow("largest") << 300 << 300 << 250;
        // A value between steps goes to the nearest step on the asked side. Rounding 130 to 125
        // first would make Smaller give 100.
        QTest::newRow("between steps") << 130 << 150 << 125;
    }
    void steps()
    {
        QFETCH(int, from);
        QFETCH(int, larger);
        QFETCH(int, smaller);
        QCOMPARE(TextZoom::Larger(from), larger);
        QCOMPARE(TextZoom::Smaller(from), smaller);
    }

    // Beside the settings file, never inside it.
    void fileBesideTheSettings()
    {
        // Only the two names are compared; neither file has to exist.
        QCOMPARE(QFileInfo(TextZoom::DefaultFileName()).absolutePath(),
                 QFileInfo(TSettings::DefaultFileName()).absolutePath());
        QCOMPARE(QFileInfo(TextZoom::DefaultFileName()).fileName(), QStringLiteral("zoom.json"));
    }

    void load_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("zoom");
        QTest::newRow("missing") << "missing" << QByteArray() << 100;
        QTest::newRow("a step") << "file" << QByteArray("{\"zoom\": 250}") << 250;
        QTest::newRow("largest step") << "file" << QByteArray("{\"zoom\": 300}") << 300;
        // Larger and Smaller accept 130, but a file holding it is refused, not rounded to 125.
        QTest::newRow("no step") << "file" << QByteArray("{\"zoom\": 130}") << 100;
        // Too large a value is not capped at 300 either; it falls back to 100.
        QTest::newRow("beyond the largest") << "file" << QByteArray("{\"zoom\": 400}") << 100;
        QTest::newRow("a fraction") << "file" << QByteArray("{\"zoom\": 150.5}") << 100;
        QTest::newRow("a string") << "file" << QByteArray("{\"zoom\": \"150\"}") << 100;
        QTest::newRow("not an object") << "file" << QByteArray("[150]") << 100;
        QTest::newRow("cut short") << "file" << QByteArray("{\"zoom\": 15") << 100;
        QTest::newRow("empty") << "file" << QByteArray() << 100;
        // The content is well-formed and names a real step, so size alone can refuse it. The
        // padding by itself fills MaxFileSize, and the text around it goes 22 bytes over.
        QTest::newRow("too large") << "file"
                                   << QByteArray("{\"zoom\": 150,\"pad\":\"") + QByteArray(TextZoom::MaxFileSize, 'x')
                                          + QByteArray("\"}")
                                   << 100;
        QTest::newRow("a folder") << "folder" << QByteArray() << 100;
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << 100;
    }
    void load()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, content);
        QFETCH(int, zoom);
        // Each row gets its own folder, so "missing" finds nothing left by another row.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("zoom.json"));
        if (fixture == QLatin1String("file"))
            WriteBytes(file, content);
        else if (fixture == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file));
        else if (fixture == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        // A FIFO with no writer would block a plain open: it is not opened.
        QCOMPARE(TextZoom::Load(file), zoom);
    }

    void saveAndLoadAgain()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the first Save has to create it.
        const QString file = dir.filePath(QStringLiteral("sub/zoom.json"));
        // From the second step on, Save replaces an existing file. Load answers 100 on failure
        // too, so it is the other steps that prove the value was stored.
        for (const int zoom : TextZoom::Steps) {
            TextZoom::Save(zoom, file);
            QCOMPARE(TextZoom::Load(file), zoom);
        }
        // Nothing but the file itself is left beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("zoom.json")});
    }

    // A folder in the file's place stays a folder.
    void saveLeavesAFolderAlone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("zoom.json"));
        // The inner folder shows whether the outer one was kept: removing or replacing "zoom.json"
        // would lose it.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        TextZoom::Save(200, file);
        QVERIFY(QFileInfo(file + QStringLiteral("/inside")).isDir());
        // 100 and not 200, because the save stored nothing that Load could read.
        QCOMPARE(TextZoom::Load(file), 100);
    }
};

// The tests need no window, so they run with a core application and no display.
QTEST_GUILESS_MAIN(TestTextZoom)
#include "tst_TextZoom.moc"
