#include "Deflate64.h"

TDeflate64Decoder::TDeflate64Decoder(TSource ASource)
    : FSource(std::move(ASource))
{
}

TDeflate64Decoder::~TDeflate64Decoder() = default;

std::int64_t TDeflate64Decoder::Read(char *, std::int64_t)
{
    throw EDeflate64Error("not yet");
}
