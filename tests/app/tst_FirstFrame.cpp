// Work deferred to a window's first frame: it runs once, from the message
// loop, after the window was painted; a window never painted still gets it
// after the longest wait, and a window gone before then never runs it.
#include "FirstFrame.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Counts its paint events.
class TPaintedWidget : public QWidget
{
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++Paints; }
};

} // namespace

class TestFirstFrame : public QObject
{
    Q_OBJECT

private slots:
    void runsOnceAfterTheFirstPaint_data();
    void runsOnceAfterTheFirstPaint();
    void windowGoneFirstRunsNothing();
};

void TestFirstFrame::runsOnceAfterTheFirstPaint_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("atLeastMs"); // before the work may run
    QTest::newRow("shown: after its first paint") << true << 0;
    QTest::newRow("never shown: after the longest wait") << false << TAfterFirstFrame::LongestWaitMs;
}

void TestFirstFrame::runsOnceAfterTheFirstPaint()
{
    QFETCH(bool, shown);
    QFETCH(int, atLeastMs);
    TPaintedWidget window;
    window.resize(200, 100);
    int runs = 0;
    int paintsSeen = -1;
    QElapsedTimer clock;
    clock.start();
    qint64 ranAfterMs = -1;
    if (shown)
        window.show();
    new TAfterFirstFrame(window, [&] {
        ++runs;
        paintsSeen = window.Paints;
        ranAfterMs = clock.elapsed();
    });
    QCOMPARE(runs, 0); // never from inside the call
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
    QVERIFY(ranAfterMs >= atLeastMs);
    QCOMPARE(paintsSeen > 0, shown);
    // Later frames and the longest wait run nothing more.
    window.update();
    QTest::qWait(TAfterFirstFrame::LongestWaitMs + 200);
    QCOMPARE(runs, 1);
    QVERIFY(window.findChildren<TAfterFirstFrame *>().isEmpty());
}

void TestFirstFrame::windowGoneFirstRunsNothing()
{
    int runs = 0;
    {
        auto window = std::make_unique<TPaintedWidget>();
        new TAfterFirstFrame(*window, [&runs] { ++runs; });
    }
    QTest::qWait(TAfterFirstFrame::LongestWaitMs + 200);
    QCOMPARE(runs, 0);
}

QTEST_MAIN(TestFirstFrame)
#include "tst_FirstFrame.moc"
