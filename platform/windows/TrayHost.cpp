// The Windows taskbar always has a notification area; the toolkit puts its
// icon back itself after Explorer restarts (TaskbarCreated). Nothing to
// hear, so changed never runs.
#include "TrayHost.h"

namespace platform {

struct TrayHostWatcher::Impl
{};

TrayHostWatcher::TrayHostWatcher(std::function<void()>)
    : d(std::make_unique<Impl>())
{
}

TrayHostWatcher::~TrayHostWatcher() = default;

} // namespace platform
