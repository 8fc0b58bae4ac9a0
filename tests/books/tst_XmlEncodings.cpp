// windows-1252 and ISO-2022-JP as the book reader converts them for a
// libxml2 without iconv: every windows-1252 byte to the character the
// settings' decoder gives it, Japanese runs whole, however the input and the
// output are cut into pieces. The code pages give the same text through
// iconv (Linux) and MultiByteToWideChar (Windows, under Wine), also when a
// piece ends inside a character.
#include "Windows1252.h"
#include "XmlEncodings.h"

#include <QTest>

#include <algorithm>
#include <vector>

class TestXmlEncodings : public QObject
{
    Q_OBJECT

    static QByteArray everyByte()
    {
        QByteArray bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        return bytes;
    }

    // Converts AIn with output room of at most ARoom bytes a call, as the
    // parser does with a small buffer.
    static QByteArray convert(const QByteArray &AIn, int ARoom)
    {
        QByteArray result;
        int at = 0;
        while (at < AIn.size()) {
            unsigned char out[16];
            int outLength = ARoom;
            int inLength = int(AIn.size()) - at;
            const int written = Windows1252ToUtf8(out, &outLength,
                                                  reinterpret_cast<const unsigned char *>(AIn.constData()) + at,
                                                  &inLength);
            if (written != outLength || inLength == 0)
                return "<stuck at " + QByteArray::number(at) + ">";
            // Each piece is whole characters.
            const QByteArray piece(reinterpret_cast<const char *>(out), outLength);
            if (QString::fromUtf8(piece).toUtf8() != piece)
                return "<split at " + QByteArray::number(at) + ">";
            result += piece;
            at += inLength;
        }
        return result;
    }

    // Feeds AIn to the ISO-2022-JP conversion APiece bytes at a time with
    // ARoom bytes of output a call, keeping what a call leaves unread for
    // the next one, as libxml2 does.
    static QByteArray convertJis(const QByteArray &AIn, int APiece, int ARoom)
    {
        return convertInPieces(Iso2022JpToUtf8, AIn, APiece, ARoom);
    }

    template <typename Convert>
    static QByteArray convertInPieces(Convert AConvert, const QByteArray &AIn, int APiece, int ARoom)
    {
        QByteArray result;
        QByteArray unread;
        int fed = 0;
        for (int calls = 0; calls < 10000; ++calls) {
            if (fed < AIn.size()) {
                unread += AIn.mid(fed, APiece);
                fed = int(std::min<qsizetype>(AIn.size(), fed + APiece));
            } else if (unread.isEmpty()) {
                return result;
            }
            std::vector<unsigned char> out(static_cast<std::size_t>(ARoom));
            int outLength = ARoom;
            int inLength = int(unread.size());
            const int written = AConvert(out.data(), &outLength,
                                         reinterpret_cast<const unsigned char *>(unread.constData()), &inLength);
            if (written != outLength)
                return "<wrong count>";
            result += QByteArray(reinterpret_cast<const char *>(out.data()), outLength);
            unread.remove(0, inLength);
        }
        return "<stuck with " + unread.toHex() + ">";
    }

private slots:
    // One text a code page: the letters of its language, ASCII around them.
    void codePages_data()
    {
        QTest::addColumn<uint>("codePage");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *AName, uint ACodePage, const QByteArray &AInput, const char *AExpected) {
            QTest::newRow(AName) << ACodePage << AInput << QString::fromUtf8(AExpected);
        };
        row("Shift_JIS", 932, "<a>\x93\xfa\x96\x7b\x8c\xea \xb1</a>", "<a>日本語 ｱ</a>");
        row("EUC-JP", 20932, "<a>\xc6\xfc\xcb\xdc\xb8\xec \x8e\xb1</a>", "<a>日本語 ｱ</a>");
        row("EUC-KR", 949, "<a>\xc7\xd1\xb1\xb9\xbe\xee</a>", "<a>한국어</a>");
        row("GBK", 936, "<a>\xd6\xd0\xce\xc4</a>", "<a>中文</a>");
        row("Big5", 950, "<a>\xa4\xa4\xa4\xe5</a>", "<a>中文</a>");
        row("KOI8-R", 20866, "<a>\xf0\xd2\xc9\xd7\xc5\xd4</a>", "<a>Привет</a>");
        row("KOI8-U", 21866, "<a>\xf5\xcb\xd2\xc1\xa7\xce\xc1</a>", "<a>Україна</a>");
        row("ISO-8859-5", 28595, "<a>\xbc\xd8\xe0</a>", "<a>Мир</a>");
        row("ISO-8859-7", 28597, "<a>\xc5\xeb\xeb\xdc\xe4\xe1</a>", "<a>Ελλάδα</a>");
        row("ISO-8859-15", 28605, "<a>\xa4 \xbd</a>", "<a>€ œ</a>");
        row("windows-1250", 1250,
            "<a>\xa3\xf3"
            "d\x9f</a>",
            "<a>Łódź</a>");
        row("windows-1251", 1251, "<a>\xcc\xe8\xf0</a>", "<a>Мир</a>");
        row("windows-1253", 1253, "<a>\xd9\xec\xe5\xe3\xe1</a>", "<a>Ωμεγα</a>");
        row("windows-1254", 1254, "<a>\xdd\xfe</a>", "<a>İş</a>");
        row("windows-1255", 1255, "<a>\xf9\xec\xe5\xed</a>", "<a>שלום</a>");
        row("windows-1256", 1256, "<a>\xd3\xe1\xc7\xe3</a>", "<a>سلام</a>");
        row("windows-1257", 1257, "<a>\xc0\xfe</a>", "<a>Ąž</a>");
        row("windows-1258 with a combining mark", 1258, "<a>Vi\xea\xf2t \xd0\xfd</a>", "<a>Việt Đư</a>");
    }
    void codePages()
    {
        QFETCH(uint, codePage);
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        const auto convert = [codePage](unsigned char *AOut, int *AOutLength, const unsigned char *AIn,
                                        int *AInLength) {
            return CodePageToUtf8(codePage, AOut, AOutLength, AIn, AInLength);
        };
        // Pieces of 1 and 3 bytes end inside the two-byte characters; 8
        // bytes of room hold only a few characters a call. A combining mark
        // in the piece after its letter stays apart (as it does with iconv):
        // windows-1258 in one piece.
        const std::vector<int> pieces = codePage == 1258 ? std::vector<int>{64} : std::vector<int>{1, 3, 64};
        for (const int piece : pieces) {
            for (const int room : {8, 64}) {
                QCOMPARE(QString::fromUtf8(convertInPieces(convert, input, piece, room)), expected);
            }
        }
    }

    void iso2022Jp_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII only") << QByteArray("<?xml version=\"1.0\"?>\r\n<a/>")
                                    << QStringLiteral("<?xml version=\"1.0\"?>\r\n<a/>");
        QTest::newRow("kanji between ASCII") << QByteArray("A\x1b$BF|K\\\x1b(Bz") << QString::fromUtf8("A日本z");
        QTest::newRow("kanji of odd rows and of rows past 0x5E")
            << QByteArray("\x1b$B;zqI\x1b(B") << QString::fromUtf8("字馼");
        QTest::newRow("older kanji escape") << QByteArray("\x1b$@F|\x1b(B") << QString::fromUtf8("日");
        QTest::newRow("JIS Roman") << QByteArray("\x1b(J\\~a\x1b(B\\~") << QString::fromUtf8("¥‾a\\~");
        QTest::newRow("half-width katakana") << QByteArray("\x1b(I1\x1b(B") << QString::fromUtf8("ｱ");
        QTest::newRow("sets switched without ASCII between")
            << QByteArray("\x1b$BF|\x1b(J\\\x1b(B.") << QString::fromUtf8("日¥.");
        QTest::newRow("line break inside a kanji run")
            << QByteArray("\x1b$BF|\nK\\\x1b(B") << QString::fromUtf8("日\n本");
        QTest::newRow("bytes outside the code")
            << QByteArray("a\x80\x1b$BF\x1b(B") << QString::fromUtf8("a\uFFFD\uFFFD");
    }
    void iso2022Jp()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        for (const int piece : {1, 2, 3, 64}) {
            for (const int room : {16, 64}) {
                QCOMPARE(QString::fromUtf8(convertJis(input, piece, room)), expected);
            }
        }
    }

    // A run whose way back to ASCII has not arrived yet stays unread.
    void iso2022JpRunWaitsForItsEnd()
    {
        const QByteArray input("AB\x1b$BF|K\\\x1b(");
        unsigned char out[64];
        int outLength = 64;
        int inLength = int(input.size());
        QCOMPARE(
            Iso2022JpToUtf8(out, &outLength, reinterpret_cast<const unsigned char *>(input.constData()), &inLength), 2);
        QCOMPARE(inLength, 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), outLength), QByteArray("AB"));
    }

    void convertsEveryByte_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("room");
        QTest::newRow("every byte, room enough") << everyByte() << 16;
        QTest::newRow("every byte, 3 bytes a call") << everyByte() << 3;
        QTest::newRow("Swedish title, 2 bytes a call") << QByteArray("R\xe4ven \xc5sa \xd6") << 2;
        QTest::newRow("dash and euro, 3 bytes a call") << QByteArray("a \x96 \x80 b") << 3;
        QTest::newRow("euro sign needs 3") << QByteArray("\x80\x80") << 3;
    }
    void convertsEveryByte()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, room);
        QCOMPARE(convert(input, room), DecodeWindows1252(input).toUtf8());
    }

    void tooLittleRoomReadsNothing()
    {
        unsigned char out[2];
        int outLength = 2;
        const unsigned char euro = 0x80;
        int inLength = 1;
        QCOMPARE(Windows1252ToUtf8(out, &outLength, &euro, &inLength), 0);
        QCOMPARE(outLength, 0);
        QCOMPARE(inLength, 0);
    }
};

QTEST_GUILESS_MAIN(TestXmlEncodings)
#include "tst_XmlEncodings.moc"
