/*
 * Keeps the user's settings in memory and in one JSON file. Loading resets the fields to defaults,
 * lays the file's members over them and ends by writing the result back, so the file then matches
 * the fields unless that write fails. The helpers turn JSON values into typed ones and throw
 * ESettingsFileError on a mismatch; the load and save routines catch and log it. The setters
 * change memory alone, so a caller has to save to keep a change.
 */
#include "Settings.h"

#include "SettingsFiles.h"
#include "SettingsText.h"

#include "KnownFolders.h"
#include "rLogger.h"
#include "rTypesHelpers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <filesystem>
#include <optional>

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

QString downloadsFolder()
{
    return FromFilePath(platform::DownloadsFolder());
}

// The absolute path with "." and ".." folded; an empty text stays empty.
QString fullPathName(const QString &APath)
{
    // absoluteFilePath() turns an empty text into the current folder, so without this test "no
    // folder set" would become a real path.
    if (APath.isEmpty())
        return APath;
    // Folding works on the text alone: the path need not exist and links are not resolved. With
    // /data as the current folder, "music/../books" becomes "/data/books".
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(APath)));
}

// A value as it stands in the file, for error messages.
QString valueText(const QJsonValue &AValue)
{
    if (AValue.isString())
        return AValue.toString();
    // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the brackets are cut off again: 12 is written as [12] and returned as 12.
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
    // QUuid::fromString() answers a malformed text with a null GUID instead of an error, so the
    // form is settled before it is called.
    if (!valid)
        throw ESettingsFileError(QStringLiteral("'%1' is not a valid GUID value").arg(AText));
    return QUuid::fromString(AText);
}

// The member that counts for a key: present and not null, the key matched
// without regard to case. Should a file hold the key in several spellings,
// the exact one wins, else the first in the object's key order.
std::optional<QJsonValue> member(const QJsonObject &AObject, const QString &AKey)
{
    // An explicit null counts as absent and the search goes on: with "autoEject": null beside
    // "AutoEject": true, the second is returned.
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
        throw ESettingsFileError(QStringLiteral("'%1' is not a valid string value").arg(valueText(AValue)));
    return AValue.toString();
}

bool booleanValue(const QJsonValue &AValue)
{
    // Nothing is converted: the number 1 or the string "true" is refused, because toBool() would
    // quietly turn either into false.
    if (!AValue.isBool())
        throw ESettingsFileError(QStringLiteral("'%1' is not a valid Boolean value").arg(valueText(AValue)));
    return AValue.toBool();
}

QJsonObject parseSettingsObject(const QByteArray &ABytes)
{
    QJsonParseError error;
    // The JSON parser takes UTF-8, so the file's bytes are decoded and encoded anew. The offset in
    // the error message counts in that UTF-8 text: an "ä" stored as one windows-1252 byte counts
    // as two.
    const QJsonDocument document = QJsonDocument::fromJson(DecodeSettingsText(ABytes).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ESettingsFileError(
            QStringLiteral("Invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw ESettingsFileError(QStringLiteral("The settings text is not a JSON object"));
    return document.object();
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
    // A relative path is tied to the folder that is current at this call; changing the current
    // folder later does not move it.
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
    return FromFilePath(path);
}

void TSettings::doLoadSettings(const QString &AFileName)
{
    // Defaults come first so that nothing from an earlier load survives. The new serial number set
    // below lasts when the file has no usable one, and the save at the end then keeps it for the
    // next load.
    FAutoEject = false;
    FCustomDownloadFolder = downloadsFolder();
    FStartWithWindows = true;
    FStrictLook = true;
    FUseCustomSorting = false;
    FUseWindowsDownloadFolder = true;
    FSerialNo = TGUIDHelper::NewGuid();
    FViewPreviews = true;

    try {
        // A missing file gives an empty optional, which is no error: the defaults stay. Parsing
        // finishes before a field is touched, so a syntax error leaves all the defaults in place.
        if (const auto bytes = ReadSmallSettingsFile(AFileName, MAX_SETTINGS_FILE_SIZE)) {
            const QJsonObject object = parseSettingsObject(*bytes);
            // Each member is taken as soon as it is read: an error keeps the
            // members before it and leaves the defaults for the rest.
            if (const auto value = member(object, JSON_SERIAL_NO)) {
                const QUuid serialNo = parseGuid(stringValue(*value));
                // A null GUID can pass the form check in parseGuid(), so it is caught here and the
                // generated serial number stays.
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
            // If this member held the string "yes", booleanValue() would throw: the five members
            // read above keep the file's values, while this one and the two below keep their
            // defaults.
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

    // Runs after a failed read too, with whatever the fields hold by then.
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
        WriteSettingsFile(AFileName, EncodeSettingsText(text));
    } catch (const std::exception &error) {
        Logger()->Exception(TrCaller(this), QStringLiteral("Saving settings: %s"), {error.what()});
    }
}
