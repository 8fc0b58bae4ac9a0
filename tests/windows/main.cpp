// The Windows backend's tests: tst_windows_platform [--card E:] [filter]
// Started with --role, the program is a helper of a running test instead.
#include "Check.h"
#include "Fixture.h"

#include <filesystem>
#include <string>

namespace {

std::string utf8(const wchar_t *argument)
{
    const auto text = std::filesystem::path(argument).u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 5 && std::wstring(argv[1]) == L"--role")
        return fixture::RunRole(utf8(argv[2]), utf8(argv[3]), utf8(argv[4]));
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = utf8(argv[i]);
        if (argument == "--card" && i + 1 < argc)
            fixture::SetCardRoot(utf8(argv[++i]));
        else
            filter = argument;
    }
    return check::RunAll(filter);
}
