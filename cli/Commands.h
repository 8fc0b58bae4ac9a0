// The sub-commands of tellmo-cli. Each lives in a file of its own and is
// listed in the command table of main.cpp.
#pragma once

#include <QStringList>

class QTextStream;

// The exit status of every command.
enum TCliExit : int {
    CliOk = 0,     // done
    CliFailed = 1, // the command ran and failed, or a run was stopped
    CliUsage = 2,  // unknown command or option, or an argument missing
};

// One sub-command: its name, a one-line usage text, what it does and its
// options (Swedish source texts, translated in the context "Cli" when
// printed), and the function that runs it with the arguments after its
// name. The function returns the exit status; it writes its result to `out`
// and errors to `err`.
struct TCliCommand
{
    const char *name;
    const char *usage;
    const char *help;
    int (*run)(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
};

// "Användning: tellmo-cli <ASynopsis>" and a line break, translated.
QString UsageLine(const char *ASynopsis);

int RunBooksCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
int RunDrivesCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
int RunCopyCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
int RunEraseCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
int RunEjectCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
// "card <sub-command>": its own table of sub-commands (CardCommand.cpp).
int RunCardCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
extern const char kCardCommandHelp[];
int RunCardTestCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr);
