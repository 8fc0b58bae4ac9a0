#include "ShellResources.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources of a static library are registered by a call, since nothing
// else makes the linker keep them. Outside any namespace, as the call
// declares the registering function.
static void ensureResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    (void)registered;
}

namespace {

QPixmap render(QSvgRenderer &ARenderer, const QSize &ASize, qreal ADevicePixelRatio)
{
    QPixmap pixmap(ASize * ADevicePixelRatio);
    pixmap.setDevicePixelRatio(ADevicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ARenderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(ASize)));
    return pixmap;
}

} // namespace

QIcon ApplicationIcon()
{
    ensureResources();
    // Read once, drawn at every size.
    QSvgRenderer renderer(QStringLiteral(":/shell/tellmo.svg"));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(render(renderer, QSize(size, size), 1.0));
    return icon;
}

QPixmap SplashPicture(const QSize &ASize, qreal ADevicePixelRatio)
{
    ensureResources();
    QSvgRenderer renderer(QStringLiteral(":/shell/splash.svg"));
    return render(renderer, ASize, ADevicePixelRatio);
}
