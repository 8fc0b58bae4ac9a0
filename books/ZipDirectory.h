// A zip archive read for the book scan: the end-of-central-directory record
// (zip64 included) and the central directory, read once with as few reads
// as the file's layout allows, and the data of single entries, stored,
// deflated (zlib) or deflate64 (our own inflater), each CRC-checked when
// read to its end. Every offset, size and count the archive states is
// checked against the file before it is used. The copy checks an archive
// through TZipArchive (libzip) and reads the entries whose records agree
// with libzip's through this reader.
#pragma once

#include "ZipArchive.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class TZipDirectory
{
    struct TInflater; // zlib's inflater, kept for the next deflated entry

public:
    // What the central directory says of one entry. `name` is the raw
    // stored name and stays valid while the archive is open.
    struct TRecord
    {
        std::string_view name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t size = 0; // uncompressed
        std::uint64_t compressedSize = 0;
        std::uint64_t localOffset = 0; // of the entry's local header
    };

    // A central directory larger than this is refused (a book's is a few
    // tens of KiB); it also bounds the memory a hostile archive can claim.
    static constexpr std::uint64_t MaxDirectoryBytes = 64 * 1024 * 1024;

    TZipDirectory();
    ~TZipDirectory();
    TZipDirectory(const TZipDirectory &) = delete;
    TZipDirectory &operator=(const TZipDirectory &) = delete;

    // Opens the archive read-only and reads its central directory; raises
    // EZipException ("Not a zip archive", "Zip archive inconsistent", ...).
    void Open(const QString &AFileName);
    void Close();
    bool IsOpen() const { return FFile != nullptr; }

    const std::vector<TRecord> &Records() const { return FRecords; }

    // The first entry whose whole stored name equals `AName` without regard
    // to ASCII case (a name with a folder in front does not match).
    std::optional<std::size_t> Locate(std::string_view AName) const;

    // The whole entry, decompressed; raises EZipException when it cannot be
    // read or when it is larger than `AMaxBytes`.
    QByteArray ReadEntry(std::size_t AIndex, std::int64_t AMaxBytes) const;

    // Reads an entry piece by piece, as TZipArchive::TEntryStream does: each
    // call fills up to `ASize` bytes and returns how many, 0 at the end, where
    // CRC and size have been checked; raises EZipException (kind
    // Unsupported, Crc or TooLarge as there).
    class TEntryStream
    {
    public:
        TEntryStream(const TZipDirectory &AArchive, std::size_t AIndex, std::int64_t AMaxBytes);
        ~TEntryStream();
        TEntryStream(const TEntryStream &) = delete;
        TEntryStream &operator=(const TEntryStream &) = delete;
        std::int64_t Read(char *ABuffer, std::int64_t ASize);

    private:
        bool refill(); // false when every compressed byte has been taken
        std::int64_t readRaw(char *ABuffer, std::int64_t ASize);
        std::int64_t readDecoded(char *ABuffer, std::int64_t ASize);
        std::int64_t inflate(char *ABuffer, std::int64_t ASize);

        const TZipDirectory &FArchive;
        TRecord FRecord;
        std::uint64_t FRawOffset = 0; // of the next compressed byte in the file
        std::uint64_t FRawLeft = 0;   // compressed bytes not yet taken
        QByteArray FInput;            // compressed bytes read ahead (deflate)
        qsizetype FInputPos = 0;
        std::unique_ptr<TInflater> FInflater;
        std::unique_ptr<class TDeflate64Decoder> FDeflate64;
        TEntryCheck FCheck;
        bool FEnded = false;
    };

private:
    std::unique_ptr<TInflater> takeInflater() const;
    void giveBack(std::unique_ptr<TInflater> AInflater) const;

    // Reads `ASize` bytes at `AOffset` of the file, from the tail kept in
    // memory when it holds them; a short read raises EZipException.
    std::string_view readAt(std::uint64_t AOffset, std::uint64_t ASize, QByteArray &AScratch) const;
    void readDirectory();
    void readDirectoryFrom(std::uint64_t AEndRecordOffset);
    void walkDirectory(std::string_view ADirectory, std::uint64_t ACount, std::uint64_t ADirectoryOffset);

    // One per open archive: the reader itself outlives scan threads.
    std::unique_ptr<QFile> FFile;
    std::uint64_t FSize = 0;
    QByteArray FTail;              // the last bytes of the file
    std::uint64_t FTailOffset = 0; // where FTail begins in the file
    QByteArray FDirectory;         // the central directory when not inside FTail
    std::uint64_t FDirectoryOffset = 0;
    std::vector<TRecord> FRecords;
    mutable std::vector<std::unique_ptr<TInflater>> FSpareInflaters;
};
