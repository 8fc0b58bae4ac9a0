/*
 * Decides whether the interface is Swedish or English and loads the translations for it.
 * SystemLanguage() looks at the environment and the system locale and leaves the choice from the
 * user's list to LanguageOf(). InstallTranslation() replaces the translators owned by the
 * application and records the language for ActiveLanguage(), in an atomic so that other threads
 * may read it. Swedish is the fallback when nothing matches.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <atomic>
#include <memory>

namespace {

std::atomic<TLanguage> activeLanguage{TLanguage::Swedish};

// Marks the translators InstallTranslation made, so that the next call can
// take them out again.
const char *const TranslatorName = "tellmoTranslator";

// "en", "en-GB", "en_US.UTF-8" -> "en".
QString primaryLanguage(const QString &ATag)
{
    QString language = ATag.trimmed().toLower();
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    const qsizetype end = language.indexOf(separator);
    return end < 0 ? language : language.left(end);
}

void addTranslator(QCoreApplication &AApp, const QString &AName, const QString &AFolder)
{
    auto translator = std::make_unique<QTranslator>();
    // A file that is not there is no error: the unique_ptr frees the translator and the texts stay
    // untranslated.
    if (!translator->load(AName, AFolder))
        return;
    translator->setObjectName(QString::fromLatin1(TranslatorName));
    // From here the application owns the translator, and the later release() only ends the
    // unique_ptr's claim.
    translator->setParent(&AApp);
    QCoreApplication::installTranslator(translator.release());
}

} // namespace

TLanguage LanguageOf(const QStringList &AUiLanguages)
{
    // Order decides: "de", "sv-SE", "en" gives Swedish, because "de" is passed over and "sv" comes
    // before "en".
    for (const QString &tag : AUiLanguages) {
        const QString language = primaryLanguage(tag);
        if (language == QLatin1String("en"))
            return TLanguage::English;
        if (language == QLatin1String("sv"))
            return TLanguage::Swedish;
    }
    return TLanguage::Swedish;
}

TLanguage SystemLanguage()
{
    // The C and POSIX locales name no language: whatever Qt makes of them,
    // they keep the program in Swedish.
    const QString messages = QString::fromLocal8Bit(qgetenv("LANGUAGE"));
    if (messages.isEmpty()) {
        const QString name = QLocale::system().name();
        if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
            return TLanguage::Swedish;
    }
    return LanguageOf(QLocale::system().uiLanguages());
}

void InstallTranslation(QCoreApplication &AApp, TLanguage ALanguage)
{
    // A translator removes itself from the application when it goes.
    const QString name = QString::fromLatin1(TranslatorName);
    // findChildren() returns a list of its own, so deleting the children does not disturb the
    // loop.
    for (QTranslator *old : AApp.findChildren<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        delete old;
    activeLanguage = ALanguage;
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    addTranslator(AApp, QStringLiteral("qtbase_") + LanguageCode(ALanguage), qtTranslations);
    // Qt asks the translator installed last first, so the program's own texts take precedence over
    // Qt's.
    if (ALanguage == TLanguage::English)
        addTranslator(AApp, QStringLiteral("tellmo_en"), QStringLiteral(":/translations"));
}

TLanguage ActiveLanguage()
{
    return activeLanguage;
}

QString LanguageCode(TLanguage ALanguage)
{
    return ALanguage == TLanguage::English ? QStringLiteral("en") : QStringLiteral("sv");
}
