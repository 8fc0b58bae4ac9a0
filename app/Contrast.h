// Colours that stay readable: the contrast ratio of two colours (relative
// luminance as the web content accessibility guidelines define it), the text
// colours of the book grid derived from the palette in force, and the two
// high-contrast palettes (dark and light) that TELLMO_PALETTE selects.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace Contrast {

// The least ratio of any text of the grid against its background.
constexpr double MinimumTextRatio = 4.5;

double RelativeLuminance(const QColor &AColour);
// From 1 (equal luminance) to 21 (black on white), in either order.
double Ratio(const QColor &AA, const QColor &AB);

// AText moved toward ABackground, at most half-way, as far as the ratio
// stays at MinimumTextRatio; AText itself when it has no room to spare.
QColor Muted(const QColor &AText, const QColor &ABackground);

// APalette with a highlight that its highlighted text can be read on: a
// highlight below MinimumTextRatio is made darker (or lighter, for dark
// text) until it is not. Other colours stay.
QPalette Readable(const QPalette &APalette);

// The colour of a grid text in a row: normal or selected, of a book that
// may be marked or of a grey one (unavailable), for the palette in force.
QColor GridText(const QPalette &APalette, bool ASelected, bool AAvailable);

enum class THighContrast { Dark, Light };

// Black background, white text, a yellow highlight with black text; or white
// background, black text, a dark blue highlight with white text.
QPalette HighContrastPalette(THighContrast AKind);

// The high-contrast palette TELLMO_PALETTE names ("dark" or "light", case
// ignored); nothing when it is unset or names another.
std::optional<THighContrast> HighContrastFromEnvironment();

// Applies the palette TELLMO_PALETTE names to the application; without it
// the application keeps the palette the desktop gives it.
void ApplyPaletteFromEnvironment();

} // namespace Contrast
