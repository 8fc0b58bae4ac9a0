// TIcons: the images of the toolbar, the commands, the menus and the
// destination buttons, in one of two sets, sized for the screen the main
// window stands on.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

class QAbstractButton;
class QAction;
class QScreen;
class QWidget;

class TIcons : public QObject
{
    Q_OBJECT

public:
    // Image indexes; commands and buttons ask for their image by number.
    enum TImageIndex : int {
        iiGo = 0,
        iiSelectAll = 1,
        iiUnselectAll = 2,
        iiOpenDownloadFolder = 3,
        iiDeleteBook = 4,
        iiHelp = 5,
        iiSettings = 6,
        iiURLs = 7,
        iiDestination = 8,
        iiCopyHere = 9,
        iiDeleteAll = 10,
        iiOpenInExplorer = 11,
        iiEject = 12,
        iiTellmo = 13,
    };
    // The professional set has all fourteen images; the relaxed set lacks
    // the maker's logo.
    static constexpr int MasterCount = 14;
    static constexpr int LeisureCount = 13;

    explicit TIcons(QObject *AParent = nullptr);

    // The image size in device pixels for a scale factor in percent: 32 up to
    // 150 %, 64 from 160 to 200 %, 96 at 225 %, 128 from 250 to 500 %; any
    // factor not in that list gets 32.
    static int IconSizeForScaleFactor(int APercent);
    // The scale factor of a screen in percent (100 for none).
    static int ScaleFactor(const QScreen *AScreen);

    // Rebuilds the images for the screen nearest to AWindow: the professional
    // set (the desktop's icon theme, our own drawings where the theme has
    // none) when AStrictLook is on, else the relaxed set; every bound action
    // and button gets its new image. Emits Changed(). Each image is made when
    // it is first drawn, from the icon theme in use then and the palette of
    // this call. A change of the application's palette or colour scheme
    // afterwards (the desktop's dark mode switched on or off while the
    // program runs) rebuilds the images in the same way for the new palette.
    void doAdjustIconSizes(const QWidget *AWindow, bool AStrictLook);
    void doAdjustIconSizes(const QScreen *AScreen, bool AStrictLook);

    // Gives every tool button inside APanel a width equal to the height it
    // asks for, plus 50 pixels for a button with a drop-down menu: square
    // image buttons once the image size has changed.
    static void AdjustToolButtons(QWidget *APanel);

    // The image at AIndex of the current set; a null icon when the set has
    // no such image.
    QIcon Icon(int AIndex) const;
    // How many images the current set has (0 before the first adjustment).
    int Count() const { return static_cast<int>(FImages.size()); }
    // The image size in device pixels, and in the logical pixels that
    // widgets' icon sizes are given in.
    int Size() const { return FSize; }
    QSize LogicalSize() const;
    bool StrictLook() const { return FStrictLook; }

    // Keeps the icon of AAction (or AButton) set to image AIndex of the
    // current set, now and after every rebuild. A destroyed action or button
    // is forgotten.
    void Bind(QAction *AAction, int AIndex);
    void Bind(QAbstractButton *AButton, int AIndex);

    // The freedesktop icon names tried, in order, for an image of the
    // professional set before our own drawing is taken.
    static QStringList ThemeNames(int AIndex);

signals:
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TActionBinding
    {
        QPointer<QAction> FAction;
        int FIndex;
    };
    struct TButtonBinding
    {
        QPointer<QAbstractButton> FButton;
        int FIndex;
    };

    static QPixmap doRender(int AIndex, bool AStrictLook, int ASize);
    void doMakeImages();
    void doFollowPalette();
    void doApplyBindings();

    QList<QIcon> FImages;
    int FSize = 0;
    qreal FDevicePixelRatio = 1.0;
    bool FStrictLook = true;
    QList<TActionBinding> FActionBindings;
    QList<TButtonBinding> FButtonBindings;
};
