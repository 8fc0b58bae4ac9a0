// tellmo-cli books [--folder DIR] [--custom-sorting] [--json]: one catalogue
// scan of DIR (default: the active download folder of the settings), printed
// in list order as tab-separated lines or as one JSON object per line.
#include "Commands.h"

#include "BookCatalogue.h"
#include "BookOrder.h"
#include "BookTable.h"
#include "CliConsole.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// Swallows what the catalogue would tell a user. TBookCatalogue needs an INotifier, but here a
// notification raised during the scan reaches neither output stream.
class TNoNotifications : public INotifier
{
public:
    void doShowNotification(const QString &, const QString &, const QString &) override {}
};

// The words are fixed and untranslated, as both output forms print them for scripts. The switch
// has no default: Unknown and a value outside the enumeration both fall through to the last
// return.
QString stateName(TFileState AState)
{
    switch (AState) {
    case TFileState::Available:
        return QStringLiteral("Available");
    case TFileState::Unavailable:
        return QStringLiteral("Unavailable");
    case TFileState::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// BookListOrder yields record ids, and each is looked up again and dereferenced without a test, so
// the ids must come from this same table. An empty table gives the header line alone.
void writeTable(const TBookTable &ATable, QTextStream &AOut)
{
    AOut << "order\tid\ttitle\tauthor\tnarrator\trevisionDate\tcontentSize\tstate\tselected\tfilename\n";
    for (const int recId : BookListOrder(ATable)) {
        const TBookRecord &r = *ATable.FindByRecId(recId);
        // Free text goes through CliCell, so a tab or line break in a title cannot shift the
        // columns. A missing revision date becomes an empty cell, which keeps ten columns in each
        // row.
        AOut << r.order << '\t' << CliCell(r.id) << '\t' << CliCell(r.title) << '\t' << CliCell(r.author) << '\t'
             << CliCell(r.narrator) << '\t'
             << (r.revisionDate.isValid() ? r.revisionDate.toString(Qt::ISODate) : QString()) << '\t' << r.contentSize
             << '\t' << stateName(r.fileState()) << '\t' << (r.selected ? 1 : 0) << '\t' << CliCell(r.filename) << '\n';
    }
}

// Every value of a book a script may want, dates in ISO 8601 (the download
// time with its offset from UTC); a missing date is null.
QJsonObject bookObject(const TBookRecord &AR)
{
    // The file size is read from the disk now, not from the record; it is null when the file is
    // gone.
    const QFileInfo file(AR.filename);
    // Qt::ISODate prints no offset for a local time. Converting the download time to its own
    // offset keeps the clock reading and adds it: 14:00 in a zone two hours ahead of UTC ends in
    // "14:00:00+02:00".
    return QJsonObject{
        {QStringLiteral("order"), AR.order},
        {QStringLiteral("id"), AR.id},
        {QStringLiteral("title"), AR.title},
        {QStringLiteral("author"), AR.author},
        {QStringLiteral("narrator"), AR.narrator},
        {QStringLiteral("revisionDate"),
         AR.revisionDate.isValid() ? QJsonValue(AR.revisionDate.toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("downloaded"),
         AR.downloaded.isValid()
             ? QJsonValue(AR.downloaded.toOffsetFromUtc(AR.downloaded.offsetFromUtc()).toString(Qt::ISODate))
             : QJsonValue()},
        {QStringLiteral("contentSize"), AR.contentSize},
        {QStringLiteral("fileSize"), file.exists() ? QJsonValue(file.size()) : QJsonValue()},
        {QStringLiteral("state"), stateName(AR.fileState())},
        {QStringLiteral("selected"), AR.selected},
        {QStringLiteral("filename"), AR.filename},
        {QStringLiteral("description"), AR.description},
    };
}

// The compact form escapes line breaks inside strings, so one book is exactly one line. There is
// no header, and an empty table writes nothing.
void writeJson(const TBookTable &ATable, QTextStream &AOut)
{
    for (const int recId : BookListOrder(ATable))
        AOut << QString::fromUtf8(QJsonDocument(bookObject(*ATable.FindByRecId(recId))).toJson(QJsonDocument::Compact))
             << '\n';
}

} // namespace

int RunBooksCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    QString folder;
    bool folderGiven = false;
    bool customSorting = false;
    bool json = false;
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        // As the last argument, --folder has no value, fails this test and ends in the usage line.
        // The next argument is taken whatever it looks like, and a repeated --folder replaces the
        // earlier one.
        if (AArgs[i] == QLatin1String("--folder") && i + 1 < AArgs.size()) {
            folder = AArgs[++i];
            folderGiven = true;
        } else if (AArgs[i] == QLatin1String("--custom-sorting")) {
            customSorting = true;
        } else if (AArgs[i] == QLatin1String("--json")) {
            json = true;
        } else {
            AErr << UsageLine("books [--folder DIR] [--custom-sorting] [--json]");
            return CliUsage;
        }
    }
    // The flag decides, not an empty string: an explicitly empty folder is not replaced by the
    // stored one but fails the check below.
    if (!folderGiven) {
        TSettings settings;
        settings.LoadSettings();
        folder = settings.GetActiveDownloadFolder();
    }
    if (!QFileInfo(folder).isDir()) {
        AErr << QCoreApplication::translate("Cli", "Nedladdningsmappen finns inte: %1").arg(folder) << "\n";
        return CliFailed;
    }

    TBookTable table;
    TCliCatalogueHost host(QFileInfo(folder).absoluteFilePath(), customSorting);
    TNoNotifications notifier;
    // The catalogue is a temporary that fills the table in this one call; the table outlives it
    // and is what the writers read.
    TBookCatalogue(table, host, notifier).doPopulateSource();

    if (json)
        writeJson(table, AOut);
    else
        writeTable(table, AOut);
    return CliOk;
}
