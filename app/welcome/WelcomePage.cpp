/*
 * Gives English its own built-in page and every other language the default one.
 */
#include "WelcomePage.h"

QUrl BundledWelcomePage(TLanguage ALanguage)
{
    return ALanguage == TLanguage::English ? QUrl(QStringLiteral("qrc:/welcome/en/valkommen.html"))
                                           : QUrl(QStringLiteral("qrc:/welcome/valkommen.html"));
}
