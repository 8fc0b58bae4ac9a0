// A log message and its expansion.
#include "rLogMessage.h"

#include "rFormat.h"
#include "rLogClock.h"

// Keeps the pattern unexpanded beside its own arguments and expands it anew on each request, so a
// pattern changed through the setter shows in the next expansion.
TrLogMessage::TrLogMessage(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                           TrLogLevel ALogLevel, const QDateTime &ATime)
    : FTime(ATime)
    , FCaller(ACaller)
    , FMessage(AMessage)
    , FArguments(AArguments)
    , FLogLevel(ALogLevel)
{
}

// The stamp is taken here, at construction, not when a sink writes the line.
TrLogMessage::TrLogMessage(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                           TrLogLevel ALogLevel)
    : TrLogMessage(ACaller, AMessage, AArguments, ALogLevel, TrLogClock::System()->Now())
{
}

QString TrLogMessage::getFormattedMessage() const
{
    // The pattern is expanded even without arguments, so "%%" becomes "%".
    return rTryFormat(FMessage, FArguments).value_or(FMessage);
}
