// The logging set-up of the program: the debugger output "DEBUGSTR" and the
// log file "FILE" in the local application-data folder, every level.
#pragma once

#include <QString>

extern const QString APP_COMPANY;        // "Vantor AB"
extern const QString APP_TITLE;          // "Tellmo Vuzoruzize"
extern const QString APP_LOGGING_FOLDER; // "logs"

// The log file: <local application data>/Vantor AB/Tellmo Vuzoruzize/logs.
QString LogFileName();

void SetupLogging();
