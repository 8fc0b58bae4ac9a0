// The logger: hands every message to the registered sinks under one
// recursive lock, and the process-wide accessor.
#include "rLogger.h"

#include <algorithm>

// Writing calls test the enabled flag, stamp a message with the current clock and pass it to
// doAddToQueue, which runs the sinks on the calling thread. FProvidersLock guards the sink list
// together with the indentation level, while FClockLock guards just the clock pointer. Traces and
// profiles are built on the same clock and sinks.
TrLogger::TrLogger()
    : FClock(TrLogClock::System())
{
}

TrLogger::~TrLogger() = default;

std::shared_ptr<const TrLogClock> TrLogger::getClock() const
{
    // The caller gets its own shared reference, so a clock in use stays alive when setClock
    // replaces it.
    std::lock_guard guard(FClockLock);
    return FClock;
}

void TrLogger::setClock(std::shared_ptr<const TrLogClock> AClock)
{
    std::lock_guard guard(FClockLock);
    // An empty pointer selects the system clock, because Log and Profile dereference getClock()
    // without a test.
    FClock = AClock ? std::move(AClock) : TrLogClock::System();
}

quint16 TrLogger::getIndentationLevel() const
{
    std::lock_guard guard(FProvidersLock);
    return FIndentationLevel;
}

void TrLogger::IncIndentation()
{
    if (!getEnabled())
        return;
    std::lock_guard guard(FProvidersLock);
    // The level stops at 65535; one more increment would wrap it to 0.
    if (FIndentationLevel < std::numeric_limits<quint16>::max())
        ++FIndentationLevel;
    for (const auto &provider : FProviders)
        provider->setIndentationLevel(FIndentationLevel);
}

void TrLogger::DecIndentation()
{
    if (!getEnabled())
        return;
    std::lock_guard guard(FProvidersLock);
    // A surplus decrement is ignored at 0, where the unsigned level would wrap to 65535.
    if (FIndentationLevel == 0)
        return;
    --FIndentationLevel;
    for (const auto &provider : FProviders)
        provider->setIndentationLevel(FIndentationLevel);
}

bool TrLogger::TryGetProvider(const QString &AProviderName, IrLogProviderPtr &ALogProvider)
{
    // Cleared first, so a false result always leaves the caller with an empty pointer.
    ALogProvider.reset();
    if (!getEnabled())
        return false;
    std::lock_guard guard(FProvidersLock);
    const auto found = std::find_if(FProviders.begin(), FProviders.end(), [&](const IrLogProviderPtr &AProvider) {
        return AProvider->getName() == AProviderName;
    });
    if (found == FProviders.end())
        return false;
    ALogProvider = *found;
    return true;
}

void TrLogger::AddProvider(const IrLogProviderPtr &ALogProvider)
{
    if (!ALogProvider)
        throw ErAssertionFailed("LogProvider not assigned");
    if (!getEnabled())
        return;
    // The sink learns its logger before it is listed and can receive messages. The reference is
    // weak because the logger owns the sink, and a strong one would form a cycle.
    ALogProvider->setLogger(weak_from_this());
    std::lock_guard guard(FProvidersLock);
    // Duplicates are judged by object, not by name, so two sinks sharing a name are both kept.
    if (std::find(FProviders.begin(), FProviders.end(), ALogProvider) == FProviders.end())
        FProviders.push_back(ALogProvider);
}

void TrLogger::Flush()
{
    if (!getEnabled())
        return;
    std::lock_guard guard(FProvidersLock);
    for (const auto &provider : FProviders)
        provider->Flush();
}

void TrLogger::Clear()
{
    if (!getEnabled())
        return;
    std::lock_guard guard(FProvidersLock);
    for (const auto &provider : FProviders)
        provider->Clear();
}

IrLogTracerPtr TrLogger::Trace(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                               TrLogLevel ALogLevel)
{
    // Unlike shared_from_this(), this gives an empty pointer instead of throwing when no
    // shared_ptr owns the logger.
    const auto self = weak_from_this().lock();
    if (getEnabled())
        return std::make_shared<TrLogTracer>(self, ACaller, AMessage, AArguments, ALogLevel, TTraceDurationScale::Auto);
    return std::make_shared<TrDummyLogTracer>(self, ACaller, AMessage, AArguments, ALogLevel,
                                              TTraceDurationScale::Auto);
}

QString TrLogger::SeparatorText(const QString &ACaption, QChar AChar)
{
    constexpr qsizetype kLineLength = 120;
    if (ACaption.isEmpty())
        return QString(kLineLength, AChar);
    // The caption "Import" (6) gets a fill of 112, so the line has 2 + 1 + 6 + 1 + 112 = 122
    // characters. From 118 characters on, a caption gets no trailing fill.
    const qsizetype fill = kLineLength - 2 - ACaption.size();
    QString text = QString(2, AChar) + u' ' + ACaption + u' ';
    if (fill > 0)
        text += QString(fill, AChar);
    return text;
}

void TrLogger::Separator(const QString &ACaption, QChar AChar, TrLogLevel ALogLevel)
{
    if (!getEnabled())
        return;
    Log(TrCaller(), SeparatorText(ACaption, AChar), TVarRecArray(), ALogLevel);
}

void TrLogger::Log(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                   TrLogLevel ALogLevel)
{
    if (!getEnabled())
        return;
    doAddToQueue(std::make_shared<TrLogMessage>(ACaller, AMessage, AArguments, ALogLevel, getClock()->Now()));
}

void TrLogger::Profile(const TrCaller &ACaller, const QString &AMessage, const TVarRecArray &AArguments,
                       const TrProfilee &AProfilee)
{
    if (!AProfilee)
        throw ErAssertionFailed("Profilee not assigned");
    if (!getEnabled())
        return;
    // One clock is held for both readings, so a setClock during the call cannot mix two time
    // bases.
    const auto clock = getClock();
    const auto started = clock->Ticks();
    // The message is an argument here, so its own directives survive until the
    // line is written with AArguments.
    const auto writeElapsed = [&] {
        const qint64 elapsed = (clock->Ticks() - started).count();
        // "Load %s" after 42 ticks becomes "Load %s 42 msec", and AArguments then fills the
        // remaining %s.
        Information(ACaller, rFormat(QStringLiteral("%s %d msec"), {AMessage, elapsed}), AArguments);
    };
    try {
        AProfilee();
    } catch (const std::exception &e) {
        writeElapsed();
        Exception(ACaller, e);
        throw;
    } catch (...) {
        writeElapsed();
        throw;
    }
    // Outside the try block, so an exception from writing this line is not caught above and logged
    // as the profilee's.
    writeElapsed();
}

void TrLogger::doAddToQueue(const IrLogMessagePtr &ALogMessage)
{
    // Holding the lock across the loop gives the sinks the same message order; being recursive, it
    // lets a sink call the logger on this thread without deadlock.
    std::lock_guard guard(FProvidersLock);
    for (const auto &provider : FProviders)
        provider->AddToQueue(ALogMessage);
}

IrLoggerPtr Logger()
{
    // A function-local static is created exactly once, also when several
    // threads make the first call together, and is released at process exit.
    static const IrLoggerPtr internalLogger = std::make_shared<TrLogger>();
    return internalLogger;
}
