// Entry point of the desktop program: logging first, then the application,
// the main window (whose construction runs the start-up sequence), the
// message loop, and after the window's first frame the splash window and the
// buckets database.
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
#include "WelcomeView.h"

#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

int main(int argc, char *argv[])
{
    // "tellmo --version" answers before anything else runs: no display, no
    // log, no second-instance check.
    if (std::any_of(argv + 1, argv + argc, [](const char *AArg) { return std::strcmp(AArg, "--version") == 0; })) {
        std::fputs("tellmo " TELLMO_VERSION_TEXT "\n", stdout);
        return 0;
    }
    // Every scan reads the archives' directories, converting each entry's time.
    platform::PinLocalTimeZone();
    SetupLogging();
    TWelcomeView::PrepareApplication();
    TQuietLocaleSwitch quietLocale;
    TApplication app(argc, argv);
    quietLocale.End();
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
        form.AfterConstruction();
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
            form.show();
            // The splash window and the buckets database follow the main
            // window's first frame, which needs neither.
            new TAfterFirstFrame(form, [&openDatabase] {
                try {
                    (new TSplashForm)->show(); // closes and releases itself
                    openDatabase();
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
