// The text of the settings file: the fixed JSON layout it is written in, and
// the byte encodings it is written and read in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A string as a JSON string literal, quotation marks included. Only the
// quotation mark, the backslash, characters below 32 and unpaired UTF-16
// surrogates are escaped; every other character, "/", non-ASCII letters and
// surrogate pairs included, stands unchanged.
QString QuoteSettingsString(const QString &AText);

// One JSON object, one member a line: "{", then two blanks, the quoted key,
// ":" and the value (already JSON text) for each member, "," after every
// member but the last, lines joined by CR LF, and "}" with no line break
// after it.
QString FormatSettingsObject(const QList<QPair<QString, QString>> &AMembers);

// The bytes of the file: windows-1252 without a byte-order mark when every
// character fits, otherwise UTF-8 with a byte-order mark, so that no
// character is ever lost.
QByteArray EncodeSettingsText(const QString &AText);

// The text of the file: a UTF-8 or UTF-16 (either byte order) byte-order mark
// selects that encoding; without one the bytes are windows-1252.
QString DecodeSettingsText(const QByteArray &ABytes);
