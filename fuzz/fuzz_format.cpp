/*
 * Hands each libFuzzer input to FuzzFormat and returns its result.
 */
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    return FuzzFormat(AData, ASize);
}
