// windows-1252 as the book reader converts it for a libxml2 without iconv:
// every byte to the character the settings' decoder gives it, however the
// output is cut into pieces.
#include "Windows1252.h"
#include "XmlEncodings.h"

#include <QTest>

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
            const int written = Windows1252ToUtf8(out, &outLength, reinterpret_cast<const unsigned char *>(AIn.constData()) + at, &inLength);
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

private slots:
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
