/*
 * Tries two readings of a date text in turn: hyphenated with a four-digit year, then the field
 * order and separator taken from the locale. Both hand their numbers to makeDate, which widens
 * short years and turns impossible dates into null ones.
 */
#include "RevisionDate.h"

#include <QRegularExpression>

namespace {

// A two-digit year lies within 50 years of the current one.
int fullYear(int AYear, int ADigits)
{
    // Decided by the digits written, not by the value: 0099 stays the year 99.
    if (ADigits > 2)
        return AYear;
    const int now = QDate::currentDate().year();
    // The result lies from now - 50 to now + 49. In 2025, 80 first gives 2080, above 2074, and
    // becomes 1980; 74 stays 2074.
    int full = now - now % 100 + AYear;
    if (full < now - 50)
        full += 100;
    else if (full > now + 49)
        full -= 100;
    return full;
}

QDate makeDate(int AYear, int AYearDigits, int AMonth, int ADay)
{
    const QDate date(fullYear(AYear, AYearDigits), AMonth, ADay);
    return date.isValid() ? date : QDate();
}

// The order of day, month and year and the separator of the locale's short
// date format, applied to numbers of one or more digits.
QDate parseShortDate(const QString &AText, const QLocale &ALocale)
{
    const QString format = ALocale.dateFormat(QLocale::ShortFormat);
    QChar separator;
    QString order;
    // dd/MM/yyyy gives the order dmy and the separator /; repeated letters and later separators
    // are passed over.
    for (const QChar c : format) {
        const QChar lower = c.toLower();
        if ((lower == u'd' || lower == u'm' || lower == u'y') && !order.contains(lower))
            order += lower;
        else if (separator.isNull() && !c.isLetter() && c != u'\'')
            separator = c;
    }
    if (order.size() != 3 || separator.isNull())
        return {};
    const QStringList parts = AText.split(separator);
    if (parts.size() != 3)
        return {};
    int values[3] = {0, 0, 0};
    int yearDigits = 4;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        values[i] = part.toInt(&ok);
        // toInt would accept a sign, so the first character must be a digit.
        if (!ok || part.isEmpty() || part.size() > 4 || !part.front().isDigit())
            return {};
        if (order[i] == u'y')
            yearDigits = int(part.size());
    }
    return makeDate(values[order.indexOf(u'y')], yearDigits, values[order.indexOf(u'm')], values[order.indexOf(u'd')]);
}

} // namespace

QDate ParseRevisionDate(const QString &AText, const QLocale &ALocale)
{
    const QString trimmed = AText.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch iso = isoDate.match(trimmed);
    // Text of this shape is settled here: 2004-13-01 gives a null date and is not tried with the
    // locale.
    if (iso.hasMatch())
        return makeDate(iso.captured(1).toInt(), 4, iso.captured(2).toInt(), iso.captured(3).toInt());
    return parseShortDate(trimmed, ALocale);
}
