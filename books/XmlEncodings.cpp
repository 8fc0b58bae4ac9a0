#include "XmlEncodings.h"

#include "Windows1252.h"

#include <libxml/encoding.h>

#include <array>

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
        std::array<char16_t, 256> table {};
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = text.at(i).unicode();
        return table;
    }();
    return characters;
}

} // namespace

int Windows1252ToUtf8(unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength)
{
    const std::array<char16_t, 256> &characters = windows1252Characters();
    int written = 0;
    int read = 0;
    while (read < *AInLength) {
        const char16_t c = characters[AIn[read]];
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

void EnsureXmlEncodings()
{
    static const bool ready = [] {
        if (xmlCharEncodingHandlerPtr own = xmlFindCharEncodingHandler("windows-1252")) {
            xmlCharEncCloseFunc(own);
            return true;
        }
        // Registered by libxml2 itself under the upper-case name.
        xmlNewCharEncodingHandler("windows-1252", Windows1252ToUtf8, nullptr);
        xmlAddEncodingAlias("WINDOWS-1252", "CP1252");
        return true;
    }();
    (void)ready;
}
