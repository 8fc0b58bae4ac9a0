// The choice of the interface language from the user's languages, and the
// translation it installs: English texts for English, the Swedish source
// texts otherwise, and a later choice replacing an earlier one.
#include "Language.h"

#include <QCoreApplication>
#include <QTest>

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // The first entry that is English or Swedish decides, and others are passed over. Swedish is
    // the answer when neither occurs.
    void languageOf_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<TLanguage>("expected");
        QTest::newRow("English") << QStringList{"en-US", "en"} << TLanguage::English;
        QTest::newRow("English, POSIX spelling") << QStringList{"en_GB.UTF-8"} << TLanguage::English;
        QTest::newRow("Swedish") << QStringList{"sv-SE", "sv"} << TLanguage::Swedish;
        QTest::newRow("Swedish before English") << QStringList{"sv", "en"} << TLanguage::Swedish;
        QTest::newRow("English before Swedish") << QStringList{"en-GB", "sv-SE"} << TLanguage::English;
        QTest::newRow("German, then English") << QStringList{"de-DE", "en-US"} << TLanguage::English;
        QTest::newRow("German, then Swedish") << QStringList{"de-DE", "sv-SE", "en-US"} << TLanguage::Swedish;
        QTest::newRow("only Finnish") << QStringList{"fi-FI"} << TLanguage::Swedish;
        // The language code is compared as a whole, so "eno" must not count as "en".
        QTest::newRow("a language whose code starts with en") << QStringList{"eno"} << TLanguage::Swedish;
        QTest::newRow("none") << QStringList{} << TLanguage::Swedish;
    }

    void languageOf()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(TLanguage, expected);
        QCOMPARE(LanguageOf(uiLanguages), expected);
    }

    // Each row is a series of choices made one after the other, of which the last must hold. The
    // Swedish text is also the source text, which translate() returns when no translator has an
    // entry for it.
    void installedTranslation_data()
    {
        QTest::addColumn<QList<TLanguage>>("installed");
        QTest::addColumn<QString>("expected");
        const QString swedish = QStringLiteral("Alla böcker har kopierats");
        const QString english = QStringLiteral("All books have been copied");
        QTest::newRow("Swedish") << QList<TLanguage>{TLanguage::Swedish} << swedish;
        QTest::newRow("English") << QList<TLanguage>{TLanguage::English} << english;
        QTest::newRow("English, then Swedish") << QList<TLanguage>{TLanguage::English, TLanguage::Swedish} << swedish;
        // Choosing the same language again must not take its translation away.
        QTest::newRow("English twice") << QList<TLanguage>{TLanguage::English, TLanguage::English} << english;
    }

    void installedTranslation()
    {
        QFETCH(QList<TLanguage>, installed);
        QFETCH(QString, expected);
        // The rows share one application object, so what is installed here outlives the row.
        for (const TLanguage language : installed)
            InstallTranslation(*QCoreApplication::instance(), language);
        QCOMPARE(ActiveLanguage(), installed.constLast());
        // The context and the source must match the .ts entry exactly, or the source text comes
        // back even in English.
        QCOMPARE(QCoreApplication::translate("TCopyRun", "Alla böcker har kopierats"), expected);
        // Leaves the source texts in place for the next row.
        InstallTranslation(*QCoreApplication::instance(), TLanguage::Swedish);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_Language.moc"
