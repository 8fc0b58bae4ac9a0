// Inputs that once made a fuzz target crash, hang or run out of memory,
// kept in tests/fuzz-cases/<target>/, run through the same entry functions
// as the fuzz targets. Each case runs in a child process of its own: an
// entry aborts on a fault, and one case that fails again must neither hide
// the others nor hang the test.
#include "FuzzEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Far above what any case may take; the fuzzers stop an input after 5 s.
constexpr int kCaseTimeLimitMs = 30000;

QString casesFolder()
{
    return QStringLiteral(TELLMO_SOURCE_DIR "/tests/fuzz-cases");
}

const TFuzzTarget *findTarget(const QString &AName)
{
    const auto &targets = FuzzTargets();
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const TFuzzTarget &AT) {
        return QLatin1String(AT.name.data(), qsizetype(AT.name.size())) == AName;
    });
    return found == targets.end() ? nullptr : &*found;
}

// Set in the child's environment: "<target>\n<file>".
constexpr const char *kCaseVariable = "TELLMO_FUZZ_CASE";

// The child runs from main(), never during static initialisation: the
// readers' own constants must be in place.
int runCase(const QByteArray &AArgument)
{
    const qsizetype newline = AArgument.indexOf('\n');
    const TFuzzTarget *target = findTarget(QString::fromUtf8(AArgument.left(newline)));
    QFile input(QString::fromUtf8(AArgument.mid(newline + 1)));
    if (target == nullptr || !input.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = input.readAll();
    return target->entry(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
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
        QVERIFY2(findTarget(target), qPrintable(QStringLiteral("no fuzz target is named \"%1\"").arg(target)));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kCaseVariable), target + QLatin1Char('\n') + file);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        if (!child.waitForFinished(kCaseTimeLimitMs)) {
            child.kill();
            child.waitForFinished();
            QFAIL(qPrintable(QStringLiteral("still running after %1 s").arg(kCaseTimeLimitMs / 1000)));
        }
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 "the entry crashed; its message is on standard error above");
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    if (const char *fuzzCase = std::getenv(kCaseVariable))
        return runCase(QByteArray(fuzzCase));
    QCoreApplication app(argc, argv);
    TestFuzzCases test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Cases.moc"
