// Read-only access to a zip archive through libzip: the central directory
// (entry names and recorded sizes) and whole small entries.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

struct zip;

// Raised when an archive cannot be opened or an entry cannot be read; the
// message is libzip's own text (for example "Not a zip archive").
class EZipException : public std::runtime_error
{
public:
    explicit EZipException(const QString &message);
};

class TZipArchive
{
public:
    TZipArchive() = default;
    ~TZipArchive();
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    // Opens the archive read-only; raises EZipException on failure.
    void Open(const QString &fileName);
    void Close();
    bool IsOpen() const { return FArchive != nullptr; }

    std::int64_t EntryCount() const;

    // The index of the entry whose whole stored name equals `name` without
    // regard to ASCII case (a name with a folder in front does not match).
    std::optional<std::int64_t> Locate(const char *name) const;

    // The uncompressed size the central directory records for an entry
    // (64-bit, zip64 sizes included).
    std::uint64_t RecordedSize(std::int64_t index) const;

    // The whole entry, decompressed; raises EZipException when it cannot be
    // read or when it is larger than `maxBytes`.
    QByteArray ReadEntry(std::int64_t index, std::int64_t maxBytes) const;

    // Reads an entry piece by piece: each call fills up to `size` bytes and
    // returns how many it gave, 0 at the end. Raises EZipException when the
    // entry cannot be read or once more than `maxBytes` have been read.
    class TEntryStream
    {
    public:
        TEntryStream(const TZipArchive &archive, std::int64_t index, std::int64_t maxBytes);
        ~TEntryStream();
        TEntryStream(const TEntryStream &) = delete;
        TEntryStream &operator=(const TEntryStream &) = delete;
        std::int64_t Read(char *buffer, std::int64_t size);

    private:
        struct zip_file *FFile = nullptr;
        std::int64_t FLeft;
    };

private:
    [[noreturn]] void raise(const QString &what) const;

    zip *FArchive = nullptr;
};
