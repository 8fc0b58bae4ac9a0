// Turns any name into one file name inside a folder of ours.
#pragma once

#include <string>

namespace platform::detail {

// '/', '%' and control characters become %XX, so that no name can reach
// outside its folder and two different names never share a file.
std::string EncodeFileName(const std::string &name);

} // namespace platform::detail
