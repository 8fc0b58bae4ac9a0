// A streaming decoder for Deflate64 ("enhanced deflate", zip compression
// method 9): Deflate with a 64 KiB window, length code 285 carrying 16 extra
// bits and distance codes 30 and 31 in use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

// Raised on damaged or truncated compressed data.
class EDeflate64Error : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Decodes a raw Deflate64 stream pulled from a source, piece by piece.
// Memory stays bounded whatever the input: a 128 KiB output window, a 64 KiB
// input buffer and the code tables.
class TDeflate64Decoder
{
public:
    // ASource fills up to ASize bytes of compressed data and returns how many it gave; 0 = no more input.
    using TSource = std::function<std::int64_t(char *ABuffer, std::int64_t ASize)>;

    explicit TDeflate64Decoder(TSource ASource);
    ~TDeflate64Decoder();
    TDeflate64Decoder(const TDeflate64Decoder &) = delete;
    TDeflate64Decoder &operator=(const TDeflate64Decoder &) = delete;

    // Fills up to ASize bytes of decoded data; returns how many, 0 once the final block has ended.
    // Raises EDeflate64Error on invalid data (bad block type, bad code lengths, a distance before the
    // start of output, input ending before the final block ...). After an error every later call
    // raises again.
    std::int64_t Read(char *ABuffer, std::int64_t ASize);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};
