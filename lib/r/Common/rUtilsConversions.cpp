// TrUtils: reading and writing dates, times and durations as text, and time
// differences.
#include "rUtils.h"

#include "rExceptions.h"
#include "rLogger.h"
#include "rTypesHelpers.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Turns user text into dates, times and durations and back, with a day as the unit of TDateTime
// values and an hour as the unit of durations. The public readers test keywords, clock texts,
// decimals and unit letters in a fixed order and convert the first form that fits. The reading
// helpers in the unnamed namespace report unreadable text as an empty optional, which lets their
// callers choose between raising ErConvertError and taking a default. TryParseDurationToMinutes
// answers with a bool instead. Compiled locale patterns are kept per thread and rebuilt when the
// locale's name or date format changes.
[[noreturn]] void raiseNotFloat(const QString &AText)
{
    throw ErConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText));
}

[[noreturn]] void raiseNotTime(const QString &AText)
{
    throw ErConvertError(QStringLiteral("'%1' is not a valid time").arg(AText));
}

[[noreturn]] void raiseNotDateTime(const QString &AText)
{
    throw ErConvertError(QStringLiteral("'%1' is not a valid date and time").arg(AText));
}

[[noreturn]] void raiseTimeEncode()
{
    throw ErConvertError(QStringLiteral("Invalid argument to time encode"));
}

// A decimal number under ALocale, without group separators.
std::optional<double> readFloat(const QString &AText, const QLocale &ALocale)
{
    QLocale locale = ALocale;
    // Without this option a locale that groups with "," would read "1,500" as 1500; with it such a
    // text is refused.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(Trim(AText), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// An optionally signed decimal integer that fits 32 bits.
std::optional<int> readInt(const QString &AText)
{
    // The pattern refuses blanks and the empty text; toInt then only has to refuse values beyond
    // 32 bits, such as 3000000000.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(AText).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = AText.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The character between the hour and the minute in the locale's time format.
QChar timeSeparator(const QLocale &ALocale)
{
    const QString format = ALocale.timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if ((format.at(i) == QLatin1Char('h') || format.at(i) == QLatin1Char('H')) && !format.at(i + 1).isLetter())
            return format.at(i + 1);
    }
    return QLatin1Char(':');
}

// The time-of-day pattern for ALocale: [AM|PM] H[:mm[:ss[.zzz]]] [AM|PM], with
// ":" or the locale's time separator and the locale's or the English AM/PM
// texts. Built once per locale and thread.
const QRegularExpression &timeOfDayPattern(const QLocale &ALocale)
{
    // One cache per thread needs no lock. The returned reference stays good only until the same
    // thread asks for another locale, which overwrites the pattern.
    thread_local QString localeName;
    thread_local QRegularExpression pattern;
    // A default-constructed pattern counts as valid, so the empty pattern text is what shows that
    // nothing has been built yet.
    if (localeName != ALocale.name() || !pattern.isValid() || pattern.pattern().isEmpty()) {
        QString separators = QStringLiteral(":");
        const QChar own = timeSeparator(ALocale);
        if (own != QLatin1Char(':'))
            separators += own;
        const QString sep = QLatin1Char('[') + QRegularExpression::escape(separators) + QLatin1Char(']');
        QStringList marks = {QStringLiteral("AM"), QStringLiteral("PM")};
        for (const QString &m : {ALocale.amText(), ALocale.pmText()}) {
            // An empty mark would add an alternative that matches nothing at all, so locales
            // without AM/PM texts keep just the English ones.
            if (!m.isEmpty())
                marks << QRegularExpression::escape(m);
        }
        const QString mark = QStringLiteral("(%1)").arg(marks.join(QLatin1Char('|')));
        // Groups: 1 leading mark, 2 hour, 3 minute, 4 second, 5 fraction, 6 trailing mark. The
        // nesting allows seconds only after minutes. Ranges are not checked here but in
        // readTimeOfDay, which depends on this numbering.
        pattern = QRegularExpression(
            QStringLiteral("^\\s*(?:%1\\s*)?([0-9]{1,4})(?:%2([0-9]{1,4})(?:%2([0-9]{1,4})(?:[.,]([0-9]{1,3}))?)?)?"
                           "\\s*%3?\\s*$")
                .arg(mark, sep, mark),
            QRegularExpression::CaseInsensitiveOption);
        localeName = ALocale.name();
    }
    return pattern;
}

// A time of day in days, from 0 to below 1; nothing for a text that is not a
// valid time.
std::optional<double> readTimeOfDay(const QString &AText, const QLocale &ALocale)
{
    const QRegularExpressionMatch m = timeOfDayPattern(ALocale).match(AText);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(2).toInt();
    const int minute = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const int second = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const QString fraction = m.captured(5);
    // The fraction is padded on the right to three digits: "5" becomes "500", thus 500 ms, and
    // "25" becomes 250 ms.
    const int msec = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QString ampm = m.captured(1).isEmpty() ? m.captured(6) : m.captured(1);
    // A mark may stand before or after the time, but not on both sides.
    if (!m.captured(1).isEmpty() && !m.captured(6).isEmpty())
        return std::nullopt;
    if (!ampm.isEmpty()) {
        if (hour == 0 || hour > 12)
            return std::nullopt;
        const bool pm = ampm.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0
                        || ampm.compare(ALocale.pmText(), Qt::CaseInsensitive) == 0;
        // The remainder maps 12 to 0 before the afternoon is added: 12:30 AM is 0:30, 12:30 PM
        // stays 12:30 and 1 PM is 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For 12:30 this is 45000000 / 86400000, about 0.5208. The limits above keep the largest
    // result, 23:59:59.999, below 1.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

// The two-digit year yy as the year of the century window around this year.
int widenYear(int AYear, int ADigits)
{
    // The number of typed digits decides, not the value: "0099" stays the year 99, while "99" is
    // moved to a nearby century.
    if (ADigits > 2)
        return AYear;
    const int thisYear = QDate::currentDate().year();
    int year = thisYear - thisYear % 100 + AYear;
    // With 2030 as the current year, 79 becomes 2079 and stays, while 80 becomes 2080, lies more
    // than 49 years ahead and turns into 1980.
    if (year > thisYear + 49)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}

// A date in the order of the locale's short date format (day, month and
// year as numbers; the year may be left out), optionally followed by a time
// of day.
std::optional<TDateTime> readDateTime(const QString &AText, const QLocale &ALocale)
{
    const QString format = ALocale.dateFormat(QLocale::ShortFormat);
    const qsizetype posD = format.indexOf(QLatin1Char('d'));
    const qsizetype posM = format.indexOf(QLatin1Char('M'));
    const qsizetype posY = format.indexOf(QLatin1Char('y'));
    if (posD < 0 || posM < 0 || posY < 0)
        return std::nullopt;
    thread_local QString patternFormat;
    thread_local QRegularExpression pattern;
    if (patternFormat != format || pattern.pattern().isEmpty()) {
        QString separators = QStringLiteral("-/.");
        for (const QChar c : format) {
            if (!c.isLetter() && !c.isSpace() && !separators.contains(c))
                separators += c;
        }
        const QString sep = QLatin1Char('[') + QRegularExpression::escape(separators) + QLatin1Char(']');
        pattern = QRegularExpression(
            QStringLiteral("^\\s*([0-9]{1,4})%1([0-9]{1,4})(?:%1([0-9]{1,4}))?(?:\\s+(\\S.*?))?\\s*$").arg(sep));
        patternFormat = format;
    }
    const QRegularExpressionMatch m = pattern.match(AText);
    if (!m.hasMatch()) {
        // A time of day alone stands on the date origin.
        return readTimeOfDay(AText, ALocale);
    }

    // Fields in the order the format gives them; without a year, the other
    // two keep their order and the year is this year.
    struct Field
    {
        qsizetype pos;
        char kind;
    };
    std::vector<Field> order = {{posD, 'd'}, {posM, 'M'}, {posY, 'y'}};
    std::sort(order.begin(), order.end(), [](const Field &AA, const Field &AB) { return AA.pos < AB.pos; });
    const bool withYear = !m.captured(3).isEmpty();
    if (!withYear)
        order.erase(std::remove_if(order.begin(), order.end(), [](const Field &AF) { return AF.kind == 'y'; }),
                    order.end());
    int day = 0, month = 0, year = QDate::currentDate().year();
    for (size_t i = 0; i < order.size(); ++i) {
        const QString text = m.captured(static_cast<int>(i) + 1);
        const int value = text.toInt();
        switch (order[i].kind) {
        case 'd':
            day = value;
            break;
        case 'M':
            month = value;
            break;
        default:
            year = widenYear(value, static_cast<int>(text.size()));
            break;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    double time = 0;
    if (!m.captured(4).isEmpty()) {
        const auto t = readTimeOfDay(m.captured(4), ALocale);
        if (!t)
            return std::nullopt;
        time = *t;
    }
    const double days = static_cast<double>(DateTimeOrigin().daysTo(date));
    return days >= 0 ? days + time : days - time;
}

QString wholeNumber(double AValue)
{
    return QString::number(AValue, 'f', 0);
}

} // namespace

TDateTime TrUtils::TextToDateTime(const QString &AText)
{
    if (::IsEmpty(AText))
        return 0;
    const TDateTime today = ToDateTime(QDate::currentDate());
    if (InArray(AText, {QStringLiteral("yesterday"), QStringLiteral("igår")}))
        return today - 1;
    if (InArray(AText, {QStringLiteral("today"), QStringLiteral("idag")}))
        return today;
    // Of the keywords only this one carries a time of day; the others are built on today's date
    // alone.
    if (InArray(AText, {QStringLiteral("now"), QStringLiteral("nu")}))
        return ToDateTime(QDateTime::currentDateTime());
    if (InArray(AText, {QStringLiteral("tomorrow"), QStringLiteral("imorgon")}))
        return today + 1;
    if (InArray(AText, {QStringLiteral("next week")}))
        return today + 7;
    if (const auto value = readDateTime(AText, QLocale()))
        return *value;
    raiseNotDateTime(AText);
}

TDateTime TrUtils::TextToTime(const QString &AText)
{
    QString text = Trim(AText);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    text.remove(QLatin1Char(' '));
    const QLocale locale;

    if (text.contains(QLatin1Char(':'))) {
        if (const auto time = readTimeOfDay(text, locale))
            return *time;
        raiseNotTime(text);
    }
    if (text.contains(QLatin1Char(','))) {
        // "." was turned into "," above so that both marks are accepted, so
        // "," is the decimal mark here whatever the locale's is.
        QString number = text;
        number.replace(QLatin1Char(','), locale.decimalPoint());
        const auto hours = readFloat(number, locale);
        if (!hours)
            raiseNotFloat(text);
        return *hours / 24.0;
    }
    if (InArray(text, {QStringLiteral("now"), QStringLiteral("nu")})) {
        const TDateTime now = ToDateTime(QDateTime::currentDateTime());
        return now - std::trunc(now);
    }
    static const QRegularExpression units(QStringLiteral("[dhms]"), QRegularExpression::CaseInsensitiveOption);
    if (!units.match(text).hasMatch())
        return readTimeOfDay(text, locale).value_or(0.0);

    int counts[4] = {0, 0, 0, 0};
    const char letters[4] = {'d', 'h', 'm', 's'};
    QString rest = text;
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = rest.indexOf(QLatin1Char(letters[i]), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        counts[i] = readInt(rest.left(at)).value_or(0);
        rest = rest.mid(at + 1);
    }
    const int hours = counts[1], minutes = counts[2], seconds = counts[3];
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        raiseTimeEncode();
    return counts[0] + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

QString TrUtils::TimeToText(TDateTime ATime, TTimeToTextOptions AOptions, double ALengthOfDay)
{
    const TDateTimeParts parts = SplitDateTime(ATime);
    const double days = parts.Days;
    const qint64 hour = parts.MSecs / 3600000;
    const qint64 minute = parts.MSecs / 60000 % 60;
    const qint64 second = parts.MSecs / 1000 % 60;

    QStringList pieces;
    if (AOptions.testFlag(TTimeToTextOption::tttoIncludeDays)) {
        // In floating point: a day length of 0 gives infinity or NaN, not a trap.
        if (std::trunc(days / ALengthOfDay) > 0)
            pieces << wholeNumber(days) + QLatin1Char('d');
        if (hour != 0)
            pieces << QString::number(hour) + QLatin1Char('h');
    } else if (days > 0 || hour != 0) {
        // Without the days option whole days are folded into the hours, so 1.5 days is written as
        // "36h".
        pieces << wholeNumber(days * 24 + static_cast<double>(hour)) + QLatin1Char('h');
    }
    if (minute != 0)
        pieces << QString::number(minute) + QLatin1Char('m');
    if (AOptions.testFlag(TTimeToTextOption::tttoIncludeSeconds) && second != 0)
        pieces << QString::number(second) + QLatin1Char('s');
    // Parts that are zero were left out, so a time without any nonzero part gives an empty text.
    return pieces.join(QLatin1Char(' '));
}

QString TrUtils::DurationToText(double ADuration, bool ACompactMode)
{
    if (!std::isfinite(ADuration))
        return {};
    const double hours = std::trunc(ADuration);
    // A hair over the exact value, so that 2.3 h (stored as 2.29999…) gives
    // 18 minutes, not 17; never more than 59.
    const double minutes = std::min(std::trunc((ADuration - hours) * 60.0 + 1e-6), 59.0);
    QString text;
    if (hours > 0)
        text += wholeNumber(hours) + QStringLiteral("h ");
    if (minutes > 0)
        text += wholeNumber(minutes) + QLatin1Char('m');
    // Whole hours leave "2h " with a trailing blank, which must go before the compact form looks
    // for "h " between hours and minutes.
    text = Trim(text);
    if (ACompactMode) {
        text.replace(QStringLiteral("h "), QStringLiteral(":"));
        text.remove(QLatin1Char('m'));
    }
    return text;
}

float TrUtils::TextToDuration(const QString &AInput)
{
    const QLocale locale;
    // Digits are written [0-9]: QRegularExpression's \d would take any
    // Unicode digit, which the number readers below do not.
    static const QRegularExpression unitsAtStart(QStringLiteral("([0-9]*h)?[ ]*([0-9]*m)?"));
    static const QRegularExpression clock(QStringLiteral("([0-9]*)[:]([0-9]*)"));

    QRegularExpressionMatch m = unitsAtStart.match(AInput, 0, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
    // Both groups are optional, so the pattern also matches nothing at the start of any text; only
    // a group that took part shows that a unit was found.
    bool found = m.hasMatch() && (m.capturedStart(1) >= 0 || m.capturedStart(2) >= 0);
    if (!found) {
        m = clock.match(AInput);
        found = m.hasMatch();
    }
    if (AInput.isEmpty() || !found) {
        const auto value = readFloat(AInput, locale);
        if (!value)
            raiseNotFloat(AInput);
        return static_cast<float>(*value);
    }
    // For a clock text there is no "h" to remove and the group is the plain hour. An absent or
    // empty number counts as 0, so "90m" gives 1.5 and ":30" gives 0.5.
    const double hours = readFloat(Remove(m.captured(1), QStringLiteral("h")), locale).value_or(0.0);
    double minutes = 0;
    if (m.capturedStart(2) >= 0)
        minutes = readFloat(Remove(m.captured(2), QStringLiteral("m")), locale).value_or(0.0);
    return static_cast<float>(hours + minutes / 60.0);
}

bool TrUtils::TryParseDurationToMinutes(const QString &AText, int &AMinutes)
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller::FromClassName(QStringLiteral("TrUtils")),
                                                 QStringLiteral("TryParseDurationToMinutes( %s )"), {Quoted(AText)},
                                                 TrLogLevel::Debug);
    QString s = Trim(ToLower(AText));
    if (s.isEmpty())
        return false;
    s.replace(QLatin1Char(','), QLatin1Char('.'));

    static const QRegularExpression clock(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(?:\\.[0-9]+)?$"));
    static const QRegularExpression units(
        QStringLiteral("^(?=\\s*(?:[0-9]+\\s*h|[0-9]+\\s*m))\\s*(?:([0-9]+)\\s*h)?\\s*(?:([0-9]+)\\s*m)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);

    // Minutes that do not fit the result are no valid duration.
    const auto fits = [](double AValue) {
        return AValue >= std::numeric_limits<int>::min() && AValue <= std::numeric_limits<int>::max();
    };

    QRegularExpressionMatch m = clock.match(s);
    if (m.hasMatch()) {
        trace->Log(QStringLiteral("HH:MM"));
        AMinutes = m.captured(1).toInt() * 60 + m.captured(2).toInt();
        return true;
    }
    if (decimal.match(s).hasMatch()) {
        trace->Log(QStringLiteral("Decimal hours"));
        bool ok = false;
        const double hours = QLocale(QLocale::English, QLocale::UnitedStates).toDouble(s, &ok);
        if (ok && std::isfinite(hours)) {
            // rint rounds halves to the even neighbour in the default mode.
            const double minutes = std::rint(hours * 60.0);
            if (!fits(minutes))
                return false;
            AMinutes = static_cast<int>(minutes);
            return true;
        }
    }
    m = units.match(s);
    if (!m.hasMatch()) {
        trace->Log(QStringLiteral("Parsing failed, returning false"));
        return false;
    }
    trace->Log(QStringLiteral("h/m"));
    bool okHours = true, okMinutes = true;
    const double hours = m.captured(1).isEmpty() ? 0.0 : m.captured(1).toDouble(&okHours);
    const double minutes = m.captured(2).isEmpty() ? 0.0 : m.captured(2).toDouble(&okMinutes);
    const double total = hours * 60.0 + minutes;
    if (!okHours || !okMinutes || !fits(total))
        return false;
    AMinutes = static_cast<int>(total);
    return true;
}

bool TrUtils::ValidateTimeFormats(const QString &AText)
{
    int minutes = 0;
    // Accepts exactly what the parser accepts, so a new format added there is valid here too.
    return TryParseDurationToMinutes(AText, minutes);
}

double TrUtils::MilliSecondsDiff(TDateTime ATime1, TDateTime ATime2)
{
    return (ATime1 - ATime2) * 86400000.0;
}

double TrUtils::SecondsDiff(TDateTime ATime1, TDateTime ATime2)
{
    return (ATime1 - ATime2) * 86400.0;
}

double TrUtils::MinutesDiff(TDateTime ATime1, TDateTime ATime2)
{
    // A day has 1440 minutes, so half a day gives 720, or -720 with the arguments swapped.
    return (ATime1 - ATime2) * 1440.0;
}

double TrUtils::HoursDiff(TDateTime ATime1, TDateTime ATime2)
{
    return (ATime1 - ATime2) * 24.0;
}

double TrUtils::DaysDiff(TDateTime ATime1, TDateTime ATime2)
{
    return ATime1 - ATime2;
}

double TrUtils::WeeksDiff(TDateTime ATime1, TDateTime ATime2)
{
    return (ATime1 - ATime2) / 7.0;
}
