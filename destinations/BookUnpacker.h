// Unpacking one book archive into its book folder on a card, whole or not
// at all.
//
// Every entry is checked before anything is written (see BookContents.h).
// The book is unpacked into a staging folder on the same card, outside the
// books folder, and moved into place by a rename only once every file's
// data and the folders are on the card; a run that fails, is stopped or
// killed, or loses the card, leaves at most the staging folder, which the
// next run or erase on that card removes (CardStaging.h). A complete copy
// already on the card stays until the new one is complete; only when the
// card has no room for both is it removed first (the run asks before: a
// card pulled then holds no copy of that book at all).
//
// Nothing follows a link: the folders are walked from the card's root
// without following links and must lie on the root's file system.
//
// Each file's writeback to the card starts as soon as it is written, and
// the files are waited for in batches of 64 MiB (or a second) one batch
// behind, so the unpacking never stalls on the card; the progress reports
// a file as on the card only once its data and that of every file before
// it have been written there.
//
// Once in place, the book is read back from the card (CardReadBack.h): a
// book the card does not give back as written leaves the books folder.
//
// Threading: no state is kept; the functions may run on any thread; the
// events are called on the calling thread.
#pragma once

#include "BookContents.h"

class TCardRun;

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// What an unpacking reports, each optional.
struct TUnpackEvents
{
    // A file starts being written: its full path in the book folder.
    std::function<void(const QString &AFileName)> writing;
    // A file's data is on the card (in the archive's order) with its size.
    std::function<void(const QString &AFileName, std::int64_t ASize)> onCard;
    // A file is read back from the card once the book is in place (its
    // full path in the book folder).
    std::function<void(const QString &AFileName)> checking;
    // Called every few MiB while a big file is written or read back.
    std::function<void()> keepAlive;
    // When set, the unpacking stops before the next file (ECopyStopped).
    const std::atomic<bool> *stop = nullptr;
};

// Unpacks the archive into the book folder AFolderPath, which is
// "<card root>/<books folder>/<book folder name>", on the card ARun holds,
// staging in ARun's own folder; the books folder is made when missing.
// Raises ECopyError, with nothing of the new copy left in the books folder:
// EBookRefused when the archive is refused or a file cannot be read (a CRC
// mismatch, an entry inflating past its size), ECopyError when a file
// cannot be written, the card is pulled or
// replaced, a folder on the way is a link or lies off the card, or the
// book in its place does not read back from the card as written
// (CardReadBack.h).
void UnpackBook(const QString &AZipFile, const QString &AFolderPath, const TCardRun &ARun,
                const TUnpackEvents &AEvents = {});

// The same on a card taken for this one book (refused with
// EDestinationRefused while another run holds it).
void UnpackBook(const QString &AZipFile, const QString &AFolderPath, const TUnpackEvents &AEvents = {});
