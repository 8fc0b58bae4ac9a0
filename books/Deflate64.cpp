#include "Deflate64.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

std::string text(const char *ASource)
{
    return QCoreApplication::translate("Deflate64", ASource).toStdString();
}

// AWhat is a source text marked with QT_TRANSLATE_NOOP("Deflate64", ...).
[[noreturn]] void fail(const char *AWhat)
{
    throw EDeflate64Error(text(QT_TRANSLATE_NOOP("Deflate64", "Den komprimerade filen är skadad: ")) + text(AWhat));
}

[[noreturn]] void failTruncated()
{
    fail(QT_TRANSLATE_NOOP("Deflate64", "data tar slut före sista blocket"));
}

constexpr int MaxCodeLength = 15;
constexpr int MaxLengthSymbols = 288; // 286 and 287 have codes but never a meaning
constexpr int MaxDistanceSymbols = 32;
constexpr int CodeLengthSymbols = 19;
constexpr int EndOfBlock = 256;
constexpr int LastLengthSymbol = 285;

// Lengths for symbols 257..285; 285 is 3 plus 16 extra bits (lengths up to 65538).
constexpr std::array<std::uint32_t, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Distances for symbols 0..31; 31 with all 14 extra bits set reaches 65536.
constexpr std::array<std::uint32_t, MaxDistanceSymbols> DistanceBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, MaxDistanceSymbols> DistanceExtra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                                        4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                                        10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block header lists the code length code's lengths.
constexpr std::array<std::uint8_t, CodeLengthSymbols> CodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

// Compressed bytes pulled from the source in chunks, and a bit buffer over
// them that hands out bits least significant first.
class TBitInput
{
public:
    explicit TBitInput(TDeflate64Decoder::TSource ASource)
        : FSource(std::move(ASource))
        , FBuffer(ChunkSize)
    {
    }

    // Tops the bit buffer up to at least 56 bits; fewer only at the end of the input.
    void Refill()
    {
        if (FEnd - FPos >= 8) {
            std::uint64_t word = 0;
            for (int i = 7; i >= 0; --i)
                word = (word << 8) | FBuffer[FPos + std::size_t(i)];
            FBits |= word << FCount;
            const int bytes = (63 - FCount) >> 3;
            FPos += std::size_t(bytes);
            FCount += bytes * 8;
            // Only whole bytes count; the rest of the word is loaded again next time.
            FBits &= (std::uint64_t(1) << FCount) - 1;
            return;
        }
        while (FCount <= 56) {
            if (FPos == FEnd && !fill())
                return;
            FBits |= std::uint64_t(FBuffer[FPos++]) << FCount;
            FCount += 8;
        }
    }

    int Available() const { return FCount; }

    // The next ACount bits without using them; missing bits read as zeros.
    std::uint32_t Peek(int ACount) const { return std::uint32_t(FBits & ((std::uint64_t(1) << ACount) - 1)); }

    void Drop(int ACount)
    {
        if (ACount > FCount)
            failTruncated();
        FBits >>= ACount;
        FCount -= ACount;
    }

    // The next ACount bits (at most 32); the buffer must have been refilled.
    std::uint32_t Take(int ACount)
    {
        const std::uint32_t value = Peek(ACount);
        Drop(ACount);
        return value;
    }

    void AlignToByte() { Drop(FCount & 7); }

    // Copies up to ADest.size() whole bytes (the input must be at a byte
    // boundary) and returns how many, at least one.
    std::size_t TakeBytes(std::span<unsigned char> ADest)
    {
        std::size_t n = 0;
        while (FCount >= 8 && n < ADest.size())
            ADest[n++] = static_cast<unsigned char>(Take(8));
        if (n > 0)
            return n;
        if (FPos == FEnd && !fill())
            failTruncated();
        n = std::min(ADest.size(), FEnd - FPos);
        std::memcpy(ADest.data(), FBuffer.data() + FPos, n);
        FPos += n;
        return n;
    }

private:
    static constexpr std::size_t ChunkSize = 64 * 1024;

    bool fill()
    {
        if (FInputEnded)
            return false;
        const std::int64_t n = FSource(reinterpret_cast<char *>(FBuffer.data()), std::int64_t(FBuffer.size()));
        if (n < 0 || n > std::int64_t(FBuffer.size()))
            throw EDeflate64Error(text(QT_TRANSLATE_NOOP("Deflate64", "Den komprimerade filen kunde inte läsas")));
        if (n == 0) {
            FInputEnded = true;
            return false;
        }
        FPos = 0;
        FEnd = std::size_t(n);
        return true;
    }

    TDeflate64Decoder::TSource FSource;
    std::vector<unsigned char> FBuffer;
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    bool FInputEnded = false;
    std::uint64_t FBits = 0; // bits above FCount are always zero
    int FCount = 0;
};

// A canonical Huffman code: a lookup table indexed by the next FastBits
// input bits for the short codes, a bit-by-bit walk for the longer ones.
class THuffmanCode
{
public:
    // Raises when the lengths give more codes than fit (an over-subscribed
    // set). An incomplete set is accepted; its unused codes fail on decoding.
    void Build(std::span<const std::uint8_t> ALengths)
    {
        FCounts.fill(0);
        for (const std::uint8_t length : ALengths)
            ++FCounts[length];
        FCounts[0] = 0;
        int left = 1;
        for (int length = 1; length <= MaxCodeLength; ++length) {
            left = (left << 1) - FCounts[std::size_t(length)];
            if (left < 0)
                fail(QT_TRANSLATE_NOOP("Deflate64", "ogiltiga kodlängder"));
        }

        std::array<std::uint16_t, MaxCodeLength + 2> offsets{};
        for (int length = 1; length <= MaxCodeLength; ++length)
            offsets[std::size_t(length) + 1] = std::uint16_t(offsets[std::size_t(length)]
                                                             + FCounts[std::size_t(length)]);
        for (std::size_t symbol = 0; symbol < ALengths.size(); ++symbol)
            if (ALengths[symbol] != 0)
                FSymbols[offsets[ALengths[symbol]]++] = std::uint16_t(symbol);

        FFast.fill(0);
        std::uint32_t code = 0;
        std::size_t index = 0;
        for (int length = 1; length <= FastBits; ++length, code <<= 1) {
            for (int k = 0; k < FCounts[std::size_t(length)]; ++k, ++code) {
                const std::uint16_t entry = std::uint16_t(FSymbols[index++] << 4 | length);
                for (std::uint32_t i = reversed(code, length); i < FFast.size(); i += 1u << length)
                    FFast[i] = entry;
            }
        }
    }

    // Decodes one symbol; the input must have been refilled.
    int Decode(TBitInput &AInput) const
    {
        const std::uint16_t entry = FFast[AInput.Peek(FastBits)];
        if (entry != 0) {
            AInput.Drop(entry & 15);
            return entry >> 4;
        }
        return decodeLong(AInput);
    }

private:
    static constexpr int FastBits = 10;

    static std::uint32_t reversed(std::uint32_t ACode, int ALength)
    {
        std::uint32_t out = 0;
        for (int i = 0; i < ALength; ++i, ACode >>= 1)
            out = (out << 1) | (ACode & 1);
        return out;
    }

    // Codes are sent most significant bit first: walk them one length at a time.
    int decodeLong(TBitInput &AInput) const
    {
        const std::uint32_t bits = AInput.Peek(MaxCodeLength);
        std::int32_t code = 0;
        std::int32_t first = 0;
        std::int32_t index = 0;
        for (int length = 1; length <= MaxCodeLength; ++length) {
            code |= std::int32_t((bits >> (length - 1)) & 1);
            const std::int32_t count = FCounts[std::size_t(length)];
            if (code - first < count) {
                AInput.Drop(length);
                return FSymbols[std::size_t(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        if (AInput.Available() < MaxCodeLength)
            failTruncated();
        fail(QT_TRANSLATE_NOOP("Deflate64", "ogiltig kod"));
    }

    std::array<std::uint16_t, 1 << FastBits> FFast{}; // symbol << 4 | length; 0: not a short code
    std::array<std::uint16_t, MaxCodeLength + 1> FCounts{};
    std::array<std::uint16_t, MaxLengthSymbols> FSymbols{}; // by code length, then by symbol
};

// Decoded bytes: the last 64 KiB are the history matches copy from, and the
// ones not yet handed out wait here too.
class TWindow
{
public:
    TWindow()
        : FData(Size)
    {
    }

    std::size_t Space() const { return Size - std::size_t(FWritten - FDelivered); }
    std::uint64_t Written() const { return FWritten; }

    void Put(unsigned char AByte) { FData[FWritten++ & Mask] = AByte; }

    // Room for raw bytes in one piece; Commit says how much of it was used.
    std::span<unsigned char> Free()
    {
        const std::size_t at = FWritten & Mask;
        return {FData.data() + at, std::min(Space(), Size - at)};
    }
    void Commit(std::size_t ACount) { FWritten += ACount; }

    // Repeats ALength bytes from ADistance back (at most Written()) as far
    // as there is room; returns how many were written.
    std::uint32_t Copy(std::uint32_t ADistance, std::uint32_t ALength)
    {
        const auto total = std::uint32_t(std::min<std::size_t>(ALength, Space()));
        unsigned char *const data = FData.data();
        for (std::uint32_t left = total; left > 0;) {
            const std::size_t from = (FWritten - ADistance) & Mask;
            const std::size_t to = FWritten & Mask;
            const std::size_t run = std::min({std::size_t(left), Size - from, Size - to});
            if (ADistance >= run) {
                std::memcpy(data + to, data + from, run);
            } else {
                // The copy reads bytes it has just written: a repeating pattern.
                for (std::size_t i = 0; i < run; ++i)
                    data[to + i] = data[from + i];
            }
            FWritten += run;
            left -= std::uint32_t(run);
        }
        return total;
    }

    // Hands out up to ASize decoded bytes; returns how many.
    std::size_t Deliver(char *ABuffer, std::size_t ASize)
    {
        const std::size_t n = std::min(ASize, std::size_t(FWritten - FDelivered));
        const std::size_t at = FDelivered & Mask;
        const std::size_t first = std::min(n, Size - at);
        std::memcpy(ABuffer, FData.data() + at, first);
        std::memcpy(ABuffer + first, FData.data(), n - first);
        FDelivered += n;
        return n;
    }

private:
    // Twice the longest distance, so a whole window of output can wait to be
    // handed out while the history behind it stays intact.
    static constexpr std::size_t Size = 128 * 1024;
    static constexpr std::size_t Mask = Size - 1;

    std::vector<unsigned char> FData;
    std::uint64_t FWritten = 0;
    std::uint64_t FDelivered = 0;
};

} // namespace

class TDeflate64Decoder::TImpl
{
public:
    explicit TImpl(TSource ASource)
        : FInput(std::move(ASource))
    {
    }

    std::int64_t Read(char *ABuffer, std::int64_t ASize)
    {
        if (FFailed)
            throw EDeflate64Error(text(QT_TRANSLATE_NOOP("Deflate64", "Den komprimerade filen är skadad")));
        try {
            std::size_t total = 0;
            const auto size = std::size_t(std::max<std::int64_t>(ASize, 0));
            while (total < size) {
                total += FWindow.Deliver(ABuffer + total, size - total);
                if (total == size || FState == TState::Done)
                    break;
                produce();
            }
            return std::int64_t(total);
        } catch (...) {
            // The position in the stream is lost: nothing after this can be trusted.
            FFailed = true;
            throw;
        }
    }

private:
    enum class TState { BlockHeader, Stored, Coded, Done };

    // Decodes until the window is full or the final block has ended.
    void produce()
    {
        while (FWindow.Space() > 0) {
            switch (FState) {
            case TState::BlockHeader:
                readBlockHeader();
                break;
            case TState::Stored:
                copyStored();
                break;
            case TState::Coded:
                decodeCoded();
                break;
            case TState::Done:
                return;
            }
        }
    }

    void readBlockHeader()
    {
        FInput.Refill();
        FFinalBlock = FInput.Take(1) != 0;
        switch (FInput.Take(2)) {
        case 0:
            FInput.AlignToByte();
            FInput.Refill();
            FStoredLeft = FInput.Take(16);
            if (FInput.Take(16) != (~FStoredLeft & 0xFFFF))
                fail(QT_TRANSLATE_NOOP("Deflate64", "längden på ett okomprimerat block stämmer inte"));
            FState = TState::Stored;
            break;
        case 1:
            buildFixedCodes();
            FState = TState::Coded;
            break;
        case 2:
            readDynamicCodes();
            FState = TState::Coded;
            break;
        default:
            fail(QT_TRANSLATE_NOOP("Deflate64", "ogiltig blocktyp"));
        }
    }

    void endBlock() { FState = FFinalBlock ? TState::Done : TState::BlockHeader; }

    void copyStored()
    {
        while (FStoredLeft > 0 && FWindow.Space() > 0) {
            const std::span<unsigned char> free = FWindow.Free();
            const std::size_t n = FInput.TakeBytes(free.first(std::min<std::size_t>(free.size(), FStoredLeft)));
            FWindow.Commit(n);
            FStoredLeft -= std::uint32_t(n);
        }
        if (FStoredLeft == 0)
            endBlock();
    }

    void buildFixedCodes()
    {
        std::array<std::uint8_t, MaxLengthSymbols> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        FLengthCode.Build(lengths);
        std::array<std::uint8_t, MaxDistanceSymbols> distances;
        distances.fill(5);
        FDistanceCode.Build(distances);
    }

    void readDynamicCodes()
    {
        FInput.Refill();
        const std::uint32_t lengthCount = FInput.Take(5) + 257;
        const std::uint32_t distanceCount = FInput.Take(5) + 1;
        const std::uint32_t codeLengthCount = FInput.Take(4) + 4;

        std::array<std::uint8_t, CodeLengthSymbols> codeLengths{};
        for (std::uint32_t i = 0; i < codeLengthCount; ++i) {
            FInput.Refill();
            codeLengths[CodeLengthOrder[i]] = std::uint8_t(FInput.Take(3));
        }
        FCodeLengthCode.Build(codeLengths);

        // Length and distance code lengths form one sequence: a repeat may run across both.
        std::array<std::uint8_t, MaxLengthSymbols + MaxDistanceSymbols> lengths{};
        const std::uint32_t total = lengthCount + distanceCount;
        for (std::uint32_t i = 0; i < total;) {
            FInput.Refill();
            const int symbol = FCodeLengthCode.Decode(FInput);
            if (symbol < 16) {
                lengths[i++] = std::uint8_t(symbol);
                continue;
            }
            std::uint8_t value = 0;
            std::uint32_t repeat = 0;
            if (symbol == 16) {
                if (i == 0)
                    fail(QT_TRANSLATE_NOOP("Deflate64", "ogiltiga kodlängder"));
                value = lengths[i - 1];
                repeat = 3 + FInput.Take(2);
            } else if (symbol == 17) {
                repeat = 3 + FInput.Take(3);
            } else {
                repeat = 11 + FInput.Take(7);
            }
            if (repeat > total - i)
                fail(QT_TRANSLATE_NOOP("Deflate64", "ogiltiga kodlängder"));
            std::fill_n(lengths.begin() + i, repeat, value);
            i += repeat;
        }
        if (lengths[EndOfBlock] == 0)
            fail(QT_TRANSLATE_NOOP("Deflate64", "ett block saknar slutkod"));
        FLengthCode.Build(std::span(lengths).first(lengthCount));
        FDistanceCode.Build(std::span(lengths).subspan(lengthCount, distanceCount));
    }

    void decodeCoded()
    {
        if (FMatchLeft > 0) {
            FMatchLeft -= FWindow.Copy(FMatchDistance, FMatchLeft);
            if (FMatchLeft > 0)
                return;
        }
        while (FWindow.Space() > 0) {
            FInput.Refill();
            const int symbol = FLengthCode.Decode(FInput);
            if (symbol < EndOfBlock) {
                FWindow.Put(static_cast<unsigned char>(symbol));
                continue;
            }
            if (symbol == EndOfBlock) {
                endBlock();
                return;
            }
            if (symbol > LastLengthSymbol)
                fail(QT_TRANSLATE_NOOP("Deflate64", "ogiltig längdkod"));
            const auto lengthIndex = std::size_t(symbol - EndOfBlock - 1);
            const std::uint32_t length = LengthBase[lengthIndex] + FInput.Take(LengthExtra[lengthIndex]);
            FInput.Refill();
            const auto distanceSymbol = std::size_t(FDistanceCode.Decode(FInput));
            const std::uint32_t distance = DistanceBase[distanceSymbol] + FInput.Take(DistanceExtra[distanceSymbol]);
            if (distance > FWindow.Written())
                fail(QT_TRANSLATE_NOOP("Deflate64", "ett avstånd pekar före början av filen"));
            const std::uint32_t copied = FWindow.Copy(distance, length);
            if (copied < length) {
                FMatchLeft = length - copied;
                FMatchDistance = distance;
                return;
            }
        }
    }

    TBitInput FInput;
    TWindow FWindow;
    THuffmanCode FLengthCode;
    THuffmanCode FDistanceCode;
    THuffmanCode FCodeLengthCode;
    TState FState = TState::BlockHeader;
    bool FFinalBlock = false;
    bool FFailed = false;
    std::uint32_t FStoredLeft = 0;
    std::uint32_t FMatchLeft = 0; // a match cut short by a full window
    std::uint32_t FMatchDistance = 0;
};

TDeflate64Decoder::TDeflate64Decoder(TSource ASource)
    : FImpl(std::make_unique<TImpl>(std::move(ASource)))
{
}

TDeflate64Decoder::~TDeflate64Decoder() = default;

std::int64_t TDeflate64Decoder::Read(char *ABuffer, std::int64_t ASize)
{
    return FImpl->Read(ABuffer, ASize);
}
