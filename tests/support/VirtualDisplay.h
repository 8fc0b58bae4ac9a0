// An X server of its own (Xvfb) for a test that must see what the desktop
// sees, such as the window titles the X11 platform composes. Usable before
// the application object exists, so that the application can be made on it.
#pragma once

#include <string>

#include <sys/types.h>

namespace testsupport {

class TVirtualDisplay
{
public:
    // Starts Xvfb on the first free display number and waits until it
    // accepts clients.
    TVirtualDisplay();
    // Stops the server.
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    bool IsValid() const { return !m_name.empty(); }
    // ":<number>", empty when the server did not start.
    const std::string &Name() const { return m_name; }
    // Why it did not start.
    const std::string &Error() const { return m_error; }

    // Points DISPLAY at this server and makes Qt use its X11 platform.
    void UseForQt() const;

private:
    pid_t m_server = -1;
    std::string m_name;
    std::string m_error;
};

} // namespace testsupport
