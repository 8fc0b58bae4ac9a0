// Who runs the program and on which computer.
#pragma once

#include <string>

namespace platform {

// The log-on name of the user the process runs as (effective user); empty
// when the system does not know it.
std::string UserName();

// The computer's host name; empty when it cannot be read.
std::string ComputerName();

} // namespace platform
