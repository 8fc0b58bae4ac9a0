/*
 * Turns one run of arbitrary bytes into input for the program's parsers and checks properties that
 * must hold whatever the bytes are. Bytes reach the code under test through a file in a scratch
 * folder, as a memory block, or split into typed values by FuzzedDataProvider. The checks compare
 * two routes to one result, a round trip with its start, or a result with fixed bounds. A violated
 * property goes through fail, which ends the process, while the expected exceptions are swallowed
 * and the entry returns 0. Scratch files, the static members of TBookfile and the default locale
 * outlive a single input, so each entry sets what it uses before reading it.
 */
#include "FuzzEntries.h"

#include "BookContents.h"
#include "BookXml.h"
#include "Bookfile.h"
#include "CardLayout.h"
#include "Deflate64.h"
#include "DestinationErrors.h"
#include "Settings.h"
#include "ZipArchive.h"
#include "ZipDirectory.h"
#include "rDateTime.h"
#include "rExceptions.h"
#include "rFormat.h"
#include "rTypesHelpers.h"
#include "rUtils.h"
#ifdef __linux__
#include "linux/MountTable.h"
#include "linux/SwapTable.h"
#endif

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <optional>
#include <string>

namespace {

// Control characters and surrogates written as \uXXXX, so that a message
// shows what differs.
QString shown(const QString &AText)
{
    QString out;
    for (const QChar c : AText) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Aborts instead of throwing, so the catch blocks around the callers cannot swallow a failed
// check. Destructors of static objects do not run on abort, so the scratch folder with the failing
// input's files stays on disk.
[[noreturn]] void fail(const char *ATarget, const QString &AWhat)
{
    std::fprintf(stderr, "%s: %s\n", ATarget, shown(AWhat).toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QString fromUtf8(const std::string &AText)
{
    return QString::fromUtf8(AText.data(), qsizetype(AText.size()));
}

// Any UTF-16 text, lone surrogates included: pairs of bytes as code units.
QString fromUtf16Units(const std::string &ABytes)
{
    // The halved size drops an odd last byte: 5 bytes give 2 units. Every unit is overwritten by
    // the copy, which is why the text may start uninitialized; memcpy also avoids reading char16_t
    // from a possibly misaligned address.
    QString text(qsizetype(ABytes.size() / 2), Qt::Uninitialized);
    std::memcpy(text.data(), ABytes.data(), std::size_t(text.size()) * sizeof(char16_t));
    return text;
}

// A private folder for the files an input is written to, made once per
// process and removed at its end.
const QString &scratchFolder()
{
    // Created on the first call, and its destructor removes the folder at normal process exit. It
    // must stay static: a local object would delete the folder before the caller could use the
    // path.
    static const QTemporaryDir folder;
    if (!folder.isValid())
        fail("setup", QStringLiteral("no temporary folder: ") + folder.errorString());
    static const QString path = folder.path();
    return path;
}

void writeScratch(const QString &APath, const std::uint8_t *AData, std::size_t ASize)
{
    // Truncating matters because the same path is reused for each input; a shorter input would
    // otherwise keep the tail of a longer one. The file closes when this object goes out of scope,
    // so the bytes are written out before a reader opens the path.
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(AData), qint64(ASize)) != qint64(ASize))
        fail("setup", QStringLiteral("cannot write %1: %2").arg(APath, file.errorString()));
}

// Why a name cannot stand on FAT32 or exFAT as one file or folder name, or
// an empty text when it can.
QString cardNameFault(const QString &AName)
{
    // Length is counted in UTF-16 units, as both file systems do: 255 passes, 256 is a fault.
    // Rejecting the empty name here also makes the back() calls below valid.
    if (AName.isEmpty() || AName.size() > 255)
        return QStringLiteral("length %1").arg(AName.size());
    for (const QChar c : AName) {
        // The slash is in the set, so a text with a path separator never counts as one name.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"\"*/:<>?\\|").contains(c))
            return QStringLiteral("character U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // Windows drops a trailing dot or blank, so such a name would not be found again under its own
    // spelling. The dot test also rules out "." and "..".
    if (AName.back() == QLatin1Char('.') || AName.back() == QLatin1Char(' '))
        return QStringLiteral("ends in a dot or a blank");
    return {};
}

void checkCardName(const char *ATarget, const QString &AName, const QString &AFrom)
{
    const QString fault = cardNameFault(AName);
    if (!fault.isEmpty())
        fail(ATarget, QStringLiteral("unsafe name \"%1\" (%2) from \"%3\"").arg(AName, fault, AFrom));
}

// A book folder must be one card-safe name right below the card's book folder.
void checkBookFolder(const char *ATarget, const QString &ARoot, const QString &APath, const QString &AFrom)
{
    // A root with or without a closing slash gives the same prefix, so "/media/KORT" and
    // "/media/KORT/" are treated alike, and an empty root becomes "/".
    const QString expected = (ARoot.endsWith(QLatin1Char('/')) ? ARoot : ARoot + QLatin1Char('/')) + DESTINATION_FOLDER
                             + QLatin1Char('/');
    if (!APath.startsWith(expected))
        fail(ATarget, QStringLiteral("book folder \"%1\" is not inside \"%2\"").arg(APath, expected));
    // What follows the prefix is checked as a single name. A deeper path fails on its slash, and a
    // path that stops at the prefix fails with length 0.
    checkCardName(ATarget, APath.mid(expected.size()), AFrom);
}

const QStringList &metadataKeys()
{
    // The order here fixes the order of the values from metadataOf, so two such lists can be
    // compared position by position.
    static const QStringList keys = {
        QStringLiteral("dc:identifier"),  QStringLiteral("dc:title"),     QStringLiteral("dc:creator"),
        QStringLiteral("dc:description"), QStringLiteral("ncc:narrator"), QStringLiteral("ncc:revisionDate"),
    };
    return keys;
}

QStringList metadataOf(const TBookXmlHead &AHead)
{
    QStringList values;
    for (const QString &key : metadataKeys())
        values << AHead.nodeValue(key);
    return values;
}

// Sets the default locale for one input and puts the old one back.
class TLocaleScope
{
public:
    explicit TLocaleScope(const QLocale &ALocale) { QLocale::setDefault(ALocale); }
    ~TLocaleScope() { QLocale::setDefault(FPrevious); }
    TLocaleScope(const TLocaleScope &) = delete;
    TLocaleScope &operator=(const TLocaleScope &) = delete;

private:
    // Initialized before the constructor body runs, and a default-constructed QLocale is the
    // current default, so this holds the old locale by the time the new one is set.
    const QLocale FPrevious;
};

// T has to be named at the call, since a lambda does not deduce to std::function. Only
// ErConvertError becomes an empty result; another exception passes through to the caller and ends
// the run as a crash.
template <class T>
std::optional<T> converted(const std::function<T()> &AConvert)
{
    try {
        return AConvert();
    } catch (const ErConvertError &) {
        return std::nullopt;
    }
}

TVarRec fuzzedArgument(FuzzedDataProvider &AInput)
{
    // The range and the cases belong together: 0 to 10 have their own case and 11 reaches the
    // default. Changing the range also changes which argument kinds a stored input produces.
    switch (AInput.ConsumeIntegralInRange(0, 11)) {
    case 0:
        return TVarRec(fromUtf8(AInput.ConsumeRandomLengthString(48)));
    case 1:
        return TVarRec(QChar(AInput.ConsumeIntegral<char16_t>()));
    case 2:
        return TVarRec(AInput.ConsumeIntegral<qint32>());
    case 3:
        return TVarRec(AInput.ConsumeIntegral<qint64>());
    case 4:
        // Any bit pattern: infinities, NaNs and subnormals included.
        return TVarRec(std::bit_cast<double>(AInput.ConsumeIntegral<quint64>()));
    case 5:
        return TVarRec(AInput.ConsumeBool());
    case 6:
        return TVarRec(TrCaller::FromClassName(fromUtf8(AInput.ConsumeRandomLengthString(16))));
    case 7:
        return TVarRec(AInput.ConsumeIntegral<quint64>());
    case 8:
        return TVarRec(QVariant::fromValue(AInput.ConsumeIntegral<qint16>()));
    case 9:
        return TVarRec(QVariant::fromValue(std::bit_cast<float>(AInput.ConsumeIntegral<quint32>())));
    case 10:
        return TVarRec(QVariant(fromUtf8(AInput.ConsumeRandomLengthString(16))));
    default:
        // An invalid QVariant, an argument that carries no value at all.
        return TVarRec(QVariant());
    }
}

} // namespace

int FuzzBookReader(const std::uint8_t *AData, std::size_t ASize)
{
    static const QString file = scratchFolder() + QStringLiteral("/Boken.zip");
    writeScratch(file, AData, ASize);

    // The three passes over the file have separate try blocks, so an archive that one reader
    // rejects still reaches the others.
    try {
        // The results land in static members of TBookfile, so this call has to come before
        // FUncompressedSize and FId are read.
        TBookfile::setFileName(file);
        if (TBookfile::FUncompressedSize < 0)
            fail("book_reader", QStringLiteral("negative uncompressed size"));
        // The identifier comes from the archive and names the book's folder on the card.
        const QString root = QStringLiteral("/media/KORT");
        checkBookFolder("book_reader", root, BookFolderPath(root, OrderPrefix(1), ArchiveName(file), TBookfile::FId),
                        TBookfile::FId);
    } catch (const EZipException &) {
    } catch (const EBookFileMasterSmilNotFoundException &) {
    } catch (const std::exception &) {
        // Whatever else the reader raises on a bad archive is its answer, not a fault.
    }

    // Every entry through the scan's own zip reader, whatever the archive
    // claims of it: an error or at most the bytes allowed.
    try {
        TZipDirectory zip;
        zip.Open(file);
        constexpr std::int64_t limit = 1 << 20;
        // At most 64 entries of up to 1 MiB each are read, which bounds the work for an archive
        // that lists a great many.
        for (std::size_t i = 0; i < zip.Records().size() && i < 64; ++i) {
            // The inner try lets the walk go on after a bad entry; the outer one ends this pass
            // when the archive itself cannot be opened.
            try {
                if (zip.ReadEntry(i, limit).size() > limit)
                    fail("book_reader", QStringLiteral("entry %1 read past its limit").arg(i));
            } catch (const EZipException &) {
            }
        }
    } catch (const EZipException &) {
    }

    try {
        const TBookContents contents = ReadBookContents(file);
        std::int64_t total = 0;
        for (const TBookEntry &entry : contents.entries) {
            if (entry.relativePath.isEmpty())
                fail("book_reader", QStringLiteral("entry \"%1\" has no place").arg(entry.name));
            // "a/b.mp3" is checked as "a" and "b.mp3". A leading, doubled or closing slash yields
            // an empty part, which fails on its length, and a ".." part fails on its last dot.
            for (const QString &part : entry.relativePath.split(QLatin1Char('/')))
                checkCardName("book_reader", part, entry.name);
            if (entry.size < 0 || (entry.directory && entry.size != 0))
                fail("book_reader", QStringLiteral("entry \"%1\" has size %2").arg(entry.name).arg(entry.size));
            if (!entry.directory)
                total += entry.size;
        }
        // The total must match the file entries exactly. Directories are left out of the sum, and
        // the check above holds their size at 0.
        if (total != contents.totalSize)
            fail("book_reader", QStringLiteral("total size %1, entries sum to %2").arg(contents.totalSize).arg(total));
    } catch (const ECopyError &) {
    }
    return 0;
}

int FuzzBookXml(const std::uint8_t *AData, std::size_t ASize)
{
    // The lambdas below refer to this array, so it has to outlive the piecewise parse.
    const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    (void)DeclaredEncoding(bytes);
    (void)metadataOf(TBookXmlHead::ParseStrict(bytes));

    const QStringList lenient = metadataOf(TBookXmlHead::ParseLenient(bytes));
    // The same document read in small pieces must give the same values.
    const TBookXmlHead::TReopen inPieces = [&bytes] {
        // Each call makes a new position, so a reopened reader starts at the first byte again. The
        // position is shared, so copies of one reader advance together instead of repeating bytes.
        auto offset = std::make_shared<qsizetype>(0);
        return TBookXmlHead::TReader([&bytes, offset](char *ABuffer, std::int64_t AWanted) {
            // The smallest of the three wins: 20 bytes with large requests come as 7, 7, 6 and
            // then 0, which marks the end. Such short pieces split tags and multi-byte characters
            // across reads.
            const qsizetype n = std::min<qsizetype>({qsizetype(AWanted), 7, bytes.size() - *offset});
            std::memcpy(ABuffer, bytes.constData() + *offset, std::size_t(n));
            *offset += n;
            return std::int64_t(n);
        });
    };
    // The parser gets a first reader and also the means to make another, so it can start over from
    // the beginning of the document.
    const TBookXmlHead pieces = TBookXmlHead::ParseLenient(inPieces(), inPieces);
    const QStringList piecewise = metadataOf(pieces);
    if (piecewise != lenient)
        fail("book_xml", QStringLiteral("read whole: [%1], read in pieces: [%2]")
                             .arg(lenient.join(QLatin1Char('|')), piecewise.join(QLatin1Char('|'))));
    return 0;
}

int FuzzSettingsReader(const std::uint8_t *AData, std::size_t ASize)
{
    static const QString file = scratchFolder() + QStringLiteral("/tellmo-minneskort.conf");
    static const QString copy = scratchFolder() + QStringLiteral("/saved.conf");
    writeScratch(file, AData, ASize);

    TSettings loaded;
    loaded.LoadSettings(file);
    // What was loaded, saved and loaded again, is what was loaded.
    loaded.SaveSettings(copy);
    // A fresh object, so that its values come from the saved file and not from the settings loaded
    // first.
    TSettings again;
    again.LoadSettings(copy);
    // Only the fields listed here take part in the comparison; a new setting has to be added to be
    // covered by the round trip.
    const auto fields = [](const TSettings &AS) {
        return QStringList{AS.FSerialNo.toString(),
                           AS.FCustomDownloadFolder,
                           QString::number(AS.FStartWithWindows),
                           QString::number(AS.FUseCustomSorting),
                           QString::number(AS.FStrictLook),
                           QString::number(AS.FAutoEject),
                           QString::number(AS.FUseWindowsDownloadFolder),
                           QString::number(AS.FViewPreviews)};
    };
    if (fields(loaded) != fields(again))
        fail("settings_reader", QStringLiteral("loaded [%1], saved and loaded again [%2]")
                                    .arg(fields(loaded).join(QLatin1Char('|')), fields(again).join(QLatin1Char('|'))));
    return 0;
}

int FuzzFormat(const std::uint8_t *AData, std::size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    TVarRecArray arguments;
    // The arguments are drawn first and the pattern takes whatever is left. With 0 to 6 arguments,
    // a pattern may well refer to more than it gets.
    for (int i = input.ConsumeIntegralInRange(0, 6); i > 0; --i)
        arguments.push_back(fuzzedArgument(input));
    const QString pattern = fromUtf8(input.ConsumeRemainingBytesAsString());

    const std::optional<QString> tried = rTryFormat(pattern, arguments);
    std::optional<QString> formatted;
    try {
        formatted = rFormat(pattern, arguments);
    } catch (const ErFormatError &) {
    }
    // An exception leaves formatted empty, so comparing the optionals checks both that the two
    // agree on success and that they give the same text.
    if (tried != formatted)
        fail("format", QStringLiteral("rTryFormat and rFormat disagree on \"%1\"").arg(pattern));

    const QString before = QStringLiteral("vorher ");
    QString out = before;
    const bool appended = rTryFormatAppend(out, pattern, arguments);
    // On failure the expected text is just "vorher ", so a partly expanded pattern left in the
    // output counts as a difference.
    if (appended != tried.has_value() || out != before + tried.value_or(QString()))
        fail("format", QStringLiteral("rTryFormatAppend differs on \"%1\"").arg(pattern));
    // An empty optional is unequal to any text, so refusing a pattern without a percent sign fails
    // here too.
    if (!pattern.contains(QLatin1Char('%')) && tried != pattern)
        fail("format", QStringLiteral("a pattern without directives changed: \"%1\"").arg(pattern));
    return 0;
}

int FuzzConversions(const std::uint8_t *AData, std::size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    static const std::array<QLocale, 5> locales = {QLocale(QLocale::Swedish, QLocale::Sweden),
                                                   QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
                                                   QLocale(QLocale::German, QLocale::Germany),
                                                   QLocale(QLocale::Arabic, QLocale::Egypt)};
    // Set before the conversions and kept until the function returns, so all of them run under the
    // same default locale.
    const TLocaleScope locale(locales[input.ConsumeIntegralInRange<std::size_t>(0, locales.size() - 1)]);
    const qint64 number = input.ConsumeIntegral<qint64>();
    // The same 64 bits serve as integer and as double, so NaNs, infinities and huge values reach
    // the date functions.
    const double value = std::bit_cast<double>(number);
    const int start = input.ConsumeIntegral<int>();
    const int length = input.ConsumeIntegral<int>();
    const bool flag = input.ConsumeBool();
    const QString needle = fromUtf8(input.ConsumeRandomLengthString(16));
    const QString text = fromUtf8(input.ConsumeRemainingBytesAsString());

    // Texts read as dates, times and durations, and the values written back.
    std::vector<double> values = {value, double(number)};
    if (const auto dateTime = converted<TDateTime>([&] { return TrUtils::TextToDateTime(text); }))
        values.push_back(*dateTime);
    if (const auto time = converted<TDateTime>([&] { return TrUtils::TextToTime(text); }))
        values.push_back(*time);
    if (const auto duration = converted<float>([&] { return TrUtils::TextToDuration(text); }))
        values.push_back(*duration);
    int minutes = 0;
    const bool parsed = TrUtils::TryParseDurationToMinutes(text, minutes);
    if (TrUtils::ValidateTimeFormats(text) != parsed)
        fail("conversions",
             QStringLiteral("ValidateTimeFormats and TryParseDurationToMinutes disagree on \"%1\"").arg(text));
    // Minutes become a fraction of an hour: 90 gives 1.5. The divisor must be floating point, as
    // integer division would give 1.
    if (parsed)
        values.push_back(minutes / 60.0);
    for (const double v : values) {
        const TDateTimeParts parts = SplitDateTime(v);
        // A day has 24 * 60 * 60 * 1000 = 86400000 ms, so the last allowed value is 86399999. This
        // must hold for negative, infinite and NaN input as well.
        if (parts.MSecs < 0 || parts.MSecs >= 86400000)
            fail("conversions", QStringLiteral("time of day %1 ms of %2").arg(parts.MSecs).arg(v, 0, 'g', 17));
        (void)FromDateTime(v);
        (void)TrUtils::TimeToText(v, TTimeToTextOptions::fromInt(int(number & 3)), flag ? 1.0 : value);
        (void)TrUtils::DurationToText(v, flag);
    }
    (void)TrUtils::NiceSize(number);

    // Base64 both ways; the text survives a round trip in each encoding.
    (void)converted<QString>([&] { return TrUtils::Base64Decode(text); });
    (void)converted<QString>([&] { return TrUtils::Base64Decode(text, QStringConverter::Utf16); });
    // The text was decoded from UTF-8, which replaces malformed bytes, so it has no lone
    // surrogates and both encodings can carry it without loss.
    for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Utf16LE}) {
        const std::optional<QString> back = converted<QString>(
            [&] { return TrUtils::Base64Decode(TrUtils::Base64Encode(text, encoding), encoding); });
        if (back != text)
            fail("conversions", QStringLiteral("Base64 round trip of \"%1\" gave \"%2\"")
                                    .arg(text, back.value_or(QStringLiteral("<error>"))));
    }

    // The text helpers, with fuzzed positions.
    (void)Trim(text);
    (void)IsEmpty(text);
    (void)Copy(text, start, length);
    (void)CopyTo(text, needle, flag);
    // CutTo changes its first argument, so it works on a copy and the original stays available for
    // the check.
    QString rest = text;
    const QString cut = CutTo(rest, needle, flag);
    // The cut part must be a prefix, the rest a suffix, and the two must not overlap. For "aaa",
    // the parts "aa" and "aa" pass the first two tests but fail the third, as 4 exceeds 3.
    if (!text.startsWith(cut) || !text.endsWith(rest) || cut.size() + rest.size() > text.size())
        fail("conversions",
             QStringLiteral("CutTo(\"%1\", \"%2\") gave \"%3\" and \"%4\"").arg(text, needle, cut, rest));
    (void)Contains(text, needle);
    (void)Equals(text, needle, true);
    (void)InArray(text, {needle, text.left(3)});
    (void)Quoted(text);
    (void)Remove(text, needle);
    (void)Replace(text, needle, text.left(2));
    (void)ToLower(text);
    return 0;
}

int FuzzMountTable(const std::uint8_t *AData, std::size_t ASize)
{
#ifdef __linux__
    using namespace platform::detail;
    // A view of the raw input, which has no terminating null; the parsers have to go by its
    // length.
    const std::string_view text(reinterpret_cast<const char *>(AData), ASize);
    for (const MountEntry &entry : ParseMountInfo(text)) {
        const std::string &point = entry.mountPoint;
        // The root "/" is the one mount point that may end in a slash, hence the size test.
        // Testing for empty first keeps front() valid.
        if (point.empty() || point.front() != '/' || (point.size() > 1 && point.back() == '/'))
            fail("mount_table", QStringLiteral("mount point \"%1\"").arg(QString::fromStdString(point)));
    }
    for (const SwapEntry &entry : ParseSwaps(text)) {
        if (entry.path.empty() || entry.path.front() != '/')
            fail("mount_table", QStringLiteral("swap path \"%1\"").arg(QString::fromStdString(entry.path)));
    }
    // mountinfo writes a blank as \040, four characters for one, so decoding can shorten a field
    // or keep its length, never extend it.
    if (DecodeMountField(text).size() > text.size())
        fail("mount_table", QStringLiteral("a decoded field grew"));
#else
    (void)AData;
    (void)ASize;
#endif
    return 0;
}

int FuzzCardNames(const std::uint8_t *AData, std::size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    // Text from UTF-8, or raw UTF-16 units with lone surrogates.
    const auto name = [&input](std::size_t AMaxUnits) {
        // The limit is in UTF-16 units, so the raw branch asks for twice as many bytes: name(300)
        // draws up to 600.
        return input.ConsumeBool() ? fromUtf8(input.ConsumeRandomLengthString(AMaxUnits))
                                   : fromUtf16Units(input.ConsumeRandomLengthString(2 * AMaxUnits));
    };
    const QString root = name(24);
    // Either a prefix made from any int, negative ones included, or free text that OrderPrefix
    // need not be able to produce.
    const QString prefix = input.ConsumeBool() ? OrderPrefix(input.ConsumeIntegral<int>()) : name(12);
    const QString archive = ArchiveName(name(300));
    const QString identifier = name(300);
    // The limits of 300 and 600 lie above the 255 units a card name may have, so the mapping also
    // has to deal with names that are too long.
    const QString single = name(600);

    checkCardName("card_names", CardSafeName(single), single);
    checkCardName("card_names", CardSafeName(identifier), identifier);
    checkBookFolder("card_names", root, BookFolderPath(root, prefix, archive, identifier),
                    prefix + QLatin1Char('|') + archive + QLatin1Char('|') + identifier);
    return 0;
}

int FuzzDeflate64(const std::uint8_t *AData, std::size_t ASize)
{
    // Input pieces and output buffers of many sizes, so that every state of
    // the decoder meets the end of a buffer.
    static constexpr std::array<std::int64_t, 4> inputPieces = {65536, 1, 13, 4096};
    // The input and output lists are cycled by separate counters, so small and large sizes meet in
    // changing combinations.
    static constexpr std::array<std::int64_t, 6> outputPieces = {1, 7, 4096, 65536, 3, 200003};
    // Deflate64 turns a few bits into 64 KiB: a cap keeps one input within
    // the fuzzer's time limit.
    constexpr std::int64_t maxOutput = 16 * 1024 * 1024;

    std::size_t offset = 0;
    std::size_t pulls = 0;
    TDeflate64Decoder decoder([&](char *ABuffer, std::int64_t AWanted) {
        // The last term is what remains of the input, so the copy never runs past its end. A
        // 10-byte input gives at most 10 bytes on the first pull, and once it is used up each pull
        // returns 0.
        const auto n = std::size_t(
            std::min({AWanted, inputPieces[pulls++ % inputPieces.size()], std::int64_t(ASize - offset)}));
        std::memcpy(ABuffer, AData + offset, n);
        offset += n;
        return std::int64_t(n);
    });
    // Sized for the largest output piece, 200003 bytes, so each Read below fits. A larger piece
    // added to the list is picked up here.
    std::vector<char> buffer(std::size_t(*std::max_element(outputPieces.begin(), outputPieces.end())));
    std::int64_t total = 0;
    try {
        // The cap is tested before each read, so the total can pass it by less than one piece. A
        // stream stopped by the cap skips the end-of-data check.
        for (std::size_t i = 0; total < maxOutput; ++i) {
            const std::int64_t size = outputPieces[i % outputPieces.size()];
            const std::int64_t n = decoder.Read(buffer.data(), size);
            if (n < 0 || n > size)
                fail("deflate64", QStringLiteral("Read(%1) gave %2").arg(size).arg(n));
            if (n == 0) {
                // Zero means the end of the data, and the end has to last: a further read must
                // again give 0.
                if (decoder.Read(buffer.data(), 1) != 0)
                    fail("deflate64", QStringLiteral("data after the end of the final block"));
                break;
            }
            total += n;
        }
    } catch (const EDeflate64Error &) {
        // An error has to last as well. The second read is expected to raise, and its handler is
        // the passing way out; a read that returns normally falls through to fail.
        try {
            (void)decoder.Read(buffer.data(), 1);
        } catch (const EDeflate64Error &) {
            return 0;
        }
        fail("deflate64", QStringLiteral("a read after an error did not raise"));
    }
    return 0;
}

const std::vector<TFuzzTarget> &FuzzTargets()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. An entry function missing from this table cannot be found by name.
    static const std::vector<TFuzzTarget> targets = {
        {"book_reader", FuzzBookReader}, {"book_xml", FuzzBookXml},        {"settings_reader", FuzzSettingsReader},
        {"format", FuzzFormat},          {"conversions", FuzzConversions}, {"mount_table", FuzzMountTable},
        {"card_names", FuzzCardNames},   {"deflate64", FuzzDeflate64},
    };
    return targets;
}
