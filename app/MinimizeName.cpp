/*
 * Measures a path in the given font and, while it is too wide, drops its leading folders one at a
 * time, then whatever is left before the file name. The name itself is never cut, so the result
 * can still be wider than the limit.
 */
#include "MinimizeName.h"

namespace {

// "/a/b/" gives "/.../b/", "/.../b/" gives "/.../", "a/" gives "".
QString CutFirstDirectory(QString dir, QChar separator)
{
    const QString ellipsis = QStringLiteral("...") + separator;
    const bool root = dir.startsWith(separator);
    if (root)
        dir.remove(0, 1);
    // Takes off the mark left by the previous cut, so that this cut removes a real folder:
    // "/.../b/c/" is reduced to "b/c/" and ends as "/.../c/".
    if (dir.startsWith(ellipsis))
        dir.remove(0, ellipsis.size());
    const int at = int(dir.indexOf(separator));
    if (at >= 0)
        dir = ellipsis + dir.mid(at + 1);
    else
        dir.clear();
    if (root)
        dir.prepend(separator);
    return dir;
}

} // namespace

QString MinimizeName(const QString &AFileName, const QFontMetrics &AMetrics, int AMaxWidth)
{
    // Paths written the Windows way keep their backslashes and drive part.
    const QChar separator = AFileName.contains(QLatin1Char('/')) || !AFileName.contains(QLatin1Char('\\'))
                                ? QLatin1Char('/')
                                : QLatin1Char('\\');
    const int lastSeparator = int(AFileName.lastIndexOf(separator));
    const QString name = AFileName.mid(lastSeparator + 1);
    QString dir = AFileName.left(lastSeparator + 1);
    QString drive;
    if (dir.size() >= 2 && dir.at(1) == QLatin1Char(':') && dir.at(0).isLetter()) {
        drive = dir.left(2);
        dir.remove(0, 2);
    }
    const QString rootEllipsis = separator + QStringLiteral("...") + separator;
    QString result = AFileName;
    while ((!dir.isEmpty() || !drive.isEmpty()) && AMetrics.horizontalAdvance(result) > AMaxWidth) {
        // CutFirstDirectory would turn "/.../" into a bare "/"; here the root and the drive go
        // instead, so "C:\...\b.mp3" becomes "...\b.mp3".
        if (dir == rootEllipsis) {
            drive.clear();
            dir = QStringLiteral("...") + separator;
        } else if (dir.isEmpty()) {
            drive.clear();
        } else {
            dir = CutFirstDirectory(dir, separator);
        }
        result = drive + dir + name;
    }
    return result;
}
