// The windows-1252 single-byte text encoding: the 8-bit encoding the settings
// file is written in when every character of its text fits.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Every byte has a character: bytes that windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control character of the same
// code, as the Windows conversion functions do, so any file can be read and
// written back unchanged.
QString DecodeWindows1252(const QByteArray &ABytes);

// The text in windows-1252, or nothing when some character of it has no byte
// there (and would be lost).
std::optional<QByteArray> EncodeWindows1252(const QString &AText);
