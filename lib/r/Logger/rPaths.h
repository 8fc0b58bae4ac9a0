// Paths and file names (of the logs and of everything above) between Qt's strings and the platform layer's
// standard types. On Windows a path is UTF-16 inside and the platform layer
// takes names as UTF-8; on Linux both are the file system's own bytes, in
// the locale's encoding as Qt reads file names.
#pragma once

#include <QString>

#include <filesystem>
#include <string>

std::filesystem::path ToFilePath(const QString &APath);
QString FromFilePath(const std::filesystem::path &APath);

// One name (a file or folder on a card) as the platform layer takes it.
std::string ToFileName(const QString &AName);
QString FromFileName(const std::string &AName);

// A path as C libraries (SQLite, libzip) take a file name: UTF-8 on Windows,
// where they turn it into UTF-16 themselves; the bytes elsewhere.
std::string ToLibraryPath(const std::filesystem::path &APath);
std::string ToLibraryPath(const QString &APath);
