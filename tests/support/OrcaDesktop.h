// A real screen reader listening to a program under test: Orca on a
// desktop of its own (Xvfb, a session bus with the accessibility bus,
// openbox, speech-dispatcher with its dummy voice), started and stopped by
// the shared orca/orca-desktop.sh beside the repository. What Orca spoke is
// read back with orca/orca-said.sh, one utterance a line, and keys are
// pressed on the desktop with xdotool, as a keyboard user presses them.
// Orca runs once per user: the constructor waits for another Orca of the
// same user to end, and the tests that start one carry the CTest resource
// lock "orca" (see tests/orca/CMakeLists.txt), so they take turns.
//
//   ORCADESKTOP_SKIP_IF_UNAVAILABLE();            // in initTestCase()
//   TOrcaDesktop orca;                             // starts it; orca.isValid()
//   program.setProcessEnvironment(orca.Environment());
//   const int mark = orca.Mark();
//   orca.Key("ctrl+g");
//   QVERIFY(orca.WaitForSaid(mark, "Vill du"));   // or orca.SaidSince(mark)
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class TOrcaDesktop
{
public:
    // Starts the desktop and Orca (a few seconds); check isValid().
    TOrcaDesktop();
    // Ends every process the desktop started, by its pid.
    ~TOrcaDesktop();
    TOrcaDesktop(const TOrcaDesktop &) = delete;
    TOrcaDesktop &operator=(const TOrcaDesktop &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // ABase with what a program needs to be heard on this desktop: the
    // display, the session bus (which leads to the accessibility bus) and
    // the toolkits' accessibility switched on. Home, data and runtime
    // folders stay ABase's, so the program keeps the test's private world.
    QProcessEnvironment Environment(QProcessEnvironment ABase = QProcessEnvironment::systemEnvironment()) const;

    // A point in what Orca spoke: SaidSince(point) is what came after it.
    int Mark() const;
    // Everything Orca spoke after AMark, one utterance a line.
    QStringList SaidSince(int AMark = 0) const;
    // What Orca spoke after AMark for the program's announcements (Qt 6.8's
    // announcement event), one utterance a line in the order spoken: the
    // utterances that Orca's log shows an announcement event for first.
    QStringList AnnouncedSince(int AMark = 0) const;
    // For a suite's cleanup(): when the test that ran failed, what Orca
    // spoke after AMark goes to the test's output, for what a reader heard.
    void ReportIfTestFailed(int AMark) const;
    // Waits until an utterance after AMark contains AText (case matters);
    // true when one did within ATimeoutMs.
    bool WaitForSaid(int AMark, const QString &AText, int ATimeoutMs = 20000) const;
    // Waits until Orca has said nothing new for AQuietMs (at most
    // ATimeoutMs): the events of what just happened have been presented.
    void WaitUntilQuiet(int AQuietMs = 1500, int ATimeoutMs = 15000) const;

    // Presses keys on the desktop with xdotool, e.g. "ctrl+g", "space",
    // "Return", "Down"; true when xdotool did.
    bool Key(const QString &AKeys) const;

    // The desktop's folder: env.sh, orca.log and the processes' logs.
    QString Folder() const { return m_folder; }

    // Why this machine cannot run Orca tests (the shared orca/ folder or a
    // program missing), empty when it can.
    static QString UnavailableReason();
    // The shared orca/ folder with orca-desktop.sh and orca-said.sh.
    static QString ScriptsFolder();

private:
    // One start of the desktop; false with m_error set when it has no
    // display or session bus.
    bool Start();

    QTemporaryDir m_dir{QStringLiteral("/tmp/tellmo-orca-XXXXXX")};
    QString m_folder;              // of the desktop that runs, in m_dir
    QProcessEnvironment m_desktop; // the variables of env.sh
    QString m_error;
    bool m_started = false;
};

// Skips the running test when Orca cannot run here, naming what is missing.
#define ORCADESKTOP_SKIP_IF_UNAVAILABLE()                                                                              \
    do {                                                                                                               \
        const QString reason_ = TOrcaDesktop::UnavailableReason();                                                     \
        if (!reason_.isEmpty())                                                                                        \
            QSKIP(qPrintable(reason_));                                                                                \
    } while (false)
