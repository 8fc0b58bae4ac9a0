// What the copy-run tests share on every system: recorders for questions,
// notifications and progress, a grid stand-in, and a world of cards, a
// download folder with real book archives, the real catalogue and a copy run.
#pragma once

#include "BookCatalogue.h"
#include "BookGenerator.h"
#include "BookTable.h"
#include "CopyRun.h"
#include "DestinationList.h"
#include "DestinationsFiles.h"
#include "LogCapture.h"
#include "Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>
#include <memory>

class TRecordedNotifier : public INotifier
{
public:
    void doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction) override
    {
        shown << ATitle + QLatin1Char('|') + ABody
                     + (AAlertAction.isEmpty() ? QString() : QLatin1Char('|') + AAlertAction);
    }
    QStringList shown;
};

class TScriptedQuestions : public IQuestions
{
public:
    TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons AButtons) override
    {
        asked << AQuestion;
        buttons << AButtons;
        return answers.value(AQuestion, answer);
    }
    TQuestionAnswer answer = TQuestionAnswer::No;
    QHash<QString, TQuestionAnswer> answers; // by question, before `answer`
    QStringList asked;
    QList<TQuestionButtons> buttons;
};

// Records the panel's calls as events: "show", "hide", "step:<text>",
// "done:<number>/<count>"; and every file with the position at its start.
class TRecordedProgress : public ICopyProgress
{
public:
    void ShowProgress(bool AVisible) override
    {
        events << (AVisible ? QStringLiteral("show") : QStringLiteral("hide"));
    }
    void SetStep(const QString &AStep) override
    {
        events << QStringLiteral("step:") + AStep;
        if (onStep)
            onStep(AStep);
    }
    void SetFileName(const QString &AFileName) override
    {
        if (!AFileName.isEmpty() && (files.isEmpty() || files.back() != AFileName)) {
            files << AFileName;
            positionAtFileStart << position;
        }
    }
    void SetProgress(std::int64_t APosition, std::int64_t AMaximum) override
    {
        position = APosition;
        maximum = AMaximum;
    }
    void BookDone(int ANumber, int ACount) override { events << QStringLiteral("done:%1/%2").arg(ANumber).arg(ACount); }
    void Notice(const QString &ANotice) override { events << QStringLiteral("notice:") + ANotice; }
    void ProcessMessages() override { ++pumped; }

    QStringList events;
    QStringList files;                       // every file as it started
    QList<std::int64_t> positionAtFileStart; // the bar when it started
    std::int64_t position = 0;
    std::int64_t maximum = 0;
    int pumped = 0;
    std::function<void(const QString &)> onStep;
};

class TGrid : public ICopyRunHost
{
public:
    int GridSelectedCount() const override
    {
        if (selectedCount >= 0)
            return selectedCount;
        int count = 0;
        for (const TBookRecord &row : table->Rows())
            count += row.selected ? 1 : 0;
        return count;
    }
    QString FocusedBookId() const override { return focusedId; }
    bool IsCopyRunning() const override { return running; }
    // With deferPhases the run's unpacking and end wait in `phases` until
    // the test runs them, as they wait for the window's worker thread.
    void StartInBackground(const TCopyPlan &APlan, std::function<void()> AExecute,
                           std::function<void()> AFinish) override
    {
        if (!deferPhases) {
            AExecute();
            AFinish();
            return;
        }
        plannedBooks = int(APlan.books.size());
        phases = {std::move(AExecute), std::move(AFinish)};
    }

    const TBookTable *table = nullptr;
    int selectedCount = -1; // -1: the rows whose `selected` is set
    QString focusedId;
    bool running = false;
    bool deferPhases = false;
    int plannedBooks = -1;
    std::vector<std::function<void()>> phases;
};

class TFolderHost : public IBookCatalogueHost
{
public:
    QString ActiveDownloadFolder() const override { return folder; }
    bool UseCustomSorting() const override { return customSorting; }
    bool IsDragInProgress() const override { return false; }
    bool IsApplicationActive() const override { return true; }
    QString folder;
    bool customSorting = false;
};

// One test's world: its cards (made first, as a fake mount table must be
// before the destinations are listed), a download folder, the book table
// filled by the real catalogue, and a copy run over them.
template <class Cards>
struct TCopyWorldOf
{
    Cards mounts;
    QTemporaryDir downloads;
    TBookTable table;
    TFolderHost host;
    TRecordedNotifier notes;
    TBookCatalogue catalogue{table, host, notes};
    TSettings settings;
    TDestinationList destinations;
    TGrid grid;
    TScriptedQuestions questions;
    TRecordedProgress progress;
    TCopyRun run{table, catalogue, settings, destinations, grid, questions, progress, notes};

    TCopyWorldOf()
    {
        host.folder = downloads.path();
        grid.table = &table;
        catalogue.setSleep([](int) {});
    }

    QString download(const QString &AName) const { return downloads.filePath(AName); }

    // Writes a book archive into the download folder; returns its path.
    QString addBook(const QString &AName, const QString &AId, int AAudioFiles = 1, qint64 AAudioSize = 3000)
    {
        testsupport::WriteBookTitledById(download(AName), AId, AAudioFiles, AAudioSize);
        return download(AName);
    }

    void scan()
    {
        host.customSorting = settings.FUseCustomSorting;
        catalogue.doPopulateSource();
    }

    void setOrder(const QString &AId, int AOrder)
    {
        TBookRecord row = *table.FindById(AId);
        row.order = AOrder;
        table.Post(row);
    }

    void setSelected(const QString &AId, bool ASelected)
    {
        TBookRecord row = *table.FindById(AId);
        row.selected = ASelected;
        table.Post(row);
    }

    // The folder names in a card's "$VRDTB", sorted.
    static QStringList BookFolders(const QString &ARoot)
    {
        return QDir(ARoot + QStringLiteral("$VRDTB")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The messages, without the indentation of the traces around them.
inline QStringList GlobalLogMessages()
{
    QStringList out;
    for (const QString &line : GlobalLog().Lines())
        out << LogMessagePart(line).trimmed();
    return out;
}
