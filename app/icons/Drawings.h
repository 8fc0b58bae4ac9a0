// Our drawings (the SVG files built into the program) as pixmaps. Where the
// toolkit's SVG module is not built (the Windows build), each drawing was
// rendered to PNG at build time, at every size the program asks for, by the
// host's toolkit (scripts/windows/render-images); the nearest of those is
// scaled for any other size.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The drawing at AResource (":/icons/strict/go.svg") on a transparent pixmap
// of APixels device pixels; a null pixmap when there is no such drawing.
QPixmap DrawingPixmap(const QString &AResource, const QSize &APixels);

// The name under which a build without SVG keeps the drawing rendered at
// APixels: "go.svg" at 32 x 32 becomes "go@32x32.png".
QString RenderedDrawingName(const QString &AResource, const QSize &APixels);
