// Waiting for a FUSE file system that a test started in the foreground to
// appear on its mount point.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Whether `path` is the root of a FUSE mount.
bool IsFuseMount(const QString &APath);

// Starts the file system's process in the foreground with its output in a
// log file beside `mountPoint`, not in a pipe: a test blocked in a call on
// the mount reads no pipe, and a process that fills one stops serving the
// very call the test waits for.
void StartFuseProcess(QProcess &AProcess, const QString &AProgram, const QStringList &AArguments,
                      const QString &AMountPoint);

// What the process started for `mountPoint` has written so far.
QString FuseProcessOutput(const QString &AMountPoint);

// Waits until `process` serves its file system on `mountPoint`. When it ends
// or takes longer than `timeoutMs`, ends it and returns why (with its
// output); empty once mounted.
QString WaitForFuseMount(QProcess &AProcess, const QString &AMountPoint, int ATimeoutMs);
