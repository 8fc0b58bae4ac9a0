/*
 * Shows the settings in a modal dialog and stores them when it is accepted. The constructor builds
 * the controls once; each ShowModal() call fills them from the caller's TSettings, runs the dialog
 * and, after OK, copies the controls back and saves the file. Until then edits live in the
 * controls alone, so a cancelled dialog leaves both the settings and the file as they were. The
 * check box for the system's download folder decides whether the custom folder's row is enabled,
 * and the window's fixed size is worked out anew after each filling.
 */
#include "SettingsForm.h"

#include "DesignFont.h"
#include "Settings.h"

#include "FolderChooser.h"
#include "rIOUtils.h"
#include "rPaths.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

namespace {

// Width and height are lower bounds for doFitSize(), not the final size: larger fonts or longer
// texts make the window grow beyond them.
constexpr int kClientWidth = 508;
constexpr int kClientHeight = 699;
constexpr int kDescriptionFontPixels = 14;
constexpr int kPadding = 25;
constexpr int kCheckBoxGap = 19;
constexpr int kDescriptionIndent = 19;
constexpr int kIdentityHeight = 74;
constexpr int kIdentityGap = 19;
constexpr int kButtonsHeight = 63;
constexpr int kButtonWidth = 94;
constexpr int kButtonHeight = 30;

QCheckBox *newCheckBox(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *box = new QCheckBox(AText, AParent);
    box->setObjectName(QLatin1String(AName));
    return box;
}

// A check box after a gap at the end of AColumn, and under it a word-wrapped
// explanation, a little smaller and indented to stand under the box's text.
// Screen readers get the explanation as the box's description.
std::pair<QCheckBox *, QLabel *> addOption(QVBoxLayout *AColumn, QWidget *AParent, const char *ABoxName,
                                           const QString &AText, const char *ADescriptionName,
                                           const QString &ADescription)
{
    // The gap is added here because the column's own spacing is 0; each option brings its distance
    // to whatever stands above it.
    AColumn->addSpacing(kCheckBoxGap);
    auto *box = newCheckBox(AParent, ABoxName, AText);
    AColumn->addWidget(box);
    auto *label = new QLabel(ADescription, AParent);
    label->setObjectName(QLatin1String(ADescriptionName));
    label->setWordWrap(true);
    label->setContentsMargins(kDescriptionIndent, 0, 0, 0);
    // The size follows the desktop's font: a base of 15 pixels gives 14, a base of 20 gives 20 *
    // 14 / 15 = 18.67, rounded to 19.
    label->setFont(DesignFont(label->font(), kDescriptionFontPixels));
    box->setAccessibleDescription(ADescription);
    AColumn->addWidget(label);
    return {box, label};
}

QPushButton *newButton(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *button = new QPushButton(AText, AParent);
    button->setObjectName(QLatin1String(AName));
    // A minimum and not a fixed size, so that a longer translation or a larger font can still
    // widen the button.
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    return button;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(tr("Tellmo Vuzoruzize - Inställningar"));
    setModal(true);
    // The controls must exist before the size is fitted, since doFitSize() uses the dialog's
    // layout and the identity panel.
    doCreateControls();
    doFitSize();
}

void TSettingsForm::doCreateControls()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pnlContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, 0);
    // No automatic spacing: the distances in this column come from the explicit addSpacing()
    // calls, so a widget added without one touches its neighbour.
    column->setSpacing(0);

    // The texts that name the system: Windows names itself; a Linux desktop
    // goes by many names, so there they say what the desktop has.
#ifdef Q_OS_WIN
    const QString useStandardFolder = tr("Använd Windows standardmapp för nedladdningar");
    const QString startAtLogIn = tr("Starta med Windows");
    const QString startAtLogInDescription = tr("Aktivera denna funktion om du vill att Tellmo Vuzoruzize ska starta "
                                               "automatiskt när du loggar in Windows.");
#else
    const QString useStandardFolder = tr("Använd systemets standardmapp för nedladdningar");
    const QString startAtLogIn = tr("Starta vid inloggning");
    const QString startAtLogInDescription = tr("Aktivera denna funktion om du vill att Tellmo Vuzoruzize ska starta "
                                               "automatiskt när du loggar in på datorn.");
#endif
    edUseWindowsDownloadFolder = newCheckBox(content, "edUseWindowsDownloadFolder", useStandardFolder);
    column->addWidget(edUseWindowsDownloadFolder);
    column->addSpacing(kCheckBoxGap);

    lblDownloadTitle = new QLabel(tr("Anpassad nedladdningsmapp"), content);
    lblDownloadTitle->setObjectName(QStringLiteral("lblDownloadTitle"));
    column->addWidget(lblDownloadTitle);
    column->addSpacing(4);

    // The folder chooser: a path typed with folder completion, or picked with
    // the browse button. Whatever stands in the box is what is stored.
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(6);
    edDownloadFolder = new QLineEdit(content);
    edDownloadFolder->setObjectName(QStringLiteral("edDownloadFolder"));
    edDownloadFolder->setAccessibleName(lblDownloadTitle->text());
    lblDownloadTitle->setBuddy(edDownloadFolder);
    // The line edit is parent to both the model and the completer, so they are deleted together
    // with it.
    auto *folders = new QFileSystemModel(edDownloadFolder);
    // Folders and drives alone are offered as completions; files are left out, as are the "." and
    // ".." entries.
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model loads nothing until a root path is set; the empty one starts at the top, so paths
    // on every drive can be completed.
    folders->setRootPath(QString());
    auto *completer = new QCompleter(folders, edDownloadFolder);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    edDownloadFolder->setCompleter(completer);
    folderRow->addWidget(edDownloadFolder, 1);
    btnBrowseDownloadFolder = new QToolButton(content);
    btnBrowseDownloadFolder->setObjectName(QStringLiteral("btnBrowseDownloadFolder"));
    btnBrowseDownloadFolder->setText(tr("Bläddra..."));
    // StrongFocus takes the focus by click as well as by Tab, where a tool button by default takes
    // it by Tab alone.
    btnBrowseDownloadFolder->setFocusPolicy(Qt::StrongFocus);
    btnBrowseDownloadFolder->setAccessibleDescription(lblDownloadTitle->text());
    connect(btnBrowseDownloadFolder, &QToolButton::clicked, this, &TSettingsForm::btnBrowseDownloadFolderClick);
    folderRow->addWidget(btnBrowseDownloadFolder);
    column->addLayout(folderRow);

    // std::tie unpacks the returned pair into the two member pointers: the box is read and set
    // later, the label holds its explanation.
    std::tie(edStartWithWindows, lblStartWithWindowsDescription) = addOption(
        column, content, "edStartWithWindows", startAtLogIn, "lblStartWithWindowsDescription", startAtLogInDescription);
    std::tie(edUseCustomSorting, lblCustomSortDescription) = addOption(
        column, content, "edUseCustomSorting", tr("Använd anpassningsbar sortering"), "lblCustomSortDescription",
        tr("Med anpassningsbar sortering aktiverad kan du sortera böckerna i valfri ordning genom "
           "att dra dem upp och ner i listan med böcker."));
    std::tie(edStrictLook, lblStrictIconsDescription) = addOption(
        column, content, "edStrictLook", tr("Använd professionella ikoner"), "lblStrictIconsDescription",
        tr("Visa professionella ikoner i programmet. Klicka ur denna för att visa lite mer "
           "avslappnade ikoner."));
    std::tie(edAutoEject, lblAutoEjectDescription) = addOption(
        column, content, "edAutoEject", tr("Mata automatiskt ut minneskortet efter kopiering"),
        "lblAutoEjectDescription",
        tr("Om du kryssar i detta val kommer minneskortet automatiskt matas ut efter böckerna "
           "kopierats."));
    // Takes up the spare height, so the options stay together at the top when the window is taller
    // than they need.
    column->addStretch(1);

    pnlIdentity = new QWidget(this);
    pnlIdentity->setObjectName(QStringLiteral("pnlIdentity"));
    pnlIdentity->setMinimumHeight(kIdentityHeight);
    auto *identity = new QGridLayout(pnlIdentity);
    identity->setContentsMargins(kPadding, 0, kPadding, 0);
    identity->setColumnStretch(1, 1);
    auto *serialTitle = new QLabel(tr("Serienr:"), pnlIdentity);
    serialTitle->setObjectName(QStringLiteral("lblSerialNoTitle"));
    lblSerialNo = new QLabel(pnlIdentity);
    lblSerialNo->setObjectName(QStringLiteral("lblSerialNo"));
    // Lets the user mark and copy the serial number; selection by mouse alone does not make the
    // label a Tab stop.
    lblSerialNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *versionTitle = new QLabel(tr("Version:"), pnlIdentity);
    versionTitle->setObjectName(QStringLiteral("lblVersionTitle"));
    lblVersion = new QLabel(pnlIdentity);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    identity->addWidget(serialTitle, 0, 0);
    identity->addWidget(lblSerialNo, 0, 1);
    identity->addWidget(versionTitle, 1, 0);
    identity->addWidget(lblVersion, 1, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setMinimumHeight(kButtonsHeight);
    auto *buttonsColumn = new QVBoxLayout(pnlButtons);
    buttonsColumn->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(pnlButtons);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    buttonsColumn->addWidget(line);
    auto *buttonsRow = new QHBoxLayout;
    buttonsRow->setContentsMargins(kPadding, 0, kPadding, 0);
    buttonsRow->addStretch(1);
    btnOk = newButton(pnlButtons, "btnOk", tr("OK"));
    // Enter triggers OK unless another push button has the focus.
    btnOk->setDefault(true);
    btnCancel = newButton(pnlButtons, "btnCancel", tr("Avbryt"));
    buttonsRow->addWidget(btnOk);
    buttonsRow->addWidget(btnCancel);
    buttonsColumn->addLayout(buttonsRow, 1);

    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    // The content alone has a stretch factor, so extra height goes to it and the identity and
    // button panels stay at the bottom.
    form->addWidget(content, 1);
    form->addWidget(pnlIdentity);
    form->addSpacing(kIdentityGap);
    form->addWidget(pnlButtons);

    // The dialog's commands. Escape and the title bar's close button end the
    // dialog through reject(), the same way as Cancel.
    actOk = new QAction(btnOk->text(), this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancel = new QAction(btnCancel->text(), this);
    actCancel->setObjectName(QStringLiteral("actCancel"));
    connect(actOk, &QAction::triggered, this, &TSettingsForm::actOkExecute);
    connect(actCancel, &QAction::triggered, this, &TSettingsForm::actCancelExecute);
    // The buttons go through the actions, so a click and a triggered action end the dialog in the
    // same handler.
    connect(btnOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    // toggled() is emitted when the state changes and not when the same state is set again, which
    // is why alSettingsUpdate() is also called directly below and in doFill().
    connect(edUseWindowsDownloadFolder, &QCheckBox::toggled, this, &TSettingsForm::alSettingsUpdate);

    // Tab walks the window from top to bottom.
    QWidget::setTabOrder(edUseWindowsDownloadFolder, edDownloadFolder);
    // Each call puts its second widget after its first, so the pairs form a chain and have to be
    // given in the order Tab should follow.
    QWidget::setTabOrder(edDownloadFolder, btnBrowseDownloadFolder);
    QWidget::setTabOrder(btnBrowseDownloadFolder, edStartWithWindows);
    QWidget::setTabOrder(edStartWithWindows, edUseCustomSorting);
    QWidget::setTabOrder(edUseCustomSorting, edStrictLook);
    QWidget::setTabOrder(edStrictLook, edAutoEject);
    QWidget::setTabOrder(edAutoEject, btnOk);
    QWidget::setTabOrder(btnOk, btnCancel);
    alSettingsUpdate();
}

// Returns the result of exec(). ASettings is changed and saved for QDialog::Accepted alone;
// SaveSettings() logs a failed write instead of throwing, so an accepted result does not prove
// that the file was written.
int TSettingsForm::ShowModal(TSettings &ASettings)
{
    // Cleared before the dialog runs, so that a cancelled run does not report the tick of an
    // earlier one.
    FStartWithWindowsTicked = false;
    doFill(ASettings);
    edUseWindowsDownloadFolder->setFocus();
    const int result = exec();
    if (result != QDialog::Accepted)
        return result;
    // True when the box was shown off and is on at OK. With the setting on but
    // FStartWithWindowsSwitchedOff set, the box is shown off: ticking it gives true here, and
    // leaving it gives false while the stored setting stays on.
    FStartWithWindowsTicked = !FStartWithWindowsShown && edStartWithWindows->isChecked();
    doWriteBack(ASettings);
    ASettings.SaveSettings();
    return result;
}

// Sets the controls from the settings at each showing, so edits dropped by an earlier Cancel do
// not reappear.
void TSettingsForm::doFill(const TSettings &ASettings)
{
    edAutoEject->setChecked(ASettings.FAutoEject);
    edDownloadFolder->setText(ASettings.FCustomDownloadFolder);
    FStartWithWindowsShown = ASettings.FStartWithWindows && !FStartWithWindowsSwitchedOff;
    edStartWithWindows->setChecked(FStartWithWindowsShown);
    edStrictLook->setChecked(ASettings.FStrictLook);
    edUseCustomSorting->setChecked(ASettings.FUseCustomSorting);
    edUseWindowsDownloadFolder->setChecked(ASettings.FUseWindowsDownloadFolder);
    // QUuid writes its hex digits in lower case, hence the conversion.
    lblSerialNo->setText(ASettings.FSerialNo.toString(QUuid::WithBraces).toUpper());
    lblVersion->setText(FileVersion(true));
    // Needed even though the box was set above: if it already had that state, no toggled() signal
    // came.
    alSettingsUpdate();
    doFitSize();
}

void TSettingsForm::doFitSize()
{
    // The desktop's font stands for the design's text; the dialog has the
    // design's size, or more when a larger font needs more room.
    // The identity panel's width follows the serial number filled in.
    pnlIdentity->updateGeometry();
    // Carries out the pending layout work now, so the sizes asked for below already count the
    // texts just filled in.
    layout()->activate();
    // The minimum comes from the layout's items and not from the fixed size set last time, so the
    // window can be fitted again and again.
    const int width = std::max(kClientWidth, layout()->totalMinimumSize().width());
    // The word-wrapped explanations need more lines in a narrower window, so the width is settled
    // first and the height is asked for that width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // A layout that needs 480 by 720 pixels gives a window of 508 by 720: each direction takes the
    // larger of the need and the design.
    setFixedSize(width, std::max(kClientHeight, height));
}

// The serial number and FViewPreviews have no control to change them here and keep their values.
void TSettingsForm::doWriteBack(TSettings &ASettings) const
{
    ASettings.setAutoEject(edAutoEject->isChecked());
    // The folder is stored even while its row is disabled, so the custom path is still there when
    // the system's folder is switched off again. A relative path typed here becomes absolute in
    // the setter; an empty box stores an empty path.
    ASettings.setCustomDownloadFolder(edDownloadFolder->text());
    // A box left as it was shown keeps the setting, also where the desktop's
    // switch made it show off.
    if (edStartWithWindows->isChecked() != FStartWithWindowsShown)
        ASettings.setStartWithWindows(edStartWithWindows->isChecked());
    ASettings.setStrictLook(edStrictLook->isChecked());
    ASettings.setUseCustomSorting(edUseCustomSorting->isChecked());
    ASettings.setUseWindowsDownloadFolder(edUseWindowsDownloadFolder->isChecked());
}

void TSettingsForm::alSettingsUpdate()
{
    // Disabling the row keeps its text, so switching the box back and forth loses nothing.
    const bool custom = !edUseWindowsDownloadFolder->isChecked();
    edDownloadFolder->setEnabled(custom);
    btnBrowseDownloadFolder->setEnabled(custom);
    lblDownloadTitle->setEnabled(edDownloadFolder->isEnabled());
}

void TSettingsForm::actOkExecute()
{
    // Stores nothing itself: done() ends exec(), and ShowModal() then writes the settings back.
    done(QDialog::Accepted);
}

void TSettingsForm::actCancelExecute()
{
    done(QDialog::Rejected);
}

void TSettingsForm::btnBrowseDownloadFolderClick()
{
    // The desktop's own chooser where it offers one (the XDG portal);
    // otherwise Qt's static call, which shows the platform's chooser where
    // Qt has one (the shell's on Windows) and Qt's own dialog elsewhere.
    const QString title = lblDownloadTitle->text();
    const QString start = edDownloadFolder->text();
    // The portal keeps its chooser above ours by the X11 window id.
    const std::uintptr_t parent = QGuiApplication::platformName() == QLatin1String("xcb")
                                      ? std::uintptr_t(window()->winId())
                                      : 0;
    // The window id is passed on X11 alone; on other platforms the parent is 0.
    const platform::FolderChoice desktop = platform::ChooseFolderOnDesktop(title.toStdString(), ToFilePath(start),
                                                                           parent);
    // Stays empty for outcomes other than the two handled below, so Qt's dialog opens when the
    // desktop has no chooser and not as a second one after the desktop's.
    QString folder;
    if (desktop.outcome == platform::FolderChoice::Outcome::Chosen)
        folder = FromFilePath(desktop.folder);
    else if (desktop.outcome == platform::FolderChoice::Outcome::NoChooser)
        folder = QFileDialog::getExistingDirectory(this, title, start);
    // Nothing was picked, so the text in the box stays as it was.
    if (folder.isEmpty())
        return;
    // Changes the text box alone; the folder reaches the settings through doWriteBack() after OK.
    edDownloadFolder->setText(QDir::toNativeSeparators(folder));
    // Back in the text box, a screen reader reads the folder chosen.
    edDownloadFolder->setFocus(Qt::OtherFocusReason);
    // With the whole path selected, typing replaces it at once.
    edDownloadFolder->selectAll();
}
