// An icon whose image is made when first drawn or measured: made once for
// the icon and all its copies, nothing made before, a null image giving a
// null icon once made, and the sizes and modes of an icon of that pixmap;
// an icon of several sizes made the same way.
#include "DeferredIcon.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>
#include <utility>

namespace {

// An icon of a 32 x 32 red square (or of nothing), counting how often it
// is made.
QIcon countedIcon(const std::shared_ptr<int> &AMade, bool AImage = true)
{
    return DeferredIcon::Make([AMade, AImage] {
        ++*AMade;
        if (!AImage)
            return QPixmap();
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::red);
        return pixmap;
    });
}

} // namespace

class TestDeferredIcon : public QObject
{
    Q_OBJECT

private slots:
    void madeOnceWhenFirstDrawn()
    {
        const auto made = std::make_shared<int>(0);
        const QIcon icon = countedIcon(made);
        const QIcon copy = icon; // as a button keeps it
        QVERIFY(!icon.isNull());
        QCOMPARE(*made, 0);
        QImage canvas(40, 40, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            copy.paint(&painter, QRect(4, 4, 32, 32));
        }
        QCOMPARE(*made, 1);
        QCOMPARE(canvas.pixelColor(20, 20), QColor(Qt::red));
        QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).toImage().pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(*made, 1);
    }

    void nullImageGivesNullIconOnceMade()
    {
        const auto made = std::make_shared<int>(0);
        const QIcon icon = countedIcon(made, false);
        QVERIFY(!icon.isNull()); // not known before it is made
        QVERIFY(icon.pixmap(QSize(32, 32), 1.0).isNull());
        QCOMPARE(*made, 1);
        QVERIFY(icon.isNull());
    }

    // As an icon of the pixmap itself: smaller on request, never larger.
    void sizes_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("given");
        QTest::newRow("smaller") << QSize(16, 16) << QSize(16, 16);
        QTest::newRow("its own") << QSize(32, 32) << QSize(32, 32);
        QTest::newRow("larger") << QSize(512, 512) << QSize(32, 32);
        QTest::newRow("not square") << QSize(64, 16) << QSize(16, 16);
    }
    void sizes()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, given);
        const QIcon icon = countedIcon(std::make_shared<int>(0));
        QCOMPARE(icon.pixmap(asked, 1.0).size(), given);
        QCOMPARE(icon.actualSize(asked), given);
    }

    // A disabled command's image is the style's greyed form of it.
    void disabledModeGreyed()
    {
        const QIcon icon = countedIcon(std::make_shared<int>(0));
        const QImage normal = icon.pixmap(QSize(32, 32), 1.0, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(disabled.size(), normal.size());
        QVERIFY(disabled != normal);
    }

    // An icon of several sizes (the application's icon, which the desktop
    // takes in all its sizes): made once, when first asked for its sizes,
    // and each request given the nearest of them.
    void wholeIconMadeOnceWhenAsked()
    {
        const auto made = std::make_shared<int>(0);
        const QIcon icon = DeferredIcon::MakeIcon([made] {
            ++*made;
            QIcon sizes;
            for (const auto &[side, colour] : {std::pair{16, QColor(Qt::red)}, std::pair{64, QColor(Qt::blue)}}) {
                QPixmap pixmap(side, side);
                pixmap.fill(colour);
                sizes.addPixmap(pixmap);
            }
            return sizes;
        });
        const QIcon copy = icon;
        QVERIFY(!icon.isNull());
        QCOMPARE(*made, 0);
        QCOMPARE(copy.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(64, 64)}));
        QCOMPARE(*made, 1);
        QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(icon.pixmap(QSize(64, 64), 1.0).toImage().pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(icon.actualSize(QSize(48, 48)), QSize(48, 48));
        QCOMPARE(*made, 1);
        QVERIFY(DeferredIcon::MakeIcon([] { return QIcon(); }).availableSizes().isEmpty());
    }
};

QTEST_MAIN(TestDeferredIcon)
#include "tst_DeferredIcon.moc"
