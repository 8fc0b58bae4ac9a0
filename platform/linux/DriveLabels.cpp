#include "DriveLabels.h"

#include "UDisks2Client.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace platform::detail {
namespace {

namespace fs = std::filesystem;

// The window waits for the label of a new card: the disk service answers
// within milliseconds when it runs, and a service that does not answer in
// time leaves the card with the name from the links or its folder.
constexpr int kLabelTimeoutMs = 500;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlockDevice(const fs::path &path, unsigned int major, unsigned int minor)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == makedev(major, minor);
}

// The labels the disk service knows for the given device numbers; empty
// when it cannot be asked in time. It is not started for this: a system
// without it has the links.
std::map<std::uint64_t, std::string> diskServiceLabels(const std::set<std::uint64_t> &numbers)
{
    std::map<std::uint64_t, std::string> labels;
    // The bus needs Qt's application object (a benchmark may have none).
    if (QCoreApplication::instance() == nullptr)
        return labels;
    try {
        const UDisks2Client client;
        for (const UDisks2Block &block : client.snapshot(kLabelTimeoutMs, false).blocks) {
            if (numbers.contains(block.deviceNumber) && block.hasFilesystem && !block.idLabel.isEmpty())
                labels[block.deviceNumber] = block.idLabel.toStdString();
        }
    } catch (const std::exception &) {
        // No bus or no service: the links and folder names stand in.
    }
    return labels;
}

std::string folderName(const std::string &root)
{
    return fs::path(root).parent_path().filename().string();
}

using CardKey = std::tuple<unsigned int, unsigned int, std::string>; // major, minor, root

CardKey keyOf(const DriveInfo &drive)
{
    return {drive.major, drive.minor, drive.root};
}

} // namespace

std::string DevDiskRoot()
{
    const char *custom = std::getenv("TELLMO_DEV_DISK");
    if (custom != nullptr && *custom != '\0')
        return custom;
    return "/dev/disk";
}

std::string DecodeUdevName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = hexValue(name[i + 2]);
            const int low = hexValue(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

std::string LabelFromLinks(const std::string &devDisk, const std::string &source, unsigned int major,
                           unsigned int minor)
{
    const fs::path folder = fs::path(devDisk) / "by-label";
    const fs::path devRoot = fs::path(devDisk).lexically_normal().parent_path();
    const fs::path wanted = fs::path(source).lexically_normal();
    std::error_code error;
    std::vector<fs::path> links;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        links.push_back(it->path());
    // Two links naming one device (a label changed while udev caught up):
    // the same answer every time.
    std::sort(links.begin(), links.end());
    for (const fs::path &link : links) {
        const fs::path target = fs::read_symlink(link, error);
        if (error)
            continue;
        const fs::path resolved = (target.is_absolute() ? target : folder / target).lexically_normal();
        // Under a stand-in folder the target lies beside it, where /dev is.
        fs::path asDev = resolved;
        const fs::path inDev = resolved.lexically_relative(devRoot);
        if (!inDev.empty() && *inDev.begin() != "..")
            asDev = fs::path("/dev") / inDev;
        if (asDev == wanted || resolved == wanted || isBlockDevice(resolved, major, minor))
            return DecodeUdevName(link.filename().string());
    }
    return {};
}

void FillCardLabels(std::vector<DriveInfo> &drives)
{
    static std::mutex lock;
    static std::map<CardKey, std::string> known;

    std::set<CardKey> mounted;
    for (const DriveInfo &drive : drives) {
        if (drive.removable)
            mounted.insert(keyOf(drive));
    }
    std::set<std::uint64_t> missing;
    {
        const std::lock_guard guard(lock);
        std::erase_if(known, [&](const auto &entry) { return !mounted.contains(entry.first); });
        for (const DriveInfo &drive : drives) {
            if (drive.removable && !known.contains(keyOf(drive)))
                missing.insert(makedev(drive.major, drive.minor));
        }
    }

    std::map<CardKey, std::string> found;
    if (!missing.empty()) {
        const auto serviceLabels = diskServiceLabels(missing);
        const std::string devDisk = DevDiskRoot();
        for (const DriveInfo &drive : drives) {
            if (!drive.removable || !missing.contains(makedev(drive.major, drive.minor)))
                continue;
            std::string label;
            if (const auto it = serviceLabels.find(makedev(drive.major, drive.minor)); it != serviceLabels.end())
                label = it->second;
            if (label.empty())
                label = LabelFromLinks(devDisk, drive.source, drive.major, drive.minor);
            if (label.empty())
                label = folderName(drive.root);
            found.emplace(keyOf(drive), std::move(label));
        }
    }

    const std::lock_guard guard(lock);
    for (auto &[key, label] : found)
        known.try_emplace(key, std::move(label));
    for (DriveInfo &drive : drives) {
        if (!drive.removable)
            continue;
        const auto it = known.find(keyOf(drive));
        drive.label = it != known.end() ? it->second : folderName(drive.root);
    }
}

} // namespace platform::detail
