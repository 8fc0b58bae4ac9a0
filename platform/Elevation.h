// Starting a program again with administrator rights.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// Starts executable with administrator rights and the given arguments, each
// handed over as it is (no shell is involved). On Linux the start goes
// through pkexec, found on PATH, which asks the user for the password; the
// call returns as soon as the request is under way. Throws std::system_error
// (the system's code and text) when the request cannot be started.
void StartElevated(const std::filesystem::path &executable, const std::vector<std::string> &arguments);

} // namespace platform
