// The format expander used by log messages and by every pattern of the
// program ("%s", "%.2d - ", "%1:-7.7s", "%.1f %s").
//
// A directive is  "%" [index ":"] ["-"] [width] ["." precision] type :
//   s  text (a text or a character argument); precision = maximum length
//   d  signed integer in decimal; precision = minimum number of digits
//   f  floating-point number in fixed notation with the decimal separator of
//      QLocale(); precision = number of decimals, 2 when omitted
//   x  integer in upper-case hexadecimal; precision = minimum number of digits
//   %% one percent sign
// The index (zero-based) selects the argument; a directive without one takes
// the argument after the one used last. The width is the minimum field width,
// padded with blanks on the left, or on the right with "-". Type letters may
// be given in upper case. A missing argument, an argument of an unfitting
// kind or a malformed directive makes the expansion fail.
#pragma once

#include "rLoggerTypes.h"

#include <QString>

#include <optional>
#include <stdexcept>

// Raised by rFormat when a pattern cannot be expanded with its arguments.
class ErFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The pattern expanded with the arguments; throws ErFormatError on failure.
QString rFormat(const QString &APattern, const TVarRecArray &AArguments);

// The pattern expanded with the arguments, or nothing when that fails.
std::optional<QString> rTryFormat(const QString &APattern, const TVarRecArray &AArguments);

// Appends the expansion to AOut and returns true; on failure returns false
// and leaves AOut as it was.
bool rTryFormatAppend(QString &AOut, const QString &APattern, const TVarRecArray &AArguments);
