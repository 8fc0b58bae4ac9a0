// The zoom of the book grid's text in percent, and the small file it is
// kept in beside the settings file (the settings file's layout is fixed, so
// it does not hold the zoom).
#pragma once

#include <QString>

#include <array>

namespace TextZoom {

constexpr int Normal = 100;
// The steps of "Större text" and "Mindre text", from normal to three times.
constexpr std::array<int, 7> Steps = {100, 125, 150, 175, 200, 250, 300};

// The next step up or down from APercent, staying at the ends.
int Larger(int APercent);
int Smaller(int APercent);

// `zoom.json` in the settings file's folder.
QString DefaultFileName();

// The zoom the file holds: one of the steps. A missing, unreadable or
// damaged file, a value that is no step and anything but a regular file of
// at most MaxFileSize bytes mean Normal; a failure is logged. Never throws.
int Load(const QString &AFileName = QString());
// Writes the zoom through a temporary file that replaces the old one; a
// failure is logged and the old file stays. Never throws.
void Save(int APercent, const QString &AFileName = QString());

constexpr int MaxFileSize = 4096;

} // namespace TextZoom
