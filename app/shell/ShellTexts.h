// The program's own user texts used by the shell, with their resource numbers,
// in the language of the user interface.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace ShellTexts {

// 61938
inline const QString AppTitle = QStringLiteral("Tellmo Vuzoruzize");
// 61939
inline QString Started()
{
    return QCoreApplication::translate(
        "ShellTexts", "Tellmo Vuzoruzize har startats på din dator och kommer att visas automatiskt då nedladdade "
                      "talböcker för minneskort finns i nedladdningsmappen");
}
// 61940
inline QString AlreadyRunning()
{
    return QCoreApplication::translate(
        "ShellTexts", "Tellmo Vuzoruzize körs redan och kommer visas automatiskt när det finns nedladdade böcker i "
                      "nedladdningsmappen");
}
// 61941
inline QString DownloadFolderMissing()
{
    return QCoreApplication::translate(
        "ShellTexts", "Det verkar inte som om rätt nedladdningsmapp är angiven. Vill du ange den nu? Om du väljer nej "
                      "avslutas programmet.");
}
// The system's standard download folder was missing and has been made.
inline QString DownloadFolderCreated(const QString &AFolder)
{
    return QCoreApplication::translate("ShellTexts", "Nedladdningsmappen %1 fanns inte och har skapats.").arg(AFolder);
}
// The system's standard download folder is missing and could not be made,
// for the reason given.
inline QString DownloadFolderNotCreated(const QString &AFolder, const QString &AReason)
{
    return QCoreApplication::translate(
               "ShellTexts",
               "Standardmappen för nedladdningar (%1) finns inte och kunde inte skapas: %2. Avmarkera "
               "standardmappen i inställningarna och välj en annan mapp med Bläddra. Vill du göra det nu? Om du "
               "väljer nej avslutas programmet.")
        .arg(AFolder, AReason);
}
// 61942
inline QString ConfirmClose()
{
    return QCoreApplication::translate(
        "ShellTexts",
        "Vill du verkligen stänga av Tellmo Vuzoruzize? Om du gör det måste du starta programmet igen för "
        "att kopiera böcker till minneskortet.");
}
// 61950
inline QString ConfirmQuit()
{
    return QCoreApplication::translate(
        "ShellTexts", "Vill du verkligen avsluta Tellmo Vuzoruzize. Du måste starta det igen för att packa upp böcker "
                      "till ditt minneskort.");
}

// The captions of the tray menu's entries and of a notification's button.
inline QString ShowApplication()
{
    // ActionLabel gives this caption to the button for RESTORE_APP_NOTIFICATION.
    return QCoreApplication::translate("ShellTexts", "Visa applikationen");
}
inline QString Go()
{
    return QCoreApplication::translate("ShellTexts", "Starta");
}
inline QString QuitProgram()
{
    return QCoreApplication::translate("ShellTexts", "Avsluta Tellmo Vuzoruzize");
}
inline QString DownloadUpdate()
{
    // ActionLabel gives this caption to the button for DOWNLOAD_UPDATE_NOTIFICATION.
    return QCoreApplication::translate("ShellTexts", "Hämta uppdateringen");
}

} // namespace ShellTexts
