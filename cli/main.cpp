// tellmo-cli: the catalogue, the card list and the copy run without windows.
//   tellmo-cli <command> [arguments]
#include "CliLogging.h"
#include "Commands.h"
#include "Language.h"
#include "LocalTime.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

namespace {

const TCliCommand kCommands[] = {
    {"books", "books [--folder DIR] [--custom-sorting]", RunBooksCommand},
    {"drives", "drives", RunDrivesCommand},
    {"copy", "copy [--folder DIR] [--to ROOT]... [--erase] [--keep-archives] [--eject] [--custom-sorting]",
     RunCopyCommand},
    {"erase", "erase ROOT", RunEraseCommand},
    {"eject", "eject ROOT", RunEjectCommand},
};

void printUsage(QTextStream &stream)
{
    stream << "Usage: tellmo-cli <command> [arguments]\n\nCommands:\n";
    for (const TCliCommand &command : kCommands)
        stream << "  " << command.usage << "\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // Reading an archive's directory converts every entry's time.
    platform::PinLocalTimeZone();
    QCoreApplication app(argc, argv);
    InstallTranslation(app, SystemLanguage());
    QCoreApplication::setApplicationName(QStringLiteral("tellmo-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") || args[0] == QLatin1String("help")) {
        printUsage(out);
        return 0;
    }
    for (const TCliCommand &command : kCommands) {
        if (args[0] != QLatin1String(command.name))
            continue;
        SetUpCliLogging();
        try {
            return command.run(args.mid(1), out, err);
        } catch (const std::exception &e) {
            out.flush();
            err << QString::fromUtf8(e.what()) << "\n";
            return 1;
        }
    }
    err << "Unknown command: " << args[0] << "\n";
    printUsage(err);
    return 2;
}
