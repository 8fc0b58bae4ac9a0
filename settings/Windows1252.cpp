/*
 * Converts between bytes and UTF-16 units one for one, by a table for the bytes 0x80 to 0x9F and
 * by plain numeric value elsewhere. Both directions use the same table, which is why decoded bytes
 * encode back to themselves. Decoding accepts any byte, while encoding gives up at the first unit
 * without one and returns no partial result.
 */
#include "Windows1252.h"

#include <array>

namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page is the
// first 256 characters of Unicode. The undefined bytes map to themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// U+0080 has no byte, because the table gives 0x80 to U+20AC, whereas U+0081 finds its own entry.
std::optional<char> byteOf(char16_t ACharacter)
{
    if (ACharacter < 0x80 || (ACharacter >= 0xA0 && ACharacter <= 0xFF))
        return static_cast<char>(ACharacter);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ACharacter)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString DecodeWindows1252(const QByteArray &ABytes)
{
    QString text(ABytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : ABytes) {
        // A plain char may be signed, and a negative value would miss the table range.
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

std::optional<QByteArray> EncodeWindows1252(const QString &AText)
{
    QByteArray bytes;
    bytes.reserve(AText.size());
    for (const QChar c : AText) {
        const auto byte = byteOf(c.unicode());
        if (!byte)
            return std::nullopt;
        bytes.append(*byte);
    }
    return bytes;
}
