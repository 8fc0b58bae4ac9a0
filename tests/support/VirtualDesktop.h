// Runs a test executable on a desktop of its own: a virtual X server (Xvfb)
// and a private session bus. The toolkit connects to the display and to the
// session bus once per process, so both must exist before the application
// object does: the test's main() starts them and runs the executable again
// on them.
//
// In the test file (which includes <QApplication>), in place of QTEST_MAIN:
//   TELLMO_TEST_MAIN_ON_VIRTUAL_DESKTOP(tst_Something)
// and in initTestCase():
//   VIRTUALDESKTOP_SKIP_IF_UNAVAILABLE();
#pragma once

#include <QString>
#include <QtTest>

#include <optional>

namespace testsupport {

// In the process as started: starts the desktop, runs the executable on it
// with the same arguments and answers its exit code. In the copy running on
// the desktop (or in its stead when there can be none): answers nothing.
std::optional<int> RunOnVirtualDesktop(int AArgc, char *AArgv[]);

// In the copy: why it runs without a desktop of its own; empty when it has one.
QString VirtualDesktopUnavailableReason();

} // namespace testsupport

#define TELLMO_TEST_MAIN_ON_VIRTUAL_DESKTOP(TestObject)                                                                \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        if (const std::optional<int> exitCode = testsupport::RunOnVirtualDesktop(argc, argv))                          \
            return *exitCode;                                                                                          \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject testObject;                                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&testObject, argc, argv);                                                                  \
    }

#define VIRTUALDESKTOP_SKIP_IF_UNAVAILABLE()                                                                           \
    do {                                                                                                               \
        const QString reason_ = testsupport::VirtualDesktopUnavailableReason();                                        \
        if (!reason_.isEmpty())                                                                                        \
            QSKIP(qPrintable(reason_));                                                                                \
    } while (false)
