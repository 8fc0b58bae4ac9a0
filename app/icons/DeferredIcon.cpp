#include "DeferredIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>

namespace {

// The images, made once and shared by the icon's copies.
class TDeferredImage
{
public:
    explicit TDeferredImage(std::function<QIcon()> AMake)
        : FMake(std::move(AMake))
    {
    }

    bool Made() const { return FIcon.has_value(); }

    const QIcon &Icon()
    {
        if (!FIcon) {
            FIcon = FMake();
            FMake = nullptr;
        }
        return *FIcon;
    }

private:
    std::function<QIcon()> FMake;
    std::optional<QIcon> FIcon;
};

// Hands every request to the icon once it is made; sizes
// here are device pixels, as the toolkit gives them to an engine.
class TDeferredIconEngine : public QIconEngine
{
public:
    explicit TDeferredIconEngine(std::shared_ptr<TDeferredImage> AImage)
        : FImage(std::move(AImage))
    {
    }

    void paint(QPainter *APainter, const QRect &ARect, QIcon::Mode AMode, QIcon::State AState) override
    {
        FImage->Icon().paint(APainter, ARect, Qt::AlignCenter, AMode, AState);
    }

    QPixmap pixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        return FImage->Icon().pixmap(ASize, 1.0, AMode, AState);
    }

    QSize actualSize(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        return pixmap(ASize, AMode, AState).size();
    }

    QList<QSize> availableSizes(QIcon::Mode AMode, QIcon::State AState) override
    {
        return FImage->Icon().availableSizes(AMode, AState);
    }

    // Until it is made the image counts as there: a button asks while its
    // window is laid out, before anything is drawn.
    bool isNull() override { return FImage->Made() && FImage->Icon().isNull(); }
    QIconEngine *clone() const override { return new TDeferredIconEngine(FImage); }
    QString key() const override { return QStringLiteral("TDeferredIconEngine"); }

private:
    std::shared_ptr<TDeferredImage> FImage;
};

} // namespace

namespace DeferredIcon {

QIcon Make(std::function<QPixmap()> AMake)
{
    return MakeIcon([make = std::move(AMake)] {
        const QPixmap pixmap = make();
        return pixmap.isNull() ? QIcon() : QIcon(pixmap);
    });
}

QIcon MakeIcon(std::function<QIcon()> AMake)
{
    return QIcon(new TDeferredIconEngine(std::make_shared<TDeferredImage>(std::move(AMake))));
}

} // namespace DeferredIcon
