// The value kinds that the library recognises by their type names.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

enum class TCommonRttiTypeEnum {
    Unknown,
    ctypGuid,
    ctypString,
    ctypDate,
    ctypDateTime,
    ctypTime,
    ctypBoolean,
    ctypInteger,
    ctypFloat,
};

// A fixed, ordered dictionary from a type name (compared exactly) to its kind.
class TCommonRttiTypesDict
{
public:
    using TEntry = std::pair<QString, TCommonRttiTypeEnum>;

    explicit TCommonRttiTypesDict(std::vector<TEntry> AEntries);

    int Count() const { return static_cast<int>(FEntries.size()); }
    // The entries in the order they were added.
    const std::vector<TEntry> &Entries() const { return FEntries; }
    bool ContainsKey(const QString &AName) const;
    // The kind of AName, nothing for a name the dictionary does not hold.
    std::optional<TCommonRttiTypeEnum> TryGetValue(const QString &AName) const;

private:
    std::vector<TEntry> FEntries;
};

// The process-wide dictionary: TGUID, TDate, TDateTime, TTime, string,
// Integer, Double, Boolean. Built once, read-only afterwards.
const TCommonRttiTypesDict &CommonRttiTypesDict();
