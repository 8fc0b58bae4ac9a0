// Every text of the program has a finished English translation: lupdate
// reads the sources into a copy of translations/tellmo_en.ts, as the
// update_translations target does, and every text left unfinished, empty,
// or translated without the source's place markers (%1, %s, ...) is named.
// The other rows show that a text added to the code and not translated, an
// empty translation and a lost marker are caught.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString kFixtures = QStringLiteral(TELLMO_TRANSLATION_FIXTURES);

// A list arrives as one macro string, parted by "|". Empty parts are dropped, so an empty macro
// gives an empty list and no stray empty argument for lupdate.
QStringList split(const char *AList)
{
    return QString::fromUtf8(AList).split(u'|', Qt::SkipEmptyParts);
}

QStringList programFolders()
{
    QStringList folders;
    for (const QString &folder : split(TELLMO_TRANSLATED_DIRS))
        folders << QDir(QStringLiteral(TELLMO_SOURCE_DIR)).filePath(folder);
    return folders;
}

// The place markers of a text, sorted: "%1", "%2", "%s", ...
QStringList markers(const QString &AText)
{
    // Takes all digits, so "%10" is one marker and not "%1" followed by a zero.
    static const QRegularExpression marker(QStringLiteral("%(?:\\d+|s)"));
    QStringList found;
    for (const QRegularExpressionMatch &m : marker.globalMatch(AText))
        found << m.captured();
    // A translation may use the markers in another order: "%1 av %2" and "%2 of %1" both give {%1,
    // %2}. Repeats are kept, so %1 used twice differs from %1 used once.
    found.sort();
    return found;
}

// "Context|source" of each message of the .ts at APath that lacks a
// usable translation, with the reason.
QStringList unfinished(const QString &APath)
{
    QFile file(APath);
    // An unreadable file is reported as an entry, so it cannot pass for one with nothing left to
    // translate.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1").arg(APath)};
    QXmlStreamReader xml(&file);
    QStringList found;
    QString context;
    QString source;
    // context and source hold the last values read, which works because a .ts names the context
    // before its messages and the source before its translation.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // The type must be read before readElementText(), which moves the reader on to the end
            // tag, where there are no attributes.
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            if (type == u"vanished" || type == u"obsolete")
                continue;
            const QString translation = xml.readElementText();
            const QString key = context + u'|' + source;
            if (type == u"unfinished")
                found << key + QStringLiteral(" (unfinished)");
            else if (translation.isEmpty())
                found << key + QStringLiteral(" (empty)");
            else if (markers(translation) != markers(source))
                found << key + QStringLiteral(" (place markers differ: %1)").arg(translation);
        }
    }
    // Broken XML ends the loop early and leaves the later messages unchecked; the extra entry
    // makes the test fail instead.
    if (xml.hasError())
        found << QStringLiteral("%1: %2").arg(APath, xml.errorString());
    return found;
}

} // namespace

class TestComplete : public QObject
{
    Q_OBJECT

private slots:
    // In the last two rows lupdate sees only the fixture folder, so the other messages of the .ts
    // no longer count as texts in the sources. The text of known() is translated in the committed
    // file and not reported there; in broken_en.ts its translation lacks the marker, so {} is
    // compared with {%1}.
    void everyTextTranslated_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the program's texts") << programFolders() << QStringLiteral(TELLMO_TS_FILE) << QStringList();
        QTest::newRow("a new text nobody translated")
            << QStringList{QDir(kFixtures).filePath(QStringLiteral("untranslated"))} << QStringLiteral(TELLMO_TS_FILE)
            << QStringList{QStringLiteral("Cli|En ny text som ingen har översatt (unfinished)")};
        QTest::newRow("an empty translation and a lost place marker")
            << QStringList{QDir(kFixtures).filePath(QStringLiteral("untranslated"))}
            << QDir(kFixtures).filePath(QStringLiteral("broken_en.ts"))
            << QStringList{QStringLiteral("Cli|En ny text som ingen har översatt (empty)"),
                           QStringLiteral("Cli|Nedladdningsmappen finns inte: %1 (place markers differ: "
                                          "The download folder does not exist)")};
    }

    void everyTextTranslated()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, translation);
        QFETCH(QStringList, expected);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // lupdate rewrites the file it is given, so it gets a copy and the translation in the
        // source tree stays as it is.
        const QString ts = work.filePath(QStringLiteral("tellmo_en.ts"));
        QVERIFY(QFile::copy(translation, ts));
        // A copy takes over the permissions of its source, and lupdate could not update a
        // read-only one.
        QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);

        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(TELLMO_LUPDATE),
                      split(TELLMO_LUPDATE_OPTIONS) + folders + QStringList{QStringLiteral("-ts"), ts});
        QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
                 lupdate.readAll().constData());

        QStringList found = unfinished(ts);
        // found follows the order of the .ts and expected that of the row; once both are sorted,
        // only the content counts.
        found.sort();
        expected.sort();
        QVERIFY2(found == expected,
                 qPrintable(QStringLiteral("texts without a finished English translation (run `cmake --build "
                                           "<build> --target update_translations` and translate them in "
                                           "translations/tellmo_en.ts):\n  ")
                            + found.join(QStringLiteral("\n  "))));
    }
};

QTEST_GUILESS_MAIN(TestComplete)
#include "tst_Complete.moc"
