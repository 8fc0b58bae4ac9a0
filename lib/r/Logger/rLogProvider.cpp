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
QString timeSeparator() {
  const QString format = QLocale().timeFormat(QLocale::ShortFormat);
  qsizetype i = 0;
  bool quoted = false;
  for (; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c == u'\'') {
      quoted = !quoted;
    } else if (!quoted && (c == u'h' || c == u'H')) {
      break;
    }
  }
  while (i < format.size() && (format.at(i) == u'h' || format.at(i) == u'H')) {
    ++i;
  }
  QString separator;
  while (i < format.size() && !format.at(i).isLetter() && format.at(i) != u'\'') {
    separator += format.at(i++);
  }
  return separator.trimmed().isEmpty() ? QStringLiteral(":") : separator;
}

QString twoDigits(int AValue) { return QString::number(AValue).rightJustified(2, u'0'); }

// "yyyy-mm-dd hh:nn:ss.zzz", 24-hour clock, the colons being the locale's
// time separator.
QString timeText(const QDateTime &ATime) {
  const QDate date = ATime.date();
  const QTime time = ATime.time();
  const QString separator = timeSeparator();
  return QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month()) + u'-' +
         twoDigits(date.day()) + u' ' + twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator +
         twoDigits(time.second()) + u'.' + QString::number(time.msec()).rightJustified(3, u'0');
}

} // namespace

TrLogProvider::TrLogProvider(const QString &AName) : FName(AName) {}

TrLogProvider::~TrLogProvider() = default;

std::shared_ptr<IrLogger> TrLogProvider::getLogger() const {
  std::lock_guard guard(FLoggerLock);
  return FLogger.lock();
}

void TrLogProvider::setLogger(const std::weak_ptr<IrLogger> &ALogger) {
  std::lock_guard guard(FLoggerLock);
  FLogger = ALogger;
}

quint16 TrLogProvider::getIndentationLevel() const {
  std::lock_guard guard(FLock);
  return FIndentationLevel;
}

void TrLogProvider::setBufferMaxMessages(int AValue) {
  FBufferMaxMessages.store(static_cast<quint16>(AValue), std::memory_order_relaxed);
}

void TrLogProvider::setIndentationLevel(quint16 ALevel) {
  std::lock_guard guard(FLock);
  FIndentationLevel = ALevel;
}

void TrLogProvider::setThreadIdSource(std::function<std::uint64_t()> ASource) {
  std::lock_guard guard(FLock);
  FThreadIdSource = std::move(ASource);
}

QString TrLogProvider::HeaderFmt(int ACallerNameWidth) {
  const QString width = QString::number(std::clamp(ACallerNameWidth, 0, 65535));
  return QStringLiteral("[%0:s %4:s %2:6d %1:-7.7s] %3:-") + width + u'.' + width + u's';
}

QString TrLogProvider::getHeaderFmt() const {
  const auto logger = getLogger();
  return HeaderFmt(logger ? logger->getCallerNameWidth() : TrLogger::DefaultCallerNameWidth);
}

QString TrLogProvider::getMessageFmt() const { return QStringLiteral("|%0:s %1:s"); }

QString TrLogProvider::internalPrepareMessage(const IrLogMessage &ALogMessage) {
  std::lock_guard guard(FLock);
  const std::uint64_t threadId = FThreadIdSource ? FThreadIdSource() : platform::CurrentThreadId();
  const QString header = rFormat(getHeaderFmt(), {timeText(ALogMessage.getTime()),
                                                  TrLogLevelHelper::ToString(ALogMessage.getLogLevel()).toUpper(),
                                                  static_cast<qint64>(threadId), ALogMessage.getCaller().ClassName(),
                                                  QStringLiteral("rLog")});
  const QString message =
      rFormat(getMessageFmt(), {FIndentString.repeated(FIndentationLevel), ALogMessage.getFormattedMessage()});
  return header + u' ' + message;
}

void TrLogProvider::doWrite(const IrLogMessage &ALogMessage) {
  internalWriteFormattedMessage(internalPrepareMessage(ALogMessage));
}

void TrLogProvider::doFlushHeldBack() {
  while (!FBuffer.empty()) {
    const IrLogMessagePtr message = std::move(FBuffer.front());
    FBuffer.pop_front();
    doWrite(*message);
  }
}

void TrLogProvider::AddToQueue(const IrLogMessagePtr &ALogMessage) {
  if (!ALogMessage) {
    return;
  }
  std::lock_guard guard(FLock);
  const TrLogLevel level = ALogMessage->getLogLevel();
  if (level == TrLogLevel::Error || level == TrLogLevel::Exception) {
    doFlushHeldBack();
    doWrite(*ALogMessage);
    return;
  }
  const auto logger = getLogger();
  const TrLogLevel threshold = logger ? logger->getLogLevel() : TrLogLevel::Information;
  if (static_cast<quint8>(level) <= static_cast<quint8>(threshold) || !getBuffered()) {
    doWrite(*ALogMessage);
    return;
  }
  const std::size_t capacity = getBufferMaxMessages();
  while (!FBuffer.empty() && FBuffer.size() >= capacity) {
    FBuffer.pop_front();
  }
  if (capacity > 0) {
    FBuffer.push_back(ALogMessage);
  }
}

void TrLogProvider::Flush() {
  std::lock_guard guard(FLock);
  doFlushHeldBack();
}

void TrLogProvider::Clear() {
  std::lock_guard guard(FLock);
  FBuffer.clear();
}
