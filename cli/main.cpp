// tellmo-cli: the catalogue, the card list and the copy run without windows.
//   tellmo-cli <command> [arguments]
//   tellmo-cli <command> --help, tellmo-cli help [<command>], tellmo-cli --version
#include "CliLogging.h"
#include "Commands.h"
#include "Language.h"
#include "LocalTime.h"
#include "QuietLocaleSwitch.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <exception>

namespace {

// Row order is the order of the usage list; lookup goes by name. The help texts are only marked
// here, because no translator is installed yet when the table is set up, and are translated when
// printed. The usage strings are command syntax and stay untranslated.
const TCliCommand kCommands[] = {
    {"books", "books [--folder DIR] [--custom-sorting] [--json]",
     QT_TRANSLATE_NOOP("Cli",
                       "Läser nedladdningsmappen en gång och skriver böckerna i listans ordning, en bok per rad\n"
                       "med kolumnerna åtskilda av tabbar, under en rubrikrad. Omvänt snedstreck, tabb och\n"
                       "radbrytningar i ett värde skrivs som \\\\, \\t, \\n och \\r.\n"
                       "\n"
                       "  --folder DIR       läs DIR i stället för inställningarnas nedladdningsmapp\n"
                       "  --custom-sorting   anpassningsbar sortering: den ordning användaren gett böckerna\n"
                       "  --json             ett JSON-objekt per bok och rad, med nycklarna order, id, title,\n"
                       "                     author, narrator, revisionDate, downloaded, contentSize, fileSize,\n"
                       "                     state, selected, filename och description\n"),
     RunBooksCommand},
    {"drives", "drives [--json]",
     QT_TRANSLATE_NOOP("Cli",
                       "Skriver minneskorten: ett kort per rad, dess rot, en tabb och dess namn (volymetiketten,\n"
                       "eller monteringsmappens namn när den saknas), och sist \"*\" för alla kort när det\n"
                       "finns två eller fler.\n"
                       "\n"
                       "  --json   ett JSON-objekt per kort och rad, med nycklarna root, name, fileSystem,\n"
                       "           device, totalSize och freeSize (storlekar i byte, null när de inte går\n"
                       "           att läsa); ingen rad för alla kort\n"),
     RunDrivesCommand},
    {"copy", "copy [--folder DIR] [--to ROOT]... [--erase] [--keep-archives] [--eject] [--custom-sorting]",
     QT_TRANSLATE_NOOP("Cli", "Kopierar alla tillgängliga böcker i nedladdningsmappen till minneskorten, i listans\n"
                              "ordning. Frågar aldrig. Förloppet skrivs på standard error. Ctrl+C eller SIGTERM\n"
                              "stoppar efter filen som skrivs: den boken lämnar inget på kortet och alla bokfiler\n"
                              "finns kvar.\n"
                              "\n"
                              "  --folder DIR       läs DIR i stället för inställningarnas nedladdningsmapp\n"
                              "  --to ROOT          kopiera till kortet med roten ROOT (kan upprepas); utan --to\n"
                              "                     kopieras till det enda insatta kortet\n"
                              "  --erase            radera kortets böcker först\n"
                              "  --keep-archives    behåll bokfilerna i nedladdningsmappen\n"
                              "  --eject            mata ut korten efter kopieringen\n"
                              "  --custom-sorting   anpassningsbar sortering: den ordning användaren gett böckerna\n"),
     RunCopyCommand},
    {"erase", "erase ROOT",
     QT_TRANSLATE_NOOP("Cli", "Raderar böckerna på minneskortet med roten ROOT, utan att fråga.\n"), RunEraseCommand},
    {"eject", "eject ROOT",
     QT_TRANSLATE_NOOP("Cli", "Matar ut minneskortet med roten ROOT. Om det misslyckas skrivs orsaken på standard\n"
                              "error.\n"),
     RunEjectCommand},
    {"card", "card <list|remove|test> ...", kCardCommandHelp, RunCardCommand},
};

// For texts held in a variable. The translation tools cannot see those at this call, so each must
// be marked with QT_TRANSLATE_NOOP in the context "Cli" where it is written.
QString cli(const char *AText)
{
    return QCoreApplication::translate("Cli", AText);
}

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong, so that a script reading the output does not take the usage text for a
// result.
void printUsage(QTextStream &AStream)
{
    AStream << QCoreApplication::translate("Cli", "Användning: tellmo-cli <kommando> [argument]\n\nKommandon:\n");
    for (const TCliCommand &command : kCommands)
        AStream << "  " << command.usage << "\n";
    AStream << "\n"
            << QCoreApplication::translate("Cli", "  tellmo-cli <kommando> --help   hjälp om ett kommando\n"
                                                  "  tellmo-cli --version           programmets version\n")
            << "\n"
            << QCoreApplication::translate(
                   "Cli", "Slutstatus:\n"
                          "  0   klart\n"
                          "  1   kommandot misslyckades: mappen eller kortet finns inte, kopieringen avbröts\n"
                          "      eller stoppades, kortet kunde inte raderas eller matas ut\n"
                          "  2   fel i kommandoraden: okänt kommando, okänd flagga eller ett argument saknas\n");
}

// UsageLine already ends its line, so the extra break leaves an empty line before the help. The
// help texts carry their own final line break, which a new one must do too.
void printCommandHelp(const TCliCommand &ACommand, QTextStream &AStream)
{
    AStream << UsageLine(ACommand.usage) << "\n" << cli(ACommand.help);
}

// The match is exact and case-sensitive, so "Books" is not found. The result points into the
// static table and stays valid for the whole run; it is null when no row matches.
const TCliCommand *findCommand(const QString &AName)
{
    for (const TCliCommand &command : kCommands) {
        if (AName == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Also applied to the arguments of a command, so the bare word "help" is left out: a folder or
// card of that name can still be given. main accepts it in first place only.
bool isHelp(const QString &AArg)
{
    return AArg == QLatin1String("--help") || AArg == QLatin1String("-h");
}

} // namespace

// Only the leading word is translated. "eject ROOT" gives "Användning: tellmo-cli eject ROOT" and
// a line break, so callers add none of their own.
QString UsageLine(const char *ASynopsis)
{
    return QCoreApplication::translate("Cli", "Användning:") + QStringLiteral(" tellmo-cli ") + QLatin1String(ASynopsis)
           + QLatin1Char('\n');
}

// Sets up the process, answers version and help requests itself, and only then starts logging and
// runs the command.
int main(int argc, char *argv[])
{
    // Reading an archive's directory converts every entry's time.
    platform::PinLocalTimeZone();
    // Has to exist before the application object and is ended right after it, so that it spans
    // just the constructor, in which Qt sets the process locale on Unix.
    TQuietLocaleSwitch quietLocale;
    QCoreApplication app(argc, argv);
    quietLocale.End();
    // Needs the application object, and comes before anything is printed so that even the usage
    // text is translated.
    InstallTranslation(app, SystemLanguage());
    QCoreApplication::setApplicationName(QStringLiteral("tellmo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELLMO_VERSION_TEXT));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Giving no command is an error with status 2 on standard error; asking for help prints the
    // same text to standard output with status 0.
    if (args.isEmpty()) {
        printUsage(err);
        return CliUsage;
    }
    if (args[0] == QLatin1String("--version")) {
        out << "tellmo-cli " << QCoreApplication::applicationVersion() << "\n";
        return CliOk;
    }
    // "help [<command>]" and "--help [<command>]" as "<command> --help".
    const bool helpFirst = isHelp(args[0]) || args[0] == QLatin1String("help");
    if (helpFirst && args.size() == 1) {
        printUsage(out);
        return CliOk;
    }
    // The second argument exists here, because help alone was answered above. Whatever follows the
    // name is ignored: "help copy --erase" shows the help of copy.
    const QString name = helpFirst ? args[1] : args[0];
    const TCliCommand *command = findCommand(name);
    if (!command) {
        err << QCoreApplication::translate("Cli", "Okänt kommando: %1").arg(name) << "\n";
        printUsage(err);
        return CliUsage;
    }
    if (helpFirst) {
        printCommandHelp(*command, out);
        return CliOk;
    }
    const QStringList commandArgs = args.mid(1);
    // A help flag anywhere wins before the command sees its arguments, so "erase ROOT --help"
    // erases nothing. This also holds where the flag stands as the value of an option such as
    // --folder.
    if (std::any_of(commandArgs.begin(), commandArgs.end(), isHelp)) {
        printCommandHelp(*command, out);
        return CliOk;
    }
    // Placed after the help, version and unknown-command answers, which therefore set up no log.
    SetUpCliLogging();
    // Commands report failure by return value or by exception. This is the one place that turns a
    // standard exception into a message and status 1.
    try {
        return command->run(commandArgs, out, err);
    } catch (const std::exception &e) {
        // The output stream is buffered; flushing it first puts the lines written before the
        // failure ahead of the error message.
        out.flush();
        err << QString::fromUtf8(e.what()) << "\n";
        return CliFailed;
    }
}
