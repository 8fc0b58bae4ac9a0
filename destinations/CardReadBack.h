// Reading a book back from the card once it is in its place, before its
// book file may go: every file is read from the card itself, past the
// computer's cache, and its size and CRC-32 compared with the archive's.
// A card that lies (a faked size that drops writes, bad cells, a file
// system that loses a moved folder's content) shows here, not when the
// reader opens the book and the book file is gone.
#pragma once

#include "BookContents.h"
#include "BookUnpacker.h"
#include "CardFiles.h"

#include <QString>

#include <string>

// Reads every file of AContents back from the book folder AName in ABooks
// and compares it with the archive. When the card does not give back what
// was written (a file missing, of another size or content, or unreadable),
// the book folder is moved into AStaging under the same name, out of the
// books folder at once (removed in place only when that move fails), and
// ECopyError is raised with a message naming the card ACard, the book and
// the file; removing it from AStaging is the caller's. AShownFolder is the
// book folder's full path, for the events (`checking` and `keepAlive`).
void ReadBackBook(const TBookContents &AContents, const platform::CardFolder &ABooks, const std::string &AName,
                  const platform::CardFolder &AStaging, const QString &ACard, const QString &AShownFolder,
                  const TUnpackEvents &AEvents);
