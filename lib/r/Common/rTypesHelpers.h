// Extensions of the basic value types: texts (QString), GUIDs and integers.
//
// Texts count as empty when nothing but characters of code 32 or less is left
// after trimming. Positions are 1-based and counted in UTF-16 code units.
// Comparisons "without regard to case" use the user's locale (QLocale()).
#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// --- Texts -----------------------------------------------------------------

// AText without leading and trailing characters of code 32 or less. The
// result is the same whatever AAll says.
QString Trim(const QString &AText, bool AAll = true);

bool IsEmpty(const QString &AText);
bool IsNotEmpty(const QString &AText);

// Appends AStringToAdd to AText (AAtEnd) or puts it in front; changes AText
// and returns the new text.
QString Add(QString &AText, const QString &AStringToAdd, bool AAtEnd = true);

// True when AContains is empty, otherwise when its lower-case form occurs in
// the lower-case form of AText.
bool Contains(const QString &AText, const QString &AContains);

// The ALength characters from the 1-based position AStart; ALength 0 means up
// to the end of the text.
QString Copy(const QString &AText, int AStart, int ALength = 0);

// AText up to the first occurrence of ASubString (case-sensitive), with it
// when AInclusive; the whole text when ASubString does not occur. An empty
// ASubString never occurs.
QString CopyTo(const QString &AText, const QString &ASubString, bool AInclusive = false);

// Cuts AText at the first occurrence of ASubString (case-sensitive): returns
// what stands before it (with it when AInclusive) and leaves in AText only
// what follows. When it does not occur, returns the whole text and leaves
// AText empty.
QString CutTo(QString &AText, const QString &ASubString, bool AInclusive = false);

// Exact comparison, or without regard to case under the user's locale.
bool Equals(const QString &AText, const QString &AEquals, bool ACaseInsensitive = false);

// The order of two texts in the user's locale (negative, zero, positive).
// Unlike QString::localeAwareCompare, which follows the system's locale on
// Windows, it follows QLocale() on every system.
int CompareText(const QString &AText, const QString &AOther);

QString IfEmpty(const QString &AText, const QString &AIfEmpty);
QString IfNotEmpty(const QString &AText, const QString &AIfNotEmpty);
// AIfTrue when AExpression holds, else AIfFalse; AText plays no part.
QString IfTrue(const QString &AText, bool AExpression, const QString &AIfTrue, const QString &AIfFalse);

// True when some element equals AText without regard to case.
bool InArray(const QString &AText, const QStringList &AStrings);

int Length(const QString &AText);

// AText in single quotes, each single quote inside doubled.
QString Quoted(const QString &AText);

// Every occurrence removed / replaced (case-sensitive); an empty search text
// leaves AText as it is.
QString Remove(const QString &AText, const QString &ARemoveText);
QString Replace(const QString &AText, const QString &AFromString, const QString &AToString);

// The lower-case form under the user's locale.
QString ToLower(const QString &AText);

// --- GUIDs -------------------------------------------------------------------

class TGUIDHelper
{
public:
    TGUIDHelper() = delete;
    // A new random GUID from the system's random source.
    static QUuid NewGuid();
    // 38 characters: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case hex digits.
    static QString AsString(const QUuid &AGuid);
};

// --- Integers ----------------------------------------------------------------

class TIntegerHelper
{
public:
    TIntegerHelper() = delete;
    // Adds AIncByAmount to AValue in place and returns the new value.
    static int Inc(int &AValue, int AIncByAmount);
};
