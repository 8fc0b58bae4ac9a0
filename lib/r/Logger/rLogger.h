// The process-wide logger. Every logging call wraps its pattern, arguments,
// caller and level into a message and hands it, on the calling thread and
// under one recursive lock, to every registered sink in registration order.
//   Logger()->Warning(QStringLiteral("Disk almost full"));
//   Logger()->Exception(TrCaller(this), QStringLiteral("Load settings, using defaults: %s"), {e.what()});
//   auto t = Logger()->Trace(TrCaller(this), QStringLiteral("doExtractBooks"), TrLogLevel::Debug);
#pragma once

#include "rFormat.h"
#include "rLogClock.h"
#include "rLogMessage.h"
#include "rLogProviders.h"
#include "rLogTracer.h"
#include "rLoggerTypes.h"

#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// A required argument of a library operation was missing; the message names it.
class ErAssertionFailed : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class IrLogger
{
public:
    virtual ~IrLogger() = default;

    virtual bool getEnabled() const = 0;
    virtual TrLogLevel getLogLevel() const = 0;
    virtual int getCallerNameWidth() const = 0;
    virtual void setEnabled(bool AEnabled) = 0;
    virtual void setLogLevel(TrLogLevel ALogLevel) = 0;
    virtual void setCallerNameWidth(int AWidth) = 0;
    // The clock that stamps messages and times traces and profiles.
    virtual std::shared_ptr<const TrLogClock> getClock() const = 0;
    virtual void setClock(std::shared_ptr<const TrLogClock> AClock) = 0;
    // The current indentation depth, shared by all threads.
    virtual quint16 getIndentationLevel() const = 0;

    virtual void IncIndentation() = 0;
    virtual void DecIndentation() = 0;
    // The first sink registered under exactly this name (case-sensitive).
    virtual bool TryGetProvider(const QString &AProviderName, IrLogProviderPtr &ALogProvider) = 0;
    // Registers a sink once; throws ErAssertionFailed("LogProvider not assigned") for an empty one.
    virtual void AddProvider(const IrLogProviderPtr &ALogProvider) = 0;
    virtual void Flush() = 0;
    virtual void Clear() = 0;

    // Opens a trace: an enter line now, an exit line with the elapsed time when
    // the returned object is released.
    virtual IrLogTracerPtr Trace(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                                 TrLogLevel ALogLevel = TrLogLevel::Information) = 0;
    IrLogTracerPtr Trace(const QString &AMessage, const TVarRecArray &AArguments,
                         TrLogLevel ALogLevel = TrLogLevel::Information)
    {
        return Trace(TrCaller(), AMessage, AArguments, ALogLevel);
    }
    IrLogTracerPtr Trace(const TrCaller &ACaller, const QString &AMessage,
                         TrLogLevel ALogLevel = TrLogLevel::Information)
    {
        return Trace(ACaller, AMessage, TVarRecArray(), ALogLevel);
    }
    IrLogTracerPtr Trace(const QString &AMessage, TrLogLevel ALogLevel = TrLogLevel::Information)
    {
        return Trace(TrCaller(), AMessage, TVarRecArray(), ALogLevel);
    }

    // "-- caption ----..." (122 characters) or 120 times AChar without caption.
    virtual void Separator(const QString &ACaption = QString(), QChar AChar = QLatin1Char('-'),
                           TrLogLevel ALogLevel = TrLogLevel::Information) = 0;

    // The form every other writing operation ends in.
    virtual void Log(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                     TrLogLevel ALogLevel) = 0;
    void Log(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(ACaller, AMessage, AArguments, TrLogLevel::Information);
    }
    void Log(const TrCaller &ACaller, const QString &AMessage)
    {
        Log(ACaller, AMessage, TVarRecArray(), TrLogLevel::Information);
    }
    void Log(const QString &AMessage, const TVarRecArray &AArguments, TrLogLevel ALogLevel)
    {
        Log(TrCaller(), AMessage, AArguments, ALogLevel);
    }
    void Log(const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(TrCaller(), AMessage, AArguments, TrLogLevel::Information);
    }
    void Log(const QString &AMessage) { Log(TrCaller(), AMessage, TVarRecArray(), TrLogLevel::Information); }

    // Times AProfilee and writes "<message> <n> msec" at Information; an
    // exception of the call is written too and passed on. Throws
    // ErAssertionFailed("Profilee not assigned") for an empty callable.
    virtual void Profile(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                         const TrProfilee &AProfilee) = 0;
    void Profile(const TrCaller &ACaller, const QString &AMessage, const TrProfilee &AProfilee)
    {
        if (getEnabled())
            Profile(ACaller, AMessage, TVarRecArray(), AProfilee);
    }

    void Information(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(ACaller, AMessage, AArguments, TrLogLevel::Information);
    }
    void Information(const TrCaller &ACaller, const QString &AMessage)
    {
        Log(ACaller, AMessage, TVarRecArray(), TrLogLevel::Information);
    }
    void Information(const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(TrCaller(), AMessage, AArguments, TrLogLevel::Information);
    }
    void Information(const QString &AMessage) { Log(TrCaller(), AMessage, TVarRecArray(), TrLogLevel::Information); }

    void Warning(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(ACaller, AMessage, AArguments, TrLogLevel::Warning);
    }
    void Warning(const TrCaller &ACaller, const QString &AMessage)
    {
        Log(ACaller, AMessage, TVarRecArray(), TrLogLevel::Warning);
    }
    void Warning(const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(TrCaller(), AMessage, AArguments, TrLogLevel::Warning);
    }
    void Warning(const QString &AMessage) { Log(TrCaller(), AMessage, TVarRecArray(), TrLogLevel::Warning); }

    void Debug(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(ACaller, AMessage, AArguments, TrLogLevel::Debug);
    }
    void Debug(const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(TrCaller(), AMessage, AArguments, TrLogLevel::Debug);
    }
    void Debug(const QString &AMessage) { Log(TrCaller(), AMessage, TVarRecArray(), TrLogLevel::Debug); }

    void Error(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(ACaller, AMessage, AArguments, TrLogLevel::Error);
    }
    void Error(const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(TrCaller(), AMessage, AArguments, TrLogLevel::Error);
    }
    void Error(const QString &AMessage) { Log(TrCaller(), AMessage, TVarRecArray(), TrLogLevel::Error); }

    void Exception(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(ACaller, AMessage, AArguments, TrLogLevel::Exception);
    }
    void Exception(const TrCaller &ACaller, const QString &AMessage)
    {
        Log(ACaller, AMessage, TVarRecArray(), TrLogLevel::Exception);
    }
    // The exception's message (what(), UTF-8) is the pattern, no arguments.
    void Exception(const TrCaller &ACaller, const std::exception &AException)
    {
        Log(ACaller, QString::fromUtf8(AException.what()), TVarRecArray(), TrLogLevel::Exception);
    }
    void Exception(const QString &AMessage, const TVarRecArray &AArguments)
    {
        Log(TrCaller(), AMessage, AArguments, TrLogLevel::Exception);
    }
    void Exception(const QString &AMessage) { Log(TrCaller(), AMessage, TVarRecArray(), TrLogLevel::Exception); }
    void Exception(const std::exception &AException)
    {
        Log(TrCaller(), QString::fromUtf8(AException.what()), TVarRecArray(), TrLogLevel::Exception);
    }
};

using IrLoggerPtr = std::shared_ptr<IrLogger>;

class TrLogger final : public IrLogger, public std::enable_shared_from_this<TrLogger>
{
public:
    static constexpr int DefaultCallerNameWidth = 15;

    TrLogger();
    ~TrLogger() override;

    TrLogger(const TrLogger &) = delete;
    TrLogger &operator=(const TrLogger &) = delete;

    bool getEnabled() const override { return FEnabled.load(std::memory_order_relaxed); }
    TrLogLevel getLogLevel() const override { return FLogLevel.load(std::memory_order_relaxed); }
    int getCallerNameWidth() const override { return FCallerNameWidth.load(std::memory_order_relaxed); }
    void setEnabled(bool AEnabled) override { FEnabled.store(AEnabled, std::memory_order_relaxed); }
    void setLogLevel(TrLogLevel ALogLevel) override { FLogLevel.store(ALogLevel, std::memory_order_relaxed); }
    void setCallerNameWidth(int AWidth) override { FCallerNameWidth.store(AWidth, std::memory_order_relaxed); }
    std::shared_ptr<const TrLogClock> getClock() const override;
    void setClock(std::shared_ptr<const TrLogClock> AClock) override;
    quint16 getIndentationLevel() const override;

    void IncIndentation() override;
    void DecIndentation() override;
    bool TryGetProvider(const QString &AProviderName, IrLogProviderPtr &ALogProvider) override;
    void AddProvider(const IrLogProviderPtr &ALogProvider) override;
    void Flush() override;
    void Clear() override;

    using IrLogger::Trace;
    IrLogTracerPtr Trace(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                         TrLogLevel ALogLevel = TrLogLevel::Information) override;
    void Separator(const QString &ACaption = QString(), QChar AChar = QLatin1Char('-'),
                   TrLogLevel ALogLevel = TrLogLevel::Information) override;
    using IrLogger::Log;
    void Log(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
             TrLogLevel ALogLevel) override;
    using IrLogger::Profile;
    void Profile(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                 const TrProfilee &AProfilee) override;

    // The separator's text for a caption and a fill character.
    static QString SeparatorText(const QString &ACaption, QChar AChar);

private:
    void doAddToQueue(const IrLogMessagePtr &ALogMessage);

    std::atomic<bool> FEnabled{true};
    mutable std::recursive_mutex FProvidersLock;
    std::vector<IrLogProviderPtr> FProviders;
    quint16 FIndentationLevel = 0;
    std::atomic<TrLogLevel> FLogLevel{TrLogLevel::Information};
    std::atomic<int> FCallerNameWidth{DefaultCallerNameWidth};
    mutable std::mutex FClockLock;
    std::shared_ptr<const TrLogClock> FClock;
};

// The process-wide logger, created on first use (exactly once, also when
// several threads make the first call together) and released at process exit.
IrLoggerPtr Logger();
