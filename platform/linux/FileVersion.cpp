/*
 * Reads a program's version from a note stored in its ELF file, without running it. FileVersion
 * opens the file with ElfReader, looks for note areas through the program headers and then through
 * the section headers, and passes the text it finds through normalisedVersion. Both searches hand
 * each area to readArea, which loads it for findVersionNote. Offsets and sizes come from the file,
 * so they are checked against its size or the area's before use, and a failure ends as an empty
 * string.
 */
#include "FileVersion.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace platform {
namespace {

constexpr std::uint32_t kVersionNoteType = 1;
// sizeof counts the closing NUL, giving 7, just as the note's own name size does.
constexpr char kVersionNoteOwner[] = "Tellmo";
constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kShtNote = 7;
// No honest note area comes near this; larger ones are not read.
constexpr std::uint64_t kMaxNoteArea = 1u << 20;

// An ELF file read through its own byte order and word size.
class ElfReader
{
public:
    // Each early return leaves m_valid false, which the caller must check before using the other
    // methods. Byte 4 of the header gives the word size (1 for 32 bits, 2 for 64) and byte 5 the
    // byte order (1 for little-endian, 2 for big-endian).
    explicit ElfReader(const std::filesystem::path &path)
        : m_in(path, std::ios::binary)
    {
        std::error_code ec;
        m_size = std::filesystem::file_size(path, ec);
        if (ec || !m_in)
            return;
        std::array<unsigned char, 16> ident{};
        if (!read(0, ident.data(), ident.size()))
            return;
        if (std::memcmp(ident.data(),
                        "\x7f"
                        "ELF",
                        4)
            != 0)
            return;
        if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
            return;
        m_is64 = ident[4] == 2;
        m_little = ident[5] == 1;
        m_valid = true;
    }

    bool valid() const { return m_valid; }
    bool is64() const { return m_is64; }
    std::uint64_t size() const { return m_size; }

    bool read(std::uint64_t offset, void *out, std::uint64_t count)
    {
        // Compared by subtraction, because offset + count could wrap around with values taken from
        // a damaged file.
        if (offset > m_size || count > m_size - offset)
            return false;
        // A short read leaves the stream in a failed state, in which later reads would fail too.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char *>(out), static_cast<std::streamsize>(count));
        return static_cast<std::uint64_t>(m_in.gcount()) == count;
    }

    // Reads an unsigned number of at most 8 bytes, the size of the buffer; empty if it reaches
    // past the end of the file.
    std::optional<std::uint64_t> word(std::uint64_t offset, int bytes)
    {
        std::array<unsigned char, 8> raw{};
        if (!read(offset, raw.data(), static_cast<std::uint64_t>(bytes)))
            return std::nullopt;
        return decode(raw.data(), bytes);
    }

    std::uint64_t decode(const unsigned char *raw, int bytes) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // The bytes 34 12 give 0x1234 in a little-endian file and 0x3412 in a big-endian one.
            const int shift = m_little ? 8 * i : 8 * (bytes - 1 - i);
            value |= static_cast<std::uint64_t>(raw[i]) << shift;
        }
        return value;
    }

private:
    std::ifstream m_in;
    std::uint64_t m_size = 0;
    bool m_valid = false;
    bool m_is64 = false;
    bool m_little = true;
};

std::uint64_t alignUp(std::uint64_t value, std::uint64_t align)
{
    return (value + align - 1) / align * align;
}

// The text of our version note inside one note area, if it holds one.
std::optional<std::string> findVersionNote(const ElfReader &elf, const std::vector<unsigned char> &area,
                                           std::uint64_t align)
{
    // Headers may also give 0 or 1 here; 0 would make alignUp divide by zero.
    if (align != 8)
        align = 4;
    std::uint64_t pos = 0;
    // A note starts with three 4-byte numbers: name size, descriptor size and type.
    while (pos + 12 <= area.size()) {
        const std::uint64_t namesz = elf.decode(area.data() + pos, 4);
        const std::uint64_t descsz = elf.decode(area.data() + pos + 4, 4);
        const std::uint64_t type = elf.decode(area.data() + pos + 8, 4);
        const std::uint64_t nameAt = pos + 12;
        // With a 7-byte name in the first note, the name ends at 19 and the descriptor starts at
        // 20 (24 with an alignment of 8).
        const std::uint64_t descAt = alignUp(nameAt + namesz, align);
        const std::uint64_t next = alignUp(descAt + descsz, align);
        // The name ends at or before descAt, so this check covers it as well. The padding after
        // the last descriptor may be absent: next then lies past the area and the loop ends.
        if (descAt > area.size() || descsz > area.size() - descAt)
            return std::nullopt;
        // Drops the closing NUL; an empty name must not wrap around to a huge length.
        const std::string name(reinterpret_cast<const char *>(area.data() + nameAt), namesz > 0 ? namesz - 1 : 0);
        if (type == kVersionNoteType && namesz == sizeof(kVersionNoteOwner) && name == kVersionNoteOwner) {
            const char *desc = reinterpret_cast<const char *>(area.data() + descAt);
            // The descriptor may be padded with NULs or have none at all, so the text ends at the
            // first NUL or at descsz.
            return std::string(desc, strnlen(desc, descsz));
        }
        if (next <= pos)
            return std::nullopt;
        pos = next;
    }
    return std::nullopt;
}

std::optional<std::string> readArea(ElfReader &elf, std::uint64_t offset, std::uint64_t size, std::uint64_t align)
{
    // Checked before the allocation below, since the size is whatever the file claims.
    if (size == 0 || size > kMaxNoteArea)
        return std::nullopt;
    std::vector<unsigned char> area(size);
    if (!elf.read(offset, area.data(), size))
        return std::nullopt;
    return findVersionNote(elf, area, align);
}

std::optional<std::string> versionFromSegments(ElfReader &elf)
{
    const bool w = elf.is64();
    // Field offsets differ between the two ELF classes: w picks the 64-bit one first, then the
    // 32-bit one.
    const auto phoff = elf.word(w ? 32 : 28, w ? 8 : 4);
    const auto phentsize = elf.word(w ? 54 : 42, 2);
    const auto phnum = elf.word(w ? 56 : 44, 2);
    if (!phoff || !phentsize || !phnum || *phoff == 0)
        return std::nullopt;
    for (std::uint64_t i = 0; i < *phnum; ++i) {
        // Steps by the entry size the file states: with a table at 64 and entries of 56 bytes,
        // entry 2 is at 176.
        const std::uint64_t at = *phoff + i * *phentsize;
        const auto type = elf.word(at, 4);
        if (!type || *type != kPtNote)
            continue;
        const auto offset = elf.word(at + (w ? 8 : 4), w ? 8 : 4);
        const auto filesz = elf.word(at + (w ? 32 : 16), w ? 8 : 4);
        const auto align = elf.word(at + (w ? 48 : 28), w ? 8 : 4);
        if (!offset || !filesz || !align)
            continue;
        // An area that is unreadable or holds other notes does not end the search; the next
        // segment is tried.
        if (auto found = readArea(elf, *offset, *filesz, *align))
            return found;
    }
    return std::nullopt;
}

std::optional<std::string> versionFromSections(ElfReader &elf)
{
    const bool w = elf.is64();
    const auto shoff = elf.word(w ? 40 : 32, w ? 8 : 4);
    const auto shentsize = elf.word(w ? 58 : 46, 2);
    const auto shnum = elf.word(w ? 60 : 48, 2);
    if (!shoff || !shentsize || !shnum || *shoff == 0)
        return std::nullopt;
    for (std::uint64_t i = 0; i < *shnum; ++i) {
        const std::uint64_t at = *shoff + i * *shentsize;
        // The type is the second field of a section header, unlike in a program header, where it
        // comes first.
        const auto type = elf.word(at + 4, 4);
        if (!type || *type != kShtNote)
            continue;
        const auto offset = elf.word(at + (w ? 24 : 16), w ? 8 : 4);
        const auto size = elf.word(at + (w ? 32 : 20), w ? 8 : 4);
        const auto align = elf.word(at + (w ? 48 : 32), w ? 8 : 4);
        if (!offset || !size || !align)
            continue;
        if (auto found = readArea(elf, *offset, *size, *align))
            return found;
    }
    return std::nullopt;
}

// "a.b.c.d" with each part a number from 0 to 65535, rewritten without
// leading zeros; empty for anything else.
std::string normalisedVersion(const std::string &text)
{
    std::string result;
    const char *p = text.data();
    const char *end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.')
                return {};
            ++p;
            result += '.';
        }
        unsigned value = 0;
        // from_chars takes no sign or leading space for an unsigned value and reports overflow, so
        // "+1" and "-1" are refused.
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || next == p || value > 0xFFFF)
            return {};
        p = next;
        result += std::to_string(value);
    }
    return p == end ? result : std::string();
}

} // namespace

std::string FileVersion(const std::filesystem::path &path)
{
    ElfReader elf(path);
    if (!elf.valid())
        return {};
    // A file without program headers, such as an object file, can still be read through its
    // sections.
    std::optional<std::string> note = versionFromSegments(elf);
    if (!note)
        note = versionFromSections(elf);
    return note ? normalisedVersion(*note) : std::string();
}

std::filesystem::path ExecutableFile()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace platform
