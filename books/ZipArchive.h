// Read-only access to a zip archive through libzip: the central directory
// (entry names, methods and recorded sizes) and the entries' data, stored,
// deflated or deflate64-compressed (the last decoded by our own inflater,
// since libzip cannot), each CRC-checked when read to its end.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

struct zip;

// Raised when an archive cannot be opened or an entry cannot be read; the
// message is libzip's own text (for example "Not a zip archive").
class EZipException : public std::runtime_error
{
public:
    enum class TKind {
        Other,
        Crc,         // the data does not match the entry's CRC
        TooLarge,    // the data runs past the size allowed
        Unsupported, // an encrypted entry or an unknown method
    };
    explicit EZipException(const QString &AMessage, TKind AKind = TKind::Other);
    TKind Kind() const { return FKind; }

private:
    TKind FKind;
};

// What the central directory says of one entry.
struct TZipEntryInfo
{
    QString name;             // UTF-8, or CP437 converted when not flagged
    std::uint16_t method = 0; // 0 stored, 8 deflate, 9 deflate64, ...
    bool encrypted = false;
    bool link = false;      // a symbolic link made on a Unix system
    std::uint64_t size = 0; // uncompressed
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;

    static constexpr std::uint16_t Stored = 0;
    static constexpr std::uint16_t Deflated = 8;
    static constexpr std::uint16_t Deflate64 = 9;
    // Whether the entry's data can be read at all: not encrypted, and
    // stored, deflated or deflate64-compressed.
    bool Readable() const;
};

// What every entry stream checks of the data it hands out: never more than
// the caller's limit (one byte past it is asked for, so a lying size shows),
// and, where the stream is told them, the CRC and size the archive records,
// once the data ends.
class TEntryCheck
{
public:
    explicit TEntryCheck(std::int64_t AMaxBytes)
        : FLeft(AMaxBytes)
    {
    }
    void Expect(std::uint32_t ACrc, std::uint64_t ASize);
    // How much to ask the decoder for when the caller has room for size.
    std::int64_t Asked(std::int64_t ASize) const;
    // Counts n bytes handed out, or compares at the end (n == 0); raises
    // EZipException on a fault.
    void Took(const char *ABuffer, std::int64_t AN);

private:
    std::int64_t FLeft;
    bool FCheckData = false;
    std::uint32_t FExpectedCrc = 0;
    std::uint64_t FExpectedSize = 0;
    std::uint32_t FCrc = 0;
    std::uint64_t FRead = 0;
};

class TZipArchive
{
public:
    TZipArchive() = default;
    ~TZipArchive();
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    // Opens the archive read-only; raises EZipException on failure.
    void Open(const QString &AFileName);
    void Close();
    bool IsOpen() const { return FArchive != nullptr; }

    std::int64_t EntryCount() const;

    // The index of the entry whose whole stored name equals `name` without
    // regard to ASCII case (a name with a folder in front does not match).
    std::optional<std::int64_t> Locate(const char *AName) const;

    // The uncompressed size the central directory records for an entry
    // (64-bit, zip64 sizes included).
    std::uint64_t RecordedSize(std::int64_t AIndex) const;

    // The central directory's record of an entry; raises EZipException when
    // it cannot be read.
    TZipEntryInfo EntryInfo(std::int64_t AIndex) const;

    // The whole entry, decompressed; raises EZipException when it cannot be
    // read or when it is larger than `maxBytes`.
    QByteArray ReadEntry(std::int64_t AIndex, std::int64_t AMaxBytes) const;

    // Reads an entry piece by piece: each call fills up to `size` bytes and
    // returns how many it gave, 0 at the end, where the CRC has been
    // checked. Raises EZipException when the entry cannot be read (kind
    // Unsupported for an encrypted entry or an unknown method, Crc for a
    // mismatch) or as soon as its data runs past `maxBytes` (kind TooLarge;
    // never more than one byte past it is read).
    class TEntryStream
    {
    public:
        TEntryStream(const TZipArchive &AArchive, std::int64_t AIndex, std::int64_t AMaxBytes);
        ~TEntryStream();
        TEntryStream(const TEntryStream &) = delete;
        TEntryStream &operator=(const TEntryStream &) = delete;
        std::int64_t Read(char *ABuffer, std::int64_t ASize);

    private:
        std::int64_t readDecoded(char *ABuffer, std::int64_t ASize);

        struct zip_file *FFile = nullptr;
        std::unique_ptr<class TDeflate64Decoder> FDeflate64; // method 9 only, over the raw data
        // Stored and deflate64 entries are read raw and their data checked
        // here; libzip checks the deflated ones.
        TEntryCheck FCheck;
    };

private:
    [[noreturn]] void raise(const QString &AWhat) const;

    zip *FArchive = nullptr;
};
