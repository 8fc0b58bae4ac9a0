// Waiting for a FUSE file system that a test started in the foreground to
// appear on its mount point.
#pragma once

#include <QProcess>
#include <QString>

// Whether `path` is the root of a FUSE mount.
bool IsFuseMount(const QString &path);

// Waits until `process` serves its file system on `mountPoint`. When it ends
// or takes longer than `timeoutMs`, ends it and returns why (with its
// output); empty once mounted.
QString WaitForFuseMount(QProcess &process, const QString &mountPoint, int timeoutMs);
