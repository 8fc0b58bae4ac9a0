// The language of the user interface. Swedish is the language the texts are
// written in; English is a translation loaded at start when the user's
// interface language is English.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

enum class TLanguage { Swedish, English };

// The first of the user's interface languages (as QLocale::uiLanguages()
// lists them, "en-GB", "sv_SE", ...) that is English or Swedish decides;
// Swedish when there is none.
TLanguage LanguageOf(const QStringList &AUiLanguages);

// The language of the running user: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
TLanguage SystemLanguage();

// Loads the program's translation into AApp for ALanguage (nothing for
// Swedish), with Qt's own texts of standard buttons and dialogs when they are
// installed, and makes ALanguage the active language. The translators belong
// to AApp; a later call replaces them. Texts already shown stay as they are.
void InstallTranslation(QCoreApplication &AApp, TLanguage ALanguage);

// The language installed last (Swedish before any).
TLanguage ActiveLanguage();

// "sv" or "en".
QString LanguageCode(TLanguage ALanguage);
