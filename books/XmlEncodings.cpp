#include "XmlEncodings.h"

#include "CodePages.h"
#include "Windows1252.h"

#include <libxml/encoding.h>

#include <QString>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The character of every byte, taken once from the settings' own decoder so
// both read windows-1252 alike.
const std::array<char16_t, 256> &windows1252Characters()
{
    static const std::array<char16_t, 256> characters = [] {
        QByteArray bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        const QString text = DecodeWindows1252(bytes);
        std::array<char16_t, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = text.at(i).unicode();
        return table;
    }();
    return characters;
}

constexpr unsigned char kEscape = 0x1B;

enum class TJisSet { Ascii, Roman, Kana, Kanji, Unknown };

// The set an escape sequence of 3 bytes at AAt selects.
TJisSet jisSetOf(const unsigned char *AAt)
{
    // Reads two bytes past AAt, so callers first check that three are available.
    if (AAt[1] == '(' && AAt[2] == 'B')
        return TJisSet::Ascii;
    if (AAt[1] == '(' && AAt[2] == 'J')
        return TJisSet::Roman;
    if (AAt[1] == '(' && AAt[2] == 'I')
        return TJisSet::Kana;
    if (AAt[1] == '$' && (AAt[2] == '@' || AAt[2] == 'B'))
        return TJisSet::Kanji;
    return TJisSet::Unknown;
}

// The UTF-8 text of one run: ARun begins with the escape sequence that
// leaves ASCII and ends before the one that returns to it.
std::string decodeJisRun(const unsigned char *ARun, int ALength)
{
    QString text;
    std::string shiftJis;
    // Kanji pairs gather in shiftJis and are decoded together; they must be flushed before other
    // text is added, or the characters would change order.
    const auto flushKanji = [&] {
        text += QString::fromStdU16String(platform::DecodeShiftJis(shiftJis));
        shiftJis.clear();
    };
    TJisSet set = TJisSet::Ascii;
    int at = 0;
    while (at < ALength) {
        const unsigned char c = ARun[at];
        if (c == kEscape && at + 3 <= ALength) {
            flushKanji();
            set = jisSetOf(ARun + at);
            at += 3;
            continue;
        }
        // Both bytes of a pair must lie in 0x21..0x7E. A byte that forms no pair falls through and
        // is handled alone.
        if (set == TJisSet::Kanji && c >= 0x21 && c <= 0x7E && at + 1 < ALength && ARun[at + 1] >= 0x21
            && ARun[at + 1] <= 0x7E) {
            // JIS X 0208 row and cell to Shift_JIS.
            const int j1 = c;
            const int j2 = ARun[at + 1];
            // Two rows share one lead byte: 0x30 0x21 gives lead 0x88 and, the row being even,
            // trail 0x21 + 0x7E = 0x9F.
            int s1 = ((j1 - 0x21) >> 1) + 0x81;
            // Skips 0xA0..0xDF, which Shift_JIS uses for single-byte katakana: row 0x5F gives
            // 0xA0, then 0xE0.
            if (s1 > 0x9F)
                s1 += 0x40;
            // Odd rows take the lower trail bytes; the extra 1 from 0x60 on steps over 0x7F, which
            // is not a valid trail byte.
            const int s2 = (j1 & 1) ? j2 + 0x1F + (j2 >= 0x60 ? 1 : 0) : j2 + 0x7E;
            shiftJis.push_back(char(s1));
            shiftJis.push_back(char(s2));
            at += 2;
            continue;
        }
        // Single bytes from here on. Kana 0x21..0x5F map in order to U+FF61..U+FF9F, and a byte
        // without a meaning in the current set becomes one U+FFFD.
        flushKanji();
        if (c < 0x21 || c == 0x7F)
            text += QChar(c); // controls and spaces are the same in every set
        else if (c >= 0x80 || set == TJisSet::Kanji || set == TJisSet::Unknown)
            text += QChar(0xFFFD);
        else if (set == TJisSet::Kana)
            text += c <= 0x5F ? QChar(0xFF61 + (c - 0x21)) : QChar(0xFFFD);
        else if (set == TJisSet::Roman && c == 0x5C)
            text += QChar(0x00A5);
        else if (set == TJisSet::Roman && c == 0x7E)
            text += QChar(0x203E);
        else
            text += QChar(c);
        ++at;
    }
    flushKanji();
    return text.toStdString();
}

} // namespace

// On entry the two lengths hold the room and the input size, on return the bytes written and read.
// No shift state is kept between calls: reading stops only where the text is back in ASCII, or
// before the escape that leaves it.
int Iso2022JpToUtf8(unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength)
{
    int written = 0;
    int read = 0;
    while (read < *AInLength) {
        const unsigned char c = AIn[read];
        if (c != kEscape) {
            if (written + (c < 0x80 ? 1 : 3) > *AOutLength)
                break;
            if (c < 0x80) {
                AOut[written++] = c;
            } else {
                // Not a byte of ISO-2022-JP: U+FFFD.
                AOut[written++] = 0xEF;
                AOut[written++] = 0xBF;
                AOut[written++] = 0xBD;
            }
            ++read;
            continue;
        }
        // An escape sequence cut off by the end of the input stays unread.
        if (read + 3 > *AInLength)
            break;
        if (jisSetOf(AIn + read) == TJisSet::Ascii) {
            read += 3;
            continue;
        }
        // The run ends where ASCII comes back.
        int end = read + 3;
        // Switches between other sets stay inside the run, as decodeJisRun follows them itself.
        while (end + 3 <= *AInLength && !(AIn[end] == kEscape && jisSetOf(AIn + end) == TJisSet::Ascii))
            ++end;
        // Without the closing escape the whole run stays unread, since its later bytes would
        // otherwise be taken for ASCII next time.
        if (end + 3 > *AInLength)
            break;
        const std::string run = decodeJisRun(AIn + read, end - read);
        if (written + int(run.size()) > *AOutLength)
            break;
        std::copy(run.begin(), run.end(), AOut + written);
        written += int(run.size());
        // Steps over the closing escape too, so the loop goes on in ASCII.
        read = end + 3;
    }
    *AOutLength = written;
    *AInLength = read;
    return written;
}

int Windows1252ToUtf8(unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength)
{
    const std::array<char16_t, 256> &characters = windows1252Characters();
    int written = 0;
    int read = 0;
    while (read < *AInLength) {
        const char16_t c = characters[AIn[read]];
        // Three bytes are enough because a char16_t from the table stands for a whole character;
        // U+20AC becomes E2 82 AC.
        const int need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (written + need > *AOutLength)
            break;
        if (need == 1) {
            AOut[written++] = static_cast<unsigned char>(c);
        } else if (need == 2) {
            AOut[written++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            AOut[written++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            AOut[written++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            AOut[written++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            AOut[written++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        ++read;
    }
    *AOutLength = written;
    *AInLength = read;
    return written;
}

int CodePageToUtf8(unsigned ACodePage, unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength)
{
    // Fewer bytes of AIn until their text fits into AOut: the decoder reads
    // whole characters only, so each try ends between two of them.
    int offered = *AInLength;
    while (offered > 0) {
        const platform::DecodedText decoded = platform::DecodeCodePage(
            ACodePage, std::string_view(reinterpret_cast<const char *>(AIn), std::size_t(offered)));
        QString text = QString::fromStdU16String(decoded.text);
        // windows-1258 writes many Vietnamese letters as a letter and a
        // combining mark; iconv joins them into one character, Windows does
        // not: joined here, so both read the same text.
        if (ACodePage == 1258)
            text = text.normalized(QString::NormalizationForm_C);
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() <= *AOutLength) {
            std::copy(utf8.begin(), utf8.end(), AOut);
            *AOutLength = int(utf8.size());
            *AInLength = int(decoded.read);
            return *AOutLength;
        }
        offered = std::min(offered - 1, int(decoded.read) / 2);
    }
    *AOutLength = 0;
    *AInLength = 0;
    return 0;
}

namespace {

// libxml2 hands its conversions no context: one function per code page.
template <unsigned CodePage>
int codePageToUtf8(unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength)
{
    return CodePageToUtf8(CodePage, AOut, AOutLength, AIn, AInLength);
}

struct TCodePageEncoding
{
    const char *name;
    unsigned codePage;
    xmlCharEncodingInputFunc input;
    std::vector<const char *> aliases; // held, not an initializer_list, whose array ends with its expression
};

template <unsigned CodePage>
TCodePageEncoding encoding(const char *AName, std::initializer_list<const char *> AAliases = {})
{
    return {AName, CodePage, codePageToUtf8<CodePage>, std::vector<const char *>(AAliases)};
}

// The encodings iconv gives libxml2 on Linux, by the names book files
// declare them under, with the code page Windows reads each by.
const std::vector<TCodePageEncoding> &codePageEncodings()
{
    static const std::vector<TCodePageEncoding> encodings{
        encoding<932>("Shift_JIS", {"SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "WINDOWS-31J", "CP932", "X-SJIS"}),
        encoding<20932>("EUC-JP", {"EUCJP", "X-EUC-JP", "CSEUCPKDFMTJAPANESE"}),
        encoding<949>("EUC-KR", {"EUCKR", "CSEUCKR", "CP949", "UHC", "KS_C_5601-1987"}),
        encoding<936>("GBK", {"GB2312", "CSGB2312", "EUC-CN", "EUCCN", "CP936", "MS936", "X-GBK", "GB_2312-80"}),
        encoding<950>("Big5", {"BIG-5", "CSBIG5", "CP950", "X-X-BIG5"}),
        encoding<20866>("KOI8-R", {"CSKOI8R", "KOI8R"}),
        encoding<21866>("KOI8-U", {"KOI8U"}),
        encoding<28591>("ISO-8859-1"),
        encoding<28592>("ISO-8859-2", {"LATIN2"}),
        encoding<28593>("ISO-8859-3", {"LATIN3"}),
        encoding<28594>("ISO-8859-4", {"LATIN4"}),
        encoding<28595>("ISO-8859-5", {"CYRILLIC"}),
        encoding<28596>("ISO-8859-6", {"ARABIC"}),
        encoding<28597>("ISO-8859-7", {"GREEK"}),
        encoding<28598>("ISO-8859-8", {"HEBREW"}),
        encoding<28599>("ISO-8859-9", {"LATIN5"}),
        encoding<28603>("ISO-8859-13", {"LATIN7"}),
        encoding<28605>("ISO-8859-15", {"LATIN-9", "LATIN9"}),
        encoding<1250>("windows-1250", {"CP1250"}),
        encoding<1251>("windows-1251", {"CP1251"}),
        encoding<1253>("windows-1253", {"CP1253"}),
        encoding<1254>("windows-1254", {"CP1254"}),
        encoding<1255>("windows-1255", {"CP1255"}),
        encoding<1256>("windows-1256", {"CP1256"}),
        encoding<1257>("windows-1257", {"CP1257"}),
        encoding<1258>("windows-1258", {"CP1258"}),
    };
    return encodings;
}

} // namespace

void EnsureXmlEncodings()
{
    static const bool ready = [] {
        // libxml2 keeps its own conversion (iconv's) where it has one, and
        // registers ours under the upper-case name.
        const auto add = [](const char *AName, xmlCharEncodingInputFunc AInput) {
            if (xmlCharEncodingHandlerPtr own = xmlFindCharEncodingHandler(AName)) {
                xmlCharEncCloseFunc(own);
                return false;
            }
            xmlNewCharEncodingHandler(AName, AInput, nullptr);
            return true;
        };
        if (add("windows-1252", Windows1252ToUtf8))
            xmlAddEncodingAlias("WINDOWS-1252", "CP1252");
        add("ISO-2022-JP", Iso2022JpToUtf8);
        // The ISO-8859 family is libxml2's own even without iconv; the
        // others come from the system's code pages where it has them.
        for (const TCodePageEncoding &e : codePageEncodings()) {
            if (!platform::HasCodePage(e.codePage) || !add(e.name, e.input))
                continue;
            for (const char *alias : e.aliases)
                xmlAddEncodingAlias(e.name, alias);
        }
        return true;
    }();
    (void)ready;
}
