// Paths and files: joining path parts, the file version of an executable, and
// waiting until a file is free.
#pragma once

#include <QString>

#include <functional>

class TrTPathHelper
{
public:
    TrTPathHelper() = delete;

    // Joins APath2 with APath3, then APath1 with that result. An empty part is
    // skipped; a rooted later part (beginning with "/") replaces what stands
    // before it; otherwise exactly one "/" stands between the parts. A part
    // holding a character that no path may contain (NUL) raises
    // ErArgumentError.
    static QString Combine(const QString &APath1, const QString &APath2, const QString &APath3 = QString());
};

// The four-part file version embedded in the executable AFileName, such as
// "2.1.0.37"; with AOnlyFirstTuple only the part before the first ".". Empty
// for a file without a version or that cannot be read.
QString FileVersion(const QString &AFileName, bool AOnlyFirstTuple);
// The same for the running executable.
QString FileVersion(bool AOnlyFirstTuple);

// Waits, polling, until AFileName exists and, with AExclusive, no other
// process has it open. The first test is made at once; after each failed test
// the thread sleeps 100 ms and 105 ms are counted, and testing goes on while
// the count is not above ATimeout (ms): with 500, tests at 0, 105, 210, 315
// and 420. Never raises; false at the time-out. Blocks the calling thread.
bool WaitForFile(const QString &AFileName, bool AExclusive, int ATimeout);

// The same with the pause between tests supplied by the caller (it receives
// the pause in ms); tests use it to follow the rhythm without sleeping.
bool WaitForFile(const QString &AFileName, bool AExclusive, int ATimeout, const std::function<void(int)> &ASleep);
