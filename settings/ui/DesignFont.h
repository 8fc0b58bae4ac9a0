// Fonts of the sizes the design gives in pixels, made relative to the
// desktop's font: the design's text is 15 pixels high, and the desktop's
// font stands for it, so a larger desktop font (or a higher resolution)
// makes every such font larger in proportion.
#pragma once

#include <QFont>

constexpr int DesignTextPixels = 15;

// ABase's family and style at ADesignPixels / DesignTextPixels of its size.
QFont DesignFont(const QFont &ABase, int ADesignPixels, bool ABold = false);
