// A log sink for tests that keeps the finished lines in memory, and a scope
// that installs one on a logger with a manual clock and a fixed thread id.
// Tests that include it link r_logger.
#pragma once

#include "rLogger.h"

#include <QStringList>

#include <memory>
#include <mutex>

class TLogCaptureProvider : public TrLogProvider
{
public:
    explicit TLogCaptureProvider(const QString &AName = QStringLiteral("CAPTURE"))
        : TrLogProvider(AName)
    {
    }

    QStringList Lines() const
    {
        std::lock_guard guard(FLinesLock);
        return FLines;
    }
    void ClearLines()
    {
        std::lock_guard guard(FLinesLock);
        FLines.clear();
    }

protected:
    void internalWriteFormattedMessage(const QString &AFormattedMessage) override
    {
        std::lock_guard guard(FLinesLock);
        FLines.append(AFormattedMessage);
    }

private:
    mutable std::mutex FLinesLock;
    QStringList FLines;
};

// The message part of a line: what follows "| " at depth 0.
inline QString LogMessagePart(const QString &ALine)
{
    const qsizetype bar = ALine.indexOf(QStringLiteral("] "));
    const qsizetype pipe = bar < 0 ? -1 : ALine.indexOf(u'|', bar);
    return pipe < 0 ? QString() : ALine.mid(pipe + 2);
}

// A capturing sink on the process-wide logger, which it sets to level Debug;
// added on first use and kept for the rest of the process.
inline TLogCaptureProvider &GlobalLog()
{
    static const std::shared_ptr<TLogCaptureProvider> sink = [] {
        auto s = std::make_shared<TLogCaptureProvider>();
        Logger()->setLogLevel(TrLogLevel::Debug);
        Logger()->AddProvider(s);
        return s;
    }();
    return *sink;
}

// A private logger at level Debug (every line written at once) with one
// capturing sink, a manual clock and thread id 4711.
struct TLogCaptureScope
{
    std::shared_ptr<TrLogger> logger = std::make_shared<TrLogger>();
    std::shared_ptr<TrManualLogClock> clock = std::make_shared<TrManualLogClock>();
    std::shared_ptr<TLogCaptureProvider> sink = std::make_shared<TLogCaptureProvider>();

    explicit TLogCaptureScope(TrLogLevel ALevel = TrLogLevel::Debug)
    {
        logger->setClock(clock);
        logger->setLogLevel(ALevel);
        sink->setThreadIdSource([] { return 4711; });
        logger->AddProvider(sink);
    }
    QStringList Lines() const { return sink->Lines(); }
    QStringList Messages() const
    {
        QStringList result;
        for (const QString &line : sink->Lines())
            result.append(LogMessagePart(line));
        return result;
    }
};
