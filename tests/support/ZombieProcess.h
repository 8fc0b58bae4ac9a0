// A child process that has exited but is not reaped yet (a zombie), for the
// tests of the process lists; Linux only. The caller reaps it with waitpid.
#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <fstream>
#include <iterator>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// Forks a child that exits at once, and waits (up to 10 s) until /proc shows
// it as a zombie; returns its id, or -1 when the fork failed.
inline pid_t StartZombie()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    const QDeadlineTimer deadline(10000);
    while (child > 0 && !deadline.hasExpired()) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            break;
        QThread::msleep(5);
    }
    return child;
}

} // namespace testsupport
