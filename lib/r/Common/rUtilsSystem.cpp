// TrUtils: Base64, passwords and service descriptions (the network helpers
// are in lib/r/Network).
#include "rUtils.h"

#include "rExceptions.h"

#include "KeyStore.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

const QString TrUtils::LETTERS = QStringLiteral("abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ");
const QString TrUtils::NUMBERS = QStringLiteral("01234567890123456789012345678901234567890123456789");
const QString TrUtils::SPECIAL_CHARS = QStringLiteral("!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_");

namespace {

QStringConverter::Encoding encodingOf(std::optional<QStringConverter::Encoding> AEncoding)
{
    return AEncoding.value_or(QStringConverter::Utf8);
}

const char *cServiceKey = "SYSTEM\\CurrentControlSet\\Services\\";

std::string serviceKey(const QString &AName)
{
    return cServiceKey + AName.toStdString();
}

} // namespace

QString TrUtils::Base64Encode(const QString &AEncodeString, std::optional<QStringConverter::Encoding> AByteEncoding)
{
    QStringEncoder encoder(encodingOf(AByteEncoding));
    const QByteArray bytes = encoder.encode(AEncodeString);
    return QString::fromLatin1(bytes.toBase64());
}

QString TrUtils::Base64Decode(const QString &ADecodeString, std::optional<QStringConverter::Encoding> AByteEncoding)
{
    // Line breaks and blanks, as in wrapped MIME text, are not part of the data.
    QByteArray text;
    text.reserve(ADecodeString.size());
    for (const QChar c : ADecodeString) {
        if (c.unicode() > 0x7F)
            throw ErConvertError(QStringLiteral("Invalid Base64 text"));
        if (c.unicode() > 32)
            text.append(static_cast<char>(c.unicode()));
    }
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ErConvertError(QStringLiteral("Invalid Base64 text"));
    QStringDecoder decoder(encodingOf(AByteEncoding));
    return decoder.decode(*decoded);
}

QString TrUtils::MakePassword(quint8 ALength, TMakePasswordOptions AOptions)
{
    QString pool;
    if (AOptions.testFlag(TMakePasswordOption::Letters))
        pool += LETTERS;
    if (AOptions.testFlag(TMakePasswordOption::Numbers))
        pool += NUMBERS;
    if (AOptions.testFlag(TMakePasswordOption::SpecialChars))
        pool += SPECIAL_CHARS;
    // Tested before the pool, so length 0 gives an empty text even when no set is chosen.
    if (ALength == 0)
        return {};
    if (pool.isEmpty())
        throw ErArgumentError(QStringLiteral("MakePassword needs at least one character set"));
    QRandomGenerator *random = QRandomGenerator::system();
    QString password;
    password.reserve(ALength);
    // Each position is drawn on its own, so a chosen set may be absent from a short password.
    for (int i = 0; i < ALength; ++i)
        password += pool.at(random->bounded(static_cast<int>(pool.size())));
    return password;
}

bool TrUtils::SetServiceDescription(const QString &AName, const QString &ADescription)
{
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    const std::string key = serviceKey(AName);
    if (!store.CreateKey(key))
        return false;
    // A key that cannot be opened gives false, but a failed write into an opened key raises.
    if (!store.WriteString(key, "Description", ADescription.toStdString()))
        throw ErException(QStringLiteral("Cannot write the description of service %1").arg(AName));
    return true;
}

bool TrUtils::RemoveServiceDescription(const QString &AName)
{
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    const std::string key = serviceKey(AName);
    if (!store.CreateKey(key))
        return false;
    return store.DeleteValue(key, "Description");
}
