/*
 * Measures how far apart two colours are in luminance and adjusts colours by that measure. Channel
 * feeds RelativeLuminance, which feeds Ratio, and the halving searches in LargestShare and
 * Readable try mixed colours against Ratio until they settle close to MinimumTextRatio. GridText
 * runs Readable before Muted, since Muted only moves a text that already reads well. The
 * high-contrast palettes are fixed colours that bypass the searches, and no state is kept between
 * calls.
 */
#include "Contrast.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

// Turns one sRGB channel (0 to 1) into linear light: level 128 is 0.502 and gives about 0.216,
// well under half the light of 255.
double Channel(double AValue)
{
    return AValue <= 0.04045 ? AValue / 12.92 : std::pow((AValue + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor &AFrom, const QColor &ATo, double AShare)
{
    auto mix = [AShare](int AStart, int AEnd) { return int(std::lround(AStart + (AEnd - AStart) * AShare)); };
    return QColor(mix(AFrom.red(), ATo.red()), mix(AFrom.green(), ATo.green()), mix(AFrom.blue(), ATo.blue()));
}

// The largest share of the way from AFrom toward ATo (at most AMost) whose
// colour keeps MinimumTextRatio against AAgainst; 0 when none does.
double LargestShare(const QColor &AFrom, const QColor &ATo, const QColor &AAgainst, double AMost)
{
    if (Contrast::Ratio(Mix(AFrom, ATo, AMost), AAgainst) >= Contrast::MinimumTextRatio)
        return AMost;
    // good is 0 or a share that passed, bad one that failed. The halving takes for granted that
    // the ratio falls as the share grows; after 16 steps from 0.5 the gap is below 0.00001, much
    // finer than one colour level.
    double good = 0;
    double bad = AMost;
    for (int step = 0; step < 16; ++step) {
        const double middle = (good + bad) / 2;
        (Contrast::Ratio(Mix(AFrom, ATo, middle), AAgainst) >= Contrast::MinimumTextRatio ? good : bad) = middle;
    }
    return good;
}

} // namespace

double Contrast::RelativeLuminance(const QColor &AColour)
{
    const QColor rgb = AColour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

double Contrast::Ratio(const QColor &AA, const QColor &AB)
{
    const double a = RelativeLuminance(AA);
    const double b = RelativeLuminance(AB);
    // The 0.05 keeps black from dividing by zero and caps the result at 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor Contrast::Muted(const QColor &AText, const QColor &ABackground)
{
    // This test also gives LargestShare its starting point: share 0, the text itself, is known to
    // pass.
    if (Ratio(AText, ABackground) < MinimumTextRatio)
        return AText;
    // White on black takes the full half, level 128 at a ratio of about 5.3. Black on white would
    // reach only 3.95 there, so the search stops at level 118, about 4.5.
    return Mix(AText, ABackground, LargestShare(AText, ABackground, ABackground, 0.5));
}

QPalette Contrast::Readable(const QPalette &APalette)
{
    QPalette palette = APalette;
    // The Disabled group is left out and keeps the highlight it came with.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, QPalette::HighlightedText);
        const QColor highlight = palette.color(group, QPalette::Highlight);
        if (Ratio(text, highlight) >= MinimumTextRatio)
            continue;
        // Away from the text: darker under light text, lighter under dark.
        const QColor away = RelativeLuminance(text) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
        const QColor from = highlight.toRgb();
        double good = 1;
        double bad = 0;
        // The reverse of LargestShare: good comes down from 1 to the smallest share that passes,
        // so the highlight strays little from the given one. White text on grey 128 (3.95) ends
        // with grey 118.
        for (int step = 0; step < 16; ++step) {
            const double middle = (good + bad) / 2;
            (Ratio(text, Mix(from, away, middle)) >= MinimumTextRatio ? good : bad) = middle;
        }
        palette.setColor(group, QPalette::Highlight, Mix(from, away, good));
    }
    return palette;
}

QColor Contrast::GridText(const QPalette &APalette, bool ASelected, bool AAvailable)
{
    const QPalette palette = Readable(APalette);
    // Without a group argument this reads the palette's current colour group.
    const QColor text = palette.color(ASelected ? QPalette::HighlightedText : QPalette::Text);
    if (AAvailable)
        return text;
    return Muted(text, palette.color(ASelected ? QPalette::Highlight : QPalette::Base));
}

QPalette Contrast::HighContrastPalette(THighContrast AKind)
{
    const bool dark = AKind == THighContrast::Dark;
    const QColor background = dark ? QColor(Qt::black) : QColor(Qt::white);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor highlight = dark ? QColor(Qt::yellow) : QColor(0, 0, 160);
    const QColor highlightedText = dark ? QColor(Qt::black) : QColor(Qt::white);
    const QColor link = dark ? QColor(Qt::cyan) : QColor(0, 0, 160);
    const QColor quiet = dark ? QColor(192, 192, 192) : QColor(80, 80, 80);

    QPalette palette(text, background, text, background, text, text, text, background, background);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::AlternateBase, background);
        palette.setColor(group, QPalette::Button, background);
        palette.setColor(group, QPalette::ToolTipBase, background);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, highlightedText);
        palette.setColor(group, QPalette::Link, link);
        palette.setColor(group, QPalette::LinkVisited, link);
        palette.setColor(group, QPalette::PlaceholderText, quiet);
        // Disabled text differs from normal text by this grey alone, which still has a ratio of
        // about 11.5 on black and 8 on white.
        const QColor foreground = group == QPalette::Disabled ? quiet : text;
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText})
            palette.setColor(group, role, foreground);
        // Frames and bevels in the text colour, so every edge shows.
        for (const QPalette::ColorRole role :
             {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            palette.setColor(group, role, text);
    }
    return palette;
}

std::optional<Contrast::THighContrast> Contrast::HighContrastFromEnvironment()
{
    // Blanks around the name are dropped too, so " Dark " selects the dark palette; an unset
    // variable reads as empty and matches neither name.
    const QString name = qEnvironmentVariable("TELLMO_PALETTE").trimmed().toLower();
    if (name == QLatin1String("dark"))
        return THighContrast::Dark;
    if (name == QLatin1String("light"))
        return THighContrast::Light;
    return std::nullopt;
}

void Contrast::ApplyPaletteFromEnvironment()
{
    if (const auto kind = HighContrastFromEnvironment())
        QApplication::setPalette(HighContrastPalette(*kind));
}
