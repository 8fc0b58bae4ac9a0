// tellmo-cli card <sub-command> ...: what is on a card and what is done to
// it book by book. Each sub-command is a row of the table below.
#include "Commands.h"

#include "CardContents.h"
#include "CliConsole.h"
#include "DestinationList.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <vector>

// A const array at namespace scope is private to its file unless declared extern, and the command
// table in main.cpp points at this one. QT_TRANSLATE_NOOP only marks the text; it is translated
// when printed.
extern const char kCardCommandHelp[] = QT_TRANSLATE_NOOP(
    "Cli", "Visar och ändrar det som finns på ett minneskort.\n"
           "\n"
           "  card list [ROOT] [--json]   skriver böckerna i kortets $VRDTB i den ordning spelaren visar dem,\n"
           "                              en bok per rad med kolumnerna root, folder, title, author, narrator\n"
           "                              och size (byte på kortet) åtskilda av tabbar, under en rubrikrad;\n"
           "                              en bok som inte går att läsa har tom titel. Utan ROOT: alla kort.\n"
           "                              --json: ett JSON-objekt per bok och rad med samma nycklar\n"
           "  card remove ROOT FOLDER     tar bort bokmappen FOLDER i kortets $VRDTB, utan att fråga\n"
           "  card test ROOT [--json]     fyller det lediga utrymmet på kortet med testfiler, läser tillbaka\n"
           "                              dem från kortet och skriver hur mycket av det som verkligen håller\n"
           "                              data och var det första felet kom. Det tar några minuter; förloppet\n"
           "                              och tiden som är kvar skrivs på standard error. Testfilerna tas\n"
           "                              alltid bort, också när Ctrl+C eller SIGTERM stoppar testet.\n"
           "                              Slutstatus 0 när kortet klarade testet, annars 1.\n"
           "                              --json: ett JSON-objekt med nycklarna root, tested, good, firstBad\n"
           "                              (null när allt gick att läsa tillbaka), cancelled och sound;\n"
           "                              storlekar i byte\n");

namespace {

// Translates at the moment of the call. The context has to be the "Cli" the texts were marked
// with, or the lookup finds nothing and the Swedish source text is printed.
QString cli(const char *AText)
{
    return QCoreApplication::translate("Cli", AText);
}

QJsonObject bookObject(const QString &ARoot, const TCardBook &ABook)
{
    return QJsonObject{
        {QStringLiteral("root"), ARoot},
        {QStringLiteral("folder"), ABook.folder},
        {QStringLiteral("title"), ABook.title},
        {QStringLiteral("author"), ABook.author},
        {QStringLiteral("narrator"), ABook.narrator},
        {QStringLiteral("size"), qint64(ABook.size)},
    };
}

// Works in stages: arguments, choice of cards, reading, and only then output.
int runList(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    QStringList roots;
    bool json = false;
    for (const QString &arg : AArgs) {
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (roots.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            // Takes one root at most. A second one, or an unknown word starting with "-", ends in
            // the usage line, so a root cannot begin with a dash.
            roots << arg;
        } else {
            AErr << UsageLine("card list [ROOT] [--json]");
            return CliUsage;
        }
    }
    if (roots.isEmpty()) {
        // The drive list can hold an empty entry that stands for all cards, the one the drives
        // command prints as "*". It is skipped because it is no path: "A", "B" and "" give two
        // roots.
        for (const QString &root : FindAvailableRemovableDrives()) {
            if (!root.isEmpty())
                roots << root;
        }
        if (roots.isEmpty()) {
            // Finding no card is a failure with exit status 1, not an empty list. A root named on
            // the command line skips this search.
            AErr << cli(QT_TRANSLATE_NOOP("Cli", "Inget minneskort hittades")) << "\n";
            return CliFailed;
        }
    }
    // Every card is read before anything is written: a card that cannot be
    // read leaves no half a list.
    std::vector<TCardContents> cards;
    for (const QString &root : roots)
        cards.push_back(ReadCardContents(root));
    // The header is written even when no card holds a book; the JSON form has none, so there the
    // output can be empty.
    if (!json)
        AOut << "root\tfolder\ttitle\tauthor\tnarrator\tsize\n";
    // Lines follow the order of the roots and, within a card, the order in which its books were
    // read. The root is repeated on each line to tell the cards apart.
    for (const TCardContents &contents : cards) {
        for (const TCardBook &book : contents.books) {
            if (json)
                AOut << QString::fromUtf8(QJsonDocument(bookObject(contents.root, book)).toJson(QJsonDocument::Compact))
                     << '\n';
            else
                AOut << CliCell(contents.root) << '\t' << CliCell(book.folder) << '\t' << CliCell(book.title) << '\t'
                     << CliCell(book.author) << '\t' << CliCell(book.narrator) << '\t' << book.size << '\n';
        }
    }
    return CliOk;
}

int runRemove(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    if (AArgs.size() != 2) {
        AErr << UsageLine("card remove ROOT FOLDER");
        return CliUsage;
    }
    // There is no result to test: the message below is reached only when this call returns
    // normally. A standard exception passes it by, and main prints the exception's text and exits
    // with 1.
    RemoveCardBook(AArgs.at(0), AArgs.at(1));
    AOut << TCardContentsTexts::RemovedMessage().arg(AArgs.at(1)) << '\n';
    return CliOk;
}

// A smaller TCliCommand: usage and help are left out because the sub-commands share
// kCardCommandHelp.
struct TCardSubCommand
{
    const char *name;
    int (*run)(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
};

// A new sub-command needs a row here, and its name also has to be added by hand to the help text
// above, to the usage line in RunCardCommand and to the "card" row in main.cpp.
const TCardSubCommand kSubCommands[] = {
    {"list", runList},
    {"remove", runRemove},
    {"test", RunCardTestCommand},
};

} // namespace

// Second level of dispatch: main has removed "card", and this removes the sub-command's name. From
// "card list ROOT --json", runList gets ROOT and "--json". The sub-command's return value becomes
// the exit status.
int RunCardCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    // front() must not be called on an empty list, so a bare "card" goes straight to the usage
    // text.
    if (!AArgs.isEmpty()) {
        for (const TCardSubCommand &sub : kSubCommands) {
            if (AArgs.front() == QLatin1String(sub.name))
                return sub.run(AArgs.mid(1), AOut, AErr);
        }
    }
    // A missing and an unknown sub-command share this answer on standard error. A --help among the
    // arguments does not get this far, since main answers it first.
    AErr << UsageLine("card <list|remove|test> ...") << cli(kCardCommandHelp);
    return CliUsage;
}
