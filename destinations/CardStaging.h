// The staging folder at a card's root: books are unpacked there and moved
// into the books folder when complete. Its name begins with a dot, which
// the players ignore. It holds the card's lock file ("lock") and one folder
// per run ("run-..."), each with its own lock file, "new/<book folder>" (a
// copy being written) and "old/<book folder>" (a complete copy moved aside
// for a moment while its replacement is moved in). Earlier versions kept
// "new" and "old" directly in the staging folder; those are cleaned the
// same way.
#pragma once

#include "CardFiles.h"

#include <QString>

#include <cstdint>
#include <string>

extern const QString STAGING_FOLDER;
// The lock file of the card, and of each run's folder.
extern const std::string STAGING_LOCK;

// Cleans up the run folder ARun in the staging folder AStaging: a copy
// moved aside goes back to the books folder when its replacement never
// arrived, and is removed otherwise; copies being written are removed; the
// folder goes. Returns the bytes removed. Raises std::system_error when the
// card cannot be changed.
std::int64_t CleanRunFolder(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                            const std::string &ARun, const QString &ABooksFolder);

// Cleans up every run folder in AStaging that no live run holds (its lock
// file free), except AKeep, and whatever else is there that is not ours.
// Returns the bytes removed.
std::int64_t CleanStaleStaging(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                               const QString &ABooksFolder, const std::string &AKeep = {});

// Only puts back the copies moved aside by runs no longer alive (renames,
// quick enough for a window that has just found the card); removes nothing.
void RestoreMovedAside(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                       const QString &ABooksFolder);

// A Swedish message for a failure on a card: AWhat, the file or folder
// concerned (the error's own path, else APath), and why: a link, a folder
// off the card, or the system's reason.
QString CardFailureMessage(const QString &AWhat, const QString &APath, const std::system_error &AError);
