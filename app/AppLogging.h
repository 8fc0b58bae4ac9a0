// The logging set-up of the program: the debugger output "DEBUGSTR" and the
// log file "FILE" in the local application-data folder, every level.
#pragma once

#include "AppConstants.h"

#include <QString>

// The log file: <local application data>/Vantor AB/Tellmo Vuzoruzize/logs.
QString LogFileName();

void SetupLogging();
