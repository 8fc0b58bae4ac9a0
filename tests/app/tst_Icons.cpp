// The image lists and the hints. The whole test runs on a screen scaled to
// 175 %, so every image must come out at 64 device pixels; a private icon
// theme shows which images come from the desktop's theme and which are our
// own drawings.
#include "HintStyle.h"
#include "Icons.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {

constexpr int kScaledSize = 64; // the image size at 175 %

const QColor kGreen(0, 200, 0);
const QColor kRed(220, 0, 0);
const QColor kBlue(0, 0, 220);

// An image of the current set as the device pixels it is drawn with.
QImage imageOf(const TIcons &AIcons, int AIndex)
{
    return AIcons.Icon(AIndex).pixmap(QSize(512, 512), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor centre(const QImage &AImage)
{
    return AImage.pixelColor(AImage.width() / 2, AImage.height() / 2);
}

// How many pixels of an image are not fully transparent.
int paintedPixels(const QImage &AImage)
{
    int count = 0;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            count += qAlpha(AImage.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

void writePng(const QString &APath, int ASize, const QColor &AColor)
{
    QImage image(ASize, ASize, QImage::Format_ARGB32);
    image.fill(AColor);
    QVERIFY(QDir().mkpath(QFileInfo(APath).absolutePath()));
    QVERIFY(image.save(APath));
}

void writeText(const QString &APath, const QByteArray &AText)
{
    QVERIFY(QDir().mkpath(QFileInfo(APath).absolutePath()));
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AText);
}

// The hint window now showing, if any.
QLabel *shownHint()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && label->windowType() == Qt::ToolTip && label->isVisible())
            return label;
    }
    return nullptr;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

    QTemporaryDir FThemes;

    // A theme that has three of the names asked for: a small bitmap eject
    // symbol, a bitmap trash symbol larger than asked for would be and a
    // scalable open folder.
    void useTheme(const QString &AName) { QIcon::setThemeName(AName); }

private slots:
    void initTestCase()
    {
        QVERIFY(FThemes.isValid());
        const QString theme = FThemes.filePath(QStringLiteral("Private"));
        writeText(theme + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=Private\nDirectories=16x16/actions,48x48/actions,scalable/places\n\n"
                  "[16x16/actions]\nSize=16\nType=Fixed\n\n"
                  "[48x48/actions]\nSize=48\nType=Fixed\n\n"
                  "[scalable/places]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        writePng(theme + QStringLiteral("/16x16/actions/media-eject.png"), 16, kRed);
        writePng(theme + QStringLiteral("/48x48/actions/user-trash.png"), 48, kGreen);
        writeText(theme + QStringLiteral("/scalable/places/folder-open.svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                  "<rect width=\"48\" height=\"48\" fill=\"#0000dc\"/></svg>");
        // Only our private folder is searched, so no theme of this machine
        // takes part.
        QIcon::setThemeSearchPaths({FThemes.path()});
        QIcon::setFallbackThemeName(QStringLiteral("Missing"));
        useTheme(QStringLiteral("Missing"));
    }

    void sizeForScaleFactor_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("size");

        for (int percent : {100, 120, 125, 140, 150})
            QTest::addRow("%d %%", percent) << percent << 32;
        for (int percent : {160, 175, 180, 200})
            QTest::addRow("%d %%", percent) << percent << 64;
        QTest::newRow("225 %") << 225 << 96;
        for (int percent : {250, 300, 350, 400, 450, 500})
            QTest::addRow("%d %%", percent) << percent << 128;
        // Factors between and beyond the listed ones get the smallest size.
        for (int percent : {0, 99, 110, 155, 210, 240, 275, 501, 600})
            QTest::addRow("unlisted %d %%", percent) << percent << 32;
    }
    void sizeForScaleFactor()
    {
        QFETCH(int, percent);
        QFETCH(int, size);
        QCOMPARE(TIcons::IconSizeForScaleFactor(percent), size);
    }

    // The window's screen decides: 175 % gives images of 64 device pixels,
    // which widgets show at the logical size of 64 / 1.75.
    void sizedForTheWindowsScreen()
    {
        QWidget window;
        QCOMPARE(TIcons::ScaleFactor(window.screen()), 175);
        TIcons icons;
        QCOMPARE(icons.Count(), 0);
        icons.doAdjustIconSizes(&window, true);
        QCOMPARE(icons.Size(), kScaledSize);
        QCOMPARE(icons.LogicalSize(), QSize(37, 37));
        for (int index = 0; index < icons.Count(); ++index)
            QCOMPARE(imageOf(icons, index).size(), QSize(kScaledSize, kScaledSize));
    }

    // Each set has its number of images, every one of them drawn, none the
    // same as another; the relaxed set has no image 13, and numbers outside
    // a set give no image.
    void sets_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::addColumn<int>("count");
        QTest::newRow("professional") << true << int(TIcons::MasterCount);
        QTest::newRow("relaxed") << false << int(TIcons::LeisureCount);
    }
    void sets()
    {
        QFETCH(bool, strict);
        QFETCH(int, count);
        TIcons icons;
        icons.doAdjustIconSizes(QGuiApplication::primaryScreen(), strict);
        QCOMPARE(icons.StrictLook(), strict);
        QCOMPARE(icons.Count(), count);
        QList<QImage> seen;
        for (int index = 0; index < count; ++index) {
            const QImage image = imageOf(icons, index);
            QVERIFY2(paintedPixels(image) > kScaledSize * kScaledSize / 10, qPrintable(QString::number(index)));
            QVERIFY2(!seen.contains(image), qPrintable(QString::number(index)));
            seen << image;
        }
        QCOMPARE(icons.Icon(TIcons::iiTellmo).isNull(), !strict);
        QVERIFY(icons.Icon(-1).isNull());
        QVERIFY(icons.Icon(TIcons::MasterCount).isNull());
    }

    // The two sets are different drawings for every image they share.
    void setsDiffer()
    {
        TIcons strict;
        strict.doAdjustIconSizes(QGuiApplication::primaryScreen(), true);
        TIcons relaxed;
        relaxed.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        for (int index = 0; index < TIcons::LeisureCount; ++index)
            QVERIFY2(imageOf(strict, index) != imageOf(relaxed, index), qPrintable(QString::number(index)));
    }

    // With a desktop theme, the professional set takes the theme's image for
    // every name the theme has (the first name it has, scaled to the size)
    // and our own drawing for the rest; the relaxed set never takes the
    // theme's.
    void theme_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("fromTheme");

        QTest::newRow("eject, small bitmap scaled up") << int(TIcons::iiEject) << kRed;
        QTest::newRow("delete book, second name") << int(TIcons::iiDeleteBook) << kGreen;
        QTest::newRow("download folder, second name") << int(TIcons::iiOpenDownloadFolder) << kBlue;
        QTest::newRow("file manager, second name") << int(TIcons::iiOpenInExplorer) << kBlue;
        QTest::newRow("go, not in the theme") << int(TIcons::iiGo) << QColor();
        QTest::newRow("logo, never from a theme") << int(TIcons::iiTellmo) << QColor();
    }
    void theme()
    {
        QFETCH(int, index);
        QFETCH(QColor, fromTheme);

        // An image is made from the theme in use when it is first drawn.
        TIcons ownDrawings;
        ownDrawings.doAdjustIconSizes(QGuiApplication::primaryScreen(), true);
        const QImage own = imageOf(ownDrawings, index);
        TIcons relaxedOwn;
        relaxedOwn.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        const QImage relaxedOwnImage = imageOf(relaxedOwn, index);

        useTheme(QStringLiteral("Private"));
        TIcons strict;
        strict.doAdjustIconSizes(QGuiApplication::primaryScreen(), true);
        TIcons relaxed;
        relaxed.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        const QImage image = imageOf(strict, index);
        const QImage relaxedImage = imageOf(relaxed, index);
        useTheme(QStringLiteral("Missing"));

        QCOMPARE(image.size(), QSize(kScaledSize, kScaledSize));
        if (fromTheme.isValid()) {
            QCOMPARE(centre(image), fromTheme);
            QCOMPARE(image.pixelColor(1, 1), fromTheme);
        } else {
            QCOMPARE(image, own);
        }
        QCOMPARE(relaxedImage, relaxedOwnImage);
    }

    // Bound actions and buttons follow every rebuild; one destroyed before a
    // rebuild is simply forgotten.
    void bindings()
    {
        TIcons icons;
        QAction go;
        QAction logo;
        QToolButton card;
        auto gone = std::make_unique<QAction>();
        icons.Bind(&go, TIcons::iiGo);
        icons.Bind(&logo, TIcons::iiTellmo);
        icons.Bind(&card, TIcons::iiDestination);
        icons.Bind(gone.get(), TIcons::iiHelp);
        QVERIFY(go.icon().isNull());

        icons.doAdjustIconSizes(QGuiApplication::primaryScreen(), true);
        QCOMPARE(go.icon().cacheKey(), icons.Icon(TIcons::iiGo).cacheKey());
        QCOMPARE(card.icon().cacheKey(), icons.Icon(TIcons::iiDestination).cacheKey());
        QVERIFY(!logo.icon().isNull());

        gone.reset();
        icons.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        QCOMPARE(go.icon().cacheKey(), icons.Icon(TIcons::iiGo).cacheKey());
        QCOMPARE(card.icon().cacheKey(), icons.Icon(TIcons::iiDestination).cacheKey());
        QVERIFY(logo.icon().isNull());
    }

    // Tool buttons become square, a drop-down button 50 pixels wider.
    void toolButtons()
    {
        QWidget panel;
        auto *plain = new QToolButton(&panel);
        auto *withMenu = new QToolButton(&panel);
        auto *menu = new QMenu(withMenu);
        withMenu->setMenu(menu);
        withMenu->setPopupMode(QToolButton::MenuButtonPopup);
        auto *inner = new QWidget(&panel);
        auto *nested = new QToolButton(inner);
        for (QToolButton *button : {plain, withMenu, nested})
            button->setIconSize(QSize(40, 40));

        TIcons::AdjustToolButtons(&panel);
        QCOMPARE(plain->width(), plain->sizeHint().height());
        QCOMPARE(withMenu->width(), withMenu->sizeHint().height() + 50);
        QCOMPARE(nested->width(), nested->sizeHint().height());
    }

    // A hint is never wider than 450 pixels and shows all of its text: a
    // long text is wrapped onto more lines, a short one keeps its own width.
    // A widget's hint goes away after 5 seconds.
    void hints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrapped");

        const QString sentence = QStringLiteral("Boken kan inte väljas eftersom ett annat program har filen öppen. ");
        QTest::newRow("short") << QStringLiteral("Starta") << false;
        QTest::newRow("long plain text") << sentence.repeated(4) << true;
        QTest::newRow("long rich text") << QStringLiteral("<b>Starta</b><br>") + sentence.repeated(4) << true;
    }
    void hints()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrapped);

        THintStyleController controller;
        QWidget widget;
        widget.resize(200, 50);
        widget.setToolTip(text);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));

        for (int round = 0; round < 2; ++round) {
            // The second round changes the text of the hint on show, which
            // the toolkit sizes anew.
            if (round == 1)
                widget.setToolTip(text + QStringLiteral(" Igen."));
            const QPoint at(10, 10);
            QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
            QApplication::sendEvent(&widget, &help);
            QLabel *hint = shownHint();
            QVERIFY(hint);
            QVERIFY2(hint->width() <= THintStyleController::MaxHintWidth, qPrintable(QString::number(hint->width())));
            QCOMPARE(hint->wordWrap(), wrapped);
            const QSize natural = hint->sizeHint();
            if (wrapped)
                QVERIFY(hint->height() >= hint->heightForWidth(hint->width()));
            else
                QCOMPARE(hint->width(), natural.width() + 1);
        }
        QCOMPARE(widget.toolTipDuration(), THintStyleController::HintHideMSecs);
        QToolTip::hideText();
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "1.75");
    QApplication app(argc, argv);
    TestIcons test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Icons.moc"
