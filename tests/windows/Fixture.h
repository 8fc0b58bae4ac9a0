// What the cases share: a temporary folder, the removable drive the test
// script mapped into the Wine prefix, and a second copy of this program in
// a helper role (holding a named lock or an open file) while a case runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

// A fresh folder removed with everything in it when the object goes.
class TempFolder
{
public:
    explicit TempFolder(const std::filesystem::path &in = {});
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::filesystem::path &Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void WriteFile(const std::filesystem::path &path, const std::string &content);
std::string ReadFile(const std::filesystem::path &path);

// The root of the removable drive ("E:\"); empty when none was given.
std::string CardRoot();
void SetCardRoot(const std::string &drive);

// This program started again in a helper role; the role is under way when
// the constructor returns. The helper ends when the object goes.
class Helper
{
public:
    Helper(const std::string &role, const std::string &argument);
    ~Helper();
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    std::uint32_t Id() const { return m_id; }
    // Tells the helper to end and waits until it has.
    void Finish();

private:
    std::uintptr_t m_process = 0;
    std::uintptr_t m_quit = 0;
    std::uint32_t m_id = 0;
};

// Runs a helper role in this process (called from main); the exit code.
int RunRole(const std::string &role, const std::string &argument, const std::string &events);

} // namespace fixture
