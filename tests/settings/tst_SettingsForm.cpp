// The settings dialog, driven as a user drives it while it runs modally: the
// folder box follows its check box, OK writes the edited values into the
// caller's value and the file, every other way out leaves both untouched,
// and each control can be reached by keyboard and has a name for a screen
// reader.
#include "SettingsForm.h"

#include "DataHome.h"
#include "Settings.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

QString settingsPath()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME"))
        .filePath(QStringLiteral("Vantor AB/Tellmo/tellmo-minneskort.conf"));
}

QByteArray readBytes(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// The six settings the dialog edits, as one comparable text.
QString edited(const TSettings &ASettings)
{
    return QStringLiteral("folder=%1 auto=%2 start=%3 strict=%4 sorting=%5 windows=%6")
        .arg(ASettings.FCustomDownloadFolder)
        .arg(ASettings.FAutoEject)
        .arg(ASettings.FStartWithWindows)
        .arg(ASettings.FStrictLook)
        .arg(ASettings.FUseCustomSorting)
        .arg(ASettings.FUseWindowsDownloadFolder);
}

template <typename T>
T *control(const TSettingsForm &AForm, const char *AName)
{
    T *found = AForm.findChild<T *>(QLatin1String(AName));
    if (!found)
        qFatal("no control %s", AName);
    return found;
}

// A click on the box itself: a check box reacts only to its square and its
// text, not to the empty width of its row.
void clickBox(QCheckBox *ABox)
{
    QTest::mouseClick(ABox, Qt::LeftButton, {}, QPoint(ABox->height() / 2, ABox->height() / 2));
}

// Every check box of the dialog, as the user sees them from top to bottom.
const char *const kCheckBoxes[] = {"edUseWindowsDownloadFolder", "edStartWithWindows", "edUseCustomSorting",
                                   "edStrictLook", "edAutoEject"};

} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;

    // Runs ShowModal on ASettings; AInteract acts on the running dialog and
    // is expected to close it. A dialog it leaves open is cancelled, so a
    // failing check cannot hang the test.
    int runDialog(TSettings &ASettings, const std::function<void(TSettingsForm &)> &AInteract,
                  bool AStartSwitchedOff = false, bool *AStartTicked = nullptr)
    {
        TSettingsForm form;
        form.setStartWithWindowsSwitchedOff(AStartSwitchedOff);
        QTimer::singleShot(0, &form, [&form, &AInteract] {
            QVERIFY(form.isVisible());
            AInteract(form);
            if (form.isVisible())
                form.reject();
        });
        const int result = form.ShowModal(ASettings);
        if (AStartTicked)
            *AStartTicked = form.StartWithWindowsTicked();
        return result;
    }

    // Flips every check box and types another folder.
    static void changeEverything(TSettingsForm &AForm, const QString &AFolder)
    {
        for (const char *name : kCheckBoxes)
            clickBox(control<QCheckBox>(AForm, name));
        auto *folder = control<QLineEdit>(AForm, "edDownloadFolder");
        // The folder box is usable once the Downloads box is cleared.
        QVERIFY(folder->isEnabled());
        folder->selectAll();
        // Typed key by key; keyClicks() takes ASCII only.
        for (const QChar ch : AFolder)
            QTest::sendKeyEvent(QTest::Click, folder, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        testsupport::UseDataHome(FDir->filePath(QStringLiteral("data")));
        QVERIFY(QDir::setCurrent(FDir->path()));
    }

    void cleanup()
    {
        QDir::setCurrent(QDir::tempPath());
        FDir.reset();
    }

    // The folder box and its title are greyed out exactly while the
    // Downloads folder is chosen, and follow a click on that box at once.
    void enablingRule_data()
    {
        QTest::addColumn<bool>("useDownloads");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("folderEnabled");

        QTest::newRow("Downloads chosen") << true << 0 << false;
        QTest::newRow("own folder chosen") << false << 0 << true;
        QTest::newRow("clearing the box enables") << true << 1 << true;
        QTest::newRow("ticking the box disables") << false << 1 << false;
        QTest::newRow("back and forth") << true << 2 << false;
    }
    void enablingRule()
    {
        QFETCH(bool, useDownloads);
        QFETCH(int, clicks);
        QFETCH(bool, folderEnabled);

        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(useDownloads);
        runDialog(settings, [&](TSettingsForm &AForm) {
            auto *box = control<QCheckBox>(AForm, "edUseWindowsDownloadFolder");
            QCOMPARE(box->isChecked(), useDownloads);
            for (int i = 0; i < clicks; ++i)
                clickBox(box);
            QCOMPARE(control<QLineEdit>(AForm, "edDownloadFolder")->isEnabled(), folderEnabled);
            QCOMPARE(control<QLabel>(AForm, "lblDownloadTitle")->isEnabled(), folderEnabled);
            QCOMPARE(control<QToolButton>(AForm, "btnBrowseDownloadFolder")->isEnabled(), folderEnabled);
            AForm.reject();
        });
    }

    // The controls start from the caller's value, whatever it holds.
    void filledFromSettings_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("all on") << true;
        QTest::newRow("all off") << false;
    }
    void filledFromSettings()
    {
        QFETCH(bool, on);
        TSettings settings;
        settings.LoadSettings();
        settings.setAutoEject(on);
        settings.setStartWithWindows(on);
        settings.setStrictLook(on);
        settings.setUseCustomSorting(on);
        settings.setUseWindowsDownloadFolder(on);
        settings.setCustomDownloadFolder(FDir->filePath(on ? QStringLiteral("on") : QStringLiteral("off")));
        runDialog(settings, [&](TSettingsForm &AForm) {
            for (const char *name : kCheckBoxes)
                QVERIFY2(control<QCheckBox>(AForm, name)->isChecked() == on, name);
            QCOMPARE(control<QLineEdit>(AForm, "edDownloadFolder")->text(), settings.FCustomDownloadFolder);
            AForm.reject();
        });
    }

    // Every way out of the dialog after every control was changed: OK (by
    // button or Enter) writes the edits into the value and the file; Cancel,
    // Escape and the title bar's close leave both as they were, and the
    // re-read that follows rewrites the same bytes.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("written");

        QTest::newRow("OK button") << QStringLiteral("ok") << true;
        QTest::newRow("Enter key") << QStringLiteral("enter") << true;
        QTest::newRow("Cancel button") << QStringLiteral("cancel") << false;
        QTest::newRow("Escape key") << QStringLiteral("escape") << false;
        QTest::newRow("title bar close") << QStringLiteral("close") << false;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, written);

        TSettings settings;
        settings.LoadSettings();
        const QByteArray before = readBytes(settingsPath());
        const TSettings original = settings;
        const QString typed = QStringLiteral("Talböcker/./nya");

        const int result = runDialog(settings, [&](TSettingsForm &AForm) {
            changeEverything(AForm, typed);
            if (how == QLatin1String("ok"))
                QTest::mouseClick(control<QPushButton>(AForm, "btnOk"), Qt::LeftButton);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(control<QCheckBox>(AForm, "edAutoEject"), Qt::Key_Return);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(control<QPushButton>(AForm, "btnCancel"), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(control<QCheckBox>(AForm, "edAutoEject"), Qt::Key_Escape);
            else
                AForm.close();
            QVERIFY(!AForm.isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(result, written ? int(QDialog::Accepted) : int(QDialog::Rejected));

        QCOMPARE(settings.FSerialNo, original.FSerialNo);
        if (!written) {
            QCOMPARE(edited(settings), edited(original));
            QCOMPARE(readBytes(settingsPath()), before);
            TSettings reread;
            reread.LoadSettings();
            QCOMPARE(readBytes(settingsPath()), before);
            return;
        }

        // The typed relative folder is stored absolute and folded; it need
        // not exist.
        TSettings expected = original;
        expected.setAutoEject(!original.FAutoEject);
        expected.setStartWithWindows(!original.FStartWithWindows);
        expected.setStrictLook(!original.FStrictLook);
        expected.setUseCustomSorting(!original.FUseCustomSorting);
        expected.setUseWindowsDownloadFolder(!original.FUseWindowsDownloadFolder);
        expected.setCustomDownloadFolder(QDir::current().filePath(QStringLiteral("Talböcker/nya")));
        QCOMPARE(edited(settings), edited(expected));

        TSettings fromFile;
        fromFile.LoadSettings();
        QCOMPARE(edited(fromFile), edited(expected));
        QCOMPARE(fromFile.FSerialNo, original.FSerialNo);
        QCOMPARE(fromFile.FViewPreviews, original.FViewPreviews);
    }

    // Start at log-in that the user turned off on the desktop shows off; only
    // ticking the box turns it back on, and a box left alone keeps the
    // setting as it was.
    void startWithWindowsSwitchedOff_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("switchedOff"); // by the user, on the desktop
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("settingAfter");
        QTest::addColumn<bool>("ticked");

        QTest::newRow("switched off, left alone") << true << true << 0 << false << true << false;
        QTest::newRow("switched off, ticked") << true << true << 1 << false << true << true;
        QTest::newRow("switched off, ticked and cleared") << true << true << 2 << false << true << false;
        QTest::newRow("off, ticked") << false << false << 1 << false << true << true;
        QTest::newRow("on, left alone") << true << false << 0 << true << true << false;
        QTest::newRow("on, cleared") << true << false << 1 << true << false << false;
    }
    void startWithWindowsSwitchedOff()
    {
        QFETCH(bool, setting);
        QFETCH(bool, switchedOff);
        QFETCH(int, clicks);
        QFETCH(bool, shown);
        QFETCH(bool, settingAfter);
        QFETCH(bool, ticked);

        TSettings settings;
        settings.LoadSettings();
        settings.setStartWithWindows(setting);
        bool startTicked = !ticked;
        runDialog(
            settings,
            [&](TSettingsForm &AForm) {
                auto *box = control<QCheckBox>(AForm, "edStartWithWindows");
                QCOMPARE(box->isChecked(), shown);
                for (int i = 0; i < clicks; ++i)
                    clickBox(box);
                QTest::mouseClick(control<QPushButton>(AForm, "btnOk"), Qt::LeftButton);
            },
            switchedOff, &startTicked);
        QCOMPARE(settings.FStartWithWindows, settingAfter);
        QCOMPARE(startTicked, ticked);
        TSettings fromFile;
        fromFile.LoadSettings();
        QCOMPARE(fromFile.FStartWithWindows, settingAfter);
    }

    // Ticked and then cancelled: nothing is turned on.
    void startWithWindowsTickedAndCancelled()
    {
        TSettings settings;
        settings.LoadSettings();
        settings.setStartWithWindows(true);
        bool startTicked = true;
        runDialog(
            settings,
            [&](TSettingsForm &AForm) {
                clickBox(control<QCheckBox>(AForm, "edStartWithWindows"));
                QTest::mouseClick(control<QPushButton>(AForm, "btnCancel"), Qt::LeftButton);
            },
            true, &startTicked);
        QVERIFY(!startTicked);
    }

    // A folder picked with the browse button, by mouse or by keys alone,
    // lands in the box, which takes the focus so that a screen reader reads
    // it back, and is stored; a cancelled chooser changes nothing.
    void browse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("picked");
        QTest::newRow("click") << "click" << true;
        QTest::newRow("keys alone") << "keys" << true;
        QTest::newRow("cancelled") << "keys" << false;
    }
    void browse()
    {
        QFETCH(QString, how);
        QFETCH(bool, picked);
        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        const QString before = settings.FCustomDownloadFolder;
        const QString chosen = FDir->filePath(QStringLiteral("Böcker"));
        QVERIFY(QDir().mkpath(chosen));
        // The field and the settings hold the folder as the system writes it.
        const QString shown = QDir::toNativeSeparators(chosen);

        runDialog(settings, [&](TSettingsForm &AForm) {
            QVERIFY(QTest::qWaitForWindowActive(&AForm));
            QTimer::singleShot(0, &AForm, [&chosen, picked] {
                auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(chooser);
                if (!picked) {
                    QTest::keyClick(chooser, Qt::Key_Escape);
                    return;
                }
                chooser->setDirectory(chosen);
                chooser->selectFile(chosen);
                QMetaObject::invokeMethod(chooser, "accept");
            });
            auto *button = control<QToolButton>(AForm, "btnBrowseDownloadFolder");
            auto *field = control<QLineEdit>(AForm, "edDownloadFolder");
            if (how == QLatin1String("click")) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // Tab from the folder box to the button, Space presses it.
                field->setFocus();
                QTest::keyClick(field, Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), button);
                QTest::keyClick(button, Qt::Key_Space);
            }
            QCOMPARE(field->text(), picked ? shown : before);
            // The dialog's focus, which it has again once it is active.
            QCOMPARE(AForm.focusWidget(), picked ? static_cast<QWidget *>(field) : button);
            QTest::keyClick(AForm.focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(settings.FCustomDownloadFolder, picked ? shown : before);
    }

    // The texts that name the system: Windows names itself, Linux says what
    // its desktop has, and no text of the Linux dialog names Windows.
    void systemWords_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
#ifdef Q_OS_WIN
        QTest::newRow("standard folder") << "edUseWindowsDownloadFolder"
                                         << "Använd Windows standardmapp för nedladdningar";
        QTest::newRow("start at log-in") << "edStartWithWindows"
                                         << "Starta med Windows";
        QTest::newRow("its description")
            << "lblStartWithWindowsDescription"
            << "Aktivera denna funktion om du vill att Tellmo Vuzoruzize ska starta automatiskt när du loggar in "
               "Windows.";
#else
        QTest::newRow("standard folder") << "edUseWindowsDownloadFolder"
                                         << "Använd systemets standardmapp för nedladdningar";
        QTest::newRow("start at log-in") << "edStartWithWindows"
                                         << "Starta vid inloggning";
        QTest::newRow("its description")
            << "lblStartWithWindowsDescription"
            << "Aktivera denna funktion om du vill att Tellmo Vuzoruzize ska starta automatiskt när du loggar in på "
               "datorn.";
#endif
    }
    void systemWords()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        const TSettingsForm form;
        QWidget *widget = form.findChild<QWidget *>(control);
        QVERIFY(widget);
        const auto *box = qobject_cast<const QCheckBox *>(widget);
        const auto *label = qobject_cast<const QLabel *>(widget);
        QCOMPARE(box ? box->text() : label->text(), text);
#ifndef Q_OS_WIN
        QStringList windows;
        for (const QWidget *child : form.findChildren<QWidget *>()) {
            const auto *button = qobject_cast<const QAbstractButton *>(child);
            const auto *childLabel = qobject_cast<const QLabel *>(child);
            for (const QString &said :
                 {button ? button->text() : QString(), childLabel ? childLabel->text() : QString(),
                  child->accessibleName(), child->accessibleDescription(), child->toolTip()}) {
                if (said.contains(QStringLiteral("Windows")))
                    windows << child->objectName() + QStringLiteral(": ") + said;
            }
        }
        QCOMPARE(windows, QStringList());
#endif
    }

    // The serial number in force, in its braced upper-case form, and the
    // first number of the program's version (this test carries 2.1.0.57).
    void identity()
    {
        TSettings settings;
        settings.LoadSettings();
        settings.FSerialNo = QUuid::fromString(QStringLiteral("{0123abcd-4567-89ef-0a1b-2c3d4e5f6789}"));
        runDialog(settings, [&](TSettingsForm &AForm) {
            QCOMPARE(control<QLabel>(AForm, "lblSerialNo")->text(),
                     QStringLiteral("{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}"));
            QCOMPARE(control<QLabel>(AForm, "lblVersion")->text(), QStringLiteral("2"));
            AForm.reject();
        });
    }

    // Under the desktop's font and one twice as large, every text of the
    // dialog gets the room it asks for: the dialog keeps the design's size
    // or grows.
    void nothingCut_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("desktop font doubled") << 2.0;
    }
    void nothingCut()
    {
        QFETCH(double, scale);
        const QFont saved = QApplication::font();
        QFont font = saved;
        font.setPointSizeF(saved.pointSizeF() * scale);
        QApplication::setFont(font);
        TSettings settings;
        settings.LoadSettings();
        QStringList cut;
        QSize size;
        runDialog(settings, [&](TSettingsForm &AForm) {
            QVERIFY(QTest::qWaitForWindowExposed(&AForm));
            size = AForm.size();
            for (const QWidget *widget : AForm.findChildren<QWidget *>()) {
                const auto *label = qobject_cast<const QLabel *>(widget);
                if (!widget->isVisible() || !(label || qobject_cast<const QAbstractButton *>(widget)))
                    continue;
                const bool wraps = label && label->wordWrap();
                const int height = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
                                                               : widget->sizeHint().height();
                if ((!wraps && widget->sizeHint().width() > widget->width()) || height > widget->height())
                    cut << QStringLiteral("%1: %2x%3 asked, %4x%5 given")
                               .arg(widget->objectName())
                               .arg(widget->sizeHint().width())
                               .arg(height)
                               .arg(widget->width())
                               .arg(widget->height());
            }
            AForm.reject();
        });
        QApplication::setFont(saved);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY(size.width() >= 508 && size.height() >= 699);
        if (scale == 1.0)
            QCOMPARE(size, QSize(508, 699));
    }

    // Tab walks the controls from top to bottom, each one has a name that a
    // screen reader announces, and Space ticks a box.
    void keyboardAndNames()
    {
        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        QStringList visited;
        QStringList unnamed;
        runDialog(settings, [&](TSettingsForm &AForm) {
            QVERIFY(QTest::qWaitForWindowActive(&AForm));
            for (QWidget *widget : AForm.findChildren<QWidget *>()) {
                if (!widget->isVisibleTo(&AForm) || !(widget->focusPolicy() & Qt::TabFocus))
                    continue;
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
                if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << widget->objectName() + u'/' + QString::fromLatin1(widget->metaObject()->className());
            }
            QWidget *focus = QApplication::focusWidget();
            for (int i = 0; i < 10 && focus; ++i) {
                visited << focus->objectName();
                QTest::keyClick(focus, Qt::Key_Tab);
                focus = QApplication::focusWidget();
            }
            auto *sorting = control<QCheckBox>(AForm, "edUseCustomSorting");
            const bool wasChecked = sorting->isChecked();
            sorting->setFocus();
            QTest::keyClick(sorting, Qt::Key_Space);
            QCOMPARE(sorting->isChecked(), !wasChecked);
            AForm.reject();
        });
        QCOMPARE(unnamed, QStringList());
        QCOMPARE(visited, (QStringList{QStringLiteral("edUseWindowsDownloadFolder"), QStringLiteral("edDownloadFolder"),
                                       QStringLiteral("btnBrowseDownloadFolder"), QStringLiteral("edStartWithWindows"),
                                       QStringLiteral("edUseCustomSorting"), QStringLiteral("edStrictLook"),
                                       QStringLiteral("edAutoEject"), QStringLiteral("btnOk"),
                                       QStringLiteral("btnCancel"), QStringLiteral("edUseWindowsDownloadFolder")}));
    }
};

QTEST_MAIN(TestSettingsForm)
#include "tst_SettingsForm.moc"
