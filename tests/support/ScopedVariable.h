// An environment variable set for a test, and put back as it was (set to its
// old value, or unset) when the object goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class TScopedVariable
{
public:
    // A null AValue unsets the variable.
    TScopedVariable(const char *AName, const QByteArray &AValue)
        : FName(AName)
        , FSaved(qgetenv(AName))
        , FWasSet(qEnvironmentVariableIsSet(AName))
    {
        set(AValue.isNull() ? std::nullopt : std::optional<QByteArray>(AValue));
    }
    ~TScopedVariable() { set(FWasSet ? std::optional<QByteArray>(FSaved) : std::nullopt); }
    TScopedVariable(const TScopedVariable &) = delete;
    TScopedVariable &operator=(const TScopedVariable &) = delete;

private:
    void set(const std::optional<QByteArray> &AValue) const
    {
        if (AValue)
            qputenv(FName, *AValue);
        else
            qunsetenv(FName);
    }

    const char *FName;
    QByteArray FSaved;
    bool FWasSet;
};
