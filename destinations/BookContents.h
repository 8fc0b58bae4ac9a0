// What a book archive holds, checked before anything of it is written:
// every entry lands inside its book folder under a name that is valid on
// the card, no two entries land on one name, and every entry's data can be
// read (stored, deflated or deflate64, not encrypted) with a size that
// makes sense.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TZipArchive;

// One entry of a book archive as it will be written.
struct TBookEntry
{
    std::int64_t index = 0; // the entry's index in the archive
    QString name;           // the stored name (UTF-8, or CP437 converted)
    QString relativePath;   // card-safe, '/'-separated, inside the book folder
    bool directory = false;
    std::int64_t size = 0; // uncompressed size from the central directory
    std::uint32_t crc = 0; // CRC-32 of the uncompressed data, from the central directory
};

// What an archive holds, checked.
struct TBookContents
{
    QString zipFile;
    std::vector<TBookEntry> entries;
    std::int64_t totalSize = 0;   // sum of the files' sizes
    std::int64_t largestFile = 0; // the largest file's size
    QString largestFileName;      // its stored name
};

// Lists and checks the archive's entries. Raises EBookRefused when the archive
// cannot be read, and EBookRefused with a message naming the entry (or both
// entries) when an entry would be written outside the book folder, is a
// link, cannot be read (encrypted, an unknown method), has a size that
// cannot be, or would land on the same name on the card as another entry
// (names compared without regard to case, as FAT and exFAT compare them).
TBookContents ReadBookContents(const QString &AZipFile);

// Opens the book archive AZipFile in AArchive; raises EBookRefused naming
// the book and the reason when it cannot be opened.
void OpenBookArchive(TZipArchive &AArchive, const QString &AZipFile);
