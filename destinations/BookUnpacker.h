// Unpacking one book archive into its book folder on a card.
//
// Every entry is checked before anything is written: a name that is
// absolute, begins with a drive letter, has a ".." component, or an entry
// that is a link refuses the whole book. Names are made card-safe per path
// component. Each file is written and its CRC checked by reading the entry
// to its end; its writeback to the card starts at once, and the files are
// waited for in batches of 64 MiB and at the book's end. A file's start is
// reported only once the data of every file before it has been written to
// the card, so a listener that counts a file when the next one starts counts
// only bytes on the card. (The card's file system, with its folders and file
// sizes, is flushed by the copy run at its end.)
//
// Threading: the functions keep no state and may run on any thread; the
// progress callback is called on the calling thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One entry of a book archive as it will be written.
struct TBookEntry
{
    std::int64_t index = 0;     // the entry's index in the archive
    QString name;               // the stored name (UTF-8, or CP437 converted)
    QString relativePath;       // card-safe, '/'-separated, inside the book folder
    bool directory = false;
    std::int64_t size = 0;      // uncompressed size from the central directory
};

// What an archive holds, checked.
struct TBookContents
{
    QString zipFile;
    std::vector<TBookEntry> entries;
    std::int64_t totalSize = 0;    // sum of the files' sizes
    std::int64_t largestFile = 0;  // the largest file's size
    QString largestFileName;       // its stored name
};

// Lists and checks the archive's entries. Raises ECopyError when the archive
// cannot be read, and ECopyError with a message naming the entry when an
// entry would be written outside the book folder or is a link.
TBookContents ReadBookContents(const QString &AZipFile);

// Called once per file, in order, with the file's full destination path and
// ABytesWritten 0, as soon as every file before it is on the card; and
// repeatedly while files are written, then with the path last reported and
// the bytes written of the file being written.
using TUnpackProgress = std::function<void(const QString &AFileName, std::int64_t ABytesWritten)>;

// Unpacks the archive into AFolderPath (created with its missing parents);
// existing files are overwritten. Checks every entry first (as
// ReadBookContents). Returns once every file's data is on the card. A file that
// fails (read error, CRC mismatch, full card, a write error found when
// waiting for it) is removed and ECopyError raised; what the book folder
// holds then is the caller's to clean up (see RemoveBookFolder).
void UnpackBook(const QString &AZipFile, const QString &AFolderPath, const TUnpackProgress &AProgress);

// Removes a half-written book folder, but only while its card is still
// there; never raises. Returns whether the folder is gone.
bool RemoveBookFolder(const QString &AFolderPath);
