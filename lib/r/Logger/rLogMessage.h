// One log message: time, caller, pattern, owned arguments and level. The
// pattern is expanded only when a sink writes the line, possibly long after
// the logging call returned, so the message owns copies of its values.
#pragma once

#include "rLoggerTypes.h"

#include <QDateTime>
#include <QString>

#include <memory>

class IrLogMessage
{
public:
    virtual ~IrLogMessage() = default;

    virtual TrCaller getCaller() const = 0;
    virtual TrLogLevel getLogLevel() const = 0;
    virtual QString getMessage() const = 0;
    virtual const TVarRecArray &getArguments() const = 0;
    virtual QDateTime getTime() const = 0;
    // The pattern expanded with the arguments, or the raw pattern when the
    // expansion fails.
    virtual QString getFormattedMessage() const = 0;
    virtual void setCaller(const TrCaller &ACaller) = 0;
    virtual void setLogLevel(TrLogLevel ALogLevel) = 0;
    virtual void setMessage(const QString &AMessage) = 0;
    virtual void setTime(const QDateTime &ATime) = 0;
};

class TrLogMessage final : public IrLogMessage
{
public:
    // ATime is the moment of the logging call (the logger's clock).
    TrLogMessage(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments, TrLogLevel ALogLevel,
                 const QDateTime &ATime);
    // Stamped with the system clock's current time.
    TrLogMessage(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                 TrLogLevel ALogLevel);

    TrCaller getCaller() const override { return FCaller; }
    TrLogLevel getLogLevel() const override { return FLogLevel; }
    QString getMessage() const override { return FMessage; }
    const TVarRecArray &getArguments() const override { return FArguments; }
    QDateTime getTime() const override { return FTime; }
    QString getFormattedMessage() const override;
    void setCaller(const TrCaller &ACaller) override { FCaller = ACaller; }
    void setLogLevel(TrLogLevel ALogLevel) override { FLogLevel = ALogLevel; }
    void setMessage(const QString &AMessage) override { FMessage = AMessage; }
    void setTime(const QDateTime &ATime) override { FTime = ATime; }

private:
    QDateTime FTime;
    TrCaller FCaller;
    QString FMessage;
    TVarRecArray FArguments;
    TrLogLevel FLogLevel;
};

using IrLogMessagePtr = std::shared_ptr<IrLogMessage>;
