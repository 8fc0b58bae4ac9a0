// Cards mounted through UDisks2, the way a desktop's automounter does.
#include "CardMounting.h"

#include "UDisks2Client.h"

#include <memory>

namespace platform {
namespace {

// Listing runs off the window's thread; mounting may wait for the service
// to check the user's rights.
constexpr int kListTimeoutMs = 5000;
constexpr int kMountTimeoutMs = 30000;

// Turns a failure to reach the service into MountError, so callers have one exception type to
// handle.
std::unique_ptr<detail::UDisks2Client> openClient()
{
    try {
        return std::make_unique<detail::UDisks2Client>();
    } catch (const std::exception &e) {
        throw MountError(e.what());
    }
}

// The block must hold a file system, be marked for automatic mounting and be neither ignored nor a
// system device. Its drive must also be in the snapshot, and either flag is enough there: the
// drive itself can be removed, or just its medium, as with a card in a built-in reader.
bool isCardFileSystem(const detail::UDisks2Block &block, const detail::UDisks2Snapshot &objects)
{
    if (!block.hasFilesystem || !block.hintAuto || block.hintIgnore || block.hintSystem)
        return false;
    const detail::UDisks2Drive *drive = objects.drive(block.drive);
    return drive != nullptr && (drive->removable || drive->mediaRemovable);
}

} // namespace

std::vector<CardFileSystem> ListCardFileSystems()
{
    const auto client = openClient();
    detail::UDisks2Snapshot objects;
    try {
        objects = client->snapshot(kListTimeoutMs);
    } catch (const std::exception &e) {
        throw MountError(e.what());
    }
    std::vector<CardFileSystem> cards;
    for (const detail::UDisks2Block &block : objects.blocks) {
        if (!isCardFileSystem(block, objects))
            continue;
        CardFileSystem card;
        // The id is the service's object path; MountCardFileSystem takes it back unchanged to name
        // the file system to mount.
        card.id = block.path.toStdString();
        card.device = block.device.toStdString();
        card.uuid = block.idUuid.toStdString();
        card.mounted = !block.mountPoints.isEmpty();
        cards.push_back(std::move(card));
    }
    return cards;
}

std::string MountCardFileSystem(const std::string &id)
{
    const auto client = openClient();
    const auto result = client->mount(QString::fromStdString(id), kMountTimeoutMs);
    // The service's refusal comes back as a value, so it is turned into an exception before the
    // mount path is read.
    if (result.error)
        throw MountError(result.error->toStdString());
    return result.mountPath.toStdString();
}

} // namespace platform
