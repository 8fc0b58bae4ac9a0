// The main window living in the background: the start-up checks, the
// notifications it presents and answers, the tray, restoring, quitting and
// closing, the help panel and the web-site commands.
#include "MainForm.h"

#include "AppConstants.h"
#include "HelpCallout.h"
#include "HelpFrame.h"
#include "NotificationCenter.h"
#include "NotificationReceiver.h"
#include "ShellTexts.h"
#include "TrayIcon.h"
#include "WebSites.h"

#include "rActions.h"
#include "rLogger.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace {

// The window as the start-up checks see it.
class TMainFormStartupHost : public IStartupHost
{
public:
    TMainFormStartupHost(TMainForm &AForm, std::function<void()> ATerminate)
        : FForm(AForm)
        , FTerminate(std::move(ATerminate))
    {
    }

    void doReadSettings() override { FForm.doReadSettings(); }
    QString ActiveDownloadFolder() const override { return FForm.ActiveDownloadFolder(); }
    bool UsesStandardDownloadFolder() const override { return FForm.Settings().FUseWindowsDownloadFolder; }
    void doShowSettings() override { FForm.doShowSettings(); }
    IQuestions &Questions() override { return FForm.Questions(); }
    INotifier &Notifier() override { return FForm; }
    void Terminate() override { FTerminate(); }

private:
    TMainForm &FForm;
    std::function<void()> FTerminate;
};

} // namespace

void TMainForm::doEndMessageLoop()
{
    // Only a running loop can end; called from no loop (a test driving the
    // window) it would make every later loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TMainForm::doCreateShell()
{
    FStartupHost = std::make_unique<TMainFormStartupHost>(*this, [this] {
        FTerminating = true;
        // Ends the message loop as soon as it runs.
        QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
    });
    FStartupChecks = std::make_unique<TStartupChecks>(*FStartupHost);

    FNotificationCenter = new TNotificationCenter(this);
    FNotificationReceiver = std::make_unique<TNotificationReceiver>([this] { TTrayIcon::RestoreApplication(this); });
    connect(FNotificationCenter, &TNotificationCenter::ReceiveLocalNotification, this,
            &TMainForm::NotificationCenterReceiveLocalNotification);

    FTrayIcon = new TTrayIcon(this, FActions.actRestore, FActions.actGo, FActions.actQuit);
    connect(FNotificationCenter, &TNotificationCenter::PresentElsewhere, FTrayIcon, &TTrayIcon::ShowMessage);
    connect(FTrayIcon, &TTrayIcon::MessageClicked, this, &TMainForm::NotificationCenterReceiveLocalNotification);
    connect(FActions.actQuit, &QAction::triggered, this, &TMainForm::actQuitExecute);

    QWidget *pnlHelpButton = findChild<QWidget *>(QStringLiteral("pnlHelpButton"));
    FHelpToggle = new THelpToggle(
        FActions.actHelp, pnlHelpButton ? pnlHelpButton : static_cast<QWidget *>(btnHelp),
        [this]() -> QWidget * { return HelpFrame(); }, this);
}

bool TMainForm::doIsAnotherInstanceRunning()
{
    return FStartupChecks->doIsAnotherInstanceRunning();
}

TSystemState TMainForm::doIsSystemStateBad()
{
    return FStartupChecks->doIsSystemStateBad();
}

TSystemState TMainForm::doVerifySystem()
{
    return FStartupChecks->doVerifySystem();
}

void TMainForm::doHideToggledReleases()
{
    if (auto *edBucket = findChild<QComboBox *>(QStringLiteral("edBucket")))
        edBucket->setVisible(false);
    FActions.actCopyToBucket->setVisible(false);
}

void TMainForm::doSetupURLActions()
{
    FActions.actLegimus->setURL(TWebSites::URL_LEGIMUS());
    FActions.actMTM->setURL(TWebSites::URL_MTM());
    FActions.actTellmo->setURL(TWebSites::URL_TELLMO());
}

THelpFrame *TMainForm::HelpFrame()
{
    if (!FHelpFrame)
        FHelpFrame = new THelpFrame(this);
    return FHelpFrame;
}

void TMainForm::BeforeDestruction()
{
    if (FNotificationCenter)
        FNotificationCenter->CancelAll();
}

void TMainForm::NotificationCenterReceiveLocalNotification(const TNotification &ANotification)
{
    FNotificationReceiver->NotificationCenterReceiveLocalNotification(ANotification);
}

void TMainForm::actRestoreExecute()
{
    FTrayIcon->actRestoreExecute();
}

void TMainForm::actQuitExecute()
{
    if (Questions().Ask(ShellTexts::ConfirmQuit(), TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return;
    FQuitting = true;
    doEndMessageLoop();
}

bool TMainForm::FormCloseQuery()
{
    if (FQuitting || FTerminating)
        return true;
    // Without a tray (and its menu), closing the window is the way to quit,
    // so it asks the Quit command's question.
    const QString question = TTrayIcon::IsTrayAvailable() ? ShellTexts::ConfirmClose() : ShellTexts::ConfirmQuit();
    return Questions().Ask(question, TQuestionButtons::YesNo) == TQuestionAnswer::Yes;
}
