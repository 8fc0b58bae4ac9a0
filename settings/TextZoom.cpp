/*
 * Moves a text zoom along a fixed ascending table and keeps it as the single member of a small
 * JSON object. Load and Save send their file name through the same helper, so a blank name means
 * the same default file for both. Neither lets a std::exception out: Save logs it and returns,
 * Load logs it and answers Normal.
 */
#include "TextZoom.h"

#include "Settings.h"
#include "SettingsFiles.h"

#include "rLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString JSON_ZOOM = QStringLiteral("zoom");

QString fileNameOrDefault(const QString &AFileName)
{
    return AFileName.trimmed().isEmpty() ? TextZoom::DefaultFileName() : AFileName;
}

int parseZoom(const QByteArray &ABytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ABytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw ESettingsFileError(
            QStringLiteral("Invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    const QJsonValue value = document.object().value(JSON_ZOOM);
    // A step exactly, written as a whole number.
    const double number = value.toDouble(-1);
    // 125.5 is cut to 125 and finds a step, so the comparison with the uncut number below is what
    // refuses it.
    const auto step = std::find(TextZoom::Steps.begin(), TextZoom::Steps.end(), int(number));
    if (!value.isDouble() || number != double(int(number)) || step == TextZoom::Steps.end())
        throw ESettingsFileError(QStringLiteral("The zoom file holds no zoom step"));
    return *step;
}

} // namespace

int TextZoom::Larger(int APercent)
{
    // The first step above APercent: 125 and 130 both give 150, while 300 finds none and stays.
    const auto next = std::upper_bound(Steps.begin(), Steps.end(), APercent);
    return next == Steps.end() ? Steps.back() : *next;
}

int TextZoom::Smaller(int APercent)
{
    // The step before the first one not below APercent: 150 gives 125, 160 gives 150, and 100
    // stays.
    const auto next = std::lower_bound(Steps.begin(), Steps.end(), APercent);
    return next == Steps.begin() ? Steps.front() : *(next - 1);
}

QString TextZoom::DefaultFileName()
{
    return QFileInfo(TSettings::DefaultFileName()).dir().filePath(QStringLiteral("zoom.json"));
}

int TextZoom::Load(const QString &AFileName)
{
    const QString fileName = fileNameOrDefault(AFileName);
    try {
        // An empty result without an exception falls through to Normal unlogged.
        if (const auto bytes = ReadSmallSettingsFile(fileName, MaxFileSize))
            return parseZoom(*bytes);
    } catch (const std::exception &error) {
        Logger()->Exception(QStringLiteral("Load zoom, using 100 %: %s"), {error.what()});
    }
    return Normal;
}

void TextZoom::Save(int APercent, const QString &AFileName)
{
    try {
        const QJsonObject object{{JSON_ZOOM, APercent}};
        WriteSettingsFile(fileNameOrDefault(AFileName), QJsonDocument(object).toJson(QJsonDocument::Indented));
    } catch (const std::exception &error) {
        Logger()->Exception(QStringLiteral("Saving zoom: %s"), {error.what()});
    }
}
