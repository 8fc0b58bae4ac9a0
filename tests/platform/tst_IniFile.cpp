// The INI writer edits one key in place and keeps everything else.
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks WriteIniString byte for byte and ReadIniString by value, on real files in one temporary
// folder. The table tests pair file content before a write with the exact content expected after
// it, or give text that must be refused with IniFileError and no file. The folder is shared by all
// tests and rows, so each test picks file names of its own.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void writeKeepsTheRest_data();
    void writeKeepsTheRest();
    void refusesTextThatWouldAddLines_data();
    void refusesTextThatWouldAddLines();
    void readsBackWhatWasWritten();

private:
    // Lives as long as the test object, not per row: a file left by one row is still there for the
    // next.
    QTemporaryDir m_folder;
};

void TestIniFile::writeKeepsTheRest_data()
{
    // A marker is used because an empty array would mean an existing file without content.
    QTest::addColumn<QByteArray>("before"); // "<missing>" for no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A new file gets CRLF line ends, and the further = signs in the value are written as they
    // are, since the first one on the line ends the key.
    QTest::newRow("new file") << QByteArray("<missing>") << "InternetShortcut"
                              << "URL"
                              << "https://example.org/?a=1&b=2"
                              << QByteArray("[InternetShortcut]\r\nURL=https://example.org/?a=1&b=2\r\n");
    // The section line keeps the spelling found in the file, while the replaced line takes the
    // caller's: url=old becomes URL=new, in the same place.
    QTest::newRow("key replaced, case of names ignored")
        << QByteArray("[internetshortcut]\r\nurl=old\r\nIconIndex=3\r\n") << "InternetShortcut"
        << "URL"
        << "new" << QByteArray("[internetshortcut]\r\nURL=new\r\nIconIndex=3\r\n");
    QTest::newRow("section appended after others")
        << QByteArray("[Other]\r\nA=1\r\n") << "InternetShortcut"
        << "URL"
        << "u" << QByteArray("[Other]\r\nA=1\r\n[InternetShortcut]\r\nURL=u\r\n");
    // The new line goes after the last entry of the section, so the blank line still separates it
    // from [Other], whose own URL stays.
    QTest::newRow("key added at the end of its section, before the blank line")
        << QByteArray("[InternetShortcut]\r\nIconIndex=0\r\n\r\n[Other]\r\nURL=keep\r\n") << "InternetShortcut"
        << "URL"
        << "u" << QByteArray("[InternetShortcut]\r\nIconIndex=0\r\nURL=u\r\n\r\n[Other]\r\nURL=keep\r\n");
    // The first URL line in the file belongs to [Other], so a search that ignored sections would
    // change the wrong one.
    QTest::newRow("same key of another section untouched")
        << QByteArray("[Other]\r\nURL=keep\r\n[InternetShortcut]\r\nURL=old\r\n") << "InternetShortcut"
        << "URL"
        << "u" << QByteArray("[Other]\r\nURL=keep\r\n[InternetShortcut]\r\nURL=u\r\n");
    // The line end is taken from the file. The last line must get its missing end first, or the
    // result would read IconIndex=0URL=u.
    QTest::newRow("unix line ends kept, last line without end")
        << QByteArray("; comment\n[InternetShortcut]\nIconIndex=0") << "InternetShortcut"
        << "URL"
        << "u" << QByteArray("; comment\n[InternetShortcut]\nIconIndex=0\nURL=u\n");
    QTest::newRow("commented key is not the key")
        << QByteArray("[InternetShortcut]\r\n;URL=old\r\n") << "InternetShortcut"
        << "URL"
        << "u" << QByteArray("[InternetShortcut]\r\n;URL=old\r\nURL=u\r\n");
    // The literal is split after \xb6 because a hex escape takes in every hex digit that follows,
    // and the c of "cker" is one.
    QTest::newRow("utf-8 value") << QByteArray("<missing>") << "InternetShortcut"
                                 << "URL"
                                 << "https://exempel.se/böcker"
                                 << QByteArray("[InternetShortcut]\r\nURL=https://exempel.se/b\xc3\xb6"
                                               "cker\r\n");
}

void TestIniFile::writeKeepsTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    // The row's name makes the file name, so rows do not meet each other's files. A row name must
    // therefore be unique and hold no slash.
    const QString path = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".url"));
    if (before != "<missing>") {
        // This object ends with the block, which closes the file and flushes the bytes before the
        // writer opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    platform::WriteIniString(path.toStdString(), section.toStdString(), key.toStdString(), value.toStdString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Opened without text mode, so a changed \r\n shows up as a difference.
    QCOMPARE(file.readAll(), after);
}

void TestIniFile::refusesTextThatWouldAddLines_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it stands, the value would add a second entry, IconFile=/evil, below the URL
    // line.
    QTest::newRow("line break in value") << "InternetShortcut"
                                         << "URL"
                                         << "http://x\r\nIconFile=/evil";
    QTest::newRow("line break in key") << "InternetShortcut"
                                       << "URL\nX"
                                       << "v";
    // The line would be A=B=v, which reads back as key A with the value B=v.
    QTest::newRow("equals in key") << "InternetShortcut"
                                   << "A=B"
                                   << "v";
    // Between brackets this text would open two sections, a and b.
    QTest::newRow("bracket in section") << "a]\n[b"
                                        << "URL"
                                        << "v";
    // The key is a single space, so a name of blanks alone counts as empty.
    QTest::newRow("empty key") << "InternetShortcut"
                               << " "
                               << "v";
}

void TestIniFile::refusesTextThatWouldAddLines()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString path = m_folder.filePath(QStringLiteral("refused.url"));
    QVERIFY_THROWS_EXCEPTION(platform::IniFileError, platform::WriteIniString(path.toStdString(), section.toStdString(),
                                                                              key.toStdString(), value.toStdString()));
    // The refusal has to come before the file is created. All rows use the same path, so a file
    // made by one would fail the later ones too.
    QVERIFY(!QFileInfo::exists(path));
}

void TestIniFile::readsBackWhatWasWritten()
{
    const std::string path = m_folder.filePath(QStringLiteral("read.url")).toStdString();
    // The file does not exist yet: reading gives the default and raises nothing.
    QCOMPARE(platform::ReadIniString(path, "InternetShortcut", "URL", "none"), std::string("none"));
    platform::WriteIniString(path, "InternetShortcut", "URL", "https://a");
    // The same key in a second section must neither replace nor hide the first, which the two
    // reads below tell apart.
    platform::WriteIniString(path, "Other", "URL", "https://b");
    QCOMPARE(platform::ReadIniString(path, "internetshortcut", "url"), std::string("https://a"));
    QCOMPARE(platform::ReadIniString(path, "Other", "URL"), std::string("https://b"));
    QCOMPARE(platform::ReadIniString(path, "Missing", "URL", "none"), std::string("none"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
