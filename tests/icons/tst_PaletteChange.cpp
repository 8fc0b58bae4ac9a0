// The program's images while it runs, on every system: when the palette
// or the colour scheme changes (the desktop's dark mode switched on or
// off), the images already made, and those of bound actions, are drawn
// again for the new one: on a light plate on a dark window, as drawn on a
// light one. Under Windows (and Wine) the suite runs on the Windows
// platform, whose theme takes the colour scheme the suite asks for.
#include "Icons.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyleHints>
#include <QTest>

namespace {

// An icon as the device pixels it is drawn with.
QImage imageOf(const QIcon &AIcon)
{
    return AIcon.pixmap(QSize(512, 512), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A dark window's colours, as a dark colour scheme gives them.
QPalette darkPalette()
{
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, QColor(20, 20, 20));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(240, 240, 240));
    return palette;
}

// Puts the palette and the colour scheme back as they were, also when a
// check fails half-way.
struct TRestoreLook
{
    const QPalette FPalette = QApplication::palette();
    ~TRestoreLook()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QGuiApplication::styleHints()->unsetColorScheme();
#endif
        QApplication::setPalette(FPalette);
    }
};

} // namespace

class TestPaletteChange : public QObject
{
    Q_OBJECT
private slots:
    void imagesFollowTheChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("palette") << "palette";
        QTest::newRow("colour scheme") << "scheme";
    }
    void imagesFollowTheChange()
    {
        QFETCH(QString, change);
        TIcons icons;
        QAction go;
        icons.Bind(&go, TIcons::iiGo);
        icons.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        const QImage light = imageOf(go.icon());
        QCOMPARE(imageOf(icons.Icon(TIcons::iiGo)), light);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightnessF() >= 0.5);
        // A spot of the image that the drawing leaves transparent, away from
        // the plate's rounded corners (their radius is a sixth of the side).
        QPoint spot(-1, -1);
        const int corner = light.width() / 6 + 1;
        const auto inCorner = [&](int AX, int AY) {
            return (AX < corner || AX >= light.width() - corner) && (AY < corner || AY >= light.height() - corner);
        };
        for (int y = 0; y < light.height() && spot.x() < 0; ++y) {
            for (int x = 0; x < light.width() && spot.x() < 0; ++x) {
                if (qAlpha(light.pixel(x, y)) == 0 && !inCorner(x, y))
                    spot = QPoint(x, y);
            }
        }
        QVERIFY(spot.x() >= 0);
        const auto onPlate = [&](const QImage &AImage) {
            const QColor pixel = AImage.pixelColor(spot);
            return pixel.alpha() == 255 && pixel.lightnessF() > 0.8;
        };

        const TRestoreLook restore;
        if (change == "palette") {
            QApplication::setPalette(darkPalette());
        } else {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QGuiApplication::styleHints()->setColorScheme(Qt::ColorScheme::Dark);
            QTest::qWait(100);
            const bool darkScheme = QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
            if (!darkScheme || QApplication::palette().color(QPalette::Window).lightnessF() >= 0.5) {
                const QByteArray why = darkScheme ? "its dark colour scheme keeps a light window"
                                                  : "it takes no colour scheme from the program";
                QSKIP(qPrintable(QGuiApplication::platformName() + QStringLiteral(": ") + QString::fromLatin1(why)));
            }
#else
            QSKIP("a program asks for a colour scheme from Qt 6.8");
#endif
        }
        QTRY_VERIFY(onPlate(imageOf(go.icon())));
        QVERIFY(onPlate(imageOf(icons.Icon(TIcons::iiGo))));

        if (change == "palette") {
            QApplication::setPalette(restore.FPalette);
        } else {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QGuiApplication::styleHints()->setColorScheme(Qt::ColorScheme::Light);
#endif
        }
        QTRY_COMPARE(imageOf(go.icon()), light);
        QCOMPARE(imageOf(icons.Icon(TIcons::iiGo)), light);
    }
};

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // The Windows platform's theme follows a colour scheme the program asks
    // for; the suite shows no window, so it needs no display.
    qputenv("QT_QPA_PLATFORM", "windows");
#endif
    QApplication app(argc, argv);
    // Fusion draws in the palette of the colour scheme, light or dark (the
    // Windows styles of Qt 6.8 keep a light one on Windows 10).
    QApplication::setStyle(QStringLiteral("Fusion"));
    TestPaletteChange test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PaletteChange.moc"
