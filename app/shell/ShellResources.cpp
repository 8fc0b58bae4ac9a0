#include "ShellResources.h"

#include "DeferredIcon.h"
#include "Drawings.h"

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

QPixmap render(const QString &APath, const QSize &ASize, qreal ADevicePixelRatio)
{
    ensureResources();
    QPixmap pixmap = DrawingPixmap(APath, ASize * ADevicePixelRatio);
    pixmap.setDevicePixelRatio(ADevicePixelRatio);
    return pixmap;
}

} // namespace

QIcon ApplicationIcon()
{
    return DeferredIcon::MakeIcon([] {
        QIcon icon;
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            icon.addPixmap(render(QStringLiteral(":/shell/tellmo.svg"), QSize(size, size), 1.0));
        return icon;
    });
}

QPixmap SplashPicture(const QSize &ASize, qreal ADevicePixelRatio)
{
    return render(QStringLiteral(":/shell/splash.svg"), ASize, ADevicePixelRatio);
}
