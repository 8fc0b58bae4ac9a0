// The options of a benchmark's command line, each "--name value".
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

class TBenchOptions
{
public:
    // AArguments as QCoreApplication::arguments() gives them, the program first.
    explicit TBenchOptions(const QStringList &AArguments)
    {
        for (qsizetype i = 1; i + 1 < AArguments.size(); i += 2)
            FValues.insert(AArguments[i], AArguments[i + 1]);
    }

    // The value given for AName ("--tmpfs"), else ADefault.
    QString Text(const QString &AName, const QString &ADefault) const { return FValues.value(AName, ADefault); }
    // The number given for AName, at least AMinimum, else ADefault.
    int Number(const QString &AName, int ADefault, int AMinimum) const
    {
        return FValues.contains(AName) ? std::max(AMinimum, FValues.value(AName).toInt()) : ADefault;
    }

private:
    QHash<QString, QString> FValues;
};
