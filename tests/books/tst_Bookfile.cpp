// Reading book archives: real DAISY 2.02 books read in place, and generated
// archives for the cases real books do not show.
#include "BookGenerator.h"
#include "Bookfile.h"
#include "SharedSamples.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TBookSpec;
using testsupport::TTextEncoding;
using testsupport::TZipEntry;

// Lets Qt Test carry a whole TBookSpec as a data column, as addColumn and QFETCH in the generated
// tests need. It stands at global scope, outside the unnamed namespace, because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(TBookSpec)

namespace {

// A namespace-scope constant, so the folder is looked up before main() runs and stays the same for
// the whole run.
const QString kSamples = testsupport::SamplesFolder();

// Undoes the backslash escapes of one table cell. The inner ++i swallows the escaped character, so
// two backslashes followed by t give one backslash and the letter t, not a tab. An unlisted escape
// loses its backslash, and a lone backslash at the end of the cell is kept.
QString unescapeTsv(const QString &AValue)
{
    QString out;
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        if (AValue[i] == QLatin1Char('\\') && i + 1 < AValue.size()) {
            const QChar next = AValue[++i];
            out += next == QLatin1Char('t')   ? QStringLiteral("\t")
                   : next == QLatin1Char('n') ? QStringLiteral("\n")
                   : next == QLatin1Char('r') ? QStringLiteral("\r")
                                              : QString(next);
        } else {
            out += AValue[i];
        }
    }
    return out;
}

// AHead goes in unescaped and unchecked, so a fragment with an unclosed element makes the whole
// document malformed; one row of generated_data() relies on that. hostileDocuments_data() searches
// for the exact text of the body element written here.
QByteArray smilWithHead(const QByteArray &AHead)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<smil>\n<head>\n" + AHead + "\n</head>\n<body/>\n</smil>\n";
}

// AEncoding is only the label in the XML declaration; nothing is converted. The caller must pass
// AHead in bytes of that encoding, or re-encode the whole result as the UTF-16 row does. The body
// holds &nbsp;, which XML itself does not define, so each document built here has such an entity
// after its head.
QByteArray nccWithHead(const QByteArray &AHead, const QByteArray &AEncoding = "utf-8")
{
    return "<?xml version=\"1.0\" encoding=\"" + AEncoding
           + "\"?>\n"
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           + AHead + "\n</head>\n<body><h1 id=\"a\">Kapitel&nbsp;1</h1></body>\n</html>\n";
}

// What the book file read: id, title, author, narrator, description and
// revision date (ISO, empty when none).
QStringList readFacts()
{
    // These are static members, so the list shows what the latest setFileName() left behind. The
    // order is the one that the expected columns of realBooks_data() and generated_data() follow,
    // and a change here must be made there too.
    return {TBookfile::FId,
            TBookfile::FTitle,
            TBookfile::FAuthor,
            TBookfile::FNarrator,
            TBookfile::FDescription,
            TBookfile::FRevisionDate.isNull() ? QString() : TBookfile::FRevisionDate.toString(Qt::ISODate)};
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name and
// the suffix _data. The tests share one pattern: take a fresh path, write an archive there, call
// TBookfile::setFileName() and compare the static fields it fills. Those fields outlive a test, so
// several tests read a full book first to show that the next read clears it.
class TestBookfile : public QObject
{
    Q_OBJECT

private:
    // Removes the folder and the archives in it when the test object is destroyed.
    QTemporaryDir FDir;
    // Grows through the whole run and is not reset between rows, so no two rows write to the same
    // generated name. The first is book1.zip.
    int FCount = 0;

    // Only builds a path and creates nothing on disk, which the missing-file and folder rows of
    // notBooks() depend on. A given name is used as it stands and leaves the counter alone.
    QString newPath(const QString &AName = QString())
    {
        return FDir.filePath(AName.isEmpty() ? QStringLiteral("book%1.zip").arg(++FCount) : AName);
    }

private slots:
    void initTestCase()
    {
        // Fixes the locale for the run, so that reading a revision date does not depend on the
        // settings of the machine. revisionDateUnderLocales() changes it for a moment and puts it
        // back.
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        QVERIFY(FDir.isValid());
    }

    // Every real book, zipped as it lies, gives the values of expected.tsv.
    // A book without master.smil is no book; with a master.smil of its own
    // that names nothing it gives its ncc.html values.
    void realBooks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("hasMaster");
        QTest::addColumn<QStringList>("expected");
        TELLMO_SKIP_WITHOUT_SAMPLES();
        QFile tsv(kSamples + QStringLiteral("/expected.tsv"));
        QVERIFY2(tsv.open(QIODevice::ReadOnly), qPrintable(tsv.fileName()));
        // Skipping empty parts drops the blank piece after the final line break, which would
        // otherwise fail the cell count below.
        const QStringList lines = QString::fromUtf8(tsv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Guards the column numbers used below: the fifth heading must still be the identifier.
        // value() gives an empty string when the line or cell does not exist, so an empty table
        // fails this comparison instead of indexing out of range.
        QCOMPARE(lines.value(0).split(QLatin1Char('\t')).value(4), QStringLiteral("identifier"));
        for (const QString &line : lines.mid(1)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            // Makes the indexing up to cells[9] valid. A tab inside a value is written as an
            // escape and so does not add a cell here, which is why unescaping waits until the line
            // is split.
            QCOMPARE(cells.size(), 10);
            // The file's columns 4 to 9, in the order of readFacts().
            QStringList expected;
            // The table keeps the date in column 6 and the description in column 7, before the
            // author in 8 and the narrator in 9, so the columns are picked out of turn to match
            // id, title, author, narrator, description, date.
            for (const int column : {4, 5, 8, 9, 7, 6})
                expected << unescapeTsv(cells[column]);
            // The first cell serves both as the row's name and as the book's folder. Only the
            // exact word yes counts as having a master.smil.
            QTest::newRow(qPrintable(cells[0]))
                << kSamples + QStringLiteral("/books/") + cells[0] << (cells[1] == QLatin1String("yes")) << expected;
        }
    }

    void realBooks()
    {
        QFETCH(QString, folder);
        QFETCH(bool, hasMaster);
        QFETCH(QStringList, expected);

        QList<TZipEntry> entries;
        qint64 size = 0;
        // Takes the files directly in the folder, in name order, and does not go down into
        // subfolders. The sizes on disk are added up along the way as the figure that
        // FUncompressedSize must reach.
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            entries.append({info.fileName(), file.readAll()});
            size += info.size();
        }
        const QString path = newPath();
        testsupport::WriteZip(path, entries);
        if (!hasMaster) {
            // The archive holds the book's other files, so the missing master.smil alone must be
            // enough to raise the error.
            QVERIFY_THROWS_EXCEPTION(EBookFileMasterSmilNotFoundException, TBookfile::setFileName(path));
            // Names a format but neither identifier nor title, so it makes the folder count as a
            // book without supplying any value that readFacts() reports.
            const QByteArray master = smilWithHead("<meta name=\"dc:format\" content=\"Daisy 2.02\"/>");
            entries.append({QStringLiteral("master.smil"), master});
            // The added file counts towards the total like the others; without this the size
            // comparison below would be short by its length.
            size += master.size();
            testsupport::WriteZip(path, entries);
        }

        TBookfile::setFileName(path);
        QCOMPARE(readFacts(), expected);
        QCOMPARE(TBookfile::FUncompressedSize, size);
        QCOMPARE(TBookfile::FFileName, path);
        // Reading must leave the archive closed, so that the file is not held open once the values
        // have been taken.
        QVERIFY(!TBookfile::FZip->IsOpen());
    }

    // Generated archives: name case and place of the two files, key and
    // element case, encodings, lenient ncc.html, malformed documents.
    void generated_data()
    {
        QTest::addColumn<TBookSpec>("spec");
        QTest::addColumn<QStringList>("expected"); // id, title, author, narrator, description, date

        // A spec with nothing changed. The rows below alter one thing at a time and copy
        // plainValues, replacing just the positions that the change affects.
        const TBookSpec plain;
        const QStringList plainValues{QStringLiteral("CA12345"),         QStringLiteral("Boken"),
                                      QStringLiteral("Anna Författare"), QStringLiteral("Bo Uppläsare"),
                                      QStringLiteral("En bok om allt."), QStringLiteral("2021-03-15")};
        QTest::newRow("plain utf-8") << plain << plainValues;

        TBookSpec upper;
        upper.upperCaseNames = true;
        QTest::newRow("MASTER.SMIL and NCC.HTML in capitals") << upper << plainValues;

        // The second meta is left open, so the end tag of the head does not match. The identifier
        // before the fault is not kept either: a master.smil that is not well-formed gives
        // nothing, while ncc.html is still read.
        TBookSpec malformedMaster;
        malformedMaster.masterSmilBytes = smilWithHead("<meta name=\"dc:identifier\" content=\"CA1\"/>\n"
                                                       "<meta name=\"dc:title\" content=\"T\">");
        QStringList noMaster = plainValues;
        // Positions 0 and 1, identifier and title, are the two values that come from master.smil.
        noMaster[0].clear();
        noMaster[1].clear();
        QTest::newRow("master.smil not well-formed") << malformedMaster << noMaster;

        // The entity sits in the body and is not declared in the document. Because a DTD is named,
        // XML does not count this as a well-formedness error, so the values in the head must still
        // be read, unlike in the malformed row above.
        TBookSpec undeclaredEntity;
        undeclaredEntity.masterSmilBytes =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE smil SYSTEM \"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\n"
            "<smil><head><meta name=\"dc:identifier\" content=\"CA7\"/><meta name=\"dc:title\" content=\"Sju\"/>"
            "</head><body><ref title=\"a&nbsp;b\" src=\"x.smil\"/></body></smil>";
        QStringList seven = plainValues;
        seven[0] = QStringLiteral("CA7");
        seven[1] = QStringLiteral("Sju");
        QTest::newRow("master.smil with an entity its DTD would declare") << undeclaredEntity << seven;

        // Here the entities stand inside the wanted values, so they must turn into letters: &auml;
        // into ä and &aring; into å. The title also mixes in &amp; and the numeric &#246;, which
        // need no DTD.
        TBookSpec namedEntities;
        namedEntities.masterSmilBytes =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 1.0//EN\" "
            "\"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\n<smil><head>"
            "<meta name=\"dc:identifier\" content=\"Tr&auml;dg&aring;rden-1\"/>"
            "<meta name=\"dc:title\" content=\"Tr&auml;dg&aring;rden &amp; &#246;n\"/></head><body/></smil>";
        namedEntities
            .nccBytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                        "Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                        "<html><head><meta name=\"dc:creator\" content=\"G&ouml;ran &Aring;kesson\"/>"
                        "<meta name=\"ncc:narrator\" content=\"&Eacute;mile\"/></head><body/></html>";
        QTest::newRow("named HTML entities in both files") << namedEntities
                                                           << QStringList{QStringLiteral("Trädgården-1"),
                                                                          QStringLiteral("Trädgården & ön"),
                                                                          QStringLiteral("Göran Åkesson"),
                                                                          QStringLiteral("Émile"),
                                                                          QString(),
                                                                          QString()};

        // The first meta varies only the key's case, the second also the case of the element and
        // its attributes. Both must be found.
        TBookSpec keyCase;
        keyCase.masterSmilBytes = smilWithHead("<meta name=\"DC:Identifier\" content=\"CA9\"/>\n"
                                               "<META NAME=\"DC:Title\" CONTENT=\"Stora bokstäver\"/>");
        QStringList nine = plainValues;
        nine[0] = QStringLiteral("CA9");
        nine[1] = QStringLiteral("Stora bokstäver");
        QTest::newRow("keys, element and attribute names in capitals") << keyCase << nine;

        // Three rules in one document. A meta nested in layout counts and, coming first, beats the
        // later title. An identifier without content still counts as the first match, so the
        // result is empty and the later one is not used. The spaces around the creator are not
        // trimmed.
        TBookSpec order;
        order.masterSmilBytes = smilWithHead(
            "<layout><meta name=\"dc:title\" content=\"Djupast först\"/></layout>\n"
            "<meta name=\"dc:title\" content=\"Senare\"/>\n<meta name=\"dc:identifier\"/>\n"
            "<meta name=\"dc:identifier\" content=\"inte denna\"/>");
        order.nccBytes = nccWithHead("<meta name=\"dc:creator\" content=\"  Första  \"/>\n"
                                     "<meta name=\"dc:creator\" content=\"Andra\"/>");
        QTest::newRow("document order, first match, values kept as they stand")
            << order
            << QStringList{
                   QString(), QStringLiteral("Djupast först"), QStringLiteral("  Första  "), QString(), QString(),
                   QString()};

        // One meta lies directly under the root and the other in a head inside the body; the
        // root's own head is empty. Identifier and title must therefore be empty, while mid(2)
        // keeps the four values that come from ncc.html.
        TBookSpec outsideHead;
        outsideHead.masterSmilBytes = "<smil><meta name=\"dc:identifier\" content=\"root\"/><body><head>"
                                      "<meta name=\"dc:title\" content=\"fel head\"/></head></body><head/></smil>";
        QTest::newRow("meta outside the root's head is not read")
            << outsideHead << (QStringList{QString(), QString()} + plainValues.mid(2));

        // &nbsp; must come out as the no-break space U+00A0, not as an ordinary space, so the
        // narrator is expected with that character written out.
        TBookSpec entities;
        entities.nccBytes = nccWithHead("<meta name=\"dc:creator\" content=\"Bj&ouml;rn &Aring;berg\"/>\n"
                                        "<meta name=\"ncc:narrator\" content=\"Eva&nbsp;Ek\"/>\n"
                                        "<meta name=\"ncc:revisionDate\" content=\"2020-01-02\"/>");
        QTest::newRow("ncc.html with HTML entities") << entities
                                                     << QStringList{QStringLiteral("CA12345"),
                                                                    QStringLiteral("Boken"),
                                                                    QStringLiteral("Björn Åberg"),
                                                                    QStringLiteral("Eva\u00A0Ek"),
                                                                    QString(),
                                                                    QStringLiteral("2020-01-02")};

        // Not XML at all: the meta and br elements are never closed, nor is html. The values must
        // still be found, with &amp; decoded to a plain ampersand.
        TBookSpec unclosed;
        unclosed.nccBytes = "<html><head><title>x</title>\n<meta name=\"dc:creator\" content=\"Öppen\">\n"
                            "<meta name=\"dc:description\" content=\"a &amp; b\">\n</head><body><p>text<br></body>";
        QTest::newRow("ncc.html with unclosed elements")
            << unclosed << QStringList{QStringLiteral("CA12345"), QStringLiteral("Boken"),
                                       QStringLiteral("Öppen"),   QString(),
                                       QStringLiteral("a & b"),   QString()};

        // Raw iso-8859-1 bytes and an HTML entity in the same value. The declared encoding must
        // still hold when the entity is dealt with, or ö and å would be misread.
        TBookSpec latinEntities;
        latinEntities.nccBytes = nccWithHead("<meta name=\"dc:creator\" content=\"G\xF6ran&nbsp;Gr\xE5\"/>",
                                             "iso-8859-1");
        QTest::newRow("iso-8859-1 ncc.html with an HTML entity")
            << latinEntities << QStringList{QStringLiteral("CA12345"),
                                            QStringLiteral("Boken"),
                                            QStringLiteral("Göran\u00A0Grå"),
                                            QString(),
                                            QString(),
                                            QString()};

        // The curly quotes and the euro sign exist in windows-1252 but not in iso-8859-1, yet the
        // iso-8859-1 row expects them back unchanged too.
        const QString special = QStringLiteral("Åsa “Citat” Ørn €");
        // The flags vary what tells a reader the encoding. The row with neither mark nor
        // declaration relies on UTF-8 being XML's default.
        const struct
        {
            const char *name;
            TTextEncoding encoding;
            bool bom;
            bool declare;
        } encodings[] = {
            {"utf-8 with byte-order mark", TTextEncoding::Utf8, true, true},
            {"utf-8 without declaration", TTextEncoding::Utf8, false, false},
            {"UTF-16 little-endian", TTextEncoding::Utf16LE, true, true},
            {"UTF-16 big-endian", TTextEncoding::Utf16BE, true, true},
            {"iso-8859-1", TTextEncoding::Latin1, false, true},
            {"windows-1252", TTextEncoding::Windows1252, false, true},
        };
        // Title and author get the same text because they come from different files, so each
        // encoding is tried on both master.smil and ncc.html.
        for (const auto &e : encodings) {
            TBookSpec spec;
            spec.encoding = e.encoding;
            spec.byteOrderMark = e.bom;
            spec.declareEncoding = e.declare;
            spec.title = special;
            spec.author = special;
            QTest::newRow(e.name) << spec << QStringList{QStringLiteral("CA12345"),
                                                         special,
                                                         special,
                                                         QStringLiteral("Bo Uppläsare"),
                                                         QStringLiteral("En bok om allt."),
                                                         QStringLiteral("2021-03-15")};
        }

        // Encodings that libxml2 reads through iconv on Linux and through
        // the system's code pages on Windows: the author (ncc.html's, the
        // title is master.smil's) in the languages each is written for.
        const struct
        {
            // The bytes of title are in the named encoding, while expectedTitle is UTF-8 like this
            // source. Two of the byte strings are split before the letter d, since d is also a hex
            // digit and would otherwise be taken into the escape before it.
            const char *encoding;
            QByteArray title;
            const char *expectedTitle;
        } legacy[] = {
            {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\x7b", "日本語の本"},
            {"EUC-JP", "\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xcb\xdc", "日本語の本"},
            {"EUC-KR", "\xc7\xd1\xb1\xb9\xbe\xee \xc3\xa5", "한국어 책"},
            {"GB2312", "\xd6\xd0\xce\xc4\xca\xe9", "中文书"},
            {"GBK", "\xd6\xd0\xce\xc4\xca\xe9", "中文书"},
            {"Big5", "\xa4\xa4\xa4\xe5\xae\xd1", "中文書"},
            {"KOI8-R", "\xeb\xce\xc9\xc7\xc1", "Книга"},
            {"KOI8-U", "\xeb\xce\xc9\xc7\xc1 \xa7", "Книга ї"},
            {"ISO-8859-2",
             "\xa3\xf3"
             "d\xbc",
             "Łódź"},
            {"ISO-8859-5", "\xba\xdd\xd8\xd3\xd0", "Книга"},
            {"windows-1250",
             "\xa3\xf3"
             "d\x9f",
             "Łódź"},
            {"windows-1251", "\xca\xed\xe8\xe3\xe0", "Книга"},
            {"windows-1253", "\xc2\xe9\xe2\xeb\xdf\xef", "Βιβλίο"},
            {"windows-1256", "\xdf\xca\xc7\xc8", "كتاب"},
        };
        for (const auto &l : legacy) {
            // The plain " A" after the text shows that decoding carries on correctly past the last
            // foreign character and loses nothing at the end.
            const QByteArray head = "<meta name=\"dc:creator\" content=\"" + l.title + " A\"/>";
            TBookSpec xml;
            // The wrapper text is ASCII, which these encodings share, so only the label and the
            // bytes of the name differ between rows.
            xml.nccBytes = nccWithHead(head, l.encoding);
            const QStringList values{QStringLiteral("CA12345"),
                                     QStringLiteral("Boken"),
                                     QString::fromUtf8(l.expectedTitle) + QStringLiteral(" A"),
                                     QString(),
                                     QString(),
                                     QString()};
            QTest::newRow(qPrintable(QStringLiteral("%1 ncc.html").arg(QLatin1String(l.encoding)))) << xml << values;
            // An HTML ncc.html that names its encoding in a meta element
            // alone, as older books do: the lenient reader's way.
            TBookSpec html;
            // No XML declaration and an unclosed meta, so the charset in the meta element is the
            // only word on the encoding. It comes before the creator, the first text that needs
            // it. The expected values are the same as for the XML form.
            html.nccBytes = "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset="
                            + QByteArray(l.encoding) + "\">\n" + head + "\n</head><body><h1>1</h1></body></html>\n";
            QTest::newRow(qPrintable(QStringLiteral("%1 HTML ncc.html").arg(QLatin1String(l.encoding))))
                << html << values;
        }

        TBookSpec utf16Entities;
        // Built as ordinary text that already claims UTF-16, then encoded as a whole, so that
        // label and bytes agree. The head is ASCII, so the step through fromUtf8() loses nothing.
        utf16Entities.nccBytes = testsupport::EncodeText(
            QString::fromUtf8(nccWithHead("<meta name=\"dc:creator\" content=\"&Aring;sa\"/>", "UTF-16")),
            TTextEncoding::Utf16LE);
        QTest::newRow("UTF-16 ncc.html with an HTML entity") << utf16Entities << QStringList{QStringLiteral("CA12345"),
                                                                                             QStringLiteral("Boken"),
                                                                                             QStringLiteral("Åsa"),
                                                                                             QString(),
                                                                                             QString(),
                                                                                             QString()};

        // A text that gives no valid date must leave the field empty: 2021-02-30 has the right
        // form but no such day exists. The date 2021-3-5 is accepted and comes back from
        // readFacts() padded as 2021-03-05.
        const struct
        {
            const char *name;
            const char *content;
            const char *expected;
        } dates[] = {
            {"revision date empty", "", ""},
            {"revision date not a date", "snart", ""},
            {"revision date out of range", "2021-02-30", ""},
            {"revision date with one-digit month", "2021-3-5", "2021-03-05"},
        };
        for (const auto &d : dates) {
            TBookSpec spec;
            spec.revisionDate = QString::fromUtf8(d.content);
            // Only position 5 changes, so these rows also show that an unreadable date does not
            // cost the book its other values.
            QStringList values = plainValues;
            values[5] = QString::fromUtf8(d.expected);
            QTest::newRow(d.name) << spec << values;
        }

        // A book without ncc.html is still a book: no error, the two values of master.smil, and
        // the other four empty.
        TBookSpec withoutNcc;
        withoutNcc.withNcc = false;
        QTest::newRow("no ncc.html") << withoutNcc << QStringList{QStringLiteral("CA12345"),
                                                                  QStringLiteral("Boken"),
                                                                  QString(),
                                                                  QString(),
                                                                  QString(),
                                                                  QString()};
    }

    void generated()
    {
        QFETCH(TBookSpec, spec);
        QFETCH(QStringList, expected);

        // A full book read first: nothing of it may survive into this one.
        TBookSpec full;
        // Values that no row expects, so anything left over from this book shows up in the
        // comparison. The date is left at its default, which the rows without a date then need to
        // see cleared.
        full.identifier = QStringLiteral("FÖRRA");
        full.title = full.author = full.narrator = full.description = QStringLiteral("förra boken");
        const QString before = newPath();
        testsupport::WriteBook(before, full);
        TBookfile::setFileName(before);
        // Confirms that the first book really was read; otherwise the test for leftovers would
        // prove nothing.
        QCOMPARE(TBookfile::FId, QStringLiteral("FÖRRA"));

        const QString path = newPath();
        testsupport::WriteBook(path, spec);
        TBookfile::setFileName(path);
        QCOMPARE(readFacts(), expected);
    }

    // ncc.html is read only as far as its head: a body beyond the size
    // limit of an XML entry, or broken after the head, costs nothing.
    void nccReadOnlyToItsHead_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The padding alone is as long as the limit, so with its tags the entry is sure to exceed
        // it. The author must be found all the same.
        QTest::newRow("body beyond the size limit")
            << QByteArray("<body>") + QByteArray(TBookfile::MaxXmlEntrySize, ' ') + "</body>";
        // The b and p elements close in the wrong order, but only after the head has ended.
        QTest::newRow("body not well-formed") << QByteArray("<body><p>open <b>bold</p></body>");
        // The HTML reading that an undeclared entity calls for stops at the
        // head's end too.
        QTest::newRow("entity in the head, body beyond the size limit")
            << QByteArray("<meta name=\"ncc:narrator\" content=\"&Aring;sa\"/></head><body>")
                   + QByteArray(TBookfile::MaxXmlEntrySize, ' ') + "</body>";
        // Here the head itself is the long part: each element is 28 bytes, so a million make 28
        // MB. None has a name that is looked for, and the creator stands before them all.
        QByteArray metas;
        for (int i = 0; i < 1000000; ++i)
            metas += "<meta name=\"m\" content=\"v\"/>";
        QTest::newRow("a million meta elements") << metas + "</head><body/>";
        // The entity makes this the same long head for the HTML reading, which must also get
        // through it.
        QTest::newRow("a million meta elements and an entity")
            << "<meta name=\"x\" content=\"&auml;\"/>" + metas + "</head><body/>";
    }

    void nccReadOnlyToItsHead()
    {
        QFETCH(QByteArray, body);
        TBookSpec spec;
        // Bodies that begin inside the head end it themselves.
        const QByteArray headEnd = body.startsWith("<body") ? "</head>\n" : "";
        spec.nccBytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head>"
                        "<meta name=\"dc:creator\" content=\"Huvudet\"/>"
                        + headEnd + body + "</html>";
        const QString path = newPath();
        testsupport::WriteBook(path, spec);
        TBookfile::setFileName(path);
        QCOMPARE(TBookfile::FAuthor, QStringLiteral("Huvudet"));
        // The identifier comes from master.smil, so the odd ncc.html must not disturb that file's
        // values either.
        QCOMPARE(TBookfile::FId, QStringLiteral("CA12345"));
    }

    // The date DAISY 2.02 prescribes is read under any locale; the locale's
    // own short format is accepted too.
    void revisionDateUnderLocales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("sv_SE, ISO") << "sv_SE"
                                    << "2021-03-15" << QDate(2021, 3, 15);
        QTest::newRow("en_US, ISO") << "en_US"
                                    << "2021-03-15" << QDate(2021, 3, 15);
        QTest::newRow("de_DE, ISO") << "de_DE"
                                    << "2021-03-15" << QDate(2021, 3, 15);
        QTest::newRow("de_DE, its own format") << "de_DE"
                                               << "15.03.2021" << QDate(2021, 3, 15);
        // The German form is accepted under de_DE above but is neither the ISO form nor the
        // Swedish short format, so here it gives a null date.
        QTest::newRow("sv_SE, German format") << "sv_SE"
                                              << "15.03.2021" << QDate();
        // The year has two digits and must be placed in this century: 21 means 2021, not 1921.
        QTest::newRow("en_US, its own format") << "en_US"
                                               << "3/15/21" << QDate(2021, 3, 15);
        QTest::newRow("en_US, blank") << "en_US"
                                      << "  " << QDate();
        // Day and month without a year must give a null date rather than one with a guessed year.
        QTest::newRow("de_DE, no date") << "de_DE"
                                        << "15.03" << QDate();
    }

    void revisionDateUnderLocales()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        // A default-constructed QLocale takes the default of this moment, so it has to be made
        // before setDefault() below.
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        TBookSpec spec;
        spec.revisionDate = text;
        const QString path = newPath();
        testsupport::WriteBook(path, spec);
        TBookfile::setFileName(path);
        // Restored before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the row's locale in force for later tests.
        QLocale::setDefault(previous);
        QCOMPARE(TBookfile::FRevisionDate, expected);
    }

    // Files that are not books, or not zip archives: the right error, and no
    // value of the book read before survives.
    void notBooks_data()
    {
        // The kind is a keyword that notBooks() turns into a file on disk, and isZip chooses which
        // exception that file must raise.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("isZip"); // EZipException when false, no master.smil when true
        QTest::newRow("master.smil only inside a folder") << "folder" << true;
        QTest::newRow("master.smil.bak at the top") << "near-miss" << true;
        QTest::newRow("empty zip archive") << "empty-zip" << true;
        QTest::newRow("empty file") << "empty" << false;
        QTest::newRow("text file") << "text" << false;
        QTest::newRow("zip still being written") << "truncated" << false;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("folder named like a book") << "directory" << false;
    }

    void notBooks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, isZip);

        const QString full = newPath();
        testsupport::WriteBook(full, TBookSpec());
        // Fills the static fields with a real book, so that the checks for empty values at the end
        // have something to catch. The author check makes sure of it.
        TBookfile::setFileName(full);
        QVERIFY(!TBookfile::FAuthor.isEmpty());

        // For the kind "missing" no branch below applies, and the path stays without a file.
        const QString path = newPath();
        if (kind == QLatin1String("folder")) {
            TBookSpec spec;
            // Moves the book's files into a folder within the archive. Being somewhere in the
            // archive is not enough; master.smil must lie at the top.
            spec.folder = QStringLiteral("Boken");
            testsupport::WriteBook(path, spec);
        } else if (kind == QLatin1String("near-miss")) {
            // The content is that of a proper master.smil and only the name is longer, so the
            // search must compare the whole name and not just its beginning.
            testsupport::WriteZip(path, {{QStringLiteral("master.smil.bak"), MasterSmilBytes(TBookSpec())},
                                         {QStringLiteral("ncc.html"), NccHtmlBytes(TBookSpec())}});
        } else if (kind == QLatin1String("empty-zip")) {
            // A readable archive with one entry that has nothing to do with a book, so it must
            // fail for want of master.smil and not as a zip error.
            testsupport::WriteZip(path, {{QStringLiteral("readme.txt"), "x"}});
        } else if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // An empty string writes no bytes, which leaves a file of length zero for the kind
            // "empty".
            file.write(kind == QLatin1String("text") ? "Det här är ingen bok.\n" : "");
        } else if (kind == QLatin1String("truncated")) {
            TBookSpec spec;
            // The audio gives the archive some bulk, so that the cut below falls well inside it.
            spec.audioFiles = 3;
            spec.audioSize = 20000;
            testsupport::WriteBook(path, spec);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A zip archive keeps its central directory at the end, so dropping the last third
            // removes it: a file of 60000 bytes would keep 40000.
            QVERIFY(file.resize(file.size() * 2 / 3));
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path));
        }

        if (isZip) {
            try {
                // QFAIL returns from the function instead of throwing, so the handlers below
                // cannot swallow it. An exception of another type passes them by and fails the
                // test as well.
                TBookfile::setFileName(path);
                QFAIL("no error raised");
            } catch (const EBookFileMasterSmilNotFoundException &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("master.smil not found"));
            }
        } else {
            try {
                TBookfile::setFileName(path);
                QFAIL("no error raised");
            } catch (const EZipException &e) {
                // The wording is left open here, unlike the fixed text for a missing master.smil;
                // it only has to say something.
                QVERIFY(qstrlen(e.what()) > 0);
            }
        }
        // The new name is kept even when reading fails, while everything read from the previous
        // book must be gone.
        QCOMPARE(TBookfile::FFileName, path);
        QVERIFY(TBookfile::FId.isEmpty());
        QVERIFY(TBookfile::FTitle.isEmpty());
        QVERIFY(TBookfile::FAuthor.isEmpty());
        QVERIFY(TBookfile::FRevisionDate.isNull());
        QCOMPARE(TBookfile::FUncompressedSize, 0);
        // Both outcomes are accepted: no archive object at all, or one that has been closed again
        // after the error.
        QVERIFY(!TBookfile::FZip || !TBookfile::FZip->IsOpen());
    }

    // The size is the sum of every entry the central directory records,
    // folders included, summed whole beyond 32 bits.
    void sizes_data()
    {
        // A value of -1 stands for a folder entry, which adds nothing to the total: 1000 + 2000 +
        // a folder is 3000.
        QTest::addColumn<QList<qint64>>("recorded"); // entry sizes claimed beside the two XML files
        QTest::addColumn<qint64>("extra");
        QTest::newRow("1000 + 2000 + a folder") << QList<qint64>{1000, 2000, -1} << qint64(3000);
        QTest::newRow("a 3 GB book") << QList<qint64>{3000000000LL} << qint64(3000000000LL);
        // Each size fits in 32 bits, whose largest value is 4294967295, but the sum of 8000000000
        // does not, so the total must be kept in 64 bits.
        QTest::newRow("two entries beyond 4 GB together")
            << QList<qint64>{4000000000LL, 4000000000LL} << qint64(8000000000LL);
    }

    void sizes()
    {
        QFETCH(QList<qint64>, recorded);
        QFETCH(qint64, extra);

        TBookSpec spec;
        QList<TZipEntry> entries;
        for (int i = 0; i < recorded.size(); ++i) {
            // A folder is added for a negative size. Any other entry is written with at most 4096
            // bytes, so a book of 3 GB needs no such room on disk.
            if (recorded[i] < 0)
                entries.append({QStringLiteral("bilder/"), {}, -1, true});
            else
                entries.append(
                    {QStringLiteral("ljud%1.mp3").arg(i), {}, std::min<qint64>(recorded[i], 4096), false, false});
        }
        spec.extraEntries = entries;
        const QString path = newPath();
        testsupport::WriteBook(path, spec);
        for (int i = 0; i < recorded.size(); ++i) {
            // Runs after WriteBook() because it changes the finished file, and only for the sizes
            // that were cut to 4096 above. The index gives the same entry name as in the first
            // loop. The size must fit in 32 bits for the cast to keep it whole.
            if (recorded[i] > 4096)
                testsupport::PatchRecordedSize(path, QStringLiteral("ljud%1.mp3").arg(i), quint32(recorded[i]));
        }
        TBookfile::setFileName(path);
        // The two XML files are counted as well, so their lengths are taken from the same spec
        // that built the archive.
        const qint64 xml = MasterSmilBytes(spec).size() + NccHtmlBytes(spec).size();
        QCOMPARE(TBookfile::FUncompressedSize, xml + extra);
        // The large recorded sizes must not hinder the reading of the XML entries beside them.
        QCOMPARE(TBookfile::FId, QStringLiteral("CA12345"));
    }

    // Hostile documents: no external entity is read, no entity expansion
    // runs away, an oversized entry is passed over.
    void hostileDocuments_data()
    {
        QTest::addColumn<QByteArray>("master");
        QTest::addColumn<QByteArray>("ncc");

        // Only the path is made here, for use inside the documents; hostileDocuments() writes the
        // file. Both must use the same folder and name, or the documents would point at nothing
        // and the rows would prove nothing.
        const QByteArray secret = QFile::encodeName(
            QDir(QDir::tempPath()).filePath(QStringLiteral("tellmo-secret.ent")));
        const QByteArray body = "<!ENTITY ext SYSTEM \"file://" + secret + "\">";
        QTest::newRow("external entity in element text") << ("<?xml version=\"1.0\"?>\n<!DOCTYPE smil [" + body
                                                             + "]>\n<smil><head><meta name=\"dc:title\" content=\"t\"/>"
                                                               "<meta name=\"x\">&ext;</meta></head></smil>")
                                                         << nccWithHead("<meta name=\"dc:creator\" content=\"a\"/>");
        QTest::newRow("external entity in an attribute")
            << smilWithHead("<meta name=\"dc:title\" content=\"t\"/>")
            << ("<?xml version=\"1.0\"?>\n<!DOCTYPE html [" + body
                + "]>\n<html><head>"
                  "<meta name=\"dc:creator\" content=\"&ext;\"/></head></html>");
        // Goes one step further round: the parameter entity would pull in the file, which declares
        // the entity inner, and the title refers to that. If the file were read, the title would
        // become HEMLIGT.
        QTest::newRow("external parameter entity")
            << ("<?xml version=\"1.0\"?>\n<!DOCTYPE smil [<!ENTITY % p SYSTEM \"file://" + secret
                + "\"> %p;]>\n"
                  "<smil><head><meta name=\"dc:title\" content=\"&inner;\"/></head></smil>")
            << nccWithHead("<meta name=\"dc:creator\" content=\"a\"/>");
        // Each level repeats the one below ten times, so l1 is 10 copies of "ha", l2 is 100, and
        // l20 would be 10 to the power of 20. The document itself stays small.
        QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE smil [<!ENTITY l0 \"ha\">";
        for (int i = 1; i <= 20; ++i)
            laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">")
                          .arg(i)
                          .arg(i - 1)
                          .toUtf8();
        laughs += "]>\n<smil><head><meta name=\"dc:title\" content=\"&l20;\"/></head></smil>";
        QTest::newRow("exponential entity expansion") << laughs << nccWithHead("");
        QByteArray huge = smilWithHead("<meta name=\"dc:title\" content=\"t\"/>");
        // The padding is put in a comment, so the document is still well-formed and its size is
        // the only reason to pass it over.
        huge.insert(huge.indexOf("<body/>"), "<!--" + QByteArray(TBookfile::MaxXmlEntrySize, ' ') + "-->");
        QTest::newRow("oversized master.smil") << huge << nccWithHead("");
    }

    void hostileDocuments()
    {
        QFETCH(QByteArray, master);
        QFETCH(QByteArray, ncc);

        // Opening for writing empties a file left from an earlier run, so the content is always
        // the text below.
        QFile secret(QDir(QDir::tempPath()).filePath(QStringLiteral("tellmo-secret.ent")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        // Serves both kinds of entity: the bare word would show up through a general entity, and
        // the declaration of inner through the parameter entity.
        secret.write("HEMLIGT<!ENTITY inner \"HEMLIGT\">");
        // Closing flushes the text to disk before the book is read; otherwise the entity could
        // find an empty file.
        secret.close();

        TBookSpec spec;
        spec.masterSmilBytes = master;
        spec.nccBytes = ncc;
        const QString path = newPath();
        testsupport::WriteBook(path, spec);
        TBookfile::setFileName(path);
        // No exact values are demanded, since a document may be refused whole or read in part.
        // What must hold for each field is that the marker word is absent and the length stays
        // below 100000 characters.
        for (const QString &value :
             {TBookfile::FId, TBookfile::FTitle, TBookfile::FAuthor, TBookfile::FNarrator, TBookfile::FDescription}) {
            QVERIFY2(!value.contains(QLatin1String("HEMLIGT")), qPrintable(value));
            QVERIFY(value.size() < 100000);
        }
        // Holds for the oversized row too: an entry whose content is passed over still counts with
        // its full size.
        QVERIFY(TBookfile::FUncompressedSize >= master.size());
        secret.remove();
    }
};

// Provides a main() with a QCoreApplication, so the tests run without a display. The moc output
// has to be included in this source because the class with Q_OBJECT is declared here and not in a
// header.
QTEST_GUILESS_MAIN(TestBookfile)
#include "tst_Bookfile.moc"
