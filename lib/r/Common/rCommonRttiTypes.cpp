/*
 * Finds the kind of a type name by scanning a short vector; one table, built on first use, serves
 * every caller.
 */
#include "rCommonRttiTypes.h"

TCommonRttiTypesDict::TCommonRttiTypesDict(std::vector<TEntry> AEntries)
    : FEntries(std::move(AEntries))
{
}

bool TCommonRttiTypesDict::ContainsKey(const QString &AName) const
{
    return TryGetValue(AName).has_value();
}

std::optional<TCommonRttiTypeEnum> TCommonRttiTypesDict::TryGetValue(const QString &AName) const
{
    // The scan stops at the first match, so the earlier of two equal names would win. Case counts:
    // "integer" finds nothing.
    for (const auto &[name, kind] : FEntries) {
        if (name == AName)
            return kind;
    }
    return std::nullopt;
}

const TCommonRttiTypesDict &CommonRttiTypesDict()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const TCommonRttiTypesDict dict({
        {QStringLiteral("TGUID"), TCommonRttiTypeEnum::ctypGuid},
        {QStringLiteral("TDate"), TCommonRttiTypeEnum::ctypDate},
        {QStringLiteral("TDateTime"), TCommonRttiTypeEnum::ctypDateTime},
        {QStringLiteral("TTime"), TCommonRttiTypeEnum::ctypTime},
        {QStringLiteral("string"), TCommonRttiTypeEnum::ctypString},
        {QStringLiteral("Integer"), TCommonRttiTypeEnum::ctypInteger},
        {QStringLiteral("Double"), TCommonRttiTypeEnum::ctypFloat},
        {QStringLiteral("Boolean"), TCommonRttiTypeEnum::ctypBoolean},
    });
    return dict;
}
