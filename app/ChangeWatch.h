// Watches for what the window would otherwise learn only at its next poll:
// the mount table (a card mounted or pulled out) and the download folder (a
// book file added, renamed or removed). Each tells the window a short moment
// after a change, once for a burst of changes; the polls stay as the
// fallback for whatever a watch misses.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

namespace platform {
class MountTableWatcher;
}

class TMountTableWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int SettleMs = 100;

    explicit TMountTableWatch(QObject *AParent = nullptr);
    ~TMountTableWatch() override;

    // Opens the mount table and watches it until Stop(); each Start() opens
    // it afresh.
    void Start();
    void Stop();
    bool IsWatching() const { return FWatcher != nullptr; }

signals:
    void Changed();

private:
    void onTableFileChanged();

    std::unique_ptr<platform::MountTableWatcher> FWatcher;
    QSocketNotifier *FNotifier = nullptr;
    QFileSystemWatcher *FFileWatcher = nullptr;
    QTimer FSettle;
};

class TFolderWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int SettleMs = 300;

    explicit TFolderWatch(QObject *AParent = nullptr);
    ~TFolderWatch() override;

    // Watches AFolder from now on. Cheap to call again with the same folder:
    // it is armed anew only when it was not watched (it did not exist yet,
    // or went away). Another folder than the one before counts as a change.
    void Watch(const QString &AFolder);
    void Stop();
    // The folder being watched; empty while none is.
    QString WatchedFolder() const;

signals:
    void Changed();

private:
    std::unique_ptr<QFileSystemWatcher> FWatcher;
    QString FFolder;
    QTimer FSettle;
};
