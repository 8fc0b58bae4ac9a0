// The kernel's list of swap areas in use (/proc/swaps). TELLMO_SWAPS names
// another file to read instead, so that tests can describe swap areas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

struct SwapEntry
{
    std::string path;    // decoded, e.g. "/dev/sdb2" or "/swapfile"
    bool isFile = false; // a swap file on a file system, not a partition
};

// The path of the swap list: $TELLMO_SWAPS, or /proc/swaps.
std::string SwapTablePath();

// Every swap area in use. A list that cannot be read (a kernel built
// without swap has none) gives no swap areas.
std::vector<SwapEntry> ReadSwapTable();

// The records of a /proc/swaps text: the heading and lines that do not
// name an absolute path are passed over.
std::vector<SwapEntry> ParseSwaps(std::string_view text);

} // namespace platform::detail
