/*
 * Gives the cases temporary folders, whole-file reads and writes, and a second process that holds
 * a resource. Helper creates two named events, starts this program with --role and waits; RunRole
 * in the child takes the lock or file, signals the ready event and holds on until the quit event.
 * Finish signals quit and waits for the child to exit, ending it by force after 30 seconds.
 */
#include "Fixture.h"

#include "Check.h"

#include "FileVersion.h"
#include "SingleInstance.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace fixture {
namespace {

std::string cardRoot;

// Takes the bytes as UTF-8; a path made from a plain string would go through the ANSI code page on
// Windows.
std::wstring wide(const std::string &text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end())).native();
}

// Keeps an argument with spaces in one piece, so the child still sees the five arguments main
// looks for.
std::wstring quoted(const std::wstring &argument)
{
    return L"\"" + argument + L"\"";
}

// unique_ptr calls this for anything but null, so INVALID_HANDLE_VALUE has to be sorted out before
// a handle is stored.
struct HandleCloser
{
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

} // namespace

TempFolder::TempFolder(const std::filesystem::path &in)
{
    static std::atomic<int> counter{0};
    const std::filesystem::path base = in.empty() ? std::filesystem::temp_directory_path() : in;
    m_path = base / ("tellmo-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter));
    // Process ids are reused, so a folder left by an earlier run may bear this name.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::filesystem::path &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write the test file");
}

std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string CardRoot()
{
    return cardRoot;
}

void SetCardRoot(const std::string &drive)
{
    // "E:" becomes "E:\", since a bare "E:" means the current folder on that drive, not its root.
    cardRoot = drive.empty() || drive.back() == '\\' ? drive : drive + "\\";
}

Helper::Helper(const std::string &role, const std::string &argument)
{
    static std::atomic<int> counter{0};
    const std::wstring events = L"tellmo-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                + std::to_wstring(++counter);
    // Both events exist before the child starts, as it only opens them by name. They are
    // manual-reset, so a signal set before the other side waits is not lost.
    const Handle ready(::CreateEventW(nullptr, TRUE, FALSE, (L"Local\\" + events + L"-ready").c_str()));
    Handle quit(::CreateEventW(nullptr, TRUE, FALSE, (L"Local\\" + events + L"-quit").c_str()));
    if (!ready || !quit)
        throw std::runtime_error("cannot make the helper's events");
    std::wstring command = quoted(platform::ExecutableFile().native()) + L" --role " + quoted(wide(role)) + L" "
                           + quoted(wide(argument)) + L" " + quoted(events);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start the helper");
    ::CloseHandle(process.hThread);
    m_process = reinterpret_cast<std::uintptr_t>(process.hProcess);
    // Released only once the process runs; until here a throw lets the unique_ptr close the event.
    m_quit = reinterpret_cast<std::uintptr_t>(quit.release());
    m_id = process.dwProcessId;
    HANDLE waits[] = {ready.get(), process.hProcess};
    // Waiting on the process too means a child that exits early ends the wait at once. Index 0 is
    // the ready event, so any other result, a timeout included, is a failure.
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, 30000);
    if (woke != WAIT_OBJECT_0) {
        // The destructor does not run when a constructor throws, so the handles are given back
        // here.
        Finish();
        throw std::runtime_error("the helper did not get ready");
    }
}

void Helper::Finish()
{
    if (m_quit) {
        ::SetEvent(reinterpret_cast<HANDLE>(m_quit));
        ::CloseHandle(reinterpret_cast<HANDLE>(m_quit));
        // Zero marks the handle as gone, so the destructor can call Finish again after a case has
        // done so.
        m_quit = 0;
    }
    if (m_process) {
        HANDLE process = reinterpret_cast<HANDLE>(m_process);
        if (::WaitForSingleObject(process, 30000) != WAIT_OBJECT_0)
            ::TerminateProcess(process, 1);
        ::CloseHandle(process);
        m_process = 0;
    }
}

Helper::~Helper()
{
    Finish();
}

int RunRole(const std::string &role, const std::string &argument, const std::string &events)
{
    const Handle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"Local\\" + wide(events) + L"-ready").c_str()));
    const Handle quit(::OpenEventW(SYNCHRONIZE, FALSE, (L"Local\\" + wide(events) + L"-quit").c_str()));
    if (!ready || !quit)
        return 2;
    // Declared outside the branches so that what the role takes stays held until the function
    // returns, after quit is signalled or 60 seconds have passed.
    std::unique_ptr<platform::NamedLock> lock;
    Handle file;
    if (role == "hold-lock") {
        lock = std::make_unique<platform::NamedLock>(argument);
        if (!lock->Held())
            return 3;
    } else if (role == "hold-file") {
        // Others may read, as a browser still writing a download allows.
        const HANDLE opened = ::CreateFileW(wide(argument).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE)
            return 3;
        file.reset(opened);
    } else if (role != "wait") {
        // Leaves without signalling ready, so the parent wakes on the exit of the process.
        return 2;
    }
    ::SetEvent(ready.get());
    ::WaitForSingleObject(quit.get(), 60000);
    return 0;
}

} // namespace fixture
