// Inputs that once made a fuzz target crash, hang or run out of memory,
// kept in tests/fuzz-cases/<target>/, run through the same entry functions
// as the fuzz targets. An entry aborts on a fault, so a case that fails
// again ends this test with a crash naming the fault.
#include "FuzzEntries.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

QString casesFolder()
{
    return QStringLiteral(TELLMO_SOURCE_DIR "/tests/fuzz-cases");
}

} // namespace

class TestFuzzCases : public QObject
{
    Q_OBJECT
private slots:
    void run_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file"); // empty: no case saved yet

        const QDir cases(casesFolder());
        int rows = 0;
        for (const QString &folder : cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir dir(cases.filePath(folder));
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                QTest::addRow("%s/%s", qPrintable(folder), qPrintable(name)) << folder << dir.filePath(name);
                ++rows;
            }
        }
        if (rows == 0)
            QTest::newRow("no saved cases") << QString() << QString();
    }

    void run()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        if (file.isEmpty())
            return;

        const auto &targets = FuzzTargets();
        const auto found = std::find_if(targets.begin(), targets.end(), [&](const TFuzzTarget &t) {
            return QLatin1String(t.name.data(), qsizetype(t.name.size())) == target;
        });
        QVERIFY2(found != targets.end(), qPrintable(QStringLiteral("no fuzz target is named \"%1\"").arg(target)));

        QFile input(file);
        QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(input.errorString()));
        const QByteArray bytes = input.readAll();
        QCOMPARE(found->entry(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCases)
#include "tst_Cases.moc"
