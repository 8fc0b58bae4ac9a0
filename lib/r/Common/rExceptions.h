// Error types raised by the general library; each carries the text the caller shows or logs.
//
// A missing required argument raises ErAssertionFailed, a std::logic_error
// declared by the logging library (rLogger.h), the lowest layer; it is
// included here so that one header names every error type of the library.
#pragma once

#include "rLogger.h"

#include <QString>

#include <stdexcept>

// Base of the library's errors: a std::runtime_error whose what() is the UTF-8
// form of Message().
class ErException : public std::runtime_error
{
public:
    explicit ErException(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString())
        , FMessage(AMessage)
    {
    }
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// A text that cannot be read as a number, date, time or duration, or values
// that do not make a valid time.
class ErConvertError : public ErException
{
public:
    using ErException::ErException;
};

// An argument that no operation can accept (for example a path with a
// character no path may hold).
class ErArgumentError : public ErException
{
public:
    using ErException::ErException;
};

// A named resource compiled into the program does not exist.
class ErResourceNotFound : public ErException
{
public:
    using ErException::ErException;
};
