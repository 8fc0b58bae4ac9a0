// Reads one book file: a zip archive holding a DAISY 2.02 book. One call of
// setFileName reads an archive and leaves its facts in class-level fields,
// which the caller reads right after the call.
#pragma once

#include "ZipDirectory.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

// The archive has no top-level master.smil: the zip file is not a book.
class EBookFileMasterSmilNotFoundException : public std::runtime_error
{
public:
    EBookFileMasterSmilNotFoundException();
};

class TBookfile
{
public:
    TBookfile() = delete;

    // Reads the book file at `AFileName` and sets every field below. Raises
    // EBookFileMasterSmilNotFoundException when the archive has no top-level
    // master.smil and EZipException when the file cannot be opened as a zip
    // archive. Errors in either XML file are not raised: the fields read
    // before the error keep their values, the rest stay empty.
    static void setFileName(const QString &AFileName);

    // Largest XML entry read; a bigger one counts as unreadable.
    static constexpr std::int64_t MaxXmlEntrySize = 64 * 1024 * 1024;

    static inline QString FFileName;
    static inline std::unique_ptr<TZipDirectory> FZip; // closed after every read
    static inline std::int64_t FUncompressedSize = 0;  // sum of all recorded entry sizes
    static inline QDate FRevisionDate;                 // null: none
    static inline QString FId;
    static inline QString FTitle;
    static inline QString FAuthor;
    static inline QString FNarrator;
    static inline QString FDescription;
};
