// Buffers for reads past the computer's cache, which need memory aligned
// as platform::CardFileReader::Alignment says.
#pragma once

#include "CardFiles.h"

#include <cstddef>
#include <memory>
#include <new>

struct TAlignedDelete
{
    void operator()(char *ABuffer) const
    {
        ::operator delete[](ABuffer, std::align_val_t(platform::CardFileReader::Alignment));
    }
};
using TAlignedBuffer = std::unique_ptr<char[], TAlignedDelete>;

inline TAlignedBuffer AlignedBuffer(std::size_t ASize)
{
    return TAlignedBuffer(
        static_cast<char *>(::operator new[](ASize, std::align_val_t(platform::CardFileReader::Alignment))));
}
