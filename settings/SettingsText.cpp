#include "SettingsText.h"

#include "Windows1252.h"

#include <QStringDecoder>

#include <string_view>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

// The characters that have a short escape, and the letter that stands after
// the backslash for each.
constexpr std::u16string_view kEscaped = u"\"\\\b\t\n\f\r";
constexpr std::u16string_view kEscapeLetters = u"\"\\btnfr";

QString decodeAfterBom(const QByteArray &ABytes, qsizetype ABomSize, QStringConverter::Encoding AEncoding)
{
    // Only the one mark that chose the encoding is dropped; a second one is text.
    QStringDecoder decoder(AEncoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(ABytes).sliced(ABomSize));
}

// "\u" and the four lower-case hex digits of a UTF-16 code unit.
void appendEscape(QString &AOut, char16_t ACode)
{
    static const char kHex[] = "0123456789abcdef";
    AOut.append(u"\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        AOut.append(QChar::fromLatin1(kHex[(ACode >> shift) & 0xF]));
}

} // namespace

QString QuoteSettingsString(const QString &AText)
{
    QString quoted;
    quoted.reserve(AText.size() + 2);
    quoted.append(u'"');
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c.isSurrogate()) {
            // A pair stands as it is and is written as one UTF-8 character; a
            // lone half has no UTF-8 form and would turn into "?", so it is
            // escaped to come back unchanged.
            if (c.isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
                quoted.append(c);
                quoted.append(AText[++i]);
            } else {
                appendEscape(quoted, c.unicode());
            }
            continue;
        }
        if (const auto at = kEscaped.find(c.unicode()); at != std::u16string_view::npos) {
            quoted.append(u'\\');
            quoted.append(QChar(kEscapeLetters[at]));
        } else if (c.unicode() < 0x20) {
            appendEscape(quoted, c.unicode());
        } else {
            quoted.append(c);
        }
    }
    quoted.append(u'"');
    return quoted;
}

QString FormatSettingsObject(const QList<QPair<QString, QString>> &AMembers)
{
    static const QString kLineBreak = QStringLiteral("\r\n");
    QString text = QStringLiteral("{") + kLineBreak;
    for (qsizetype i = 0; i < AMembers.size(); ++i) {
        text += QStringLiteral("  ") + QuoteSettingsString(AMembers[i].first) + u':' + AMembers[i].second;
        if (i + 1 < AMembers.size())
            text += u',';
        text += kLineBreak;
    }
    text += u'}';
    return text;
}

QByteArray EncodeSettingsText(const QString &AText)
{
    if (auto bytes = EncodeWindows1252(AText))
        return *bytes;
    return kUtf8Bom + AText.toUtf8();
}

QString DecodeSettingsText(const QByteArray &ABytes)
{
    if (ABytes.startsWith(kUtf8Bom))
        return decodeAfterBom(ABytes, kUtf8Bom.size(), QStringConverter::Utf8);
    if (ABytes.startsWith(kUtf16LeBom))
        return decodeAfterBom(ABytes, kUtf16LeBom.size(), QStringConverter::Utf16LE);
    if (ABytes.startsWith(kUtf16BeBom))
        return decodeAfterBom(ABytes, kUtf16BeBom.size(), QStringConverter::Utf16BE);
    return DecodeWindows1252(ABytes);
}
