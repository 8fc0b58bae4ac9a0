// A named lock held for the life of its owner, whose creation tells whether
// another holder of the same name exists: the test for a running copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

class NamedLock
{
public:
    // Takes the lock called name. Never blocks: when another process (or
    // another NamedLock of this process) holds it, the lock is not taken and
    // AlreadyExisted() is true. A holder that ended, however it ended, no
    // longer holds it. When the lock cannot be created at all, nobody is
    // known to hold it: Held() and AlreadyExisted() are both false and
    // Problem() says why.
    explicit NamedLock(const std::string &name);
    ~NamedLock();

    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

    bool AlreadyExisted() const { return m_alreadyExisted; }
    bool Held() const { return m_fd >= 0; }
    // Why the lock could not be created (the file and the system's reason);
    // empty when it was taken or another holder has it.
    const std::string &Problem() const { return m_problem; }

    // Gives the lock up before the object goes.
    void Release();

    // The file that stands for the lock called name.
    static std::filesystem::path LockFile(const std::string &name);

private:
    // A descriptor on Linux, the mutex HANDLE on Windows; -1 when not held.
    std::intptr_t m_fd = -1;
    bool m_alreadyExisted = false;
    std::string m_problem;
};

} // namespace platform
