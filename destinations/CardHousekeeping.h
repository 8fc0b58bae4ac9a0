// Card housekeeping: erasing the books on a card, flushing its file system
// and ejecting it. The window's menu commands and the copy run call these.
//
// Threading: no state is kept; every operation may run on any thread. The
// notifier is called on the calling thread (only by doEjectDrive).
#pragma once

#include "Notifier.h"

#include "rLoggerTypes.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

class TCardRun;

class TCardHousekeeping
{
    Q_DECLARE_TR_FUNCTIONS(TCardHousekeeping)

public:
    static QString NoDestinationMessage();  // "Målet är inte angivet"
    static QString NotACardMessage();       // "Målet är inte ett minneskort"
    static QString SystemDriveMessage();    // "Otillåtet att radera innehållet på C:\"
    static QString EraseQuestion();         // asked by the menu command before erasing
    static const QString NotificationTitle; // "Tellmo Vuzoruzize"
    static QString EjectFailedMessage();    // "Misslyckades mata ut minneskortet"
    static QString FlushFailedMessage();    // "%1" the card, "%2" the reason

    // ACaller names the lines and traces (the main window passes itself).
    explicit TCardHousekeeping(INotifier &ANotifier, const TrCaller &ACaller = TrCaller());

    // The refusals of an erase, in order: an empty or blank destination, a
    // destination not on a removable drive, the system drive. Raises
    // EDestinationRefused; nothing is touched.
    static void CheckErasable(const QString &ADestination);

    // Erases the books on the card whose root is ADestination: refuses as
    // CheckErasable does; when "$VRDTB" is missing logs a warning and
    // changes nothing; otherwise creates the missing NEEDED_FOLDERS and
    // deletes every folder directly in "$VRDTB" with its content. Files in
    // "$VRDTB" and everything else on the card stay. A folder that cannot be
    // created or deleted raises ECopyError there.
    // The card is taken for the erase (CardRun.h): refused while a run
    // holds it.
    void doEraseDestination(const QString &ADestination) const;
    // The same on a card that ARun already holds (a copy run's erase).
    void doEraseDestination(const QString &ADestination, const TCardRun &ARun) const;

    // The bytes an erase of ADestination would free: the space the folders
    // in "$VRDTB" take on the card. 0 when there are none.
    static std::int64_t SpaceFreedByErase(const QString &ADestination);

    // Writes every cached change of the card's file system to the card and
    // waits until it is there. Raises ECopyError when that fails (a card
    // pulled out, a write error), so a run never reports books as copied
    // that did not reach the card.
    void doFlushDrive(const QString &ADrive) const;

    // Ejects the card holding ADrive. A card that cannot be reached logs
    // "Failed to eject drive, invalid handle", a refusal logs "Failed to
    // eject drive, <reason>" (Error level); both show the notification
    // EjectFailedMessage. Returns whether the card was ejected, and the
    // reason in AReason when it was not; never raises.
    bool doEjectDrive(const QString &ADrive, QString *AReason = nullptr) const;

private:
    INotifier &FNotifier;
    TrCaller FCaller;
};
