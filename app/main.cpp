// Entry point of the desktop program: logging first, then the running-copy
// test on a thread of its own while the application and the main window are
// made (the window's start-up sequence waits for its answer), the message
// loop, and after the window's first frame its icon, the splash window, the
// buckets database and the first scan, which brings the book list or the
// welcome page.
#include "AppLogging.h"
#include "Application.h"
#include "Contrast.h"
#include "FirstFrame.h"
#include "LocalDB.h"
#include "LocalTime.h"
#include "HintStyle.h"
#include "Language.h"
#include "MainForm.h"
#include "QuietLocaleSwitch.h"
#include "ShellResources.h"
#include "SplashForm.h"
#include "StartupTrace.h"
#include "WelcomeView.h"

#include <QIcon>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <memory>

int main(int argc, char *argv[])
{
    // "tellmo --version" answers before anything else runs: no display, no
    // log, no second-instance check.
    if (std::any_of(argv + 1, argv + argc, [](const char *AArg) { return std::strcmp(AArg, "--version") == 0; })) {
        std::fputs("tellmo " TELLMO_VERSION_TEXT "\n", stdout);
        return 0;
    }
    StartupTrace::Mark("main");
    // Every scan reads the archives' directories, converting each entry's time.
    platform::PinLocalTimeZone();
    SetupLogging();
    StartupTrace::Mark("logging");
    // The running-copy test reads the whole process table: it runs beside
    // the making of the application and the window, and the start-up
    // sequence waits for its answer before it does anything else.
    std::future<bool> anotherCopy = std::async(std::launch::async, &TStartupChecks::IsAnotherCopyRunning);
    TWelcomeView::PrepareApplication();
    TQuietLocaleSwitch quietLocale;
    TApplication app(argc, argv);
    quietLocale.End();
    StartupTrace::Mark("application");
    InstallTranslation(app, SystemLanguage());
    TApplication::SetupIdentity(QStringLiteral(TELLMO_VERSION_TEXT));
    // The program lives in the tray: neither hiding the window nor closing a
    // dialog while it is hidden ends it; closing the main window or the Quit
    // command does.
    TApplication::setQuitOnLastWindowClosed(false);
    // TELLMO_PALETTE=dark or light: a high-contrast palette in place of the
    // desktop's.
    Contrast::ApplyPaletteFromEnvironment();
    QLocale::setDefault(QLocale::system());
    const THintStyleController hints(&app);
    try {
        TMainForm form;
        StartupTrace::Mark("window made");
        form.StartupChecks().setAnotherCopyProbe([&anotherCopy] { return anotherCopy.get(); });
        form.AfterConstruction();
        StartupTrace::Mark("start-up sequence");
        std::unique_ptr<TLocalDB> localDB;
        const auto openDatabase = [&form, &localDB] {
            localDB = std::make_unique<TLocalDB>();
            if (!localDB->DamagedFileKeptAs().empty())
                form.doShowNotification(APP_TITLE, TLocalDB::DamagedFileNotice(localDB->DamagedFileKeptAs()));
        };
        if (form.IsTerminating()) {
            openDatabase();
        } else {
            if (const QScreen *screen = form.screen()) {
                const QRect area = screen->availableGeometry();
                form.move(area.center() - form.rect().center());
            }
            // The first frame shows the window's frame of controls; the book
            // list or the welcome page follows the first scan.
            form.doHoldContentUntilScanned();
            // Nor the window's icon: its eight sizes are drawn and handed to
            // the desktop when the window's own window is made.
            form.setWindowIcon(QIcon());
            form.show();
            StartupTrace::Mark("shown");
            // The splash window, the buckets database and the first look at
            // the cards and the books follow the main window's first frame,
            // which needs none of them.
            new TAfterFirstFrame(form, [&form, &openDatabase] {
                StartupTrace::Mark("first frame");
                form.setWindowIcon(TApplication::windowIcon());
                try {
                    (new TSplashForm)->show(); // closes and releases itself
                    openDatabase();
                    form.doPollNow();
                } catch (const std::exception &e) {
                    delete SplashForm.data();
                    TApplication::ShowError(QString::fromUtf8(e.what()));
                    TApplication::exit(1);
                }
            });
        }
        const int result = TApplication::exec();
        delete SplashForm.data();
        return result;
    } catch (const std::exception &e) {
        delete SplashForm.data();
        TApplication::ShowError(QString::fromUtf8(e.what()));
        return 1;
    }
}
