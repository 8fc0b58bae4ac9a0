// Desktop notifications: presenting one with an action the user can choose,
// hearing which action was chosen, and withdrawing the ones still shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct DesktopNotification
{
    std::string title;
    std::string body;        // plain text; never read as markup
    std::string action;      // handed back on activation; empty for none
    std::string actionLabel; // the button's caption for action
};

struct NotificationOptions
{
    std::string applicationName; // shown by the desktop as the sender
    std::string iconName;        // an icon of the desktop's icon theme, or a file path
    std::string desktopEntry;    // the .desktop file's name without ".desktop"
    // The bus to talk to; empty for the user's session bus.
    std::string busAddress;
};

// Talks to the desktop's notification service (org.freedesktop.Notifications
// on the session bus on Linux). Everything happens on the thread that owns the
// object, which must run an event loop: the service's answers and the user's
// activations arrive through it.
class NotificationService
{
public:
    // action is the notification's action identifier.
    using ActivationHandler = std::function<void(const std::string &action)>;
    // Called with a notification that the desktop could not present (no
    // service, or the service refused it), so that it is shown another way.
    using FallbackHandler = std::function<void(const DesktopNotification &)>;

    explicit NotificationService(NotificationOptions options);
    ~NotificationService();

    NotificationService(const NotificationService &) = delete;
    NotificationService &operator=(const NotificationService &) = delete;

    void SetActivationHandler(ActivationHandler handler);
    void SetFallbackHandler(FallbackHandler handler);

    // Presents the notification at once. Never throws: a notification that
    // cannot be presented goes to the fallback handler instead (at once when
    // no service is there, later when the service refuses it).
    void Present(const DesktopNotification &notification);

    // Withdraws every notification this object presented that is still
    // shown, waiting briefly for presentations still on their way.
    void CloseAll();

    // Whether a notification service answers right now.
    bool IsAvailable();

    // How many of this object's notifications are shown (as far as known).
    std::size_t ShownCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
