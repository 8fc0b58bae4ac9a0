#include "Settings.h"

#include "SettingsText.h"

#include "KnownFolders.h"
#include "RegularFiles.h"
#include "rLogger.h"
#include "rTypesHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace {

const QString JSON_CUSTOM_DOWNLOAD_FOLDER = QStringLiteral("downloadFolder");
const QString JSON_SERIAL_NO = QStringLiteral("serialNo");
const QString JSON_AUTO_EJECT = QStringLiteral("autoEject");
const QString JSON_START_WITH_WINDOWS = QStringLiteral("startWithWindows");
const QString JSON_STRICT_LOOK = QStringLiteral("strictLook");
const QString JSON_CUSTOM_SORTING = QStringLiteral("useCustomSorting");
const QString JSON_USE_WINDOWS_DOWNLOADFOLDER = QStringLiteral("useWindowsDownloadFolder");
const QString JSON_VIEW_PREVIEWS = QStringLiteral("viewPreviews");

// The settings file, below the local application-data folder.
const char *const CONFIG_FILENAME[] = {"Vantor AB", "Tellmo", "tellmo-minneskort.conf"};

// A real settings file holds a few hundred bytes; anything much larger is
// not one, and is not worth reading and parsing at every load.
constexpr std::uintmax_t MAX_SETTINGS_FILE_SIZE = 1024 * 1024;

// A failure while reading or writing the settings file; always caught here
// and logged.
class ESettingsError : public std::runtime_error
{
public:
    explicit ESettingsError(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString())
    {
    }
};

QString fromPath(const std::filesystem::path &APath)
{
#ifdef _WIN32
    return QString::fromStdWString(APath.native());
#else
    return QString::fromStdString(APath.native());
#endif
}

std::filesystem::path toPath(const QString &APath)
{
#ifdef _WIN32
    return std::filesystem::path(APath.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(APath).toStdString());
#endif
}

// What stands at a path that is not a regular file, for messages.
QString kindText(platform::FileKind AKind)
{
    switch (AKind) {
    case platform::FileKind::Folder:
        return QStringLiteral("a folder");
    case platform::FileKind::Fifo:
        return QStringLiteral("a FIFO");
    case platform::FileKind::CharacterDevice:
        return QStringLiteral("a character device");
    case platform::FileKind::BlockDevice:
        return QStringLiteral("a block device");
    case platform::FileKind::Socket:
        return QStringLiteral("a socket");
    case platform::FileKind::Missing:
    case platform::FileKind::Regular:
    case platform::FileKind::Unknown:
        break;
    }
    return QStringLiteral("of an unknown type");
}

QString downloadsFolder()
{
    return fromPath(platform::DownloadsFolder());
}

// The absolute path with "." and ".." folded; an empty text stays empty.
QString fullPathName(const QString &APath)
{
    if (APath.isEmpty())
        return APath;
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(APath)));
}

// A value as it stands in the file, for error messages.
QString valueText(const QJsonValue &AValue)
{
    if (AValue.isString())
        return AValue.toString();
    const QByteArray json = QJsonDocument(QJsonArray{AValue}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Exactly 38 characters: braces, hyphens after the 8th, 12th, 16th and 20th
// hex digit, hex digits of either case everywhere else.
QUuid parseGuid(const QString &AText)
{
    bool valid = AText.size() == 38 && AText.front() == u'{' && AText.back() == u'}';
    for (qsizetype i = 1; valid && i < 37; ++i) {
        const QChar c = AText[i];
        if (i == 9 || i == 14 || i == 19 || i == 24)
            valid = c == u'-';
        else
            valid = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    if (!valid)
        throw ESettingsError(QStringLiteral("'%1' is not a valid GUID value").arg(AText));
    return QUuid::fromString(AText);
}

// The member that counts for a key: present and not null, the key matched
// without regard to case. Should a file hold the key in several spellings,
// the exact one wins, else the first in the object's key order.
std::optional<QJsonValue> member(const QJsonObject &AObject, const QString &AKey)
{
    const QJsonValue exact = AObject.value(AKey);
    if (!exact.isUndefined() && !exact.isNull())
        return exact;
    for (auto it = AObject.constBegin(); it != AObject.constEnd(); ++it) {
        if (it.key().compare(AKey, Qt::CaseInsensitive) == 0 && !it.value().isNull())
            return it.value();
    }
    return std::nullopt;
}

QString stringValue(const QJsonValue &AValue)
{
    if (!AValue.isString())
        throw ESettingsError(QStringLiteral("'%1' is not a valid string value").arg(valueText(AValue)));
    return AValue.toString();
}

bool booleanValue(const QJsonValue &AValue)
{
    if (!AValue.isBool())
        throw ESettingsError(QStringLiteral("'%1' is not a valid Boolean value").arg(valueText(AValue)));
    return AValue.toBool();
}

// The settings text of a file that is there; nothing when there is none.
// Only a regular file (a link to one included) of at most
// MAX_SETTINGS_FILE_SIZE bytes is read: a FIFO would block the start, a
// device could be read without end.
std::optional<QByteArray> readSettingsBytes(const QString &AFileName)
{
    using Outcome = platform::SmallFile::Outcome;
    const platform::SmallFile file = platform::ReadSmallRegularFile(toPath(AFileName), MAX_SETTINGS_FILE_SIZE);
    switch (file.outcome) {
    case Outcome::Read:
        return QByteArray(file.content.data(), static_cast<qsizetype>(file.content.size()));
    case Outcome::Missing:
        return std::nullopt;
    case Outcome::NotRegular:
        throw ESettingsError(QStringLiteral("Cannot read file \"%1\": it is %2, not a regular file")
                                 .arg(AFileName, kindText(file.kind)));
    case Outcome::TooLarge:
        throw ESettingsError(QStringLiteral("Cannot read file \"%1\": it holds %2 bytes, more than %3")
                                 .arg(AFileName)
                                 .arg(file.size)
                                 .arg(MAX_SETTINGS_FILE_SIZE));
    case Outcome::Failed:
        break;
    }
    throw ESettingsError(QStringLiteral("Cannot open file \"%1\": %2")
                             .arg(AFileName, QString::fromStdString(file.error.message())));
}

QJsonObject parseSettingsObject(const QByteArray &ABytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(DecodeSettingsText(ABytes).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ESettingsError(QStringLiteral("Invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw ESettingsError(QStringLiteral("The settings text is not a JSON object"));
    return document.object();
}

void writeFile(const QString &AFileName, const QByteArray &ABytes)
{
    const QString folder = QFileInfo(AFileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw ESettingsError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));

    // The rename below would put a regular file in the place of a folder,
    // FIFO or device node the name (or the link it is) leads to: with root's
    // rights even in the place of a node under /dev. Only a regular file,
    // or nothing, is replaced. A link stays a link: the file it leads to is
    // replaced.
    const platform::FileKind kind = platform::KindOfFile(toPath(AFileName));
    if (kind == platform::FileKind::Unknown)
        throw ESettingsError(QStringLiteral("Cannot create file \"%1\": it cannot be examined").arg(AFileName));
    if (kind != platform::FileKind::Regular && kind != platform::FileKind::Missing)
        throw ESettingsError(QStringLiteral("Cannot create file \"%1\": it is %2, not a regular file")
                                 .arg(AFileName, kindText(kind)));

    // Written beside the old file and renamed over it only when complete, so
    // an interrupted write never leaves half a file. Unbuffered: a failure
    // that only shows when a buffer is flushed inside commit() goes unseen
    // there (Qt 6.4) and would put the truncated file in place.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ESettingsError(QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, file.errorString()));
    // Leaving without commit() discards the temporary file.
    if (file.write(ABytes) != ABytes.size())
        throw ESettingsError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
    if (!file.commit())
        throw ESettingsError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
}

} // namespace

void TSettings::setAutoEject(bool AValue)
{
    FAutoEject = AValue;
}

void TSettings::setStartWithWindows(bool AValue)
{
    FStartWithWindows = AValue;
}

void TSettings::setStrictLook(bool AValue)
{
    FStrictLook = AValue;
}

void TSettings::setUseCustomSorting(bool AValue)
{
    FUseCustomSorting = AValue;
}

void TSettings::setUseWindowsDownloadFolder(bool AValue)
{
    FUseWindowsDownloadFolder = AValue;
}

void TSettings::setViewPreviews(bool AValue)
{
    FViewPreviews = AValue;
}

void TSettings::setCustomDownloadFolder(const QString &AValue)
{
    FCustomDownloadFolder = fullPathName(AValue);
}

QString TSettings::GetActiveDownloadFolder() const
{
    return FUseWindowsDownloadFolder ? downloadsFolder() : FCustomDownloadFolder;
}

void TSettings::LoadSettings(const QString &AFileName)
{
    doLoadSettings(IsEmpty(AFileName) ? doGetDefaultFilename() : AFileName);
}

void TSettings::SaveSettings(const QString &AFileName) const
{
    doSaveSettings(IsEmpty(AFileName) ? doGetDefaultFilename() : AFileName);
}

QString TSettings::doGetDefaultFilename()
{
    std::filesystem::path path = platform::LocalAppDataFolder();
    for (const char *part : CONFIG_FILENAME)
        path /= part;
    return fromPath(path);
}

void TSettings::doLoadSettings(const QString &AFileName)
{
    FAutoEject = false;
    FCustomDownloadFolder = downloadsFolder();
    FStartWithWindows = true;
    FStrictLook = true;
    FUseCustomSorting = false;
    FUseWindowsDownloadFolder = true;
    FSerialNo = TGUIDHelper::NewGuid();
    FViewPreviews = true;

    try {
        if (const auto bytes = readSettingsBytes(AFileName)) {
            const QJsonObject object = parseSettingsObject(*bytes);
            // Each member is taken as soon as it is read: an error keeps the
            // members before it and leaves the defaults for the rest.
            if (const auto value = member(object, JSON_SERIAL_NO)) {
                const QUuid serialNo = parseGuid(stringValue(*value));
                if (!serialNo.isNull())
                    FSerialNo = serialNo;
            }
            if (const auto value = member(object, JSON_CUSTOM_DOWNLOAD_FOLDER))
                setCustomDownloadFolder(stringValue(*value));
            if (const auto value = member(object, JSON_START_WITH_WINDOWS))
                FStartWithWindows = booleanValue(*value);
            if (const auto value = member(object, JSON_CUSTOM_SORTING))
                FUseCustomSorting = booleanValue(*value);
            if (const auto value = member(object, JSON_STRICT_LOOK))
                FStrictLook = booleanValue(*value);
            if (const auto value = member(object, JSON_AUTO_EJECT))
                FAutoEject = booleanValue(*value);
            if (const auto value = member(object, JSON_USE_WINDOWS_DOWNLOADFOLDER))
                FUseWindowsDownloadFolder = booleanValue(*value);
            if (const auto value = member(object, JSON_VIEW_PREVIEWS))
                FViewPreviews = booleanValue(*value);
        }
    } catch (const std::exception &error) {
        Logger()->Exception(TrCaller(this), QStringLiteral("Load settings, using defaults: %s"), {error.what()});
    }

    doSaveSettings(AFileName);
}

void TSettings::doSaveSettings(const QString &AFileName) const
{
    const auto boolean = [](bool AValue) { return AValue ? QStringLiteral("true") : QStringLiteral("false"); };
    try {
        const QString text = FormatSettingsObject({
            {JSON_CUSTOM_DOWNLOAD_FOLDER, QuoteSettingsString(FCustomDownloadFolder)},
            {JSON_SERIAL_NO, QuoteSettingsString(TGUIDHelper::AsString(FSerialNo))},
            {JSON_AUTO_EJECT, boolean(FAutoEject)},
            {JSON_START_WITH_WINDOWS, boolean(FStartWithWindows)},
            {JSON_STRICT_LOOK, boolean(FStrictLook)},
            {JSON_CUSTOM_SORTING, boolean(FUseCustomSorting)},
            {JSON_USE_WINDOWS_DOWNLOADFOLDER, boolean(FUseWindowsDownloadFolder)},
            {JSON_VIEW_PREVIEWS, boolean(FViewPreviews)},
        });
        writeFile(AFileName, EncodeSettingsText(text));
    } catch (const std::exception &error) {
        Logger()->Exception(TrCaller(this), QStringLiteral("Saving settings: %s"), {error.what()});
    }
}
