/*
 * Turns a drawing's resource path and a pixel size into a pixmap that fills that size. With the
 * SVG module the drawing is rendered directly. Without it, DrawingPixmap first loads the PNG whose
 * name RenderedDrawingName builds, and only when that fails does nearestRendering search the same
 * folder for another size to scale. A null pixmap tells the caller that nothing was found.
 */
#include "Drawings.h"

#include <QPainter>

#ifdef TELLMO_SVG
#include <QSvgRenderer>
#else
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#endif

QString RenderedDrawingName(const QString &AResource, const QSize &APixels)
{
    QString base = AResource;
    if (base.endsWith(QLatin1String(".svg")))
        base.chop(4);
    return QStringLiteral("%1@%2x%3.png").arg(base).arg(APixels.width()).arg(APixels.height());
}

namespace {

QPixmap transparent(const QSize &APixels)
{
    QPixmap pixmap(APixels);
    // A new QPixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

#ifndef TELLMO_SVG
// The rendered size nearest above APixels (else the largest), so that an
// image is scaled down rather than up.
QString nearestRendering(const QString &AResource, const QSize &APixels)
{
    const QFileInfo drawing(AResource);
    const QString stem = drawing.completeBaseName();
    static const QRegularExpression sizePattern(QStringLiteral("@(\\d+)x(\\d+)\\.png$"));
    QString best;
    qint64 bestArea = -1;
    bool bestCovers = false;
    QDirIterator files(drawing.path(), {stem + QStringLiteral("@*.png")}, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        const QRegularExpressionMatch match = sizePattern.match(file);
        if (!match.hasMatch())
            continue;
        const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
        const qint64 area = qint64(size.width()) * size.height();
        const bool covers = size.width() >= APixels.width() && size.height() >= APixels.height();
        // The listing order does not matter. For 48 x 48 with 32, 128 and 64 on offer, 32 is taken
        // first, 128 replaces it because it covers the request, and 64 replaces 128 as the smaller
        // cover. Once a covering size is held, one that is too small cannot win.
        const bool better = best.isEmpty() || (covers && !bestCovers) || (covers && area < bestArea)
                            || (!covers && !bestCovers && area > bestArea);
        if (better) {
            best = file;
            bestArea = area;
            bestCovers = covers;
        }
    }
    return best;
}
#endif

} // namespace

QPixmap DrawingPixmap(const QString &AResource, const QSize &APixels)
{
    // True as soon as either side is zero or negative.
    if (APixels.isEmpty())
        return {};
#ifdef TELLMO_SVG
    QSvgRenderer renderer(AResource);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap = transparent(APixels);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(APixels)));
    return pixmap;
#else
    QPixmap exact(RenderedDrawingName(AResource, APixels));
    if (!exact.isNull())
        return exact;
    const QString nearest = nearestRendering(AResource, APixels);
    if (nearest.isEmpty())
        return {};
    const QPixmap scaled = QPixmap(nearest).scaled(APixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = transparent(APixels);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, scaled);
    return pixmap;
#endif
}
