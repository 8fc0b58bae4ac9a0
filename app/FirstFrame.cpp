#include "FirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TAfterFirstFrame::TAfterFirstFrame(QWidget &AWindow, std::function<void()> AAction)
    : QObject(&AWindow)
    , FWindow(AWindow)
    , FAction(std::move(AAction))
{
    FWindow.installEventFilter(this);
    QTimer::singleShot(LongestWaitMs, this, &TAfterFirstFrame::doRunSoon);
}

bool TAfterFirstFrame::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The paint event arrives before the frame is drawn; the work is queued
    // behind it, so the frame reaches the screen first.
    if (AWatched == &FWindow && AEvent->type() == QEvent::Paint)
        doRunSoon();
    return QObject::eventFilter(AWatched, AEvent);
}

void TAfterFirstFrame::doRunSoon()
{
    if (FScheduled)
        return;
    FScheduled = true;
    FWindow.removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        const std::function<void()> action = std::move(FAction);
        deleteLater();
        action();
    });
}
