// What a copy run asks of the window that owns it, and how it shows its
// progress: the window answers with its grid and progress panel, tests and
// the command line with their own small classes.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct TCopyPlan;

// The grid's state that decides which books a run takes, and where the run
// does its work once it is decided.
class ICopyRunHost
{
public:
    virtual ~ICopyRunHost() = default;
    // The number of rows marked in the book grid.
    virtual int GridSelectedCount() const = 0;
    // The identifier of the grid record pressed last (the book being
    // dragged), or empty when there is none.
    virtual QString FocusedBookId() const = 0;
    // True while a run the host started is under way: no other starts then.
    virtual bool IsCopyRunning() const { return false; }
    // Runs the planned run's unpacking (AExecute), then its end (AFinish) on
    // the calling thread, and reports either's error to the user. A host
    // that keeps its thread free (the window) runs AExecute on a worker
    // thread and returns at once; without one both run here, and their
    // errors reach the caller.
    virtual void StartInBackground(const TCopyPlan & /*APlan*/, std::function<void()> AExecute,
                                   std::function<void()> AFinish)
    {
        AExecute();
        AFinish();
    }
};

// The progress panel. Every call comes on the thread that runs the
// unpacking (TCopyRun::Execute); a window that runs it on a worker thread
// forwards the calls to its main thread.
class ICopyProgress
{
public:
    virtual ~ICopyProgress() = default;
    // Shows the panel in front of the other controls, or hides it.
    virtual void ShowProgress(bool AVisible) = 0;
    // The current step: "Tömmer minneskort" or the book file's name.
    virtual void SetStep(const QString &AStep) = 0;
    // The file being unpacked (full path; the panel shortens it to fit), or
    // empty.
    virtual void SetFileName(const QString &AFileName) = 0;
    // The bar: bytes on the card so far of the run's maximum.
    virtual void SetProgress(std::int64_t APosition, std::int64_t AMaximum) = 0;
    // Book ANumber of ACount is whole on every card of the run.
    virtual void BookDone(int ANumber, int ACount) = 0;
    // Something the user must hear of while the run goes on (a card whose
    // room could not be checked): shown and announced, each one.
    virtual void Notice(const QString &ANotice) = 0;
    // Lets the window process pending messages (repaint, timers, clicks);
    // nothing to do when the run is on a worker thread.
    virtual void ProcessMessages() = 0;
};
