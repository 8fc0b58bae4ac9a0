// The small files the program keeps its own state in (the settings file,
// the zoom file): read whole only when they are regular files of a bounded
// size, written through a temporary file that replaces the old one.
#pragma once

#include <QByteArray>
#include "rPaths.h"
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>

// A failure to read or write one of these files; the callers log it and go
// on with their defaults.
class ESettingsFileError : public std::runtime_error
{
public:
    explicit ESettingsFileError(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString())
    {
    }
};

// The bytes of the file; nothing when there is none. Only a regular file (a
// link to one included) of at most AMaxBytes is read: a FIFO would block,
// a device could be read without end. Throws ESettingsFileError otherwise.
std::optional<QByteArray> ReadSmallSettingsFile(const QString &AFileName, std::uintmax_t AMaxBytes);

// Writes the file through a temporary file renamed over it when complete,
// creating its folder. Only a regular file or nothing is replaced; through
// a link, the file it leads to is replaced. Throws ESettingsFileError.
void WriteSettingsFile(const QString &AFileName, const QByteArray &ABytes);
