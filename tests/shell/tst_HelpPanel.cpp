// The help toggle and its callout around a real toolbar (offscreen): opening
// beside the help button, the toggle coming up whenever the callout closes,
// and the panel's texts and links.
#include "DesktopRecorder.h"
#include "HelpCallout.h"
#include "HelpFrame.h"
#include "WebSites.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <array>
#include <memory>

// Drives the help toggle through a real window, button and action, and checks the help panel on
// its own. init() builds a fresh window for each test function and data row, and cleanup()
// destroys it with its children. The toggle gets its panel from a callback in init() that makes
// one on demand and counts the requests. The tests of texts, palette and links construct their own
// THelpFrame and leave the toggle alone.
class TestHelpPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensBesideTheHelpButton();
    void staysOnTheScreen();
    void closesAndTheToggleComesUp_data();
    void closesAndTheToggleComesUp();
    void panelIsCreatedOnFirstUse();
    void panelTexts();
    void emailFollowsThePalette();
    void linksOpenManualAndVideo_data();
    void linksOpenManualAndVideo();

private:
    std::unique_ptr<QMainWindow> m_window;
    QWidget *m_pnlHelpButton = nullptr;
    QToolButton *m_btnHelp = nullptr;
    QAction *m_actHelp = nullptr;
    THelpToggle *m_toggle = nullptr;
    // A QPointer, so it reads null once a panel is deleted and the callback in init() makes a new
    // one instead of handing out a dead pointer.
    QPointer<THelpFrame> m_frame;
    int m_frameRequests = 0;
};

void TestHelpPanel::init()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setGeometry(0, 0, 1000, 800);
    auto *central = new QWidget;
    auto *top = new QHBoxLayout(central);
    // The stretch pushes the 60-pixel panel to the right end of the 1000-pixel window, which
    // leaves more than 290 pixels to its left.
    top->addStretch(1);
    m_pnlHelpButton = new QWidget(central);
    m_pnlHelpButton->setFixedSize(60, 55);
    top->addWidget(m_pnlHelpButton, 0, Qt::AlignTop);
    m_window->setCentralWidget(central);
    m_actHelp = new QAction(QStringLiteral("Hjälp"), m_window.get());
    m_btnHelp = new QToolButton(m_pnlHelpButton);
    m_btnHelp->setDefaultAction(m_actHelp);
    m_btnHelp->setGeometry(m_pnlHelpButton->rect());
    m_frameRequests = 0;
    m_toggle = new THelpToggle(
        m_actHelp, m_pnlHelpButton,
        [this]() -> QWidget * {
            // Counted before the look at m_frame, so a request answered with an existing panel
            // counts too.
            ++m_frameRequests;
            if (!m_frame)
                m_frame = new THelpFrame(m_window.get());
            return m_frame;
        },
        m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestHelpPanel::cleanup()
{
    m_window.reset();
}

void TestHelpPanel::opensBesideTheHelpButton()
{
    QTest::mouseClick(m_btnHelp, Qt::LeftButton);
    THelpCallout *callout = m_toggle->coHelp();
    QTRY_VERIFY(callout->isVisible());
    QVERIFY(m_actHelp->isChecked());
    QVERIFY(m_btnHelp->isChecked());
    QCOMPARE(callout->content(), m_frame.data());
    // Under the button's panel, reaching 290 pixels to its left.
    const QPoint panel = m_pnlHelpButton->mapToGlobal(QPoint(0, 0));
    QCOMPARE(callout->x(), panel.x() - 290);
    QVERIFY(callout->y() >= panel.y() + m_pnlHelpButton->height());
    QVERIFY(callout->width() >= THelpFrame::MinWidth);
}

void TestHelpPanel::staysOnTheScreen()
{
    // The window reaches the screen's right edge; the callout, wider than
    // the button's panel plus 290 pixels, is moved back onto the screen.
    const QRect screen = m_window->screen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen with
    // columns 0 to 1919, a frame 1000 wide moves to x 920 and ends at column 1919.
    m_window->move(screen.right() - m_window->frameGeometry().width() + 1, screen.top());
    QTRY_VERIFY(m_window->frameGeometry().right() == screen.right());
    m_actHelp->trigger();
    THelpCallout *callout = m_toggle->coHelp();
    QTRY_VERIFY(callout->isVisible());
    QVERIFY(screen.contains(callout->geometry()));
}

void TestHelpPanel::closesAndTheToggleComesUp_data()
{
    // The value picks the branch in closesAndTheToggleComesUp(). The last branch there takes
    // whatever the others do not name, so a new way needs its own branch or it runs as Escape.
    QTest::addColumn<QString>("how");
    QTest::newRow("help button clicked again") << "button";
    QTest::newRow("click elsewhere") << "elsewhere";
    QTest::newRow("command again (context menu)") << "command";
    QTest::newRow("escape") << "escape";
}

void TestHelpPanel::closesAndTheToggleComesUp()
{
    QFETCH(QString, how);
    THelpCallout *callout = m_toggle->coHelp();
    QTest::mouseClick(m_btnHelp, Qt::LeftButton);
    QTRY_VERIFY(callout->isVisible());

    if (how == QStringLiteral("button")) {
        // The open popup sees the click first.
        const QPoint onButton = callout->mapFromGlobal(m_btnHelp->mapToGlobal(m_btnHelp->rect().center()));
        // The event goes to the callout although the point lies outside it: the button is above
        // the callout, so onButton has a negative y.
        QTest::mouseClick(callout, Qt::LeftButton, {}, onButton);
    } else if (how == QStringLiteral("elsewhere")) {
        QTest::mouseClick(callout, Qt::LeftButton, {}, callout->mapFromGlobal(m_window->mapToGlobal(QPoint(20, 700))));
    } else if (how == QStringLiteral("command")) {
        m_actHelp->trigger();
    } else {
        QTest::keyClick(callout, Qt::Key_Escape);
    }
    QTRY_VERIFY(!callout->isVisible());
    QVERIFY(!m_actHelp->isChecked());
    // Nothing opens it again behind the user's back.
    QTest::qWait(100);
    // A click that closed the callout and also reached the button would toggle it open again. That
    // shows only after events have run, hence the second look.
    QVERIFY(!callout->isVisible());
    QVERIFY(!m_btnHelp->isChecked());
}

void TestHelpPanel::panelIsCreatedOnFirstUse()
{
    QVERIFY(m_frame.isNull());
    m_actHelp->trigger();
    m_actHelp->trigger();
    m_actHelp->trigger();
    const QPointer<THelpFrame> first = m_frame;
    QVERIFY(!first.isNull());
    // Open, close, open: the toggle asks for the panel at the first and third trigger, not when
    // closing.
    QCOMPARE(m_frameRequests, 2);
    QCOMPARE(m_frame.data(), first.data());
}

void TestHelpPanel::panelTexts()
{
    THelpFrame frame;
    QCOMPARE(frame.lblTitle->text(), QStringLiteral("Tellmo Vuzoruzize - Hjälp"));
    // 29 pixels of the design's 15-pixel text: in proportion to the
    // desktop's font.
    const double title = QFontInfo(frame.lblTitle->font()).pixelSize();
    const double text = QFontInfo(QApplication::font()).pixelSize();
    // The tolerance covers rounding to whole pixels. A 20-pixel desktop font gives 38.67, so a
    // title of 38 or 39 pixels passes.
    QVERIFY2(qAbs(title - text * 29 / 15) <= 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(title).arg(text)));
    QVERIFY(frame.lblTitle->font().bold());
    QCOMPARE(frame.lblLearnMore->text(), QStringLiteral("Lär dig mer"));
    QCOMPARE(frame.lblOpenManual->accessibleName(), QStringLiteral("- Öppna manualen online"));
    QCOMPARE(frame.lblInstructionVideo->accessibleName(), QStringLiteral("- Se instruktionsvideon"));
    QCOMPARE(frame.lblContact->text(), QStringLiteral("Behöver du hjälp?"));
    QCOMPARE(frame.lblEmail->text(), TWebSites::SUPPORT_EMAIL());
    // The frame is not shown here, so isVisible() would be false in either case. isVisibleTo()
    // tells whether the label would appear with the frame.
    QCOMPARE(frame.lblEmail->isVisibleTo(&frame), !TWebSites::SUPPORT_EMAIL().isEmpty());
    QCOMPARE(frame.minimumSize(), QSize(438, 625));
}

// The address is drawn in the link colour of the palette in use, also
// after the palette changes while the panel is open (the desktop's dark
// mode switched on or off).
void TestHelpPanel::emailFollowsThePalette()
{
    const QPalette saved = QApplication::palette();
    THelpFrame frame;
    // Sets an address of its own, because the label is hidden when the build has no support
    // address.
    frame.lblEmail->setText(QStringLiteral("hjalp@exempel.se"));
    frame.lblEmail->setVisible(true);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Looks for one pixel whose red, green and blue differences add up to 12 or less. For a link
    // of (0, 90, 30), a pixel of (4, 94, 34) matches and (5, 94, 34) does not. One pixel is
    // enough, as smoothed text blends many of its pixels with the background.
    const auto drawnIn = [&](const QColor &AColour) {
        const QImage drawn = frame.lblEmail->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (qAbs(pixel.red() - AColour.red()) + qAbs(pixel.green() - AColour.green())
                        + qAbs(pixel.blue() - AColour.blue())
                    <= 12)
                    return true;
            }
        }
        return false;
    };
    // A light scheme's link on white, then a dark scheme's on black.
    const QList<std::array<QColor, 3>> schemes{{QColor(Qt::white), QColor(Qt::black), QColor(0, 90, 30)},
                                               {QColor(Qt::black), QColor(Qt::white), QColor(90, 220, 255)}};
    // The colours are far enough apart that a wrong one cannot pass: black text differs from the
    // first link by 120, white text from the second by 200, and the two links from each other by
    // 445.
    for (const auto &[window, text, link] : schemes) {
        QPalette palette = saved;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Base, window);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Link, link);
        QApplication::setPalette(palette);
        // The widgets take the new palette from a posted event.
        QCoreApplication::processEvents();
        QVERIFY2(drawnIn(link), qPrintable(link.name()));
    }
    // The palette belongs to the whole application, so later tests would otherwise run with the
    // dark scheme.
    QApplication::setPalette(saved);
}

void TestHelpPanel::linksOpenManualAndVideo_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    QTest::newRow("manual") << "manual" << TWebSites::URL_MANUAL();
    QTest::newRow("video") << "video" << TWebSites::URL_VIDEO();
}

void TestHelpPanel::linksOpenManualAndVideo()
{
    QFETCH(QString, link);
    QFETCH(QString, address);
    TDesktopRecorder desktop;
    QVERIFY(desktop.isValid());
    THelpFrame frame;
    QLabel *label = link == QStringLiteral("manual") ? frame.lblOpenManual : frame.lblInstructionVideo;
    // Emitting the signal spares finding the link's place in the text. The argument is a bare "#",
    // so the address expected below has to come from the panel, not from the link.
    emit label->linkActivated(QStringLiteral("#"));
    const auto call = desktop.waitForCall();
    QVERIFY(call.has_value());
    QCOMPARE(call->program, QStringLiteral("xdg-open"));
    QCOMPARE(call->arguments, QStringList{address});
    QVERIFY(!desktop.anyCall());
}

QTEST_MAIN(TestHelpPanel)
#include "tst_HelpPanel.moc"
