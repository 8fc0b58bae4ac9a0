// The start and end of a suite that listens with Orca: one TOrcaDesktop for
// all its cases, started before the first (the suite is skipped where Orca
// cannot run) and stopped after the last; after a failed case what Orca
// spoke since the case's start mark goes to the test's output. A suite
// derives from it in place of QObject. Qt Test finds these slots by name,
// also in a base class: a suite that needs more there declares its own, which
// calls this class's last (a skip or a failure there ends the slot).
#pragma once

#include "OrcaDesktop.h"

#include <QObject>

#include <memory>

class TOrcaTestCase : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase()
    {
        ORCADESKTOP_SKIP_IF_UNAVAILABLE();
        FOrca = std::make_unique<TOrcaDesktop>();
        QVERIFY2(FOrca->isValid(), qPrintable(FOrca->errorString()));
    }
    void cleanupTestCase() { FOrca.reset(); }
    void cleanup()
    {
        if (FOrca)
            FOrca->ReportIfTestFailed(FTestStart);
    }

protected:
    TOrcaDesktop &Orca() const { return *FOrca; }
    // Marks the start of the running case in what Orca spoke, and gives it.
    int MarkTestStart()
    {
        FTestStart = FOrca->Mark();
        return FTestStart;
    }
    int TestStart() const { return FTestStart; }

private:
    std::unique_ptr<TOrcaDesktop> FOrca;
    int FTestStart = 0;
};
