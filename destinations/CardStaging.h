// The staging folder at a card's root: books are unpacked there and moved
// into the books folder when complete. Its name begins with a dot, which
// the players ignore. It holds "new/<book folder>" (a copy being written)
// and "old/<book folder>" (a complete copy moved aside for a moment while
// its replacement is moved in).
#pragma once

#include "CardFiles.h"

#include <QString>

extern const QString STAGING_FOLDER;

// Cleans up after a run that ended early: a copy moved aside goes back to
// the books folder when its replacement never arrived, and is removed
// otherwise; copies being written are removed; the staging folder goes when
// empty. Raises std::system_error when the card cannot be changed.
void CleanStaging(const platform::CardFolder &ARoot, const QString &ABooksFolder);

// The same for the card whose root folder is ARoot; raises ECopyError with
// a Swedish message.
void CleanStaging(const QString &ARoot, const QString &ABooksFolder);

// A Swedish message for a failure on a card: AWhat, the file or folder
// concerned (the error's own path, else APath), and why: a link, a folder
// off the card, or the system's reason.
QString CardFailureMessage(const QString &AWhat, const QString &APath, const std::system_error &AError);
