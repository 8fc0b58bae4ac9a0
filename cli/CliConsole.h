// What the commands of tellmo-cli answer in place of a window: fixed
// answers to questions, notifications and progress written to standard
// error, the catalogue's view of a download folder, and values written as
// columns.
#pragma once

#include "BookCatalogue.h"
#include "CopyProgress.h"
#include "Notifier.h"
#include "Questions.h"

#include <QString>
#include <QStringList>

class QTextStream;

// A value on one line of a tab-separated column: backslash, tab, CR and LF
// written as "\\", "\t", "\r" and "\n".
QString CliCell(const QString &AValue);

// Answers every question with the one answer given; never prompts.
class TCliQuestions : public IQuestions
{
public:
    explicit TCliQuestions(TQuestionAnswer AAnswer)
        : FAnswer(AAnswer)
    {
    }
    TQuestionAnswer Ask(const QString &, TQuestionButtons) override { return FAnswer; }

private:
    TQuestionAnswer FAnswer;
};

// Writes each notification as one line "title: body" and keeps the bodies.
class TCliNotifier : public INotifier
{
public:
    explicit TCliNotifier(QTextStream &AErr)
        : FErr(AErr)
    {
    }
    void doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction) override;
    const QStringList &Bodies() const { return FBodies; }

private:
    QTextStream &FErr;
    QStringList FBodies;
};

// The progress of a run as lines: each step, and each file as it starts
// with the share of the run's bytes already on the card.
class TCliProgress : public ICopyProgress
{
public:
    explicit TCliProgress(QTextStream &AErr)
        : FErr(AErr)
    {
    }
    void ShowProgress(bool) override {}
    void SetStep(const QString &AStep) override;
    void SetFileName(const QString &AFileName) override;
    void SetProgress(std::int64_t APosition, std::int64_t AMaximum) override;
    void BookDone(int, int) override {}
    void Notice(const QString &ANotice) override;
    void ProcessMessages() override {}

private:
    QTextStream &FErr;
    QString FFileName;
    std::int64_t FPosition = 0;
    std::int64_t FMaximum = 0;
};

// A download folder seen without a window: no drag, always in front.
class TCliCatalogueHost : public IBookCatalogueHost
{
public:
    TCliCatalogueHost(QString AFolder, bool ACustomSorting)
        : FFolder(std::move(AFolder))
        , FCustomSorting(ACustomSorting)
    {
    }
    QString ActiveDownloadFolder() const override { return FFolder; }
    bool UseCustomSorting() const override { return FCustomSorting; }
    bool IsDragInProgress() const override { return false; }
    bool IsApplicationActive() const override { return true; }

private:
    QString FFolder;
    bool FCustomSorting;
};
