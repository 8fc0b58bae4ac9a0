/*
 * Builds a fixed-size, frameless window that stays on top, with a picture and three texts stacked
 * over it, and starts a single-shot timer. The timer and a left click both end in CloseSplashForm,
 * which other code can call as well. The global SplashForm names the window from construction
 * until closing begins, so a repeated call finds null and does nothing.
 */
#include "SplashForm.h"

#include "AppConstants.h"
#include "DesignFont.h"
#include "ShellResources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

QPointer<TSplashForm> SplashForm;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 688;

// A text under the picture, at the design's place or, when a larger desktop
// font needs more room, below the text above it (AAbove), as high as its
// wrapped lines need.
QLabel *textLabel(QWidget *AParent, const QString &AText, int APixelHeight, bool ABold, int ATop, int AHeight,
                  const QLabel *AAbove = nullptr)
{
    auto *label = new QLabel(AText, AParent);
    label->setFont(DesignFont(QApplication::font(), APixelHeight, ABold));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setStyleSheet(QStringLiteral("color: #1d3550; background: transparent;"));
    const int width = kWidth - 48;
    // The title's box (480, 34 high) ends at 513, so the slogan keeps its 530; a title grown to 60
    // high ends at 539 and pushes the slogan to 540.
    const int top = AAbove ? std::max(ATop, AAbove->geometry().bottom() + 1) : ATop;
    // Measured with the font and word wrap set above, so those have to come first.
    label->setGeometry(24, top, width, std::max(AHeight, label->heightForWidth(width)));
    // Clicks go to the window, which closes on any click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TSplashForm::TSplashForm(QWidget *AParent)
    : QWidget(AParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , cxImage1(new QLabel(this))
    , tmrShut(new QTimer(this))
{
    // The window deletes itself on close, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(APP_TITLE);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    cxImage1->setGeometry(0, 0, kWidth, kHeight);
    // Drawn in physical pixels: a ratio of 2 gives an 800 by 1376 pixmap shown at 400 by 688.
    cxImage1->setPixmap(SplashPicture(QSize(kWidth, kHeight), devicePixelRatioF()));
    cxImage1->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblTitle = textLabel(this, QStringLiteral("Tellmo Vuzoruzize"), 21, true, 480, 34);
    lblSlogan = textLabel(this, tr("Talböcker på minneskort med ett enda klick"), 15, false, 530, 48, lblTitle);
    lblMaker = textLabel(this, tr("Från Vantor AB"), 15, false, 600, 30, lblSlogan);
    // Normally the last text ends at 630, and 24 pixels of margin stay within 688; the window
    // grows only when larger fonts push that end past 664.
    setFixedSize(kWidth, std::max(kHeight, lblMaker->geometry().bottom() + 1 + 24));

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    SplashForm = this;
    tmrShut->setSingleShot(true);
    tmrShut->setInterval(ShutIntervalMs);
    connect(tmrShut, &QTimer::timeout, this, &TSplashForm::tmrShutTimer);
    tmrShut->start();
}

TSplashForm::~TSplashForm()
{
    // A newer splash window may have registered itself since; its pointer must survive this one's
    // end.
    if (SplashForm == this)
        SplashForm = nullptr;
}

void TSplashForm::cxImage1Click()
{
    CloseSplashForm();
}

void TSplashForm::tmrShutTimer()
{
    CloseSplashForm();
}

void TSplashForm::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        cxImage1Click();
}

void CloseSplashForm()
{
    if (TSplashForm *form = SplashForm.data()) {
        // Cleared before closing, so that a call arriving meanwhile does not close the same window
        // twice.
        SplashForm = nullptr;
        form->tmrShut->stop();
        // Released by its own close (WA_DeleteOnClose), also when it was
        // never shown.
        if (form->isVisible())
            form->close();
        else
            form->deleteLater();
    }
}
