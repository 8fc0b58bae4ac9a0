// The sink base: hold-back rule and the log line format.
#include "rLogProviders.h"

#include "rFormat.h"
#include "rLogger.h"

#include "ThreadId.h"

#include <QLocale>

#include <algorithm>

namespace {

// The separator between hours, minutes and seconds in the user's locale,
// read from its short time format ("HH:mm" gives ":", "HH.mm" gives ".").
QString timeSeparator()
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    bool quoted = false;
    // Finds the first hour letter outside quoted literal text; in "'h' HH:mm" the quoted h is
    // passed over.
    for (; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'h' || c == u'H'))
            break;
    }
    while (i < format.size() && (format.at(i) == u'h' || format.at(i) == u'H'))
        ++i;
    QString separator;
    // Collects what stands between the hours and the next letter or quote. It is empty when the
    // format has no hour letter, and then the colon below is used.
    while (i < format.size() && !format.at(i).isLetter() && format.at(i) != u'\'')
        separator += format.at(i++);
    return separator.trimmed().isEmpty() ? QStringLiteral(":") : separator;
}

// Fills a fixed width from the last digit backwards, so 7 in three digits gives "007". AValue must
// not be negative and ADigits must not exceed 10, the size of the buffer; digits beyond the width
// are cut off on the left.
void appendDigits(QString &AText, int AValue, int ADigits)
{
    char16_t digits[10];
    for (int i = ADigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char16_t>(u'0' + AValue % 10);
        AValue /= 10;
    }
    AText.append(reinterpret_cast<const QChar *>(digits), ADigits);
}

// The level's name in upper case, as the line shows it.
QString levelText(TrLogLevel ALevel)
{
    // Never destroyed, like the logger that uses it until the process ends.
    static const auto &names = *[] {
        auto *upper = new std::array<QString, LOG_LEVEL_NAMES.size()>;
        for (std::size_t i = 0; i < upper->size(); ++i)
            (*upper)[i] = TrLogLevelHelper::ToString(static_cast<TrLogLevel>(i)).toUpper();
        return upper;
    }();
    // A value outside the name table must not index it, so its text is made on the spot.
    const auto index = static_cast<std::size_t>(ALevel);
    return index < names.size() ? names[index] : TrLogLevelHelper::ToString(ALevel).toUpper();
}

} // namespace

// "yyyy-mm-dd hh:nn:ss.zzz", 24-hour clock, the colons being the locale's
// time separator.
QString TrLogProvider::doTimeText(const QDateTime &ATime)
{
    const QLocale locale;
    // Reading the locale's format for every line would be wasteful, so the separator is kept until
    // the default locale changes. The cache has no lock of its own and relies on the caller
    // holding FLock.
    if (FTimeSeparator.isEmpty() || !(locale == FTimeLocale)) {
        FTimeLocale = locale;
        FTimeSeparator = timeSeparator();
    }
    const QDate date = ATime.date();
    const QTime time = ATime.time();
    QString text;
    text.reserve(23 + 2 * FTimeSeparator.size());
    // Clamping keeps the year within its four digits.
    appendDigits(text, std::clamp(date.year(), 0, 9999), 4);
    text += u'-';
    appendDigits(text, date.month(), 2);
    text += u'-';
    appendDigits(text, date.day(), 2);
    text += u' ';
    appendDigits(text, time.hour(), 2);
    text += FTimeSeparator;
    appendDigits(text, time.minute(), 2);
    text += FTimeSeparator;
    appendDigits(text, time.second(), 2);
    text += u'.';
    appendDigits(text, time.msec(), 3);
    return text;
}

TrLogProvider::TrLogProvider(const QString &AName)
    : FName(AName)
{
}

TrLogProvider::~TrLogProvider() = default;

std::shared_ptr<IrLogger> TrLogProvider::getLogger() const
{
    // A separate lock from FLock, so reading or setting the logger does not wait for a line being
    // written. It may be taken while FLock is held, as AddToQueue does, but never the other way
    // round.
    std::lock_guard guard(FLoggerLock);
    return FLogger.lock();
}

void TrLogProvider::setLogger(const std::weak_ptr<IrLogger> &ALogger)
{
    std::lock_guard guard(FLoggerLock);
    FLogger = ALogger;
}

quint16 TrLogProvider::getIndentationLevel() const
{
    std::lock_guard guard(FLock);
    return FIndentationLevel;
}

void TrLogProvider::setBufferMaxMessages(int AValue)
{
    FBufferMaxMessages.store(static_cast<quint16>(AValue), std::memory_order_relaxed);
}

// The level is read when a line is formatted, so a held-back message gets the indentation in force
// when it is finally written.
void TrLogProvider::setIndentationLevel(quint16 ALevel)
{
    std::lock_guard guard(FLock);
    FIndentationLevel = ALevel;
}

void TrLogProvider::setThreadIdSource(std::function<std::uint64_t()> ASource)
{
    std::lock_guard guard(FLock);
    FThreadIdSource = std::move(ASource);
}

QString TrLogProvider::HeaderFmt(int ACallerNameWidth)
{
    // The width serves as both minimum and precision: 16 gives "%3:-16.16s", which pads short
    // names and cuts long ones, keeping the column aligned.
    const QString width = QString::number(std::clamp(ACallerNameWidth, 0, 65535));
    return QStringLiteral("[%0:s %4:s %2:6d %1:-7.7s] %3:-") + width + u'.' + width + u's';
}

QString TrLogProvider::getHeaderFmt() const
{
    const auto logger = getLogger();
    const int width = logger ? logger->getCallerNameWidth() : TrLogger::DefaultCallerNameWidth;
    std::lock_guard guard(FLock);
    // FHeaderWidth starts at -1, which no clamped width matches, and the pattern is then rebuilt
    // only when the logger's caller width changes.
    if (width != FHeaderWidth) {
        FHeaderFmt = HeaderFmt(width);
        FHeaderWidth = width;
    }
    return FHeaderFmt;
}

QString TrLogProvider::getMessageFmt() const
{
    // Argument 0 is the indentation and 1 the text: level 0 gives "| text", level 2 gives "|
    // text".
    return QStringLiteral("|%0:s %1:s");
}

QString TrLogProvider::internalPrepareMessage(const IrLogMessage &ALogMessage)
{
    std::lock_guard guard(FLock);
    const std::uint64_t threadId = FThreadIdSource ? FThreadIdSource() : platform::CurrentThreadId();
    QString line;
    line.reserve(160);
    // The header pattern picks these values by index, so their order is fixed: time 0, level 1,
    // thread 2, caller 3, "rLog" 4.
    bool formatted = rTryFormatAppend(line, getHeaderFmt(),
                                      {doTimeText(ALogMessage.getTime()), levelText(ALogMessage.getLogLevel()),
                                       static_cast<qint64>(threadId), ALogMessage.getCaller().ClassName(),
                                       QStringLiteral("rLog")});
    if (formatted) {
        line += u' ';
        formatted = rTryFormatAppend(line, getMessageFmt(),
                                     {FIndentString.repeated(FIndentationLevel), ALogMessage.getFormattedMessage()});
    }
    if (!formatted) {
        // Only a subclass's own patterns can fail here.
        throw ErFormatError("Log line pattern invalid or incompatible with argument");
    }
    return line;
}

void TrLogProvider::doWrite(const IrLogMessage &ALogMessage)
{
    internalWriteFormattedMessage(internalPrepareMessage(ALogMessage));
}

void TrLogProvider::doFlushHeldBack()
{
    while (!FBuffer.empty()) {
        // The message leaves the buffer before it is written, so if the write throws, it is not
        // written again and the later ones stay held back.
        const IrLogMessagePtr message = std::move(FBuffer.front());
        FBuffer.pop_front();
        doWrite(*message);
    }
}

void TrLogProvider::AddToQueue(const IrLogMessagePtr &ALogMessage)
{
    if (!ALogMessage)
        return;
    // Held until the message is written or stored, so no other thread's line gets between an error
    // and the held-back lines before it. The lock is recursive because formatting takes it again.
    std::lock_guard guard(FLock);
    const TrLogLevel level = ALogMessage->getLogLevel();
    if (level == TrLogLevel::Error || level == TrLogLevel::Exception) {
        doFlushHeldBack();
        doWrite(*ALogMessage);
        return;
    }
    const auto logger = getLogger();
    const TrLogLevel threshold = logger ? logger->getLogLevel() : TrLogLevel::Information;
    // Writing directly leaves the buffer alone, so an older held-back message can appear below
    // newer lines; its time stamp still tells when it was logged.
    if (static_cast<quint8>(level) <= static_cast<quint8>(threshold) || !getBuffered()) {
        doWrite(*ALogMessage);
        return;
    }
    const std::size_t capacity = getBufferMaxMessages();
    // A loop, because the capacity may have been lowered since: with 100 held and a capacity of
    // 10, 91 are dropped and the new message makes 10. A capacity of 0 empties the buffer and
    // drops the new message too.
    while (!FBuffer.empty() && FBuffer.size() >= capacity)
        FBuffer.pop_front();
    if (capacity > 0)
        FBuffer.push_back(ALogMessage);
}

void TrLogProvider::Flush()
{
    std::lock_guard guard(FLock);
    doFlushHeldBack();
}

void TrLogProvider::Clear()
{
    std::lock_guard guard(FLock);
    FBuffer.clear();
}
