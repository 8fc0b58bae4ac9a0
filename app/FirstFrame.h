// Work that a window's first frame does not need, run once that frame is
// painted: the window is on the screen before the work begins.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

class TAfterFirstFrame : public QObject
{
    Q_OBJECT

public:
    // Waits at most this long for the first frame (a window that is never
    // painted, such as one minimised before it was, still gets its work).
    static constexpr int LongestWaitMs = 1000;

    // Runs AAction once, from the message loop, after AWindow's first paint
    // or after LongestWaitMs, whichever comes first. Owned by AWindow and
    // released once it ran.
    TAfterFirstFrame(QWidget &AWindow, std::function<void()> AAction);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void doRunSoon();

    QWidget &FWindow;
    std::function<void()> FAction;
    bool FScheduled = false;
};
