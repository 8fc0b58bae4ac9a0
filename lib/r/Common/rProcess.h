// A snapshot of the running processes: TProcess for one process and
// TProcessList, the processes by id, as TrWindows::TryProcessList builds it.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>

// One running process. Read-only after construction.
class TProcess
{
public:
    // Stores the name and id and reads the full path of the process's
    // executable; FileName() stays empty when it cannot be read.
    TProcess(const QString &AName, quint32 AProcessId);

    // The executable's file name with extension, without folder.
    const QString &Name() const { return FName; }
    // The full path of the executable image, or empty.
    const QString &FileName() const { return FFileName; }
    quint32 ProcessId() const { return FProcessId; }

    bool IsCurrentProcess() const;

private:
    QString FName;
    QString FFileName;
    quint32 FProcessId;
};

// The processes of one snapshot by id. The list owns its processes: removing
// an entry or destroying the list destroys the process. It has no order.
class TProcessList
{
public:
    TProcessList() = default;
    TProcessList(const TProcessList &) = delete;
    TProcessList &operator=(const TProcessList &) = delete;

    // Adds AProcess under AProcessId; an id that is already listed raises
    // ErArgumentError and the list stays as it was.
    void Add(quint32 AProcessId, std::unique_ptr<TProcess> AProcess);
    // Removes and destroys the entry; false when there is none.
    bool Remove(quint32 AProcessId);
    // The process listed under AProcessId, or null; the list keeps it.
    TProcess *Item(quint32 AProcessId) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    QList<quint32> Keys() const;
    QList<TProcess *> Values() const;

    // True when some process has the name AProcessName, compared without
    // regard to case under the user's locale.
    bool IfExists(const QString &AProcessName) const;
    // True when the list holds AProcessId.
    bool IfExists(quint32 AProcessId) const;
    // The first process, in the list's own order, named AProcessName
    // (compared as IfExists does), or null. The list keeps it.
    TProcess *ByName(const QString &AProcessName) const;

private:
    std::unordered_map<quint32, std::unique_ptr<TProcess>> FItems;
};
