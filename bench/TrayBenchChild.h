// What the two tray benchmarks share: a child that tells its parent when it
// has settled and takes the commands "tray" and "quit" on standard input,
// the bare window they measure the program against, and the parent's side
// of that conversation and of reading /proc.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>

// Writes one word for the parent on standard output, at once.
void TellParent(const char *AWhat);

// Reads the parent's commands from standard input: "quit" (or the end of
// input) ends the event loop; "tray" calls AToTray and, ASettleMs later,
// tells the parent "settled".
void ListenToParent(QObject *AContext, std::function<void()> AToTray, int ASettleMs);

// The peer child: a bare QMainWindow of the program's size, shown, that tells
// the parent AReady AReadyAfterMs after the start and goes into the tray
// (hidden) when told. Returns the event loop's result.
int RunBareWindow(int AArgc, char *AArgv[], const char *AReady, int AReadyAfterMs, int ASettleMs);

// Waits until the child has written AWord; false after ATimeoutMs without
// output.
bool WaitForChild(QProcess &AChild, const QByteArray &AWord, int ATimeoutMs);

// A whole file of /proc, or empty when it cannot be read.
QByteArray ReadProc(const QString &APath);
