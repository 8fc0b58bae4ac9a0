// The log of tellmo-cli: the same sinks as the desktop program, so that
// what a command does is found in the same log file.
#pragma once

// Registers the debugger-output sink "DEBUGSTR" and the file sink "FILE"
// (local application data, "Vantor AB/Tellmo Vuzoruzize/logs") and sets the
// level to Debug.
void SetUpCliLogging();
