// The names a card gets: the archive name rule, the order prefix, book
// folder paths, and names made valid on FAT32 and exFAT.
#include "CardLayout.h"

#include <QTest>

// Checks the naming rules as plain text: each data function lists inputs with the exact expected
// string, and the test of the same name makes one call and compares. No card or file is set up, so
// the paths in the rows need not exist. A changed rule shows up as a changed row, and would give
// books other folder names than those already on users' cards.
class TestCardLayout : public QObject
{
    Q_OBJECT
private slots:
    void archiveName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower .zip") << "/home/a/Hämtningar/Boken.zip"
                                    << "Boken";
        // The search for ".zip" minds case, so ".ZIP" is kept as part of the name.
        QTest::newRow("upper .ZIP stays") << "/home/a/Boken.ZIP"
                                          << "Boken.ZIP";
        // The first ".zip" counts, not the last: everything from it on goes, ".part.zip" included.
        QTest::newRow("cut at the first .zip") << "/home/a/Boken.zip.part.zip"
                                               << "Boken";
        // The cut is made in the whole path before the last part is taken:
        // "/home/a.zip/sub/Boken.zip" becomes "/home/a", which leaves "a".
        QTest::newRow(".zip in a folder name") << "/home/a.zip/sub/Boken.zip"
                                               << "a";
        QTest::newRow("no .zip at all") << "/home/a/Boken"
                                        << "Boken";
        QTest::newRow("blanks and commas") << "/d/Röda rummet, del 1.zip"
                                           << "Röda rummet, del 1";
    }
    void archiveName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QCOMPARE(ArchiveName(fileName), expected);
    }

    void orderPrefix_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        // Padded to two digits so that "09 - " sorts before "10 - " by name; a longer number is
        // kept whole.
        QTest::newRow("1") << 1 << "01 - ";
        QTest::newRow("9") << 9 << "09 - ";
        QTest::newRow("10") << 10 << "10 - ";
        QTest::newRow("100") << 100 << "100 - ";
    }
    void orderPrefix()
    {
        QFETCH(int, order);
        QFETCH(QString, expected);
        QCOMPARE(OrderPrefix(order), expected);
    }

    void cardSafeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Boken - CA12345"
                               << "Boken - CA12345";
        QTest::newRow("Swedish letters stay") << "Åsa öar"
                                              << "Åsa öar";
        // Each of the nine refused characters becomes one underscore, so the name keeps its
        // length. The slash is among them, which is why this is for a single name and not for a
        // path.
        QTest::newRow("refused characters") << QStringLiteral("a\"b*c/d:e<f>g?h\\i|j") << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc") + QChar(0x7F) << "a_b_c_";
        QTest::newRow("trailing dots and blanks go") << "Boken. . ."
                                                     << "Boken";
        QTest::newRow("leading dots stay") << "..hidden"
                                           << "..hidden";
        // Both dots go as trailing dots, which leaves nothing, and an empty name becomes "_". The
        // result is thus never empty and never the parent folder.
        QTest::newRow("dot-dot alone") << ".."
                                       << "_";
        QTest::newRow("empty") << ""
                               << "_";
        // The limit is counted in QString's UTF-16 units, not in characters or bytes, which is why
        // the next row has to care about surrogate pairs.
        QTest::newRow("cut to 255") << QString(300, QLatin1Char('a')) << QString(255, QLatin1Char('a'));
        // A cut that would split a surrogate pair keeps neither half.
        QTest::newRow("cut before a surrogate pair")
            << QString(254, QLatin1Char('a')) + QStringLiteral("\U0001F4D6xyz") << QString(254, QLatin1Char('a'));
        // Trailing blanks must be removed after the cut: the 256 units are cut to 255, which ends
        // in the blank, and removing it leaves the 254 letters.
        QTest::newRow("blank left by the cut goes")
            << QString(254, QLatin1Char('a')) + QStringLiteral(" b") << QString(254, QLatin1Char('a'));
    }
    void cardSafeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(CardSafeName(name), expected);
    }

    void bookFolderPath_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // The folder name is prefix, archive name, " - " and identifier; the prefix brings its own
        // separator, so an empty one leaves nothing behind.
        QTest::newRow("sorted") << "/media/KORT/"
                                << "01 - "
                                << "Boken"
                                << "CA12345"
                                << "/media/KORT/$VRDTB/01 - Boken - CA12345";
        QTest::newRow("unsorted") << "/media/KORT/"
                                  << ""
                                  << "Boken"
                                  << "CA12345"
                                  << "/media/KORT/$VRDTB/Boken - CA12345";
        // The missing slash is added, while the rows whose root already ends in one do not get a
        // second.
        QTest::newRow("root without slash") << "/media/KORT"
                                            << ""
                                            << "Boken"
                                            << "X"
                                            << "/media/KORT/$VRDTB/Boken - X";
        // The root is used as it stands; only the book folder's name is made valid, or the root's
        // own slashes would turn into underscores.
        QTest::newRow("root with blank and comma") << "/media/Kort, 2/"
                                                   << ""
                                                   << "B"
                                                   << "X"
                                                   << "/media/Kort, 2/$VRDTB/B - X";
        // The identifier comes from the archive: it never adds a folder.
        QTest::newRow("identifier with separators") << "/m/K/"
                                                    << ""
                                                    << "Boken"
                                                    << "../../etc\\x:y"
                                                    << "/m/K/$VRDTB/Boken - .._.._etc_x_y";
        // The name is made valid as a whole, not part by part: "Boken - .." loses its trailing
        // dots and then the blank, giving "Boken -". The identifier cleaned alone would have
        // become "_". In the row above the dots stay, since they are not at the end.
        QTest::newRow("identifier of dots") << "/m/K/"
                                            << ""
                                            << "Boken"
                                            << ".."
                                            << "/m/K/$VRDTB/Boken -";
    }
    void bookFolderPath()
    {
        QFETCH(QString, root);
        QFETCH(QString, prefix);
        QFETCH(QString, archive);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(BookFolderPath(root, prefix, archive, id), expected);
    }
};

QTEST_GUILESS_MAIN(TestCardLayout)
#include "tst_CardLayout.moc"
