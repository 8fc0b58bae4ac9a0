// A build without a notification service: every notification goes to the
// fallback handler, which shows it another way (the program's own message).
#include "Notifications.h"

namespace platform {

struct NotificationService::Impl
{
    FallbackHandler fallback;
};

NotificationService::NotificationService(NotificationOptions)
    : d(std::make_unique<Impl>())
{
}

NotificationService::~NotificationService() = default;

void NotificationService::SetActivationHandler(ActivationHandler) {}

void NotificationService::SetFallbackHandler(FallbackHandler handler)
{
    d->fallback = std::move(handler);
}

void NotificationService::Present(const DesktopNotification &notification)
{
    if (d->fallback)
        d->fallback(notification);
}

void NotificationService::CloseAll() {}

bool NotificationService::IsAvailable()
{
    return false;
}

std::size_t NotificationService::ShownCount() const
{
    return 0;
}

} // namespace platform
