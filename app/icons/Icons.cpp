#include "Icons.h"

#include "DeferredIcon.h"
#include "Drawings.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>
#include <QToolButton>
#include <QWidget>

#include <iterator>

// The drawings are compiled into this static library; the call makes sure the
// linker keeps them.
static void initIconResources()
{
    // The macro declares a function at global scope, so this wrapper has to stay outside any
    // namespace.
    Q_INIT_RESOURCE(icons);
}

namespace {

constexpr int kDefaultSize = 32;
constexpr int kDropDownExtraWidth = 50;

// Our own drawing of each image, by index, in both sets.
constexpr const char *kFileNames[] = {
    "go",   "select-all",  "unselect-all", "download-folder", "delete-book",      "help",  "settings",
    "urls", "destination", "copy-here",    "delete-all",      "open-in-explorer", "eject", "tellmo",
};
// Catches a missing or surplus name, but not a wrong order: the names must follow TImageIndex,
// because doRender uses the index directly.
static_assert(std::size(kFileNames) == TIcons::MasterCount);

QPixmap transparent(int ASize)
{
    QPixmap pixmap(ASize, ASize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A theme image at exactly ASize device pixels: a theme that has no image of
// that size gives its nearest one, which is scaled and centred.
QPixmap renderThemeIcon(const QString &AName, int ASize)
{
    // The ratio of 1.0 makes the requested size count in device pixels. QIcon does not enlarge a
    // pixmap, so the result can be smaller than asked for.
    const QPixmap found = QIcon::fromTheme(AName).pixmap(QSize(ASize, ASize), 1.0);
    if (found.isNull() || found.size() == QSize(ASize, ASize))
        return found;
    const QPixmap scaled = found.scaled(ASize, ASize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = transparent(ASize);
    QPainter painter(&pixmap);
    // A 48 x 24 image asked for at 64 is scaled to 64 x 32 and drawn at (0, 16).
    painter.drawPixmap((ASize - scaled.width()) / 2, (ASize - scaled.height()) / 2, scaled);
    return pixmap;
}

// The drawings are dark lines on a transparent ground, made for a light
// window. On a dark one (a dark high-contrast palette) each stands on a
// light rounded plate, so that it stays visible.
bool isWindowDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

QPixmap onPlate(const QPixmap &AImage)
{
    if (AImage.isNull())
        return AImage;
    QPixmap plated = transparent(AImage.width());
    QPainter painter(&plated);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = AImage.width() / 6.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 245, 245));
    painter.drawRoundedRect(QRectF(plated.rect()), radius, radius);
    painter.drawPixmap(0, 0, AImage);
    return plated;
}

} // namespace

TIcons::TIcons(QObject *AParent)
    : QObject(AParent)
{
    initIconResources();
    // The application's palette changes when the desktop's colour scheme
    // does (dark mode on Windows, the theme on Linux) or when the program
    // sets one; the event goes to the application object.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Queued, so that the palette of the new scheme is in place when the
    // images are made again.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, &TIcons::doFollowPalette,
            Qt::QueuedConnection);
#endif
}

bool TIcons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        doFollowPalette();
    return QObject::eventFilter(watched, event);
}

void TIcons::doFollowPalette()
{
    if (FSize > 0)
        doMakeImages();
}

int TIcons::IconSizeForScaleFactor(int APercent)
{
    switch (APercent) {
    case 100:
    case 120:
    case 125:
    case 140:
    case 150:
        return 32;
    case 160:
    case 175:
    case 180:
    case 200:
        return 64;
    case 225:
        return 96;
    case 250:
    case 300:
    case 350:
    case 400:
    case 450:
    case 500:
        return 128;
    default:
        return kDefaultSize;
    }
}

int TIcons::ScaleFactor(const QScreen *AScreen)
{
    // Rounding gives whole percentages for the exact matches in IconSizeForScaleFactor: a ratio of
    // 1.75 becomes 175 and so 64 pixels.
    return AScreen ? qRound(AScreen->devicePixelRatio() * 100.0) : 100;
}

QStringList TIcons::ThemeNames(int AIndex)
{
    switch (AIndex) {
    case iiGo:
        return {QStringLiteral("media-playback-start")};
    case iiSelectAll:
        return {QStringLiteral("edit-select-all")};
    case iiUnselectAll:
        return {QStringLiteral("edit-select-none"), QStringLiteral("edit-clear")};
    case iiOpenDownloadFolder:
        return {QStringLiteral("folder-download"), QStringLiteral("folder-open")};
    case iiDeleteBook:
        return {QStringLiteral("edit-delete"), QStringLiteral("user-trash")};
    case iiHelp:
        return {QStringLiteral("help-browser"), QStringLiteral("help-contents")};
    case iiSettings:
        return {QStringLiteral("preferences-system"), QStringLiteral("preferences-other")};
    case iiURLs:
        return {QStringLiteral("applications-internet"), QStringLiteral("web-browser")};
    case iiDestination:
        return {QStringLiteral("media-flash"), QStringLiteral("drive-removable-media")};
    case iiCopyHere:
        return {QStringLiteral("document-save"), QStringLiteral("edit-copy")};
    case iiDeleteAll:
        return {QStringLiteral("edit-clear-all"), QStringLiteral("edit-clear")};
    case iiOpenInExplorer:
        return {QStringLiteral("system-file-manager"), QStringLiteral("folder-open")};
    case iiEject:
        return {QStringLiteral("media-eject")};
    default:
        return {}; // the maker's logo is always our own
    }
}

void TIcons::doAdjustIconSizes(const QWidget *AWindow, bool AStrictLook)
{
    doAdjustIconSizes(AWindow && AWindow->screen() ? AWindow->screen() : QGuiApplication::primaryScreen(), AStrictLook);
}

void TIcons::doAdjustIconSizes(const QScreen *AScreen, bool AStrictLook)
{
    FSize = IconSizeForScaleFactor(ScaleFactor(AScreen));
    FDevicePixelRatio = AScreen ? AScreen->devicePixelRatio() : 1.0;
    FStrictLook = AStrictLook;
    doMakeImages();
}

void TIcons::doMakeImages()
{
    FImages.clear();
    // Each image is made when it is first drawn: the window's first frame
    // shows only the toolbar's. The palette is the one of this moment.
    const bool dark = isWindowDark();
    const int count = FStrictLook ? MasterCount : LeisureCount;
    for (int index = 0; index < count; ++index) {
        FImages.append(DeferredIcon::Make([index, strict = FStrictLook, dark, size = FSize, ratio = FDevicePixelRatio] {
            QPixmap pixmap = doRender(index, strict, size);
            if (dark)
                pixmap = onPlate(pixmap);
            pixmap.setDevicePixelRatio(ratio);
            return pixmap;
        }));
    }
    doApplyBindings();
    emit Changed();
}

QPixmap TIcons::doRender(int AIndex, bool AStrictLook, int ASize)
{
    if (AStrictLook) {
        for (const QString &name : ThemeNames(AIndex)) {
            if (!QIcon::hasThemeIcon(name))
                continue;
            const QPixmap pixmap = renderThemeIcon(name, ASize);
            if (!pixmap.isNull())
                return pixmap;
        }
    }
    const QString set = AStrictLook ? QStringLiteral("strict") : QStringLiteral("relaxed");
    return DrawingPixmap(QStringLiteral(":/icons/%1/%2.svg").arg(set, QLatin1String(kFileNames[AIndex])),
                         QSize(ASize, ASize));
}

void TIcons::AdjustToolButtons(QWidget *APanel)
{
    if (!APanel)
        return;
    for (QToolButton *button : APanel->findChildren<QToolButton *>()) {
        // A menu can hang on the button itself or on its default action; a button in menu-button
        // mode counts even with no menu set yet.
        const bool dropDown = button->menu() || (button->defaultAction() && button->defaultAction()->menu())
                              || button->popupMode() == QToolButton::MenuButtonPopup;
        // With a hinted height of 40 the button becomes 40 wide, or 90 with a drop-down.
        button->setFixedWidth(button->sizeHint().height() + (dropDown ? kDropDownExtraWidth : 0));
    }
}

QIcon TIcons::Icon(int AIndex) const
{
    // The upper bound is the current set's size, so iiTellmo (13) gives a null icon in the relaxed
    // set of 13 images.
    return AIndex >= 0 && AIndex < FImages.size() ? FImages.at(AIndex) : QIcon();
}

QSize TIcons::LogicalSize() const
{
    // Rounded to whole pixels: 128 device pixels at a ratio of 2.5 are 51.2, so 51.
    const int side = qRound(FSize / FDevicePixelRatio);
    return {side, side};
}

void TIcons::Bind(QAction *AAction, int AIndex)
{
    if (!AAction)
        return;
    // Earlier bindings of the same action are not looked for; if it is bound twice, the later
    // entry is applied last and wins.
    FActionBindings.append({AAction, AIndex});
    AAction->setIcon(Icon(AIndex));
}

void TIcons::Bind(QAbstractButton *AButton, int AIndex)
{
    if (!AButton)
        return;
    FButtonBindings.append({AButton, AIndex});
    AButton->setIcon(Icon(AIndex));
}

void TIcons::doApplyBindings()
{
    // The guarded pointers turn null when their object is destroyed. Those entries must go first,
    // because the loops below use the pointers unchecked.
    FActionBindings.removeIf([](const TActionBinding &ABinding) { return ABinding.FAction.isNull(); });
    FButtonBindings.removeIf([](const TButtonBinding &ABinding) { return ABinding.FButton.isNull(); });
    for (const TActionBinding &binding : std::as_const(FActionBindings))
        binding.FAction->setIcon(Icon(binding.FIndex));
    for (const TButtonBinding &binding : std::as_const(FButtonBindings))
        binding.FButton->setIcon(Icon(binding.FIndex));
}
