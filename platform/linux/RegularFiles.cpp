#include "RegularFiles.h"

#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Unknown;
}

// ENOTDIR counts as missing too: when "a" is a regular file, nothing can exist at "a/b".
bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Takes the error by value: the caller's errno is read before the Descriptor's close can overwrite
// it.
SmallFile failed(int error)
{
    SmallFile result;
    result.outcome = isMissing(error) ? SmallFile::Outcome::Missing : SmallFile::Outcome::Failed;
    if (result.outcome == SmallFile::Outcome::Missing)
        result.kind = FileKind::Missing;
    result.error = std::error_code(error, std::generic_category());
    return result;
}

// The outcome for a file of this type and size, before it is read.
bool refused(SmallFile &result, const struct stat &st, std::uintmax_t maxBytes)
{
    result.kind = kindOf(st.st_mode);
    if (result.kind != FileKind::Regular) {
        result.outcome = SmallFile::Outcome::NotRegular;
        return true;
    }
    result.size = static_cast<std::uintmax_t>(st.st_size);
    // A size equal to maxBytes still passes.
    if (result.size > maxBytes) {
        result.outcome = SmallFile::Outcome::TooLarge;
        return true;
    }
    return false;
}

} // namespace

FileKind KindOfFile(const std::filesystem::path &path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return isMissing(errno) ? FileKind::Missing : FileKind::Unknown;
    return kindOf(st.st_mode);
}

SmallFile ReadSmallRegularFile(const std::filesystem::path &path, std::uintmax_t maxBytes)
{
    SmallFile result;
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return failed(errno);
    if (refused(result, st, maxBytes))
        return result;

    // O_NONBLOCK: a FIFO put in the file's place since the stat never makes
    // the open wait for a writer; fstat then refuses it unread.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return failed(errno);
    if (::fstat(fd.get(), &st) != 0)
        return failed(errno);
    if (refused(result, st, maxBytes))
        return result;

    // One byte beyond the limit tells a file that grew meanwhile.
    const std::uintmax_t limit = maxBytes < UINTMAX_MAX ? maxBytes + 1 : maxBytes;
    std::string content;
    content.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(limit, result.size + 1)));
    std::size_t total = 0;
    for (;;) {
        if (total == content.size()) {
            if (content.size() >= limit)
                break;
            content.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(limit, content.size() * 2 + 4096)));
        }
        const ssize_t n = ::read(fd.get(), content.data() + total, content.size() - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    content.resize(total);
    result.size = total;
    if (total > maxBytes) {
        result.outcome = SmallFile::Outcome::TooLarge;
        return result;
    }
    result.content = std::move(content);
    result.outcome = SmallFile::Outcome::Read;
    return result;
}

} // namespace platform
