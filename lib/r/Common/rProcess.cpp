/*
 * Keeps processes in a hash map by id, which makes lookups by id direct, while lookups by name
 * walk the entries. The map owns the objects; Item, Values and ByName lend plain pointers into it.
 */
#include "rProcess.h"

#include "rPaths.h"
#include "Processes.h"
#include "rExceptions.h"
#include "rTypesHelpers.h"

TProcess::TProcess(const QString &AName, quint32 AProcessId)
    : FName(AName)
    , FFileName(FromFilePath(platform::ProcessExecutablePath(AProcessId)))
    , FProcessId(AProcessId)
{
}

bool TProcess::IsCurrentProcess() const
{
    return FProcessId == platform::CurrentProcessId();
}

void TProcessList::Add(quint32 AProcessId, std::unique_ptr<TProcess> AProcess)
{
    // Checked first because emplace would not report the duplicate by itself. On the throw the new
    // AProcess is destroyed.
    if (FItems.contains(AProcessId))
        throw ErArgumentError(QStringLiteral("Process id %1 is already listed").arg(AProcessId));
    FItems.emplace(AProcessId, std::move(AProcess));
}

bool TProcessList::Remove(quint32 AProcessId)
{
    // Pointers handed out earlier for this entry dangle afterwards.
    return FItems.erase(AProcessId) > 0;
}

TProcess *TProcessList::Item(quint32 AProcessId) const
{
    const auto found = FItems.find(AProcessId);
    return found == FItems.end() ? nullptr : found->second.get();
}

QList<quint32> TProcessList::Keys() const
{
    QList<quint32> keys;
    keys.reserve(Count());
    for (const auto &[id, process] : FItems)
        keys << id;
    return keys;
}

QList<TProcess *> TProcessList::Values() const
{
    QList<TProcess *> values;
    values.reserve(Count());
    for (const auto &[id, process] : FItems)
        values << process.get();
    return values;
}

bool TProcessList::IfExists(const QString &AProcessName) const
{
    return ByName(AProcessName) != nullptr;
}

bool TProcessList::IfExists(quint32 AProcessId) const
{
    return FItems.contains(AProcessId);
}

TProcess *TProcessList::ByName(const QString &AProcessName) const
{
    for (const auto &[id, process] : FItems) {
        // Add accepts a null process, so an entry may have an id but no name to compare.
        if (process && Equals(process->Name(), AProcessName, true))
            return process.get();
    }
    return nullptr;
}
