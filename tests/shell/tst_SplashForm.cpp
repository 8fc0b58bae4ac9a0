// The splash window (offscreen): what it shows, and the three ways it goes:
// its own timer, a click, and the start-up check closing it.
#include "SplashForm.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest>

class TestSplashForm : public QObject
{
    Q_OBJECT

private slots:
    void showsPictureAndTexts();
    void largeFontFits();
    void closesAndIsReleased_data();
    void closesAndIsReleased();
    void closingWithoutSplashDoesNothing();
};

void TestSplashForm::showsPictureAndTexts()
{
    auto *form = new TSplashForm;
    QCOMPARE(SplashForm.data(), form);
    QCOMPARE(form->size(), QSize(400, 688));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!form->cxImage1->pixmap().isNull());
    QCOMPARE(form->lblTitle->text(), QStringLiteral("Tellmo Vuzoruzize"));
    QCOMPARE(form->lblSlogan->text(), QStringLiteral("Talböcker på minneskort med ett enda klick"));
    QCOMPARE(form->lblMaker->text(), QStringLiteral("Från Vantor AB"));
    // 21 and 15 pixels of the design's 15-pixel text: the desktop's font
    // and 1.4 times it.
    const double text = QFontInfo(QApplication::font()).pixelSize();
    QVERIFY(qAbs(QFontInfo(form->lblTitle->font()).pixelSize() - text * 21 / 15) <= 1.0);
    QCOMPARE(QFontInfo(form->lblSlogan->font()).pixelSize(), int(text));
    // The timer runs from the window's creation, shown or not.
    QVERIFY(form->tmrShut->isActive());
    QCOMPARE(form->tmrShut->interval(), 5000);
    CloseSplashForm();
}

// Under a desktop font three times as large the texts wrap, none is cut,
// none covers another, and the window grows to hold them.
void TestSplashForm::largeFontFits()
{
    const QFont saved = QApplication::font();
    QFont large = saved;
    large.setPointSizeF(saved.pointSizeF() * 3);
    QApplication::setFont(large);
    auto *form = new TSplashForm;
    QApplication::setFont(saved);
    const QLabel *above = nullptr;
    for (const QLabel *label : {form->lblTitle, form->lblSlogan, form->lblMaker}) {
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
        if (above)
            QVERIFY(label->geometry().top() > above->geometry().bottom());
        QVERIFY(form->rect().contains(label->geometry()));
        above = label;
    }
    QVERIFY(form->height() > 688);
    CloseSplashForm();
}

void TestSplashForm::closesAndIsReleased_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("shown");
    QTest::newRow("timer") << "timer" << true;
    QTest::newRow("click") << "click" << true;
    QTest::newRow("start-up check") << "call" << true;
    QTest::newRow("never shown, timer") << "timer" << false;
}

void TestSplashForm::closesAndIsReleased()
{
    QFETCH(QString, way);
    QFETCH(bool, shown);

    QPointer<TSplashForm> form = new TSplashForm;
    if (shown) {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    if (way == QStringLiteral("timer"))
        form->tmrShut->setInterval(1); // restarts the running timer
    else if (way == QStringLiteral("click"))
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(200, 300));
    else
        CloseSplashForm();

    QTRY_VERIFY(form.isNull());
    QVERIFY(SplashForm.isNull());
}

void TestSplashForm::closingWithoutSplashDoesNothing()
{
    QVERIFY(SplashForm.isNull());
    CloseSplashForm();
    QVERIFY(SplashForm.isNull());
}

QTEST_MAIN(TestSplashForm)
#include "tst_SplashForm.moc"
