/*
 * Two watchers turn change reports from the system into a delayed Changed signal. Their sources, a
 * socket notifier or a QFileSystemWatcher, call poke, which starts a single-shot timer whose
 * timeout is the signal. Arming a watcher anew first drops what it watched before, and Stop also
 * cancels a signal that is still pending.
 */
#include "ChangeWatch.h"

#include "rPaths.h"
#include "MountTableWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

namespace {

// A burst of changes gives one signal, at most the settle time after the
// first change.
void poke(QTimer &ATimer)
{
    // A running timer is not restarted, so a steady stream of changes cannot put the signal off:
    // with 100 ms, changes at 0, 50 and 90 ms give one signal at about 100 ms.
    if (!ATimer.isActive())
        ATimer.start();
}

} // namespace

// --- the mount table ---------------------------------------------------------------

TMountTableWatch::TMountTableWatch(QObject *AParent)
    : QObject(AParent)
{
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, &TMountTableWatch::Changed);
}

TMountTableWatch::~TMountTableWatch() = default;

void TMountTableWatch::Start()
{
    Stop();
    FWatcher = std::make_unique<platform::MountTableWatcher>();
    if (FWatcher->ChangeHandle() >= 0) {
        // The kernel's table reports a change as an exceptional condition.
        FNotifier = new QSocketNotifier(qintptr(FWatcher->ChangeHandle()), QSocketNotifier::Exception, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { poke(FSettle); });
    } else if (!FWatcher->TableFile().empty()) {
        FFileWatcher = new QFileSystemWatcher(this);
        FFileWatcher->addPath(FromFilePath(FWatcher->TableFile()));
        connect(FFileWatcher, &QFileSystemWatcher::fileChanged, this, &TMountTableWatch::onTableFileChanged);
    }
}

void TMountTableWatch::Stop()
{
    FSettle.stop();
    // Deleted before FWatcher is reset, because it listens on the handle that came from there.
    delete FNotifier;
    FNotifier = nullptr;
    delete FFileWatcher;
    FFileWatcher = nullptr;
    FWatcher.reset();
}

void TMountTableWatch::onTableFileChanged()
{
    // A file written anew under its name (as editors and atomic writers do)
    // is a new file, which the watcher lost with the old one.
    const QString path = FromFilePath(FWatcher->TableFile());
    if (!FFileWatcher->files().contains(path) && QFileInfo::exists(path))
        FFileWatcher->addPath(path);
    // Poked even when the file is gone, since its removal is a change as well.
    poke(FSettle);
}

// --- the download folder -------------------------------------------------------------

TFolderWatch::TFolderWatch(QObject *AParent)
    : QObject(AParent)
{
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, &TFolderWatch::Changed);
}

TFolderWatch::~TFolderWatch() = default;

void TFolderWatch::Watch(const QString &AFolder)
{
    // The cleaned path makes "books/" and "books" one folder, so the comparisons below see no
    // change between them.
    const QString folder = AFolder.trimmed().isEmpty() ? QString() : QDir::cleanPath(AFolder);
    if (folder == FFolder && FWatcher && FWatcher->directories().contains(folder))
        return;
    // Taken before FFolder is overwritten. The first folder after construction or Stop() is no
    // change, as FFolder is still empty then; going from a folder to a blank path is one.
    const bool another = !FFolder.isEmpty() && folder != FFolder;
    if (!FWatcher) {
        FWatcher = std::make_unique<QFileSystemWatcher>();
        connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] { poke(FSettle); });
    }
    // The check avoids the warning Qt prints when removePaths gets an empty list.
    if (!FWatcher->directories().isEmpty())
        FWatcher->removePaths(FWatcher->directories());
    FFolder = folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        FWatcher->addPath(folder);
    if (another)
        poke(FSettle);
}

void TFolderWatch::Stop()
{
    FSettle.stop();
    FWatcher.reset();
    FFolder.clear();
}

QString TFolderWatch::WatchedFolder() const
{
    // FFolder keeps the requested name even if the folder does not exist, so the watcher's own
    // list decides.
    return FWatcher && FWatcher->directories().contains(FFolder) ? FFolder : QString();
}
