// Traces: an enter line when opened, an exit line with the elapsed time when
// the last reference goes, checkpoints with the time so far in between.
//   auto t = Logger()->Trace(TrCaller(this), QStringLiteral("doExtractBooks"), TrLogLevel::Debug);
//   t->Log(QStringLiteral("unpacked %s"), {name});
//   return t->LogResult(count).toInt();
#pragma once

#include "rLoggerTypes.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class IrLogger;
class TrLogClock;

using TrProfilee = std::function<void()>;

class IrLogTracer
{
public:
    virtual ~IrLogTracer() = default;

    virtual TrCaller getCaller() const = 0;
    virtual TrLogLevel getLogLevel() const = 0;
    virtual QString getMessage() const = 0;
    virtual const TVarRecArray &getArguments() const = 0;
    virtual QString getFormattedMessage() const = 0;
    // The recorded result; an invalid QVariant when none was recorded.
    virtual QVariant getResult() const = 0;
    virtual void setCaller(const TrCaller &ACaller) = 0;
    virtual void setLogLevel(TrLogLevel ALogLevel) = 0;
    virtual void setMessage(const QString &AMessage) = 0;
    virtual void setResult(const QVariant &AResult) = 0;

    // A checkpoint line: "<(elapsed)> message ---...", 120 characters.
    virtual std::shared_ptr<IrLogTracer> Profile(const QString &AMessage) = 0;
    // Times a call through the logger's Profile with the trace's caller.
    virtual void Profile(const QString &AMessage, const TVarRecArray &AArguments, const TrProfilee &AProfilee) = 0;
    virtual void Profile(const QString &AMessage, const TrProfilee &AProfilee) = 0;

    // Checkpoints: the message followed by the elapsed time so far.
    virtual std::shared_ptr<IrLogTracer> Log(const QString &AMessage, const TVarRecArray &AArguments) = 0;
    virtual std::shared_ptr<IrLogTracer> Log(const QString &AMessage) = 0;
    virtual void Debug(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments) = 0;
    virtual void Debug(const QString &AMessage, const TVarRecArray &AArguments) = 0;
    virtual void Debug(const QString &AMessage) = 0;
    virtual std::shared_ptr<IrLogTracer> Warning(const QString &AMessage, const TVarRecArray &AArguments) = 0;
    virtual std::shared_ptr<IrLogTracer> Warning(const QString &AMessage) = 0;
    virtual std::shared_ptr<IrLogTracer> Error(const QString &AMessage, const TVarRecArray &AArguments) = 0;
    virtual std::shared_ptr<IrLogTracer> Error(const QString &AMessage) = 0;
    virtual void Exception(const QString &AMessage, const TVarRecArray &AArguments) = 0;
    virtual void Exception(const QString &AMessage) = 0;
    // The exception's message alone, no elapsed time, no caller.
    virtual void Exception(const std::exception &AException) = 0;

    // Records the result (written as "Method result: ..." when the trace ends)
    // and hands it back.
    virtual QVariant LogResult(const QVariant &AResult) = 0;
};

using IrLogTracerPtr = std::shared_ptr<IrLogTracer>;

class TrLogTracer : public IrLogTracer, public std::enable_shared_from_this<TrLogTracer>
{
public:
    // Opens the trace: writes the enter line and indents. Only the logger's
    // Trace operations create traces.
    TrLogTracer(const std::shared_ptr<IrLogger> &ALogger, const TrCaller &ACaller, const QString &AMessage,
                const TVarRecArray &AArguments, TrLogLevel ALogLevel, TTraceDurationScale ATraceDurationScale);
    // Writes the result line (if any), removes the indentation, writes the exit line.
    ~TrLogTracer() override;

    TrLogTracer(const TrLogTracer &) = delete;
    TrLogTracer &operator=(const TrLogTracer &) = delete;

    TrCaller getCaller() const override { return FCaller; }
    TrLogLevel getLogLevel() const override { return FLogLevel; }
    QString getMessage() const override { return FMessage; }
    const TVarRecArray &getArguments() const override { return FArguments; }
    QString getFormattedMessage() const override { return {}; }
    QVariant getResult() const override { return FResult.value_or(QVariant()); }
    void setCaller(const TrCaller &ACaller) override { FCaller = ACaller; }
    void setLogLevel(TrLogLevel ALogLevel) override { FLogLevel = ALogLevel; }
    void setMessage(const QString &AMessage) override { FMessage = AMessage; }
    void setResult(const QVariant &AResult) override { FResult = AResult; }

    std::shared_ptr<IrLogTracer> Profile(const QString &AMessage) override;
    void Profile(const QString &AMessage, const TVarRecArray &AArguments, const TrProfilee &AProfilee) override;
    void Profile(const QString &AMessage, const TrProfilee &AProfilee) override;
    std::shared_ptr<IrLogTracer> Log(const QString &AMessage, const TVarRecArray &AArguments) override;
    std::shared_ptr<IrLogTracer> Log(const QString &AMessage) override;
    void Debug(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments) override;
    void Debug(const QString &AMessage, const TVarRecArray &AArguments) override;
    void Debug(const QString &AMessage) override;
    std::shared_ptr<IrLogTracer> Warning(const QString &AMessage, const TVarRecArray &AArguments) override;
    std::shared_ptr<IrLogTracer> Warning(const QString &AMessage) override;
    std::shared_ptr<IrLogTracer> Error(const QString &AMessage, const TVarRecArray &AArguments) override;
    std::shared_ptr<IrLogTracer> Error(const QString &AMessage) override;
    void Exception(const QString &AMessage, const TVarRecArray &AArguments) override;
    void Exception(const QString &AMessage) override;
    void Exception(const std::exception &AException) override;
    QVariant LogResult(const QVariant &AResult) override;

    // The elapsed-time text, e.g. "(12 ms)", "(75 s)", "(10,5 m)".
    QString FormattedProfiling() const;
    // The result as written in the "Method result: %s" line.
    static QString ResultText(const QVariant &AResult);

protected:
    struct Silent
    {};
    // Stores the values but writes nothing, calls no profilee and records no
    // result (for the do-nothing trace).
    TrLogTracer(Silent, const std::shared_ptr<IrLogger> &ALogger, const TrCaller &ACaller, const QString &AMessage,
                const TVarRecArray &AArguments, TrLogLevel ALogLevel, TTraceDurationScale ATraceDurationScale);

private:
    std::shared_ptr<IrLogTracer> self();
    // The logger to write to; none for a silent trace or a logger that is gone.
    std::shared_ptr<IrLogger> writer() const;
    void doCheckpoint(const QString &AMessage, const TVarRecArray &AArguments, TrLogLevel ALogLevel);

    std::weak_ptr<IrLogger> FLogger;
    std::shared_ptr<const TrLogClock> FClock;
    std::chrono::milliseconds FCalled{0};
    TrCaller FCaller;
    TrLogLevel FLogLevel;
    QString FMessage;
    TVarRecArray FArguments;
    QString FEnterTraceString = QStringLiteral(">");
    QString FExitTraceString = QStringLiteral("<");
    TTraceDurationScale FTraceDurationScale;
    std::optional<QVariant> FResult;
    bool FOpened = false;
    bool FSilent = false;
};

// The trace handed out by a disabled logger: writes nothing, calls nothing,
// and LogResult returns its argument.
class TrDummyLogTracer final : public TrLogTracer
{
public:
    TrDummyLogTracer(const std::shared_ptr<IrLogger> &ALogger, const TrCaller &ACaller, const QString &AMessage,
                     const TVarRecArray &AArguments, TrLogLevel ALogLevel, TTraceDurationScale ATraceDurationScale);
};

// Picks the unit of a trace's elapsed time and the number in that unit.
struct TTraceDurationScaleHelper
{
    static TTraceDurationScale doCalculateAutoScale(TTraceDurationScale AScale, std::chrono::milliseconds AElapsed);
    // Whole milliseconds or seconds; fractional minutes or hours.
    static double Duration(TTraceDurationScale AScale, std::chrono::milliseconds AElapsed);
    static QString ScaleUnit(TTraceDurationScale AScale);
    // "(850 ms)", "(75 s)", "(10.5 m)" with the locale's decimal separator.
    static QString FormattedProfiling(TTraceDurationScale AScale, std::chrono::milliseconds AElapsed);
};
