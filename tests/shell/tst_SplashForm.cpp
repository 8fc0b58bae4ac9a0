// The splash window (offscreen): what it shows, and the three ways it goes:
// its own timer, a click, and the start-up check closing it.
#include "SplashForm.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest>

class tst_SplashForm : public QObject
{
    Q_OBJECT

private slots:
    void showsPictureAndTexts();
    void closesAndIsReleased_data();
    void closesAndIsReleased();
    void closingWithoutSplashDoesNothing();
};

void tst_SplashForm::showsPictureAndTexts()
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
    QCOMPARE(form->lblTitle->font().pixelSize(), 21);
    QCOMPARE(form->lblSlogan->font().pixelSize(), 15);
    // The timer runs from the window's creation, shown or not.
    QVERIFY(form->tmrShut->isActive());
    QCOMPARE(form->tmrShut->interval(), 5000);
    CloseSplashForm();
}

void tst_SplashForm::closesAndIsReleased_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("shown");
    QTest::newRow("timer") << "timer" << true;
    QTest::newRow("click") << "click" << true;
    QTest::newRow("start-up check") << "call" << true;
    QTest::newRow("never shown, timer") << "timer" << false;
}

void tst_SplashForm::closesAndIsReleased()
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

void tst_SplashForm::closingWithoutSplashDoesNothing()
{
    QVERIFY(SplashForm.isNull());
    CloseSplashForm();
    QVERIFY(SplashForm.isNull());
}

QTEST_MAIN(tst_SplashForm)
#include "tst_SplashForm.moc"
