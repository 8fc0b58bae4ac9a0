/*
 * Starts Xvfb as a child process and learns its display number over a pipe. The constructor
 * returns once a number has arrived or the start has failed, leaving either a name or an error.
 * The process id decides the cleanup: the destructor ends and reaps the server only when it is
 * positive. UseForQt() changes the environment of the whole process, so it has to come before the
 * application object.
 */
#include "VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr int kDisplayFd = 3;
constexpr int kStartTimeoutMs = 30000;

} // namespace

TVirtualDisplay::TVirtualDisplay()
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Xvfb writes the display number it chose to descriptor 3 once it
    // accepts clients; its chatter goes nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends close on exec; the duplicate on descriptor 3 does not, so it is the one Xvfb
    // keeps.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char *const argv[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                                "1600x1000x24", "-nolisten",  "tcp", "-noreset", nullptr};
    const int spawned = ::posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        m_server = -1;
        m_error = std::string("Xvfb did not start: ") + std::strerror(spawned);
        ::close(pipeFds[0]);
        return;
    }
    std::string number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&ready, 1, kStartTimeoutMs) > 0) {
        char buffer[32];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        // Zero is end of file: the server exited before a full line, and the parent has closed its
        // own write end.
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty())
        m_error = "Xvfb gave no display number";
    else
        m_name = ":" + number;
}

TVirtualDisplay::~TVirtualDisplay()
{
    // -1 marks a server that never ran; kill() with -1 would signal every process it may reach.
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }
}

void TVirtualDisplay::UseForQt() const
{
    ::setenv("DISPLAY", m_name.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace testsupport
