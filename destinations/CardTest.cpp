/*
 * Fills a card's free space with data that can be computed again from a seed and an offset, then
 * reads it back and counts what matches. TCardTest::Run takes the card and hands its free space to
 * a TTester, which writes all files before it reads the first, so that late data landing on early
 * data shows. Write leaves in FLengths and FResult.tested what the card took, and ReadBack judges
 * just that. A failed write raises ECopyError, while an unreadable file counts as bad unless the
 * card is gone. The other functions turn results and times into text.
 */
#include "CardTest.h"

#include "AlignedBuffer.h"
#include "CardFiles.h"
#include "CardRun.h"
#include "CardStaging.h"
#include "DestinationErrors.h"

#include "rUtils.h"

#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Written and read in blocks that keep the card streaming; compared in
// sectors, so a bad sector costs only itself.
constexpr std::size_t kBlockSize = std::size_t(1) << 20;
constexpr std::size_t kSector = 4096;
const std::string kFolder = "cardtest";

// Each step can be undone (an addition, xors with a shifted self, products with odd numbers), so
// different inputs give different outputs: no two sectors of one test start from the same value.
std::uint64_t mix(std::uint64_t AValue)
{
    AValue += 0x9e3779b97f4a7c15ULL;
    AValue = (AValue ^ (AValue >> 30)) * 0xbf58476d1ce4e5b9ULL;
    AValue = (AValue ^ (AValue >> 27)) * 0x94d049bb133111ebULL;
    return AValue ^ (AValue >> 31);
}

// The test data of ASize bytes (whole sectors) at AOffset (a sector's
// start): each sector starts from its number mixed with the test's seed,
// its words follow by a linear congruence (cheap enough to outrun any card).
void fillPattern(std::uint64_t ASeed, std::int64_t AOffset, char *ABuffer, std::size_t ASize)
{
    for (std::size_t sector = 0; sector < ASize; sector += kSector) {
        // Only the sector's number counts, not how the blocks were cut, so Compare can make the
        // same data again from an offset alone. At AOffset 1 MiB the first sector is number 256.
        std::uint64_t x = mix(ASeed ^ std::uint64_t((AOffset + std::int64_t(sector)) / std::int64_t(kSector)));
        for (std::size_t word = 0; word < kSector; word += sizeof x) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            std::memcpy(ABuffer + sector + word, &x, sizeof x);
        }
    }
}

// A file the system calls too large ends the writing like a full card: what was written until then
// is still tested.
bool isFull(const std::system_error &AError)
{
    return AError.code() == std::errc::no_space_on_device || AError.code() == std::errc::file_too_large;
}

// Pads to four digits, 7 giving "0007.tst"; 12345 keeps its five. ReadBack finds a file by making
// its name again from the same index.
std::string fileName(std::size_t AIndex)
{
    std::string name = std::to_string(AIndex);
    return std::string(name.size() < 4 ? 4 - name.size() : 0, '0') + name + ".tst";
}

// One test run: the card held, the files written, then read back.
class TTester
{
public:
    TTester(TCardRun &ARun, const TCardTestEvents &AEvents, std::int64_t AFileSize)
        : FRun(ARun)
        , FEvents(AEvents)
        , FFileSize(std::max<std::int64_t>(kBlockSize, AFileSize / std::int64_t(kBlockSize) * std::int64_t(kBlockSize)))
        , FSeed(QRandomGenerator::system()->generate64())
        , FBuffer(AlignedBuffer(kBlockSize))
        , FExpected(AlignedBuffer(kBlockSize))
    {
    }

    // ATotal must be whole sectors, since fillPattern writes nothing smaller.
    TCardTestResult Run(std::int64_t ATotal)
    {
        FFolder.emplace(FRun.Staging().Folder(kFolder, true));
        FTotal = ATotal;
        FSteps = 2 * ATotal;
        if (!Write())
            return Cancelled();
        // The card may have filled before ATotal. With 1000 bytes planned and 800 taken, writing
        // ends at 800 of 2000 and reading goes on from 800 of 1600, so the progress still ends at
        // its maximum.
        FSteps = 2 * FResult.tested;
        if (!ReadBack())
            return Cancelled();
        return FResult;
    }

private:
    TCardTestResult Cancelled()
    {
        FResult.cancelled = true;
        return FResult;
    }

    // Reports first and asks about cancelling second, so the last block is shown even when the
    // test stops there. Either callback may be empty.
    bool Step(std::int64_t ADone)
    {
        if (FEvents.progress)
            FEvents.progress(ADone, FSteps);
        return !(FEvents.cancelled && FEvents.cancelled());
    }

    // Raises ECopyError when the card is gone or replaced.
    void CheckCard() const
    {
        try {
            FRun.CheckCard();
        } catch (const ECopyError &) {
            throw ECopyError(TCardTest::tr("Minneskortet %1 togs bort eller byttes ut under testet. Sätt i det "
                                           "igen och starta testet på nytt.")
                                 .arg(FRun.Root()));
        }
    }

    // A failure of the card, or the card gone (which says so instead).
    [[noreturn]] void Fail(const QString &AStep, const std::system_error &AError)
    {
        // Asked first, because a card pulled out also makes writes fail, and the system's reason
        // would then mislead the user.
        CheckCard();
        throw ECopyError(CardFailureMessage(AStep, FRun.Root(), AError));
    }

    // Writes the test files until ATotal bytes or the card is full; false
    // when cancelled.
    bool Write()
    {
        std::int64_t offset = 0;
        bool full = false;
        for (std::size_t index = 0; offset < FTotal && !full; ++index) {
            const std::string name = fileName(index);
            const std::int64_t planned = std::min(FFileSize, FTotal - offset);
            std::int64_t length = 0;
            try {
                platform::CardFile file = FFolder->CreateFile(name);
                while (length < planned) {
                    const std::size_t size = std::size_t(std::min<std::int64_t>(kBlockSize, planned - length));
                    fillPattern(FSeed, offset + length, FBuffer.get(), size);
                    try {
                        file.Write(FBuffer.get(), size);
                    } catch (const std::system_error &e) {
                        if (!isFull(e))
                            throw;
                        // The refused block is not added to length, so the file counts only the
                        // whole blocks before it.
                        full = true;
                        break;
                    }
                    // Must come before length grows: here length is still the block's start in the
                    // file.
                    file.StartWriteBack(length, std::int64_t(size));
                    length += std::int64_t(size);
                    if (!Step(offset + length))
                        return false;
                }
                try {
                    // The system may accept writes before the card has them, so a full card can
                    // show as late as here. Other errors go on to the outer handler and end the
                    // test.
                    file.WaitForData();
                    file.Close();
                } catch (const std::system_error &e) {
                    if (!isFull(e))
                        throw;
                    // Where a full card showed only now, this file's length
                    // is not known: it is left out of the test.
                    FFolder->RemoveFile(name);
                    full = true;
                    length = 0;
                }
            } catch (const std::system_error &e) {
                // No room even to create the next file is a normal end, and the files before it
                // are tested. The same error with bytes already counted is a failure.
                if (length == 0 && isFull(e))
                    break;
                Fail(TCardTest::tr("Kunde inte skriva testfilen"), e);
            }
            // A file of length 0 is left out, and it can only be the last one, so an index in
            // FLengths is also the index in the file's name.
            if (length > 0)
                FLengths.push_back(length);
            offset += length;
        }
        FResult.tested = offset;
        return true;
    }

    // Counts the sectors of AGot bytes read at AOffset that match the test
    // data; notes the first byte that does not.
    void Compare(std::int64_t AOffset, std::size_t AGot)
    {
        // Rounded up to whole sectors, as fillPattern needs: 5000 bytes read make 8192 expected.
        // This fits FExpected, since AGot is at most one block.
        fillPattern(FSeed, AOffset, FExpected.get(), (AGot + kSector - 1) / kSector * kSector);
        for (std::size_t sector = 0; sector < AGot; sector += kSector) {
            const std::size_t size = std::min(kSector, AGot - sector);
            const char *got = FBuffer.get() + sector;
            const char *expected = FExpected.get() + sector;
            // One wrong byte costs its whole sector, so good counts only bytes in sectors that
            // match completely.
            if (std::memcmp(got, expected, size) == 0) {
                FResult.good += std::int64_t(size);
                continue;
            }
            // Files are read in rising order of offset, so the first mismatch found is also the
            // lowest. The search below needs no bound, as memcmp has just found a difference.
            if (FResult.firstBad < 0) {
                std::size_t at = 0;
                while (got[at] == expected[at])
                    ++at;
                FResult.firstBad = AOffset + std::int64_t(sector + at);
            }
        }
    }

    void Bad(std::int64_t AOffset)
    {
        if (FResult.firstBad < 0 || AOffset < FResult.firstBad)
            FResult.firstBad = AOffset;
    }

    // Reads every test file back from the card; false when cancelled.
    bool ReadBack()
    {
        std::int64_t offset = 0;
        for (std::size_t index = 0; index < FLengths.size(); ++index) {
            const std::int64_t length = FLengths[index];
            std::int64_t position = 0;
            try {
                platform::CardFileReader reader = FFolder->ReadBack(fileName(index));
                while (position < length) {
                    const std::size_t got = reader.Read(FBuffer.get(), kBlockSize);
                    // Bytes past the recorded length, such as part of a block refused as full, are
                    // not judged.
                    const std::size_t used = std::size_t(std::min<std::int64_t>(std::int64_t(got), length - position));
                    Compare(offset + position, used);
                    position += std::int64_t(used);
                    if (!Step(FResult.tested + offset + position))
                        return false;
                    // A short read is taken as the end of the file. Stopping here also keeps
                    // position on a block boundary for each Compare, which must start at a sector.
                    if (got < kBlockSize)
                        break;
                }
            } catch (const std::system_error &) {
                // A file missing or unreadable: what is left of it does not
                // read back, unless the card itself is gone.
                CheckCard();
            }
            // What was not read is never added to good, and its start is noted as bad. If a file
            // of 128 MiB fails after 3 MiB, the other 125 MiB are lost to the count, and the next
            // file is still read.
            if (position < length)
                Bad(offset + position);
            offset += length;
        }
        return true;
    }

    TCardRun &FRun;
    // Held by reference, so the caller's events must outlive the tester.
    const TCardTestEvents &FEvents;
    const std::int64_t FFileSize;
    const std::uint64_t FSeed;
    TAlignedBuffer FBuffer;
    TAlignedBuffer FExpected;
    std::optional<platform::CardFolder> FFolder;
    // The bytes to judge in each file, in the order written; their sum is FResult.tested.
    std::vector<std::int64_t> FLengths;
    std::int64_t FTotal = 0;
    std::int64_t FSteps = 0;
    TCardTestResult FResult;
};

// NiceSize gives "-" for some sizes; the exact byte count then stands alone instead of in
// brackets.
QString sizeText(std::int64_t ABytes)
{
    const QString nice = TrUtils::NiceSize(ABytes);
    const QString bytes = TCardTest::tr("%L1 byte").arg(ABytes);
    return nice == QLatin1String("-") ? bytes : QStringLiteral("%1 (%2)").arg(nice, bytes);
}

} // namespace

QString TCardTest::StartText()
{
    return tr("Testar minneskortet %1. Testet fyller kortets lediga utrymme och läser tillbaka det; det tar "
              "några minuter.");
}

QString TCardTest::QuarterText(int APercent)
{
    return tr("Testet av minneskortet är klart till %1 %").arg(APercent);
}

// Cancelled is asked first, because the counts of a stopped test are incomplete and would read as
// a bad card.
QString TCardTest::ResultText(const TCardTestResult &AResult, const QString &ACard)
{
    if (AResult.cancelled)
        return tr("Testet av minneskortet %1 avbröts. Inga testfiler finns kvar på kortet.").arg(ACard);
    if (AResult.Sound())
        return tr("Minneskortet %1 klarade testet: allt som skrevs, %2, gick att läsa tillbaka.")
            .arg(ACard, sizeText(AResult.tested));
    return tr("Minneskortet %1 ger inte tillbaka allt som skrevs på det: bara %2 av %3 gick att läsa tillbaka. "
              "Det första felet kom efter %4 testdata. Använd inte kortet till böcker.")
        .arg(ACard, sizeText(AResult.good), sizeText(AResult.tested), sizeText(AResult.firstBad));
}

QString TCardTest::TimeLeftText(std::int64_t ASeconds)
{
    if (ASeconds < 0)
        return {};
    if (ASeconds < 60)
        return tr("mindre än en minut kvar");
    // Rounds to the nearest minute: 89 seconds give 1 and 90 give 2. From 3570 seconds it reaches
    // 60 and the text changes to hours, "1 tim 0 min".
    const std::int64_t minutes = (ASeconds + 30) / 60;
    if (minutes < 60)
        return minutes == 1 ? tr("cirka 1 minut kvar") : tr("cirka %1 minuter kvar").arg(minutes);
    return tr("cirka %1 tim %2 min kvar").arg(minutes / 60).arg(minutes % 60);
}

QString TCardTest::NoFreeSpaceMessage()
{
    return tr("Minneskortet %1 har inget ledigt utrymme att testa. Testet prövar bara den del av kortet som inte "
              "används; töm kortet först för att testa hela.");
}

TCardTestResult TCardTest::Run(const QString &ARoot, const TCardTestEvents &AEvents, std::int64_t AFileSize)
{
    // Taken before the space is read, so that room freed by cleaning up after killed runs is
    // counted too.
    TCardRun run(ARoot);
    const std::int64_t available = run.Space().available;
    // Unknown space (below 0) is treated as none. Otherwise the part of a sector at the end is
    // dropped: 10000 bytes become 8192.
    const std::int64_t total = available < 0 ? 0 : available / std::int64_t(kSector) * std::int64_t(kSector);
    if (total <= 0)
        throw ECopyError(NoFreeSpaceMessage().arg(run.Root()));
    TCardTestResult result;
    try {
        // The tester is a temporary, gone with its open folder at the end of this statement,
        // before the run's staging folder is given up.
        result = TTester(run, AEvents, AFileSize).Run(total);
    } catch (const std::system_error &e) {
        // Write and ReadBack deal with file errors themselves, so this message is about opening
        // the test folder.
        throw ECopyError(CardFailureMessage(tr("Kunde inte skapa mappen"), run.Root() + STAGING_FOLDER, e));
    }
    // The test files go with the run's staging folder, whatever happened.
    run.Release();
    return result;
}

std::int64_t CardTestSecondsLeft(std::int64_t ADone, std::int64_t ATotal, std::int64_t AElapsedMs)
{
    // In the first second the pace says too little, and with nothing done there is none to divide
    // by.
    if (ADone <= 0 || ATotal <= 0 || AElapsedMs < 1000)
        return -1;
    const double perStep = double(AElapsedMs) / 1000.0 / double(ADone);
    // Assumes the rest goes at the average pace so far: 100 of 400 steps in 20 seconds leave 300
    // steps at 0.2 seconds, so 60. More done than the total gives 0, not the -1 that means
    // unknown.
    return std::max<std::int64_t>(0, std::int64_t(double(ATotal - ADone) * perStep + 0.5));
}
