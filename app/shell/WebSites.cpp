/*
 * Turns the build's address settings into addresses ready to open. Each URL function passes its
 * setting through Resolve with the program's pages folder and the active language; the support
 * address is only trimmed.
 */
#include "WebSites.h"

#include "rPaths.h"
#include "Processes.h"
#include "WebAddresses.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString resolved(const char *ASetting)
{
    return TWebSites::Resolve(QString::fromUtf8(ASetting), TWebSites::ProgramPagesFolder(), ActiveLanguage());
}

} // namespace

QString TWebSites::URL_LEGIMUS()
{
    return resolved(TELLMO_BUILD_URL_LEGIMUS);
}
QString TWebSites::URL_MTM()
{
    return resolved(TELLMO_BUILD_URL_MTM);
}
QString TWebSites::URL_TELLMO()
{
    return resolved(TELLMO_BUILD_URL_TELLMO);
}
QString TWebSites::URL_WELCOME()
{
    return resolved(TELLMO_BUILD_URL_WELCOME);
}
QString TWebSites::URL_MANUAL()
{
    return resolved(TELLMO_BUILD_URL_MANUAL);
}
QString TWebSites::URL_VIDEO()
{
    return resolved(TELLMO_BUILD_URL_VIDEO);
}

QString TWebSites::SUPPORT_EMAIL()
{
    return QString::fromUtf8(TELLMO_BUILD_SUPPORT_EMAIL).trimmed();
}

QString TWebSites::ProgramPagesFolder()
{
    const QString program = FromFilePath(platform::CurrentProcessExecutable().parent_path());
    return QDir::cleanPath(QDir(program).filePath(QString::fromUtf8(TELLMO_BUILD_PAGES_FROM_PROGRAM)));
}

QString TWebSites::Resolve(const QString &ASetting, const QString &APagesFolder, TLanguage ALanguage)
{
    // At least two characters must precede the colon, so a drive letter such as "C:" is not taken
    // for a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QString setting = ASetting.trimmed();
    if (setting.isEmpty() || scheme.match(setting).hasMatch())
        return setting;
    // Without a "#" this is -1, and left(-1) then returns the whole setting.
    const qsizetype hash = setting.indexOf(u'#');
    const QDir pages(APagesFolder);
    QString page = setting.left(hash);
    if (ALanguage != TLanguage::Swedish) {
        const QString translated = LanguageCode(ALanguage) + u'/' + page;
        // A page with no translated copy falls back to the one directly in the pages folder.
        if (QFileInfo::exists(pages.filePath(translated)))
            page = translated;
    }
    QUrl url = QUrl::fromLocalFile(QDir::cleanPath(pages.filePath(page)));
    // The part is set separately because fromLocalFile would take "#" as belonging to the file
    // name.
    if (hash >= 0)
        url.setFragment(setting.mid(hash + 1));
    return url.toString(QUrl::FullyEncoded);
}
