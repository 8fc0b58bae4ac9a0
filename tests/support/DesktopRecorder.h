// Stands in for the desktop opener during a test: puts a recording xdg-open
// first on PATH, and makes recording programs, so that tests see exactly what
// was started, with which arguments, in which folder, and nothing opens on
// the real desktop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class TDesktopRecorder
{
public:
    // One start as the started program saw it.
    struct Call
    {
        QString program;    // "xdg-open" or the recording program's name
        QString workFolder; // its current folder
        QStringList arguments;
    };

    // withOpener false leaves xdg-open out (PATH then holds only the recorder
    // folder and the system folders without any xdg-open).
    explicit TDesktopRecorder(bool AWithOpener = true);
    ~TDesktopRecorder();
    TDesktopRecorder(const TDesktopRecorder &) = delete;
    TDesktopRecorder &operator=(const TDesktopRecorder &) = delete;

    bool isValid() const { return m_dir.isValid() && m_valid; }
    QString folder() const { return m_dir.path(); }

    // Creates an executable "#!/bin/sh" recording program named name in
    // folder (the recorder's own folder when empty) and returns its path.
    QString makeProgram(const QString &AName, const QString &AFolder = QString()) const;

    // Waits up to timeoutMs for the next recorded start.
    std::optional<Call> waitForCall(int ATimeoutMs = 10000);
    // Whether another start is recorded within waitMs.
    bool anyCall(int AWaitMs = 300);

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    QByteArray m_savedRecord;
    int m_nextCall = 0;
    bool m_valid = false;
};
