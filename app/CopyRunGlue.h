// What the window adds to the copy run so that the unpacking can run on a
// worker thread: progress reports and notifications are handed to the main
// thread, and work runs off it with its outcome delivered back.
#pragma once

#include "CopyProgress.h"
#include "Notifier.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class QThread;
class TProgressPanel;

// Shows a run's progress in the progress panel. Calls from a worker thread
// are coalesced: the panel shows the latest state at the main thread's next
// chance, however often the run reports.
class TCopyProgressForwarder : public QObject, public ICopyProgress
{
    Q_OBJECT

public:
    explicit TCopyProgressForwarder(TProgressPanel &APanel, QObject *AParent = nullptr);

    void ShowProgress(bool AVisible) override;
    void SetStep(const QString &AStep) override;
    void SetFileName(const QString &AFileName) override;
    void SetProgress(std::int64_t APosition, std::int64_t AMaximum) override;
    void BookDone(int ANumber, int ACount) override;
    void Notice(const QString &ANotice) override;
    // On the main thread: processes pending events; on a worker: nothing.
    void ProcessMessages() override;

    // Applies what was reported so far (the main thread does it by itself).
    void Apply();

signals:
    // On the main thread, once for every book done (none is coalesced away).
    void BookFinished(int ANumber, int ACount);
    // On the main thread, once for every notice.
    void Noticed(const QString &ANotice);

private:
    struct TState
    {
        bool visible = false;
        bool visibleSet = false;
        QString step;
        bool stepSet = false;
        QString fileName;
        bool fileNameSet = false;
        std::int64_t position = 0;
        std::int64_t maximum = 0;
        bool progressSet = false;
        std::vector<std::pair<int, int>> booksDone;
        QStringList notices;
    };
    void post();

    TProgressPanel &FPanel;
    std::mutex FLock;
    TState FState;
    bool FPosted = false;
};

// Presents notifications through ATarget on the main thread, whichever
// thread asks.
class TMainThreadNotifier : public QObject, public INotifier
{
    Q_OBJECT

public:
    TMainThreadNotifier(INotifier &ATarget, QObject *AParent);
    void doShowNotification(const QString &ATitle, const QString &ABody,
                            const QString &AAlertAction = QString()) override;

private:
    INotifier &FTarget;
};

// Runs AWork on a new worker thread; ADone runs on AContext's thread
// afterwards with the error AWork raised (null when none). The thread
// deletes itself after ADone.
QThread *RunInBackground(QObject *AContext, std::function<void()> AWork, std::function<void(std::exception_ptr)> ADone);
