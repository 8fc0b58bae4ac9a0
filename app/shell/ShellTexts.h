// The program's own user texts used by the shell, with their resource numbers.
#pragma once

#include <QString>

namespace ShellTexts {

// 61938
inline const QString AppTitle = QStringLiteral("Tellmo Vuzoruzize");
// 61939
inline const QString Started = QStringLiteral(
    "Tellmo Vuzoruzize har startats på din dator och kommer att visas automatiskt då nedladdade "
    "talböcker för minneskort finns i nedladdningsmappen");
// 61940
inline const QString AlreadyRunning = QStringLiteral(
    "Tellmo Vuzoruzize körs redan och kommer visas automatiskt när det finns nedladdade böcker i "
    "nedladdningsmappen");
// 61941
inline const QString DownloadFolderMissing = QStringLiteral(
    "Det verkar inte som om rätt nedladdningsmapp är angiven. Vill du ange den nu? Om du väljer nej "
    "avslutas programmet.");
// 61942
inline const QString ConfirmClose = QStringLiteral(
    "Vill du verkligen stänga av Tellmo Vuzoruzize? Om du gör det måste du starta programmet igen för "
    "att kopiera böcker till minneskortet.");
// 61950
inline const QString ConfirmQuit = QStringLiteral(
    "Vill du verkligen avsluta Tellmo Vuzoruzize. Du måste starta det igen för att packa upp böcker "
    "till ditt minneskort.");

// The captions of the tray menu's entries and of a notification's button.
inline const QString ShowApplication = QStringLiteral("Visa applikationen");
inline const QString Go = QStringLiteral("Starta");
inline const QString QuitProgram = QStringLiteral("Avsluta Tellmo Vuzoruzize");
inline const QString DownloadUpdate = QStringLiteral("Hämta uppdateringen");

} // namespace ShellTexts
