// Deflate64 ("enhanced deflate", zip method 9): deflate with a 64 KiB
// window, lengths up to 65538 and two more distance codes.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

// Raised on damaged or truncated compressed data.
class EDeflate64Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes a raw Deflate64 stream pulled from a source, piece by piece.
class TDeflate64Decoder
{
public:
    using TSource = std::function<std::int64_t(char *ABuffer, std::int64_t ASize)>;
    explicit TDeflate64Decoder(TSource ASource);
    ~TDeflate64Decoder();
    std::int64_t Read(char *ABuffer, std::int64_t ASize);

private:
    TSource FSource;
};
