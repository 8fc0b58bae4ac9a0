// The build's web addresses: settings with a scheme stay as they are, page
// names become file addresses of the program's own pages, and every address
// of this build leads somewhere: a web site or a page the build provides.
#include "WebAddresses.h"
#include "WebSites.h"

#include <QFileInfo>
#include <QUrl>
#include <QtTest>

// Checks how TWebSites::Resolve turns a setting into an address, first with fixed inputs and then
// with the addresses and page folder compiled into the build. Each check is a pair: a _data slot
// fills a table of rows, and the slot of the same name runs once per row and fetches its columns.
// The fixed rows compare strings only, while the build rows also look on disk, so the pages must
// be laid out before the test runs. No state is shared between the slots.
class TestWebSites : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void everyAddressOfTheBuildLeadsSomewhere_data();
    void everyAddressOfTheBuildLeadsSomewhere();
    void pageInTheUsersLanguage_data();
    void pageInTheUsersLanguage();
    // Qt Test finds a table by the slot's name plus _data, so this forwards to the existing table
    // and an address added there is checked in English too.
    void everyOwnPageInEnglish_data() { everyAddressOfTheBuildLeadsSomewhere_data(); }
    void everyOwnPageInEnglish();
};

void TestWebSites::resolve_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("address");

    QTest::newRow("web site") << "https://www.legimus.se/"
                              << "/opt/t/pages"
                              << "https://www.legimus.se/";
    QTest::newRow("e-mail") << "mailto:hjalp@example.org"
                            << "/opt/t/pages"
                            << "mailto:hjalp@example.org";
    QTest::newRow("file address") << "file:///srv/manual.html"
                                  << "/opt/t/pages"
                                  << "file:///srv/manual.html";
    QTest::newRow("own page") << "manual.html"
                              << "/opt/t/pages"
                              << "file:///opt/t/pages/manual.html";
    QTest::newRow("own page, part of it") << "manual.html#bakgrund"
                                          << "/opt/t/pages"
                                          << "file:///opt/t/pages/manual.html#bakgrund";
    // Non-ASCII letters are percent-encoded as their UTF-8 bytes, in folder and page name alike: Å
    // becomes %C3%85, ä becomes %C3%A4 and the blank %20.
    QTest::newRow("blanks and letters in the folder") << "välkommen.html"
                                                      << "/home/Åsa Berg/sidor"
                                                      << "file:///home/%C3%85sa%20Berg/sidor/v%C3%A4lkommen.html";
    // The folder is tidied before it goes into the address: /usr/bin/../share becomes /usr/share.
    QTest::newRow("folder given with ..") << "om.html"
                                          << "/usr/bin/../share/tellmo/pages"
                                          << "file:///usr/share/tellmo/pages/om.html";
    // Blanks alone count as no setting and give an empty address, not the address of the folder.
    QTest::newRow("blank setting") << "  "
                                   << "/opt/t/pages"
                                   << "";
}

void TestWebSites::resolve()
{
    QFETCH(QString, setting);
    QFETCH(QString, pages);
    QFETCH(QString, address);
    QCOMPARE(TWebSites::Resolve(setting, pages), address);
}

void TestWebSites::everyAddressOfTheBuildLeadsSomewhere_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("Legimus") << QString::fromUtf8(TELLMO_BUILD_URL_LEGIMUS);
    QTest::newRow("MTM") << QString::fromUtf8(TELLMO_BUILD_URL_MTM);
    QTest::newRow("maker") << QString::fromUtf8(TELLMO_BUILD_URL_TELLMO);
    QTest::newRow("welcome page") << QString::fromUtf8(TELLMO_BUILD_URL_WELCOME);
    QTest::newRow("manual") << QString::fromUtf8(TELLMO_BUILD_URL_MANUAL);
    QTest::newRow("video") << QString::fromUtf8(TELLMO_BUILD_URL_VIDEO);
}

void TestWebSites::everyAddressOfTheBuildLeadsSomewhere()
{
    QFETCH(QString, setting);
    // The pages as the build lays them out beside the program in app/.
    const QUrl url(TWebSites::Resolve(setting, QStringLiteral(TELLMO_BUILD_PAGES_DIR)));
    // An empty address makes an invalid QUrl, so a blank build setting fails here.
    QVERIFY2(url.isValid(), qPrintable(setting));
    // toLocalFile() leaves out the fragment, so a setting such as manual.html#part is checked as
    // the file manual.html. Anything that is not a file must be https; plain http or mailto fails.
    if (url.isLocalFile())
        QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toLocalFile()));
    else
        QVERIFY2(url.scheme() == QStringLiteral("https"), qPrintable(url.toString()));
}

// The pages as the build lays them out: an English page lies in en/ under
// the same name, and a page without one is shown in Swedish.
void TestWebSites::pageInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<QString>("page");
    QTest::newRow("Swedish") << "manual.html" << TLanguage::Swedish << "manual.html";
    QTest::newRow("English") << "manual.html" << TLanguage::English << "en/manual.html";
    QTest::newRow("English, with a part") << "manual.html#bakgrund" << TLanguage::English << "en/manual.html#bakgrund";
    // Asking for English must fall back to the page in the main folder when en/ has no file of
    // that name.
    QTest::newRow("English of a file with none") << "style.css" << TLanguage::English << "style.css";
}

void TestWebSites::pageInTheUsersLanguage()
{
    QFETCH(QString, setting);
    QFETCH(TLanguage, language);
    QFETCH(QString, page);
    const QString pages = QStringLiteral(TELLMO_BUILD_PAGES_DIR);
    // The part after # is split off first, since fromLocalFile would encode it as part of the file
    // name. For en/manual.html#bakgrund the path ends in en/manual.html and the fragment is
    // bakgrund.
    QUrl expected = QUrl::fromLocalFile(pages + u'/' + page.section(u'#', 0, 0));
    // Without a # the section is a null string, which leaves the fragment unset, so no stray #
    // ends the expected address.
    expected.setFragment(page.section(u'#', 1), QUrl::DecodedMode);
    QCOMPARE(TWebSites::Resolve(setting, pages, language), expected.toString(QUrl::FullyEncoded));
}

void TestWebSites::everyOwnPageInEnglish()
{
    QFETCH(QString, setting);
    const QUrl url(TWebSites::Resolve(setting, QStringLiteral(TELLMO_BUILD_PAGES_DIR), TLanguage::English));
    // The skip ends the current row only; the remaining addresses are still checked.
    if (!url.isLocalFile())
        QSKIP("a web site");
    // The file check alone would not notice a missing translation, because the Swedish page
    // returned instead exists as well.
    QVERIFY2(url.path().contains(QStringLiteral("/en/")), qPrintable(url.toString()));
    QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toLocalFile()));
}

// Only addresses and file lookups are used, so an application object without a GUI is enough and
// no display is needed.
QTEST_GUILESS_MAIN(TestWebSites)
#include "tst_WebSites.moc"
