// The web addresses the program opens and the support e-mail address, as
// this build set them. A setting without a scheme names one of the program's
// own pages, installed beside the program; it is given as a file address.
#pragma once

#include "Language.h"

#include <QString>

class TWebSites
{
public:
    TWebSites() = delete;

    static QString URL_LEGIMUS();
    static QString URL_MTM();
    // The maker's web site.
    static QString URL_TELLMO();
    static QString URL_WELCOME();
    static QString URL_MANUAL();
    static QString URL_VIDEO();
    // Empty when the build names none.
    static QString SUPPORT_EMAIL();

    // The folder holding the program's own pages: beside the running
    // program, where the build and the installation both put them.
    static QString ProgramPagesFolder();

    // An address setting as an address: one with a scheme ("https:",
    // "mailto:", "file:") as it is; a page name (with an optional "#part")
    // as the file address of that page in APagesFolder, or of its English
    // version in APagesFolder/en when ALanguage is English and that exists;
    // empty stays empty.
    static QString Resolve(const QString &ASetting, const QString &APagesFolder,
                           TLanguage ALanguage = TLanguage::Swedish);
};
