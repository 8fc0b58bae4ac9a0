// Hears when the desktop's tray may have come or gone. Whether a tray shows
// the program's icon is asked of the toolkit; the toolkit has no signal for
// its changes, so this says when to ask again.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class TrayHostWatcher
{
public:
    // changed runs on the thread that owns the object, which must run an
    // event loop.
    explicit TrayHostWatcher(std::function<void()> changed);
    ~TrayHostWatcher();

    TrayHostWatcher(const TrayHostWatcher &) = delete;
    TrayHostWatcher &operator=(const TrayHostWatcher &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
