// The progress panel of a copy run: file names shortened with "..." in
// front, the byte counts on the bar, and reports from the unpacking thread
// reaching the panel on the main thread.
#include "CopyRunGlue.h"
#include "MinimizeName.h"
#include "ProgressPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QThread>

// Checks three things in turn: how a path is shortened to a given width, how 64-bit byte counts
// are mapped onto the bar, and how reports travel from a worker through a TCopyProgressForwarder
// to the panel. The shortening test runs once per row of its data slot. The thread test queues
// everything first and looks at the panel only after the worker has ended and the event loop has
// run.
class TestProgressPanel : public QObject
{
    Q_OBJECT

private slots:
    void minimizeName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fitting"); // the text whose width is the limit
        QTest::addColumn<QString>("expected");
        const QString path = QStringLiteral("/media/anna/KORT/$VRDTB/01 - Boken - CA1/ljud/a.mp3");
        QTest::newRow("fits") << path << path << path;
        // The limit is the width of the expected text itself, so a text exactly as wide as the
        // limit must count as fitting. The first folder, "media", is the one that gives way to the
        // dots.
        QTest::newRow("one folder off") << path << QStringLiteral("/.../anna/KORT/$VRDTB/01 - Boken - CA1/ljud/a.mp3")
                                        << QStringLiteral("/.../anna/KORT/$VRDTB/01 - Boken - CA1/ljud/a.mp3");
        QTest::newRow("down to the last folder")
            << path << QStringLiteral("/.../ljud/a.mp3") << QStringLiteral("/.../ljud/a.mp3");
        QTest::newRow("only the name") << path << QStringLiteral("a.mp3") << QStringLiteral("a.mp3");
        QTest::newRow("windows drive") << QStringLiteral("E:\\$VRDTB\\Boken\\a.mp3") << QStringLiteral("E:\\...\\a.mp3")
                                       << QStringLiteral("E:\\...\\a.mp3");
        QTest::newRow("windows name only")
            << QStringLiteral("E:\\$VRDTB\\Boken\\a.mp3") << QStringLiteral("a.mp3") << QStringLiteral("a.mp3");
        // The file name is never cut: the limit is the width of "a.m", yet the whole "a.mp3" comes
        // back, wider than the limit.
        QTest::newRow("name longer than the room") << path << QStringLiteral("a.m") << QStringLiteral("a.mp3");
    }

    void minimizeName()
    {
        QFETCH(QString, path);
        QFETCH(QString, fitting);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
        QCOMPARE(MinimizeName(path, metrics, metrics.horizontalAdvance(fitting)), expected);
    }

    void barCountsBytesBeyondTwoGigabytes()
    {
        TProgressPanel panel;
        // The cast on the first factor makes the whole product 64-bit; 6 GiB is 6442450944, more
        // than an int holds. QProgressBar counts in int, so the panel has to scale.
        panel.setMaximum(qint64(6) * 1024 * 1024 * 1024);
        panel.setPosition(qint64(3) * 1024 * 1024 * 1024);
        const QProgressBar *bar = panel.pbarExtraction;
        QCOMPARE(bar->value() - bar->minimum(), (bar->maximum() - bar->minimum()) / 2);
        // Ten bytes past the maximum must leave the bar full, not beyond its end or back at its
        // start.
        panel.setPosition(panel.Maximum() + 10);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void reportsFromTheUnpackingThread()
    {
        QWidget window;
        window.resize(800, 600);
        auto *panel = new TProgressPanel(&window);
        window.show();
        TCopyProgressForwarder progress(*panel);
        // Must match the last turn of the loop below, where i is 999.
        const QString lastFile = QStringLiteral("/media/KORT/$VRDTB/Boken - CA1/ljud/fil999.mp3");
        QThread *worker = QThread::create([&progress, lastFile] {
            progress.ShowProgress(true);
            progress.SetStep(TProgressPanel::ErasingText());
            progress.SetStep(QStringLiteral("Boken.zip"));
            for (int i = 0; i < 1000; ++i) {
                progress.SetFileName(QStringLiteral("/media/KORT/$VRDTB/Boken - CA1/ljud/fil%1.mp3").arg(i));
                progress.SetProgress(i + 1, 1000);
                progress.ProcessMessages();
            }
            QVERIFY(QThread::currentThread() != qApp->thread());
        });
        worker->start();
        // The main thread handles no events while it waits here, so a report that blocked until
        // the panel had taken it would run into the ten seconds.
        QVERIFY(worker->wait(10000));
        delete worker;
        // Runs the event loop until the step's text has arrived. The checks below do not wait, so
        // the file name and the position must be in place by then.
        QTRY_COMPARE(panel->lblZipFile->text(), QStringLiteral("Boken.zip"));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->FileName(), lastFile);
        QCOMPARE(panel->Position(), qint64(1000));
        QCOMPARE(panel->pbarExtraction->value(), panel->pbarExtraction->maximum());
        // The label shows as much of the path as fits, with "..." in front.
        const QString shown = panel->lblFileName->text();
        QVERIFY2(shown.endsWith(QStringLiteral("fil999.mp3")), qPrintable(shown));
        // The bare name may be wider than the label, since it is the shortest form there is.
        QVERIFY(panel->lblFileName->fontMetrics().horizontalAdvance(shown) <= panel->lblFileName->width()
                || shown == QStringLiteral("fil999.mp3"));
    }
};

QTEST_MAIN(TestProgressPanel)
#include "tst_ProgressPanel.moc"
