// TrUtils: paths, resources, sizes, opening things, small utilities and
// deferred calls. The text conversions are in rUtilsConversions.cpp, the
// system utilities in rUtilsSystem.cpp.
#include "rUtils.h"

#include "rExceptions.h"
#include "rTypesHelpers.h"

#include "Identity.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <memory>
#include <vector>

// The order matters: NiceSize takes the entry at power - 1, so the unit for 1024 has to stay
// first.
const QStringList TrUtils::SIZE_UNITS = {QStringLiteral("kb"), QStringLiteral("Mb"), QStringLiteral("Gb"),
                                         QStringLiteral("Tb")};

QString TrUtils::IncludeTrailingSlash(const QString &AString)
{
    if (AString.endsWith(QLatin1Char('/')))
        return AString;
#ifdef Q_OS_WIN
    // Windows gives drive roots as "E:\".
    if (AString.endsWith(QLatin1Char('\\')))
        return AString;
#endif
    return AString + QLatin1Char('/');
}

bool TrUtils::TryLoadFromResource(const QString &AResourceName, QIODevice *AStream)
{
    if (!AStream)
        throw ErAssertionFailed("Destination stream not assigned");
    const QString path = AResourceName.startsWith(QLatin1String(":/")) ? AResourceName
                                                                       : QStringLiteral(":/") + AResourceName;
    QFile resource(path);
    // An empty name would turn into the path ":/", the root of all resources, so it is refused by
    // itself.
    if (AResourceName.isEmpty() || !resource.exists() || !resource.open(QIODevice::ReadOnly))
        throw ErResourceNotFound(QStringLiteral("Resource %1 not found").arg(AResourceName));
    constexpr qint64 cBufferSize = 1024 * 1024;
    std::vector<char> buffer(cBufferSize);
    for (;;) {
        const qint64 got = resource.read(buffer.data(), cBufferSize);
        if (got < 0)
            throw ErResourceNotFound(QStringLiteral("Resource %1 not found").arg(AResourceName));
        if (got == 0)
            break;
        // A short write counts as a failure. Pieces written before it stay in AStream, so after an
        // exception the stream may hold part of the resource.
        if (AStream->write(buffer.data(), got) != got)
            throw ErException(QStringLiteral("Stream write error"));
    }
    return true;
}

QString TrUtils::NiceSize(qint64 ASize)
{
    QLocale locale;
    // Values can reach four digits before the decimals, and they are to appear as "1024.0" rather
    // than "1,024.0".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Goes from the largest unit down and takes the first one the size exceeds. The test is
    // strict: 1536 gives 1.5 kb, but 1048576 is not above 1024 squared and gives 1024.0 kb. Sizes
    // beyond the last unit stay in Tb; zero and negative sizes fall through to "-".
    for (int power = 4; power >= 1; --power) {
        const double unit = std::pow(1024.0, power);
        if (static_cast<double>(ASize) > unit) {
            return locale.toString(static_cast<double>(ASize) / unit, 'f', 1) + QLatin1Char(' ')
                   + SIZE_UNITS.at(power - 1);
        }
    }
    return QStringLiteral("-");
}

void TrUtils::Execute(const QString &ACommand, const QString &AParameters, const QString &AWorkFolder, bool AShow)
{
    // Whether the desktop could open the target is not reported: the caller
    // has nothing to do about it.
    platform::ShellOpen(ACommand.toStdString(), AParameters.toStdString(),
                        std::filesystem::path(AWorkFolder.toStdString()), AShow);
}

void TrUtils::Execute(const QString &ACommand, const QString &AParameters)
{
    Execute(ACommand, AParameters, QString(), true);
}

void TrUtils::Execute(const QString &ACommand)
{
    Execute(ACommand, QString());
}

int TrUtils::Compare(int ALeft, int ARight)
{
    // Compares instead of subtracting, since the difference of two distant ints can overflow.
    return ALeft < ARight ? -1 : (ALeft > ARight ? 1 : 0);
}

int TrUtils::Compare(float ALeft, float ARight)
{
    return ALeft < ARight ? -1 : (ALeft > ARight ? 1 : 0);
}

bool TrUtils::IsEmpty(const QString &AString)
{
    // The leading :: is needed: without it the name would find this method again and recurse
    // without end.
    return ::IsEmpty(AString);
}

bool TrUtils::IsNotEmpty(const QString &AString)
{
    return ::IsNotEmpty(AString);
}

bool TrUtils::AreEmpty(const QStringList &AStrings)
{
    for (const QString &s : AStrings) {
        if (::IsNotEmpty(s))
            return false;
    }
    return true;
}

// Not the opposite of AreEmpty: a list with one blank and one filled text gives false for both.
bool TrUtils::AreNotEmpty(const QStringList &AStrings)
{
    for (const QString &s : AStrings) {
        if (::IsEmpty(s))
            return false;
    }
    return true;
}

float TrUtils::Max(std::initializer_list<float> AValues)
{
    // The explicit QList selects the other overload; passing AValues on directly would call this
    // one again.
    return Max(QList<float>(AValues));
}

float TrUtils::Max(const QList<float> &AValues)
{
    if (AValues.isEmpty())
        throw ErAssertionFailed("AValues is empty");
    // Starting from the first element rather than 0 keeps lists of negative numbers right: -3 and
    // -1 give -1. A NaN in first place stays the result, because no comparison with it holds; a
    // later NaN is passed over.
    float result = AValues.first();
    for (const float v : AValues) {
        if (v > result)
            result = v;
    }
    return result;
}

QString TrUtils::UserName()
{
    return QString::fromStdString(platform::UserName());
}

QString TrUtils::ComputerName()
{
    return QString::fromStdString(platform::ComputerName());
}

namespace {

// Sleeps on a pool thread, then queues the procedure to the main thread.
void runLater(std::function<void()> AProc, quint32 AMSec)
{
    // The task holds a thread of the global pool for the whole sleep, so many long waits can delay
    // other work queued there. The lambda is mutable so that proc can be moved out of it.
    QThreadPool::globalInstance()->start([proc = std::move(AProc), AMSec]() mutable {
        QThread::msleep(AMSec);
        // Once the application object is gone the call is dropped silently. Otherwise it runs when
        // the main thread's event loop gets to it, so AMSec is the least delay, not an exact one.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(proc), Qt::QueuedConnection);
    });
}

} // namespace

void TrUtils::RunInABit(std::function<void()> AProc, quint32 ARunInMS)
{
    // Tested here so that the error reaches the caller; an empty function would otherwise throw
    // only later, when the main thread calls it.
    if (!AProc)
        throw ErAssertionFailed("AProc not assigned");
    runLater(std::move(AProc), ARunInMS);
}

void TrUtils::Timeout(qint32 ATimeoutMSec, std::function<void()> AProc)
{
    if (!AProc)
        return;
    // A negative time means no wait. Cast directly, -1 would become 4294967295 ms, a sleep of more
    // than 49 days.
    runLater(std::move(AProc), ATimeoutMSec > 0 ? static_cast<quint32>(ATimeoutMSec) : 0);
}
