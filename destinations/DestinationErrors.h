// Errors of the destination classes. A refusal is raised before anything on
// a card or in the download folder changes; a copy error stops a run.
#pragma once

#include "rExceptions.h"

#include <QCoreApplication>
#include <QString>

// An operation that must not run: no destination, a destination that is not
// a card, the system drive, Go without exactly one card, a card without room.
// Like every failed assertion it reaches the user in the standard error box.
class EDestinationRefused : public ErAssertionFailed
{
public:
    explicit EDestinationRefused(const QString &AMessage)
        : ErAssertionFailed(AMessage.toStdString())
        , FMessage(AMessage)
    {
    }
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// A book that could not be unpacked or a card that could not be written,
// erased or flushed; the message names the file and the system's reason.
class ECopyError : public ErException
{
public:
    using ErException::ErException;
};

// A run stopped on request (a signal to the command line) between two files.
class ECopyStopped : public ECopyError
{
    Q_DECLARE_TR_FUNCTIONS(ECopyStopped)

public:
    ECopyStopped()
        : ECopyError(tr("Kopieringen avbröts. Inga bokfiler har raderats."))
    {
    }
};
