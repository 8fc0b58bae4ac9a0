// Traces and their elapsed-time texts.
#include "rLogTracer.h"

#include "rFormat.h"
#include "rLogClock.h"
#include "rLogger.h"

#include <QLocale>
#include <QMetaType>

#include <cmath>

// Measures a stretch of work and logs it as an enter and an exit line. Opening a trace reads the
// start tick, writes the enter line and raises the logger's indentation; the destructor lowers it
// again and writes the exit line. Checkpoints in between reach the logger through a weak
// reference, so a trace does not keep its logger alive and writes nothing once it is gone. The
// scale helpers turn the elapsed milliseconds into text and pick the unit for Auto. A trace must
// be owned by a shared_ptr, since chained calls return a reference to it.
TTraceDurationScale TTraceDurationScaleHelper::doCalculateAutoScale(TTraceDurationScale AScale,
                                                                    std::chrono::milliseconds AElapsed)
{
    if (AScale != TTraceDurationScale::Auto)
        return AScale;
    const qint64 ms = AElapsed.count();
    // Tested from the largest unit down. Minutes start only at ten, so 599999 ms is still shown in
    // seconds and 600000 ms as 10 minutes; below 60 seconds it stays in milliseconds.
    if (ms / 3600000 >= 1)
        return TTraceDurationScale::Hours;
    if (ms / 60000 >= 10)
        return TTraceDurationScale::Minutes;
    if (ms / 1000 >= 60)
        return TTraceDurationScale::Seconds;
    return TTraceDurationScale::Milliseconds;
}

double TTraceDurationScaleHelper::Duration(TTraceDurationScale AScale, std::chrono::milliseconds AElapsed)
{
    const qint64 ms = AElapsed.count();
    switch (doCalculateAutoScale(AScale, AElapsed)) {
    case TTraceDurationScale::Seconds:
        // Integer division drops the rest: 75900 ms gives 75.
        return static_cast<double>(ms / 1000);
    case TTraceDurationScale::Minutes:
        return static_cast<double>(ms) / 60000.0;
    case TTraceDurationScale::Hours:
        return static_cast<double>(ms) / 3600000.0;
    default:
        return static_cast<double>(ms);
    }
}

QString TTraceDurationScaleHelper::ScaleUnit(TTraceDurationScale AScale)
{
    switch (AScale) {
    case TTraceDurationScale::Seconds:
        return QStringLiteral("s");
    case TTraceDurationScale::Minutes:
        return QStringLiteral("m");
    case TTraceDurationScale::Hours:
        return QStringLiteral("h");
    default:
        return QStringLiteral("ms");
    }
}

QString TTraceDurationScaleHelper::FormattedProfiling(TTraceDurationScale AScale, std::chrono::milliseconds AElapsed)
{
    const TTraceDurationScale scale = doCalculateAutoScale(AScale, AElapsed);
    // Passing the resolved scale, not AScale, keeps the number and the unit in step.
    const double duration = Duration(scale, AElapsed);
    const QString unit = ScaleUnit(scale);
    double whole = 0;
    // One decimal appears only when there is a fraction: 630000 ms in minutes is 10.5 and gives
    // "10.5 m", while 600000 ms gives "10 m".
    if (std::modf(duration, &whole) != 0.0)
        return rFormat(QStringLiteral("(%.1f %s)"), {duration, unit});
    return rFormat(QStringLiteral("(%.0f %s)"), {duration, unit});
}

// FClock is declared before FCalled and so is initialised first, which the start tick depends on.
// Sharing the clock lets the elapsed time be computed even after the logger is gone; without a
// logger the system clock is used.
TrLogTracer::TrLogTracer(Silent, const std::shared_ptr<IrLogger> &ALogger, const TrCaller &ACaller,
                         const QString &AMessage, const TVarRecArray &AArguments, TrLogLevel ALogLevel,
                         TTraceDurationScale ATraceDurationScale)
    : FLogger(ALogger)
    , FClock(ALogger ? ALogger->getClock() : TrLogClock::System())
    , FCalled(FClock->Ticks())
    , FCaller(ACaller)
    , FLogLevel(ALogLevel)
    , FMessage(AMessage)
    , FArguments(AArguments)
    , FTraceDurationScale(ATraceDurationScale)
    , FSilent(true)
{
}

TrLogTracer::TrLogTracer(const std::shared_ptr<IrLogger> &ALogger, const TrCaller &ACaller, const QString &AMessage,
                         const TVarRecArray &AArguments, TrLogLevel ALogLevel, TTraceDurationScale ATraceDurationScale)
    : TrLogTracer(Silent{}, ALogger, ACaller, AMessage, AArguments, ALogLevel, ATraceDurationScale)
{
    FSilent = false;
    if (!ALogger)
        return;
    // The delegated constructor has finished by now, so if this call throws, the destructor still
    // runs. FOpened is set last so that it then writes no exit line and removes no indentation
    // that was never added.
    ALogger->Log(FCaller, FEnterTraceString + u' ' + FMessage, FArguments, FLogLevel);
    ALogger->IncIndentation();
    FOpened = true;
}

TrLogTracer::~TrLogTracer()
{
    if (!FOpened)
        return;
    const auto logger = FLogger.lock();
    if (!logger)
        return;
    // A destructor cannot pass a sink's failure on (it would end the program
    // during unwinding); the failure already reached whoever logged before.
    try {
        // Written before the indentation is removed, so the result stands inside the trace while
        // the exit line lines up with the enter line.
        if (FResult)
            logger->Log(FCaller, QStringLiteral("Method result: %s"), {ResultText(*FResult)}, TrLogLevel::Information);
        logger->DecIndentation();
        logger->Log(FCaller, FExitTraceString + u' ' + FMessage + u' ' + FormattedProfiling(), FArguments, FLogLevel);
    } catch (...) {
    }
}

QString TrLogTracer::FormattedProfiling() const
{
    return TTraceDurationScaleHelper::FormattedProfiling(FTraceDurationScale, FClock->Ticks() - FCalled);
}

QString TrLogTracer::ResultText(const QVariant &AResult)
{
    if (!AResult.isValid())
        return QStringLiteral("<empty>");
    switch (AResult.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(AResult.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(AResult.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        // Fifteen significant digits hide binary rounding noise, so 0.1 stays "0.1".
        // QString::number writes a point whatever the locale, hence the replacement below.
        QString text = QString::number(AResult.toDouble(), 'g', 15);
        text.replace(u'.', QLocale().decimalPoint());
        return text;
    }
    case QMetaType::QString:
        return AResult.toString();
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return QStringLiteral("Unhandled value conversion");
    default:
        // A type without a conversion to text gives an empty result text.
        return AResult.canConvert<QString>() ? AResult.toString() : QString();
    }
}

// Needs a shared_ptr that already owns the trace; shared_from_this throws bad_weak_ptr otherwise,
// so it must not be called from the constructor or destructor.
std::shared_ptr<IrLogTracer> TrLogTracer::self()
{
    return shared_from_this();
}

std::shared_ptr<IrLogger> TrLogTracer::writer() const
{
    // The returned reference keeps the logger alive for the length of the caller's write.
    return FSilent ? nullptr : FLogger.lock();
}

void TrLogTracer::doCheckpoint(const QString &AMessage, const TVarRecArray &AArguments, TrLogLevel ALogLevel)
{
    // The elapsed time is joined to the pattern, so the arguments still expand in the message
    // before it.
    if (const auto logger = writer())
        logger->Log(FCaller, AMessage + u' ' + FormattedProfiling(), AArguments, ALogLevel);
}

std::shared_ptr<IrLogTracer> TrLogTracer::Profile(const QString &AMessage)
{
    const QString elapsed = FormattedProfiling();
    QString text = u'<' + elapsed + QStringLiteral("> ") + AMessage + u' ';
    // 116 is 120 less the four fixed characters "<", "> " and the space after the message. With
    // "(12 ms)" and an 8-character message, 101 dashes fill the line; a message too long for it
    // gets none and is not cut.
    const qsizetype fill = 116 - elapsed.size() - AMessage.size();
    if (fill > 0)
        text += QString(fill, u'-');
    if (const auto logger = writer())
        logger->Log(FCaller, text, TVarRecArray(), FLogLevel);
    return self();
}

void TrLogTracer::Profile(const QString &AMessage, const TVarRecArray &AArguments, const TrProfilee &AProfilee)
{
    // Without a logger to write to, the profilee is not called at all, so callers must not put
    // work in it that has to happen.
    if (const auto logger = writer())
        logger->Profile(FCaller, AMessage, AArguments, AProfilee);
}

void TrLogTracer::Profile(const QString &AMessage, const TrProfilee &AProfilee)
{
    Profile(AMessage, TVarRecArray(), AProfilee);
}

std::shared_ptr<IrLogTracer> TrLogTracer::Log(const QString &AMessage, const TVarRecArray &AArguments)
{
    doCheckpoint(AMessage, AArguments, FLogLevel);
    return self();
}

std::shared_ptr<IrLogTracer> TrLogTracer::Log(const QString &AMessage)
{
    return Log(AMessage, TVarRecArray());
}

// The line carries the trace's own caller, not the one passed in.
void TrLogTracer::Debug(const TrCaller &, const QString &AMessage, const TVarRecArray &AArguments)
{
    doCheckpoint(AMessage, AArguments, TrLogLevel::Debug);
}

void TrLogTracer::Debug(const QString &AMessage, const TVarRecArray &AArguments)
{
    doCheckpoint(AMessage, AArguments, TrLogLevel::Debug);
}

void TrLogTracer::Debug(const QString &AMessage)
{
    doCheckpoint(AMessage, TVarRecArray(), TrLogLevel::Debug);
}

std::shared_ptr<IrLogTracer> TrLogTracer::Warning(const QString &AMessage, const TVarRecArray &AArguments)
{
    doCheckpoint(AMessage, AArguments, TrLogLevel::Warning);
    return self();
}

std::shared_ptr<IrLogTracer> TrLogTracer::Warning(const QString &AMessage)
{
    return Warning(AMessage, TVarRecArray());
}

std::shared_ptr<IrLogTracer> TrLogTracer::Error(const QString &AMessage, const TVarRecArray &AArguments)
{
    doCheckpoint(AMessage, AArguments, TrLogLevel::Error);
    return self();
}

std::shared_ptr<IrLogTracer> TrLogTracer::Error(const QString &AMessage)
{
    return Error(AMessage, TVarRecArray());
}

void TrLogTracer::Exception(const QString &AMessage, const TVarRecArray &AArguments)
{
    doCheckpoint(AMessage, AArguments, TrLogLevel::Exception);
}

void TrLogTracer::Exception(const QString &AMessage)
{
    doCheckpoint(AMessage, TVarRecArray(), TrLogLevel::Exception);
}

void TrLogTracer::Exception(const std::exception &AException)
{
    // Goes to the logger directly rather than through doCheckpoint, so the trace's level and
    // arguments play no part.
    if (const auto logger = writer())
        logger->Exception(AException);
}

QVariant TrLogTracer::LogResult(const QVariant &AResult)
{
    // A later result replaces an earlier one, and only the last is written when the trace ends.
    if (!FSilent)
        FResult = AResult;
    return AResult;
}

// The silent constructor leaves FOpened false, so the destructor writes nothing and leaves the
// indentation alone.
TrDummyLogTracer::TrDummyLogTracer(const std::shared_ptr<IrLogger> &ALogger, const TrCaller &ACaller,
                                   const QString &AMessage, const TVarRecArray &AArguments, TrLogLevel ALogLevel,
                                   TTraceDurationScale ATraceDurationScale)
    : TrLogTracer(Silent{}, ALogger, ACaller, AMessage, AArguments, ALogLevel, ATraceDurationScale)
{
}
