// TrUtils: the library's static helpers: sizes as text, opening things on the
// desktop, small comparisons, deferred calls, and reading and writing dates,
// times and durations as text.
#pragma once

#include "rDateTime.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

class QIODevice;

enum class TTimeToTextOption {
    tttoIncludeDays = 0x1,
    tttoIncludeSeconds = 0x2,
};
using TTimeToTextOptions = QFlags<TTimeToTextOption>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TTimeToTextOptions)

enum class TMakePasswordOption {
    Letters = 0x1,
    Numbers = 0x2,
    SpecialChars = 0x4,
};
using TMakePasswordOptions = QFlags<TMakePasswordOption>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TMakePasswordOptions)

class TrUtils
{
public:
    TrUtils() = delete;

    // Unit names of NiceSize for the powers 1 to 4 of 1024.
    static const QStringList SIZE_UNITS;

    // Password character sets (the English alphabet without w and W; the
    // digits five times; ! # ¤ % & * _ seven times).
    static const QString LETTERS;
    static const QString NUMBERS;
    static const QString SPECIAL_CHARS;

    // --- Paths, resources, sizes ---------------------------------------------

    // AString with "/" appended unless it already ends with one (or, on
    // Windows, with a backslash); "" gives "/".
    static QString IncludeTrailingSlash(const QString &AString);

    // Appends the whole resource AResourceName (the Qt resource ":/<name>", or
    // the path itself when it starts with ":/") to AStream at its current
    // position and returns true. Raises ErAssertionFailed for a missing stream
    // and ErResourceNotFound for a resource that does not exist.
    static bool TryLoadFromResource(const QString &AResourceName, QIODevice *AStream);

    // A size in bytes with one decimal and a unit, e.g. "1,5 kb" under a
    // locale with a decimal comma; "-" for 1024 bytes and less.
    static QString NiceSize(qint64 ASize);

    // --- Opening things ------------------------------------------------------

    // Hands ACommand (a folder, document, address or program) to the desktop
    // as one argument; a program is started with AParameters (split like a
    // command line, never by a shell) in AWorkFolder. AShow false asks for no
    // window where the desktop can honour it. Failures are not reported.
    static void Execute(const QString &ACommand, const QString &AParameters, const QString &AWorkFolder, bool AShow);
    static void Execute(const QString &ACommand, const QString &AParameters);
    static void Execute(const QString &ACommand);

    // --- Small utilities -----------------------------------------------------

    static bool UnAssigned(const void *AItem) { return AItem == nullptr; }
    // -1, 0 or 1; 0 also when either float is not a number.
    static int Compare(int ALeft, int ARight);
    static int Compare(float ALeft, float ARight);
    static bool IsEmpty(const QString &AString);
    static bool IsNotEmpty(const QString &AString);
    // True when every element is empty / when no element is empty; both true
    // for an empty list.
    static bool AreEmpty(const QStringList &AStrings);
    static bool AreNotEmpty(const QStringList &AStrings);
    // The largest element; raises ErAssertionFailed for an empty list.
    static float Max(std::initializer_list<float> AValues);
    static float Max(const QList<float> &AValues);
    // The log-on name of the user the process runs as; empty when unknown.
    static QString UserName();
    // The computer's name; empty when unknown.
    static QString ComputerName();

    // --- Deferred calls --------------------------------------------------------

    // Both return at once: a pool task sleeps the given time, then queues AProc
    // to run on the main thread. RunInABit raises ErAssertionFailed("AProc not
    // assigned") without a procedure; Timeout ignores an empty one.
    static void RunInABit(std::function<void()> AProc, quint32 ARunInMS);
    static void Timeout(qint32 ATimeoutMSec, std::function<void()> AProc);

    // --- Dates, times and durations as text ------------------------------------

    // Keywords (yesterday/igår, today/idag, now/nu, tomorrow/imorgon, next week)
    // or a date and time under the user's locale; "" and blanks give 0.
    // Raises ErConvertError for anything else.
    static TDateTime TextToDateTime(const QString &AText);
    // A time span in days from "12:30", "1,5" (hours), "now"/"nu" or a unit
    // text such as "1d2h30m10s". Raises ErConvertError for a bad clock text, a
    // bad decimal, or hours, minutes or seconds out of range.
    static TDateTime TextToTime(const QString &AText);
    static QString TimeToText(TDateTime ATime, TTimeToTextOptions AOptions = {}, double ALengthOfDay = 1.0);
    // ADuration in hours as "2h 30m", or compact "2:30".
    static QString DurationToText(double ADuration, bool ACompactMode = false);
    // "2h 30m", "2:30", "45m" or a decimal number of hours under the user's
    // locale; raises ErConvertError for a text it cannot read.
    static float TextToDuration(const QString &AInput);
    // "1:30", "1,5", "1.5", "2h 15m" as minutes; never raises.
    static bool TryParseDurationToMinutes(const QString &AText, int &AMinutes);
    static bool ValidateTimeFormats(const QString &AText);

    // ATime1 minus ATime2 in the unit, with fraction and sign.
    static double MilliSecondsDiff(TDateTime ATime1, TDateTime ATime2);
    static double SecondsDiff(TDateTime ATime1, TDateTime ATime2);
    static double MinutesDiff(TDateTime ATime1, TDateTime ATime2);
    static double HoursDiff(TDateTime ATime1, TDateTime ATime2);
    static double DaysDiff(TDateTime ATime1, TDateTime ATime2);
    static double WeeksDiff(TDateTime ATime1, TDateTime ATime2);

    // --- Other utilities -------------------------------------------------------

    // Base64 (RFC 4648 with padding) of the text's bytes in AByteEncoding
    // (UTF-8 when none is given). Decoding raises ErConvertError for text that
    // is not Base64.
    static QString Base64Encode(const QString &AEncodeString,
                                std::optional<QStringConverter::Encoding> AByteEncoding = std::nullopt);
    static QString Base64Decode(const QString &ADecodeString,
                                std::optional<QStringConverter::Encoding> AByteEncoding = std::nullopt);

    // ALength characters drawn uniformly from the chosen sets with the
    // system's cryptographic random source. Raises ErArgumentError when
    // ALength is above 0 and no set is chosen.
    static QString MakePassword(quint8 ALength, TMakePasswordOptions AOptions);

    // --- Network (defined in lib/r/Network, library r_network) -----------------

    // The first IPv4 address of this computer's host name, dotted decimal;
    // "No. IP Address" when the name has none.
    static QString GetLocalIPAddress();

    // True exactly when a HEAD request to AURL (user agent "WTL") answers 200.
    // Network errors, time-outs and bad addresses give false. Blocks the
    // calling thread (which must be a Qt thread) for at most ATimeoutMS.
    static bool UrlExist(const QString &AURL, int ATimeoutMS = 15000);

    // --- Service descriptions --------------------------------------------------

    // Writes / removes the value "Description" of the service key
    // SYSTEM\CurrentControlSet\Services\<AName> in the per-machine key store,
    // creating the key when missing. False when the key cannot be opened.
    static bool SetServiceDescription(const QString &AName, const QString &ADescription);
    static bool RemoveServiceDescription(const QString &AName);
};
