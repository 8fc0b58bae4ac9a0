// TSettingsForm: the modal dialog in which the user changes six of the eight
// settings and sees the installation's serial number and the program version.
#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
struct TSettings;

class TSettingsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSettingsForm(QWidget *AParent = nullptr);

    // Shows the dialog for ASettings and waits until it closes. On OK the
    // edited values are written back into ASettings and saved to the default
    // settings file; any other ending leaves ASettings and the file as they
    // were. Returns the dialog's result (QDialog::Accepted on OK).
    int ShowModal(TSettings &ASettings);

    // The user turned start at log-in off on the desktop. The box then shows
    // it off, leaving it so keeps the setting as it was, and only ticking it
    // turns start at log-in back on. Set before ShowModal.
    void setStartWithWindowsSwitchedOff(bool AValue) { FStartWithWindowsSwitchedOff = AValue; }
    // After OK: the start-at-log-in box was ticked where it was shown off.
    bool StartWithWindowsTicked() const { return FStartWithWindowsTicked; }

private slots:
    // The enabling rule: the folder box, its title and its browse button are
    // enabled exactly while the system's Downloads folder is not chosen.
    void alSettingsUpdate();
    void actOkExecute();
    void actCancelExecute();
    void btnBrowseDownloadFolderClick();

private:
    void doCreateControls();
    void doFill(const TSettings &ASettings);
    // The design's size, or larger when the texts need it.
    void doFitSize();
    void doWriteBack(TSettings &ASettings) const;

    QCheckBox *edUseWindowsDownloadFolder = nullptr;
    QLabel *lblDownloadTitle = nullptr;
    QLineEdit *edDownloadFolder = nullptr;
    QToolButton *btnBrowseDownloadFolder = nullptr;
    QCheckBox *edStartWithWindows = nullptr;
    QLabel *lblStartWithWindowsDescription = nullptr;
    QCheckBox *edUseCustomSorting = nullptr;
    QLabel *lblCustomSortDescription = nullptr;
    QCheckBox *edStrictLook = nullptr;
    QLabel *lblStrictIconsDescription = nullptr;
    QCheckBox *edAutoEject = nullptr;
    QLabel *lblAutoEjectDescription = nullptr;
    QWidget *pnlIdentity = nullptr;
    QLabel *lblSerialNo = nullptr;
    QLabel *lblVersion = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *actOk = nullptr;
    QAction *actCancel = nullptr;

    bool FStartWithWindowsSwitchedOff = false;
    bool FStartWithWindowsShown = false;
    bool FStartWithWindowsTicked = false;
};
