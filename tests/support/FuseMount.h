// Waiting for a FUSE file system that a test started in the foreground to
// appear on its mount point.
#pragma once

#include <QProcess>
#include <QString>

// Whether `path` is the root of a FUSE mount.
bool IsFuseMount(const QString &path);

// Sends what `process` (a FUSE server, not started yet) writes on both its
// channels to the file `logPath`. Never a pipe: the test thread that would
// read it is the one blocked in a call to the file system, so a full pipe
// stops the server and the two wait for each other for ever.
void LogFuseOutput(QProcess &process, const QString &logPath);

// What a server set up with LogFuseOutput has written so far.
QString FuseOutput(const QProcess &process);

// Waits until `process` serves its file system on `mountPoint`. When it ends
// or takes longer than `timeoutMs`, ends it and returns why (with its
// output); empty once mounted.
QString WaitForFuseMount(QProcess &process, const QString &mountPoint, int timeoutMs);
