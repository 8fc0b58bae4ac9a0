/*
 * Joins path parts as plain text, reads file versions and polls for a file to become free. File
 * names arrive as QString and become std::filesystem::path before they reach the platform
 * functions. Both FileVersion overloads end in versionOf, and the shorter WaitForFile only
 * supplies a real sleep to the longer one.
 */
#include "rIOUtils.h"

#include "rExceptions.h"

#include "FileAccess.h"
#include "FileVersion.h"

#include <QThread>

#include <filesystem>

namespace {

const QChar cSeparator = QLatin1Char('/');

void checkPathChars(const QString &APath)
{
    if (APath.contains(QChar(0)))
        throw ErArgumentError(QStringLiteral("Illegal characters in path."));
}

// One join of Combine: ALeft, then ARight.
QString join(const QString &ALeft, const QString &ARight)
{
    if (ALeft.isEmpty())
        return ARight;
    if (ARight.isEmpty())
        return ALeft;
    checkPathChars(ALeft);
    checkPathChars(ARight);
    if (ARight.startsWith(cSeparator))
        return ARight;
    if (ALeft.endsWith(cSeparator))
        return ALeft + ARight;
    return ALeft + cSeparator + ARight;
}

std::filesystem::path toPath(const QString &AFileName)
{
    return std::filesystem::path(AFileName.toStdString());
}

QString versionOf(const std::filesystem::path &AFile, bool AOnlyFirstTuple)
{
    const QString version = QString::fromStdString(platform::FileVersion(AFile));
    if (!AOnlyFirstTuple)
        return version;
    return version.section(QLatin1Char('.'), 0, 0);
}

} // namespace

QString TrTPathHelper::Combine(const QString &APath1, const QString &APath2, const QString &APath3)
{
    // The right-hand pair is joined first, so a rooted APath3 wins over both others: "/a", "b",
    // "/c" gives "/c" from the inner join and again from the outer one.
    return join(APath1, join(APath2, APath3));
}

QString FileVersion(const QString &AFileName, bool AOnlyFirstTuple)
{
    if (AFileName.isEmpty())
        return {};
    return versionOf(toPath(AFileName), AOnlyFirstTuple);
}

QString FileVersion(bool AOnlyFirstTuple)
{
    return versionOf(platform::ExecutableFile(), AOnlyFirstTuple);
}

bool WaitForFile(const QString &AFileName, bool AExclusive, int ATimeout)
{
    return WaitForFile(AFileName, AExclusive, ATimeout,
                       [](int AMSec) { QThread::msleep(static_cast<unsigned long>(AMSec)); });
}

bool WaitForFile(const QString &AFileName, bool AExclusive, int ATimeout, const std::function<void(int)> &ASleep)
{
    const std::filesystem::path file = toPath(AFileName);
    // The counter grows by 105 for each 100 ms pause, so that a wait of
    // ATimeout ms makes its last test shortly before ATimeout has passed.
    qint64 elapsed = 0;
    // The test comes before the count is looked at, so even a zero or negative ATimeout gets one
    // test, followed by one pause if it fails.
    do {
        if (platform::FileExists(file) && (!AExclusive || platform::TryOpenExclusive(file)))
            return true;
        ASleep(100);
        elapsed += 105;
    } while (elapsed <= ATimeout);
    return false;
}
