// `cmake --install` into a private prefix: the programs, the desktop entry
// naming the installed program, the icon it names, and the program's own
// pages (and their English versions) where the installed program looks for
// them, and the English translation.
#include "WebAddresses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

QString run(const QString &AProgram, const QStringList &AArguments, int *AExitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(AProgram, AArguments);
    if (!process.waitForFinished(120000)) {
        *AExitCode = -1;
        return process.errorString();
    }
    *AExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// The value of a key of the [Desktop Entry] group, as written.
QString entryValue(const QString &AText, const QString &AKey)
{
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(AKey)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(AText);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

class TestDesktopIntegration : public QObject
{
    Q_OBJECT

private slots:
    void installPlacesEverything_data();
    void installPlacesEverything();
};

void TestDesktopIntegration::installPlacesEverything_data()
{
    QTest::addColumn<QString>("prefixName");
    // How the part of the path below the private root shows in Exec: quoted,
    // with $ escaped for the command line and that backslash for the string.
    QTest::addColumn<QString>("inExec");
    QTest::newRow("plain prefix") << "usr"
                                  << "usr";
    QTest::newRow("prefix with a blank") << "Mina program"
                                         << "Mina program";
    QTest::newRow("prefix with a dollar") << "pris$kr"
                                          << "pris\\\\$kr";
}

void TestDesktopIntegration::installPlacesEverything()
{
    QFETCH(QString, prefixName);
    QFETCH(QString, inExec);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString prefix = root.filePath(prefixName);

    int exitCode = 0;
    const QString output = run(QStringLiteral(TELLMO_CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(TELLMO_BINARY_DIR),
                                QStringLiteral("--prefix"), prefix},
                               &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(output));

    const QString program = QDir(prefix).filePath(QStringLiteral("bin/tellmo"));
    for (const QString &name : {QStringLiteral("bin/tellmo"), QStringLiteral("bin/tellmo-cli")}) {
        const QFileInfo file(QDir(prefix).filePath(name));
        QVERIFY2(file.isFile() && file.isExecutable(), qPrintable(file.filePath()));
    }

    const QString entryFile = QDir(prefix).filePath(QStringLiteral("share/applications/tellmo.desktop"));
    QFile entry(entryFile);
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entryFile));
    const QString text = QString::fromUtf8(entry.readAll());
    QCOMPARE(entryValue(text, QStringLiteral("Name")), QStringLiteral("Tellmo Vuzoruzize"));
    QCOMPARE(entryValue(text, QStringLiteral("Exec")), QStringLiteral("\"%1/%2/bin/tellmo\"").arg(root.path(), inExec));
    QCOMPARE(entryValue(text, QStringLiteral("TryExec")), program);
    QCOMPARE(entryValue(text, QStringLiteral("Icon")), QStringLiteral("tellmo"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        const QString complaints = run(validator, {entryFile}, &exitCode);
        QVERIFY2(exitCode == 0 && complaints.trimmed().isEmpty(), qPrintable(complaints));
    }

    const QString icon = QDir(prefix).filePath(QStringLiteral("share/icons/hicolor/scalable/apps/tellmo.svg"));
    QVERIFY2(QSvgRenderer(icon).isValid(), qPrintable(icon));

    // The installed program finds its pages relative to its own folder.
    const QString pages = QDir::cleanPath(QFileInfo(program).absolutePath() + u'/'
                                          + QStringLiteral(TELLMO_BUILD_PAGES_FROM_PROGRAM));
    for (const char *setting :
         {TELLMO_BUILD_URL_TELLMO, TELLMO_BUILD_URL_WELCOME, TELLMO_BUILD_URL_MANUAL, TELLMO_BUILD_URL_VIDEO}) {
        const QString name = QString::fromUtf8(setting).section(u'#', 0, 0);
        if (name.contains(u':'))
            continue; // a web address of the build, not one of the pages
        QVERIFY2(QFileInfo(QDir(pages).filePath(name)).isFile(), qPrintable(QDir(pages).filePath(name)));
        // and each in English.
        const QString english = QDir(pages).filePath(QStringLiteral("en/") + name);
        QVERIFY2(QFileInfo(english).isFile(), qPrintable(english));
    }
    QVERIFY(QFileInfo(QDir(pages).filePath(QStringLiteral("style.css"))).isFile());

    // The English translation is installed too (the programs also carry it
    // inside).
    const QString translation = QDir(prefix).filePath(QStringLiteral("share/tellmo/translations/tellmo_en.qm"));
    QTranslator translator;
    QVERIFY2(translator.load(translation), qPrintable(translation));
    QCOMPARE(translator.translate("TCopyRun", "Alla böcker har kopierats"),
             QStringLiteral("All books have been copied"));
}

QTEST_GUILESS_MAIN(TestDesktopIntegration)
#include "tst_DesktopIntegration.moc"
