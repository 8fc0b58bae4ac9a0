/*
 * Carries reports, notifications and outcomes from a worker thread to the thread that owns the
 * receiving object. The forwarder's setters record into FState under FLock and call post(), which
 * applies the state at once on its own thread or queues a single Apply() for a burst of reports.
 * Notifications are queued one by one, and RunInBackground delivers a job's end through the
 * thread's finished signal.
 */
#include "CopyRunGlue.h"

#include "ProgressPanel.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

TCopyProgressForwarder::TCopyProgressForwarder(TProgressPanel &APanel, QObject *AParent)
    : QObject(AParent)
    , FPanel(APanel)
{
}

void TCopyProgressForwarder::ShowProgress(bool AVisible)
{
    {
        const std::lock_guard lock(FLock);
        FState.visible = AVisible;
        FState.visibleSet = true;
    }
    post();
}

void TCopyProgressForwarder::SetStep(const QString &AStep)
{
    {
        const std::lock_guard lock(FLock);
        FState.step = AStep;
        FState.stepSet = true;
        // A new step drops the previous step's file name; a SetFileName after it, even in the same
        // burst, sets the name again.
        FState.fileName.clear();
        FState.fileNameSet = true;
    }
    post();
}

void TCopyProgressForwarder::SetFileName(const QString &AFileName)
{
    {
        const std::lock_guard lock(FLock);
        FState.fileName = AFileName;
        FState.fileNameSet = true;
    }
    post();
}

void TCopyProgressForwarder::SetProgress(std::int64_t APosition, std::int64_t AMaximum)
{
    {
        const std::lock_guard lock(FLock);
        FState.position = APosition;
        FState.maximum = AMaximum;
        FState.progressSet = true;
    }
    post();
}

void TCopyProgressForwarder::BookDone(int ANumber, int ACount)
{
    {
        const std::lock_guard lock(FLock);
        // Kept as a list, not a latest value, so that two books done before the next Apply() give
        // two signals.
        FState.booksDone.emplace_back(ANumber, ACount);
    }
    post();
}

void TCopyProgressForwarder::Notice(const QString &ANotice)
{
    {
        const std::lock_guard lock(FLock);
        FState.notices.append(ANotice);
    }
    post();
}

void TCopyProgressForwarder::ProcessMessages()
{
    if (QThread::currentThread() == thread())
        QCoreApplication::processEvents();
}

void TCopyProgressForwarder::post()
{
    // Apply() takes FLock itself and the mutex is not recursive, so the setters leave their locked
    // block before they call post().
    if (QThread::currentThread() == thread()) {
        Apply();
        return;
    }
    {
        const std::lock_guard lock(FLock);
        // An Apply() already queued will pick up this report as well.
        if (FPosted)
            return;
        FPosted = true;
    }
    QMetaObject::invokeMethod(this, &TCopyProgressForwarder::Apply, Qt::QueuedConnection);
}

void TCopyProgressForwarder::Apply()
{
    TState state;
    {
        const std::lock_guard lock(FLock);
        state = FState;
        // Cleared under the same lock as the copy: a report is either in this copy or finds
        // FPosted false and queues another Apply(). The panel and the signals come after the lock
        // is released, so a slot that reports again does not deadlock.
        FState.visibleSet = FState.stepSet = FState.fileNameSet = FState.progressSet = false;
        FState.booksDone.clear();
        FState.notices.clear();
        FPosted = false;
    }
    if (state.stepSet)
        FPanel.setStep(state.step);
    if (state.fileNameSet)
        FPanel.setFileName(state.fileName);
    if (state.progressSet) {
        FPanel.setMaximum(state.maximum);
        FPanel.setPosition(state.position);
    }
    // Shown after its texts and position are set, so the panel does not appear with those of an
    // earlier run.
    if (state.visibleSet) {
        FPanel.setVisible(state.visible);
        if (state.visible)
            FPanel.doPlace();
    }
    for (const QString &notice : state.notices)
        emit Noticed(notice);
    for (const auto &[number, count] : state.booksDone)
        emit BookFinished(number, count);
}

TMainThreadNotifier::TMainThreadNotifier(INotifier &ATarget, QObject *AParent)
    : QObject(AParent)
    , FTarget(ATarget)
{
}

void TMainThreadNotifier::doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction)
{
    if (QThread::currentThread() == thread()) {
        FTarget.doShowNotification(ATitle, ABody, AAlertAction);
        return;
    }
    // The strings are captured by value because the caller goes on before the notification shows.
    // ATarget is held by reference and must outlive this object.
    INotifier *target = &FTarget;
    QMetaObject::invokeMethod(
        this, [target, ATitle, ABody, AAlertAction] { target->doShowNotification(ATitle, ABody, AAlertAction); },
        Qt::QueuedConnection);
}

QThread *RunInBackground(QObject *AContext, std::function<void()> AWork, std::function<void(std::exception_ptr)> ADone)
{
    auto error = std::make_shared<std::exception_ptr>();
    QThread *thread = QThread::create([work = std::move(AWork), error] {
        // An exception that left the thread function would end the program, so it is stored for
        // ADone instead.
        try {
            work();
        } catch (...) {
            *error = std::current_exception();
        }
    });
    // Connected before start(), or a short job could finish unheard. AContext must still exist at
    // that time for ADone to run.
    QObject::connect(thread, &QThread::finished, AContext, [thread, error, done = std::move(ADone)] {
        thread->deleteLater();
        done(*error);
    });
    thread->start();
    return thread;
}
