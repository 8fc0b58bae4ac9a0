/*
 * Free functions on texts, plus small GUID and integer helpers. Nearly all rest on a few shared
 * rules: isTrimmed decides what counts as blank for Trim, IsEmpty and the functions built on them,
 * and localeCollator serves Equals and CompareText. The collators are the only state kept between
 * calls, one pair per thread. Add, CutTo and Inc change their first argument in place; the other
 * functions leave their arguments alone.
 */
#include "rTypesHelpers.h"

#include <QCollator>
#include <QLocale>

namespace {

bool isTrimmed(QChar AChar)
{
    // Takes in tab, line breaks and the other control characters as well as the space, but not the
    // no-break space (code 160), which counts as text.
    return AChar.unicode() <= 32;
}

// A collator for the user's locale (QLocale(), which the program sets from
// the system's). Building one is costly, so each thread keeps one of each
// kind and renews it when the default locale changes.
const QCollator &localeCollator(Qt::CaseSensitivity ACase)
{
    struct TKept
    {
        QCollator collator;
        QString localeName;
        bool ready = false;
    };
    // Kept per thread, so no lock is needed. The returned reference is to this kept object: a
    // later call on the same thread can renew it, so use it at once.
    thread_local TKept kept[2];
    TKept &k = kept[ACase == Qt::CaseInsensitive ? 1 : 0];
    const QLocale locale;
    if (!k.ready || locale.name() != k.localeName) {
        k.collator = QCollator(locale);
        // Has to follow the assignment above, which replaces the whole collator together with its
        // case setting.
        k.collator.setCaseSensitivity(ACase);
        k.localeName = locale.name();
        k.ready = true;
    }
    return k.collator;
}

} // namespace

QString Trim(const QString &AText, bool /*AAll*/)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && isTrimmed(AText.at(first)))
        ++first;
    // For a text of blanks only, first has already reached the end, so this loop does not run and
    // the result is empty.
    while (last > first && isTrimmed(AText.at(last - 1)))
        --last;
    if (first == 0 && last == AText.size())
        return AText;
    return AText.mid(first, last - first);
}

bool IsEmpty(const QString &AText)
{
    for (const QChar c : AText) {
        if (!isTrimmed(c))
            return false;
    }
    return true;
}

bool IsNotEmpty(const QString &AText)
{
    return !IsEmpty(AText);
}

QString Add(QString &AText, const QString &AStringToAdd, bool AAtEnd)
{
    if (AAtEnd)
        AText.append(AStringToAdd);
    else
        AText.prepend(AStringToAdd);
    return AText;
}

bool Contains(const QString &AText, const QString &AContains)
{
    // Blanks alone count as empty here, so a search for " " is true even for a text without a
    // space.
    if (IsEmpty(AContains))
        return true;
    const QLocale locale;
    return locale.toLower(AText).contains(locale.toLower(AContains));
}

QString Copy(const QString &AText, int AStart, int ALength)
{
    if (ALength < 0)
        return {};
    // A start below 1 is moved to the first character without shortening ALength: Copy("abcdef",
    // -3, 2) gives "ab", and Copy("abcdef", 2, 3) gives "bcd".
    const qsizetype start = AStart < 1 ? 0 : qsizetype(AStart) - 1;
    if (start >= AText.size())
        return {};
    if (ALength == 0)
        return AText.mid(start);
    return AText.mid(start, ALength);
}

QString CopyTo(const QString &AText, const QString &ASubString, bool AInclusive)
{
    // indexOf finds an empty text at position 0, which would make the result empty instead of the
    // whole text.
    if (ASubString.isEmpty())
        return AText;
    const qsizetype at = AText.indexOf(ASubString);
    if (at < 0)
        return AText;
    return AText.left(AInclusive ? at + ASubString.size() : at);
}

QString CutTo(QString &AText, const QString &ASubString, bool AInclusive)
{
    const qsizetype at = ASubString.isEmpty() ? -1 : AText.indexOf(ASubString);
    if (at < 0) {
        QString whole;
        // Hands the whole text over and leaves AText empty in one step, so a loop that cuts part
        // after part can end once AText is empty.
        whole.swap(AText);
        return whole;
    }
    const qsizetype end = at + ASubString.size();
    QString cut = AText.left(AInclusive ? end : at);
    // The separator leaves AText in both modes; AInclusive only decides whether the returned part
    // keeps it. "a;b;c" cut at ";" returns "a" or "a;" and leaves "b;c".
    AText.remove(0, end);
    return cut;
}

bool Equals(const QString &AText, const QString &AEquals, bool ACaseInsensitive)
{
    if (!ACaseInsensitive)
        return AText == AEquals;
    // Identical texts are equal in any locale, so the collator is spared for them.
    if (AText == AEquals)
        return true;
    return localeCollator(Qt::CaseInsensitive).compare(AText, AEquals) == 0;
}

int CompareText(const QString &AText, const QString &AOther)
{
    return localeCollator(Qt::CaseSensitive).compare(AText, AOther);
}

QString IfEmpty(const QString &AText, const QString &AIfEmpty)
{
    return IsEmpty(AText) ? AIfEmpty : AText;
}

QString IfNotEmpty(const QString &AText, const QString &AIfNotEmpty)
{
    return IsEmpty(AText) ? AText : AIfNotEmpty;
}

QString IfTrue(const QString & /*AText*/, bool AExpression, const QString &AIfTrue, const QString &AIfFalse)
{
    return AExpression ? AIfTrue : AIfFalse;
}

bool InArray(const QString &AText, const QStringList &AStrings)
{
    for (const QString &s : AStrings) {
        if (Equals(AText, s, true))
            return true;
    }
    return false;
}

int Length(const QString &AText)
{
    return static_cast<int>(AText.size());
}

QString Quoted(const QString &AText)
{
    QString inner = AText;
    // Doubling comes before the outer quotes are added, or those would be doubled too: it's
    // becomes 'it''s'.
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString Remove(const QString &AText, const QString &ARemoveText)
{
    return Replace(AText, ARemoveText, QString());
}

QString Replace(const QString &AText, const QString &AFromString, const QString &AToString)
{
    // QString::replace would insert AToString between every character for an
    // empty search text.
    if (AFromString.isEmpty())
        return AText;
    QString result = AText;
    // Inserted text is not searched again, so replacing "a" by "aa" in "aa" gives "aaaa" and ends.
    result.replace(AFromString, AToString, Qt::CaseSensitive);
    return result;
}

QString ToLower(const QString &AText)
{
    return QLocale().toLower(AText);
}

QUuid TGUIDHelper::NewGuid()
{
    return QUuid::createUuid();
}

QString TGUIDHelper::AsString(const QUuid &AGuid)
{
    // QUuid writes its hex digits in lower case, hence the conversion.
    return AGuid.toString(QUuid::WithBraces).toUpper();
}

int TIntegerHelper::Inc(int &AValue, int AIncByAmount)
{
    AValue += AIncByAmount;
    return AValue;
}
