// tellmo-cli copy [--folder DIR] [--to ROOT]... [--erase] [--keep-archives]
//                 [--eject] [--custom-sorting]
// One copy run of the marked books (every available book, after one scan of
// DIR) onto the given roots, or, without --to, onto the single card as the
// Go command does. --keep-archives keeps the book files ("Kopiera böcker
// hit"); --eject ejects the cards after a run that removed the book files.
// Never waits for an answer: --erase answers the erase question, any other
// is answered yes and written out. Progress on standard error.
// SIGINT or SIGTERM stops the run after the current file with a message and
// exit code 1; the book being copied leaves nothing on the card and every
// book file stays.
#include "Commands.h"

#include "BookCatalogue.h"
#include "BookMarks.h"
#include "BookTable.h"
#include "CardHousekeeping.h"
#include "CliConsole.h"
#include "CopyRun.h"
#include "DestinationList.h"
#include "Settings.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char kUsage[] = "copy [--folder DIR] [--to ROOT]... [--erase] [--keep-archives] [--eject] "
                      "[--custom-sorting]";

// The command line never waits for an answer: the erase question is
// answered by --erase, any other (whether an earlier copy on a full card
// may go before its new copy is written) with yes, and written out.
class TCliCopyQuestions : public IQuestions
{
public:
    TCliCopyQuestions(bool AErase, QTextStream &AErr)
        : FErase(AErase)
        , FErr(AErr)
    {
    }
    TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons) override
    {
        if (AQuestion == TCopyRun::EraseQuestion())
            return FErase ? TQuestionAnswer::Yes : TQuestionAnswer::No;
        FErr << AQuestion << " " << QCoreApplication::translate("Cli", "Ja.") << "\n";
        FErr.flush();
        return TQuestionAnswer::Yes;
    }

private:
    bool FErase;
    QTextStream &FErr;
};

// Every available book is marked after the scan; nothing has the focus.
class TCliRunHost : public ICopyRunHost
{
public:
    explicit TCliRunHost(TBookTable &ATable)
        : FMarks(ATable)
    {
    }
    int GridSelectedCount() const override { return FMarks.MarkedCount(); }
    QString FocusedBookId() const override { return QString(); }

private:
    TBookMarks FMarks;
};

} // namespace

int RunCopyCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    Q_UNUSED(AOut);
    TSettings settings;
    QString folder;
    bool folderGiven = false;
    QStringList roots;
    bool erase = false;
    bool keepArchives = false;
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        const QString &arg = AArgs[i];
        if (arg == QLatin1String("--folder") && i + 1 < AArgs.size()) {
            folder = AArgs[++i];
            folderGiven = true;
        } else if (arg == QLatin1String("--to") && i + 1 < AArgs.size()) {
            roots.append(AArgs[++i]);
        } else if (arg == QLatin1String("--erase")) {
            erase = true;
        } else if (arg == QLatin1String("--keep-archives")) {
            keepArchives = true;
        } else if (arg == QLatin1String("--eject")) {
            settings.FAutoEject = true;
        } else if (arg == QLatin1String("--custom-sorting")) {
            settings.FUseCustomSorting = true;
        } else {
            AErr << UsageLine(kUsage);
            return CliUsage;
        }
    }
    if (!folderGiven) {
        TSettings stored;
        stored.LoadSettings();
        folder = stored.GetActiveDownloadFolder();
    }
    if (!QFileInfo(folder).isDir()) {
        AErr << QCoreApplication::translate("Cli", "Nedladdningsmappen finns inte: %1").arg(folder) << "\n";
        return CliFailed;
    }

    TBookTable table;
    TCliCatalogueHost catalogueHost(QFileInfo(folder).absoluteFilePath(), settings.FUseCustomSorting);
    TCliNotifier notifier(AErr);
    TBookCatalogue catalogue(table, catalogueHost, notifier);
    catalogue.doPopulateSource();

    TDestinationList destinations;
    TCliRunHost runHost(table);
    TCliCopyQuestions questions(erase, AErr);
    TCliProgress progress(AErr);
    TCopyRun run(table, catalogue, settings, destinations, runHost, questions, progress, notifier);
    // Ctrl+C or a stop request ends the run after the file being written:
    // the new copy of the book goes, every book file stays.
    run.SetStopFlag(&platform::WatchStopSignals());
    if (roots.isEmpty()) {
        destinations.doCheckForCard();
        run.doGo();
    } else {
        run.doExtractBooks(roots, !keepArchives);
    }
    // The books are on the card; a card that could not be ejected is still
    // a failure the caller must hear of.
    return notifier.Bodies().contains(TCardHousekeeping::EjectFailedMessage()) ? CliFailed : CliOk;
}
