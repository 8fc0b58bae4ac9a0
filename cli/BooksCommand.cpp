// tellmo-cli books [--folder DIR] [--custom-sorting]: one catalogue scan of
// DIR (default: the active download folder of the settings), printed as
// tab-separated lines in list order.
#include "Commands.h"

#include "BookCatalogue.h"
#include "BookOrder.h"
#include "BookTable.h"
#include "CliConsole.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

class TNoNotifications : public INotifier
{
public:
    void doShowNotification(const QString &, const QString &, const QString &) override {}
};

QString stateName(TFileState state)
{
    switch (state) {
    case TFileState::Available: return QStringLiteral("Available");
    case TFileState::Unavailable: return QStringLiteral("Unavailable");
    case TFileState::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

} // namespace

int RunBooksCommand(const QStringList &AArgs, QTextStream &out, QTextStream &err)
{
    QString folder;
    bool folderGiven = false;
    bool customSorting = false;
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        if (AArgs[i] == QLatin1String("--folder") && i + 1 < AArgs.size()) {
            folder = AArgs[++i];
            folderGiven = true;
        } else if (AArgs[i] == QLatin1String("--custom-sorting")) {
            customSorting = true;
        } else {
            err << "Usage: tellmo-cli books [--folder DIR] [--custom-sorting]\n";
            return 2;
        }
    }
    if (!folderGiven) {
        TSettings settings;
        settings.LoadSettings();
        folder = settings.GetActiveDownloadFolder();
    }
    if (!QFileInfo(folder).isDir()) {
        err << QCoreApplication::translate("Cli", "Nedladdningsmappen finns inte: %1").arg(folder) << "\n";
        return 1;
    }

    TBookTable table;
    TCliCatalogueHost host(QFileInfo(folder).absoluteFilePath(), customSorting);
    TNoNotifications notifier;
    TBookCatalogue(table, host, notifier).doPopulateSource();

    out << "order\tid\ttitle\tauthor\tnarrator\trevisionDate\tcontentSize\tstate\tselected\tfilename\n";
    for (const int recId : BookListOrder(table)) {
        const TBookRecord &r = *table.FindByRecId(recId);
        out << r.order << '\t' << CliCell(r.id) << '\t' << CliCell(r.title) << '\t' << CliCell(r.author) << '\t'
            << CliCell(r.narrator) << '\t' << (r.revisionDate.isValid() ? r.revisionDate.toString(Qt::ISODate) : QString())
            << '\t' << r.contentSize << '\t' << stateName(r.fileState()) << '\t' << (r.selected ? 1 : 0) << '\t'
            << CliCell(r.filename) << '\n';
    }
    return 0;
}
