// TrUtils: Base64, passwords, the local address, whether an address answers,
// and service descriptions.
#include "rUtils.h"

#include "rExceptions.h"
#include "rLogger.h"
#include "rTypesHelpers.h"

#include "KeyStore.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QUrl>

#include <memory>

// Covers text encoding, random passwords, the host's address, a blocking web probe and service
// descriptions in the key store. The methods stand alone apart from small shared pieces: both
// Base64 directions take their default from encodingOf, both description methods build their key
// with serviceKey, and MakePassword draws from the three sets defined first. Expected failures
// come back as false or a fixed text, while unusable arguments and a failed key store write raise.
const QString TrUtils::LETTERS = QStringLiteral("abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ");
// The repeats balance the sets: 50 letters, 50 digits and 49 special characters. With letters and
// numbers chosen, a digit is as likely as a letter at each position.
const QString TrUtils::NUMBERS = QStringLiteral("01234567890123456789012345678901234567890123456789");
const QString TrUtils::SPECIAL_CHARS =
    QStringLiteral("!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_!#¤%&*_");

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

QString TrUtils::Base64Encode(const QString &AEncodeString,
                              std::optional<QStringConverter::Encoding> AByteEncoding)
{
    QStringEncoder encoder(encodingOf(AByteEncoding));
    // The encoding decides the result: "é" gives "w6k=" as UTF-8 but "6Q==" as Latin-1, so
    // decoding needs the same choice.
    const QByteArray bytes = encoder.encode(AEncodeString);
    return QString::fromLatin1(bytes.toBase64());
}

QString TrUtils::Base64Decode(const QString &ADecodeString,
                              std::optional<QStringConverter::Encoding> AByteEncoding)
{
    // Line breaks and blanks, as in wrapped MIME text, are not part of the data.
    QByteArray text;
    text.reserve(ADecodeString.size());
    for (const QChar c : ADecodeString) {
        // Has to precede the narrowing cast, which would turn U+0141 into 0x41, a valid "A".
        if (c.unicode() > 0x7F)
            throw ErConvertError(QStringLiteral("Invalid Base64 text"));
        if (c.unicode() > 32)
            text.append(static_cast<char>(c.unicode()));
    }
    // Without the abort option Qt skips characters outside the alphabet and returns whatever
    // remains.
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

QString TrUtils::GetLocalIPAddress()
{
    // This lookup blocks the caller. If it fails, the address list is empty and the fixed text is
    // returned.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QStringLiteral("No. IP Address");
}

bool TrUtils::UrlExist(const QString &AURL, int ATimeoutMS)
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller::FromClassName(QStringLiteral("TrUtils")),
                                                 QStringLiteral("doUrlExists( %s )"), {Quoted(AURL)},
                                                 TrLogLevel::Debug);
    // The request runs on a thread of its own, so the caller really blocks and
    // no events of the caller's thread run in between.
    int status = 0;
    // The thread writes to status by reference, so the wait below must finish before the value is
    // read or this function returns.
    std::unique_ptr<QThread> worker(QThread::create([&status, AURL, ATimeoutMS]() {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(AURL)};
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("WTL"));
        request.setTransferTimeout(ATimeoutMS);
        // Declared after the manager and therefore destroyed first; the manager owns its replies
        // and would otherwise delete this one before the pointer does.
        std::unique_ptr<QNetworkReply> reply(manager.head(request));
        // If the reply had already finished, its signal would be past and the loop would never
        // quit.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Without an HTTP answer the attribute is not set and converts to 0, which counts as not
        // existing.
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }));
    worker->start();
    worker->wait();
    return trace->LogResult(status == 200).toBool();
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
