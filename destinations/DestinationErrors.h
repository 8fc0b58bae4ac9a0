// Errors of the destination classes. A refusal is raised before anything on
// a card or in the download folder changes; a copy error stops a run.
#pragma once

#include "rExceptions.h"

#include <QCoreApplication>
#include <QString>

// The family of what the user's books and cards cause: no room, a link or a
// name collision on the card, a damaged book, a card that cannot be written.
// These are expected outcomes, not programming errors, so the family is a
// std::runtime_error (through ErException), never a std::logic_error. Each
// reaches the user with its message alone: in the window's standard error
// box, on the command line's standard error.
class EDestinationError : public ErException
{
public:
    using ErException::ErException;
};

// An operation that must not run: no destination, a destination that is not
// a card, the system drive, Go without exactly one card, a card without room,
// a card another run holds, a link on the way to a card's folder, two books
// that would share one folder on the card.
class EDestinationRefused : public EDestinationError
{
public:
    using EDestinationError::EDestinationError;
};

// A book that could not be unpacked or a card that could not be written,
// erased or flushed; the message names the file and the system's reason.
class ECopyError : public EDestinationError
{
public:
    using EDestinationError::EDestinationError;
};

// A book that cannot be unpacked as it is: damaged data (a wrong CRC, an
// entry larger than declared, an archive that cannot be read), or entries
// whose names leave the book folder, are links or meet on the card. Nothing
// of it is written.
class EBookRefused : public ECopyError
{
public:
    using ECopyError::ECopyError;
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
