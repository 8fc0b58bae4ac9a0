// tellmo-cli speaks the user's language: English when the first English or
// Swedish language among LANGUAGE, LC_ALL, LC_MESSAGES and LANG is English,
// Swedish otherwise (the C locale included). Its own messages and those of
// the copy machinery, raised as errors, both follow.
#include "CliProgram.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCli = testsupport::CliProgram();

// Standard error of tellmo-cli run with the language variables of AEnvironment
// alone ("NAME=value" each).
QString runWith(const QStringList &AEnvironment, const QStringList &AArgs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    for (const QString &variable : AEnvironment)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(kCli, AArgs);
    if (!cli.waitForFinished(60000))
        return QStringLiteral("(did not finish)");
    return QString::fromUtf8(cli.readAllStandardError()).trimmed();
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void messagesInTheUsersLanguage_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("english");
        QTest::newRow("C locale") << QStringList{"LC_ALL=C.UTF-8"} << false;
        QTest::newRow("no variables") << QStringList{} << false;
        QTest::newRow("LANGUAGE=en") << QStringList{"LC_ALL=C.UTF-8", "LANGUAGE=en"} << true;
        QTest::newRow("LANGUAGE=sv:en") << QStringList{"LANGUAGE=sv:en"} << false;
        QTest::newRow("LANGUAGE=de:en_GB") << QStringList{"LANGUAGE=de:en_GB"} << true;
        QTest::newRow("LC_ALL=en_US.UTF-8") << QStringList{"LC_ALL=en_US.UTF-8"} << true;
        QTest::newRow("LANG=en_GB.UTF-8") << QStringList{"LANG=en_GB.UTF-8"} << true;
        QTest::newRow("LANG=sv_SE.UTF-8") << QStringList{"LANG=sv_SE.UTF-8"} << false;
        QTest::newRow("LANG=de_DE.UTF-8") << QStringList{"LANG=de_DE.UTF-8"} << false;
    }

    void messagesInTheUsersLanguage()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, english);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString missing = work.filePath(QStringLiteral("saknas"));
        QCOMPARE(runWith(environment, {QStringLiteral("books"), QStringLiteral("--folder"), missing}),
                 (english ? QStringLiteral("The download folder does not exist: %1")
                          : QStringLiteral("Nedladdningsmappen finns inte: %1"))
                     .arg(missing));
        QCOMPARE(runWith(environment, {QStringLiteral("erase"), work.path()}),
                 english ? QStringLiteral("The destination is not a memory card")
                         : QStringLiteral("Målet är inte ett minneskort"));
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_Language.moc"
