// The fuzz targets' entry functions. Each takes one input of any bytes and
// runs it through the program's own readers and parsers. The exceptions a
// reader documents for bad input are caught here; a broken promise (a card
// name that is not safe, a decoder that goes on after an error ...) aborts
// with a message on standard error, so that a fuzzer and a test alike see a
// crash. They return 0, as libFuzzer wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using TFuzzEntry = int (*)(const std::uint8_t *AData, std::size_t ASize);

// A whole book file (zip archive) through the book file reader and the
// entry checks of the copy run, and its identifier through the card's
// folder naming.
int FuzzBookReader(const std::uint8_t *AData, std::size_t ASize);
// An XML or HTML document through both metadata head parsers.
int FuzzBookXml(const std::uint8_t *AData, std::size_t ASize);
// A settings file through the settings store; what it loads must load back
// the same from the file it writes.
int FuzzSettingsReader(const std::uint8_t *AData, std::size_t ASize);
// A pattern and arguments of varied kinds through the format expander.
int FuzzFormat(const std::uint8_t *AData, std::size_t ASize);
// A text through the readers of numbers, dates, times, durations and
// Base64, and the text helpers.
int FuzzConversions(const std::uint8_t *AData, std::size_t ASize);
// A mountinfo text and a swap list through their parsers.
int FuzzMountTable(const std::uint8_t *AData, std::size_t ASize);
// Names through the card-name mapping and the book folder path.
int FuzzCardNames(const std::uint8_t *AData, std::size_t ASize);
// A raw Deflate64 stream through the decoder.
int FuzzDeflate64(const std::uint8_t *AData, std::size_t ASize);

struct TFuzzTarget
{
    std::string_view name; // as scripts/fuzz.sh and tests/fuzz-cases/ name it
    TFuzzEntry entry;
};

// Every target, in the order above.
const std::vector<TFuzzTarget> &FuzzTargets();
