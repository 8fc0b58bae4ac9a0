/*
 * Shortens a path by measuring it in the given font and cutting one leading folder at a time while
 * it is too wide. The path is split into drive, directory and name; only the first two are cut, so
 * the result can still be wider than asked when the name alone is.
 */
#include "MinimizeName.h"

namespace {

// "/a/b/" gives "/.../b/", "/.../b/" gives "/.../", "a/" gives "".
QString CutFirstDirectory(QString ADir, QChar ASeparator)
{
    const QString ellipsis = QStringLiteral("...") + ASeparator;
    const bool root = ADir.startsWith(ASeparator);
    if (root)
        ADir.remove(0, 1);
    // The mark left by an earlier cut goes first, so that a real folder is cut: ".../b/c/" becomes
    // "b/c/" here and ".../c/" below.
    if (ADir.startsWith(ellipsis))
        ADir.remove(0, ellipsis.size());
    const int at = int(ADir.indexOf(ASeparator));
    if (at >= 0)
        ADir = ellipsis + ADir.mid(at + 1);
    else
        ADir.clear();
    if (root)
        ADir.prepend(ASeparator);
    return ADir;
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
    // Without a separator lastSeparator is -1, so the directory is empty and the name is the whole
    // text.
    QString dir = AFileName.left(lastSeparator + 1);
    QString drive;
    if (dir.size() >= 2 && dir.at(1) == QLatin1Char(':') && dir.at(0).isLetter()) {
        drive = dir.left(2);
        dir.remove(0, 2);
    }
    const QString rootEllipsis = separator + QStringLiteral("...") + separator;
    QString result = AFileName;
    while ((!dir.isEmpty() || !drive.isEmpty()) && AMetrics.horizontalAdvance(result) > AMaxWidth) {
        // With no named folder left, "C:\...\a.mp3" next gives up its drive and root together and
        // becomes "...\a.mp3".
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
