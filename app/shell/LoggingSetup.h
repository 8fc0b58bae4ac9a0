// The program's logging, set up once by the main block before anything else.
#pragma once

#include <QString>

// The log file: <local application data>/Vantor AB/Tellmo Vuzoruzize/logs.
QString LogFileName();

// Registers the debugger-output sink "DEBUGSTR" and the file sink "FILE"
// with the global logger, sets the level to Debug, enables the logger and
// writes the separator "Farlo starting up".
void SetupLogging();
