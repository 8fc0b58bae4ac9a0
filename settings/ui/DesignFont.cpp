/*
 * Scales the desktop's font to a size the design gives in pixels.
 */
#include "DesignFont.h"

#include <cmath>

QFont DesignFont(const QFont &ABase, int ADesignPixels, bool ABold)
{
    QFont font = ABase;
    const double share = double(ADesignPixels) / DesignTextPixels;
    // pixelSize() is -1 for a font sized in points, so its point size is scaled instead.
    if (ABase.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(ABase.pixelSize() * share))));
    else
        font.setPointSizeF(ABase.pointSizeF() * share);
    font.setBold(ABold || ABase.bold());
    return font;
}
