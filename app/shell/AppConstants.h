// The program's names and the identifiers its notifications carry.
#pragma once

#include <QString>

// Parts of the log file's path, and the application title.
inline const QString APP_COMPANY = QStringLiteral("Vantor AB");
inline const QString APP_TITLE = QStringLiteral("Tellmo Vuzoruzize");
inline const QString APP_LOGGING_FOLDER = QStringLiteral("logs");

// The name of the program's desktop entry and icon.
inline const QString APP_DESKTOP_NAME = QStringLiteral("tellmo");

// Action identifiers handed back when the user activates a notification.
inline const QString RESTORE_APP_NOTIFICATION = QStringLiteral("RESTOREAPP");
inline const QString DOWNLOAD_UPDATE_NOTIFICATION = QStringLiteral("DOWNLOADUPDATE");
