// The text zoom of the book grid and a window that nothing is cut from. The
// whole test runs on a screen scaled by two (QT_SCALE_FACTOR=2): the zoom
// keys step through the zoom and keep it in the zoom file; at every zoom up
// to 300 % each header caption, each cell text and each preview line fits
// its place; under a normal and a doubled desktop font the toolbar buttons,
// the card buttons and the labels get at least the size they ask for.
#include "Announcer.h"
#include "BookGridDelegate.h"
#include "BookGridView.h"
#include "BookRecords.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "ProgressPanel.h"
#include "TextZoom.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using TDisk = TFakeMounts::TDisk;

namespace {

// Makes an available or grey record with every field that takes room in the grid filled in. AOrder
// also sets the length of the description, so it should be at least 1 for a book that is to have
// preview text.
TBookRecord Book(const QString &AId, const QString &ATitle, const QString &AAuthor, int AOrder,
                 TFileState AState = TFileState::Available)
{
    TBookRecord row = testsupport::BookRecord(AId, ATitle, AAuthor, AOrder, AState);
    row.narrator = QStringLiteral("Ernst-Hugo Järegård");
    // Book 1 gets the sentence once and book 4 four times, so the previews differ in length.
    row.description = QStringLiteral("Arvid Falk lämnar sin tjänst och blir journalist i 1870-talets Stockholm. ")
                          .repeated(AOrder);
    row.revisionDate = QDate(2021, 12, 24);
    row.downloaded = QDateTime(QDate(2024, 11, 28), QTime(23, 58));
    // 1023 MiB plus 943718 bytes, about 1023.9 MiB and just short of 1 GiB. The second term stays
    // within int: 900 * 1024 * 1024 is 943718400 before the division.
    row.contentSize = qint64(1023) * 1024 * 1024 + 900 * 1024 * 1024 / 1000;
    return row;
}

// A size that is at least the size asked for: nothing of the widget is cut.
QString Cut(const QWidget &AWidget)
{
    const QSize hint = AWidget.sizeHint();
    const QSize size = AWidget.size();
    int needed = hint.height();
    // For a widget whose height depends on its width, the hint's height belongs to another width
    // than the one it was given, so the height is asked for again at the real width.
    if (AWidget.hasHeightForWidth())
        needed = AWidget.heightForWidth(size.width());
    // The cast to QLabel is tested first, and the static_cast runs only when it succeeded.
    const bool wraps = qobject_cast<const QLabel *>(&AWidget) && static_cast<const QLabel &>(AWidget).wordWrap();
    // A label that wraps may be narrower than its hint, because its text folds into more lines;
    // only its height counts. For other widgets 120 asked and 110 given is already a cut.
    if ((!wraps && hint.width() > size.width()) || needed > size.height())
        return QStringLiteral("%1 \"%2\": %3x%4 asked, %5x%6 given")
            .arg(QString::fromLatin1(AWidget.metaObject()->className()), AWidget.objectName())
            .arg(hint.width())
            .arg(needed)
            .arg(size.width())
            .arg(size.height());
    // An empty text means that nothing is cut; the callers test for that.
    return QString();
}

// Scales the application's font for as long as the object lives. The destructor also runs when a
// failed check returns early from the test, so the next row starts from the normal font again.
struct TFontScope
{
    // Set before the constructor's body runs, so it holds the font from before the change.
    QFont FSaved = QApplication::font();
    explicit TFontScope(double AScale)
    {
        QFont font = FSaved;
        font.setPointSizeF(FSaved.pointSizeF() * AScale);
        QApplication::setFont(font);
    }
    ~TFontScope() { QApplication::setFont(FSaved); }
};

} // namespace

// The tests build a real main window, fill it with four books where content matters, change the
// zoom or the font and then measure what was laid out. They share the zoom file, the settings file
// and the application's font, so init and TFontScope put back what a test may have changed. The
// scale factor and the locale are set once in main.
class TestZoom : public QObject
{
    Q_OBJECT

    // A shown, active window over four books, one of them grey, with
    // preview lines.
    void ShowWithBooks(TMainForm &AForm)
    {
        AForm.doReadSettings();
        // Comes after the settings are read, so that the preview bands are on whatever the read
        // has set.
        AForm.Grid()->setViewPreviews(true);
        AForm.BookTable().Append(Book(QStringLiteral("CA10231"), QStringLiteral("Röda rummet"),
                                      QStringLiteral("August Strindberg"), 1, TFileState::Unavailable));
        AForm.BookTable().Append(Book(QStringLiteral("CA20547"), QStringLiteral("Gösta Berlings saga"),
                                      QStringLiteral("Selma Lagerlöf"), 2));
        AForm.BookTable().Append(Book(QStringLiteral("CA31876"),
                                      QStringLiteral("Utvandrarna: romanen om Karl Oskar och Kristina"),
                                      QStringLiteral("Vilhelm Moberg"), 3));
        AForm.BookTable().Append(
            Book(QStringLiteral("CA53418"), QStringLiteral("Doktor Glas"), QStringLiteral("Hjalmar Söderberg"), 4));
        // The size the window opens with on a screen of 1600 by 1000 pixels.
        AForm.resize(1164, 734);
        AForm.show();
        AForm.activateWindow();
        // Activation reaches the window some time after the request, and window shortcuts work
        // only in the active window, so the key tests need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&AForm));
        AForm.alMainUpdate();
    }

private slots:
    // QTest calls this before each test and each data row, so no row inherits the zoom the last
    // one saved. That the file may not exist does not matter; remove then just returns false.
    void init() { QFile::remove(TextZoom::DefaultFileName()); }

    // If the scale factor had not taken effect, the other tests would measure at another scale
    // than the one meant; this one shows it.
    void screenScaledByTwo() { QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0); }

    void keys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("to");
        QTest::newRow("Ctrl+Plus") << 100 << int(Qt::Key_Plus) << false << 125;
        // The equals key without Shift steps up just as plus does.
        QTest::newRow("Ctrl+=") << 125 << int(Qt::Key_Equal) << false << 150;
        // The steps are not all equal: from 100 the next is 125, but from 250 it is 300.
        QTest::newRow("Ctrl and keypad plus") << 250 << int(Qt::Key_Plus) << true << 300;
        // At the largest zoom the key must change nothing: the zoom stays 300 and no announcement
        // is made.
        QTest::newRow("Ctrl+Plus at the largest") << 300 << int(Qt::Key_Plus) << false << 300;
        QTest::newRow("Ctrl+Minus") << 200 << int(Qt::Key_Minus) << false << 175;
        QTest::newRow("Ctrl and keypad minus") << 150 << int(Qt::Key_Minus) << true << 125;
        QTest::newRow("Ctrl+Minus at normal") << 100 << int(Qt::Key_Minus) << false << 100;
        QTest::newRow("Ctrl+0") << 250 << int(Qt::Key_0) << false << 100;
        QTest::newRow("Ctrl and keypad 0") << 175 << int(Qt::Key_0) << true << 100;
    }
    void keys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(int, to);
        TMainForm form;
        ShowWithBooks(form);
        form.doSetZoom(from);
        const QFont before = form.Grid()->font();
        // Created after the starting zoom is set, so only what the key press announces is counted.
        QSignalSpy announced(&form.Announcer(), &TAnnouncer::Announced);
        // Qt marks keypad keys with an extra modifier, so Ctrl with keypad plus is another key
        // combination than Ctrl with plus, though the key code is the same.
        const Qt::KeyboardModifiers modifiers = Qt::ControlModifier | (keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QTest::keyClick(form.Grid(), Qt::Key(key), modifiers);
        QCOMPARE(form.Grid()->Zoom(), to);
        // The new zoom must be in the file as soon as the key press is handled, not first when the
        // window closes.
        QCOMPARE(TextZoom::Load(), to);
        // The grid's text (and with it the header's) is the desktop's font
        // at the zoom.
        QCOMPARE(form.Grid()->font().pointSizeF(), QApplication::font().pointSizeF() * to / 100);
        QCOMPARE(form.Grid()->horizontalHeader()->font(), form.Grid()->font());
        if (to != from)
            QVERIFY(form.Grid()->font() != before);
        // A screen reader hears the new zoom.
        QCOMPARE(announced.count(), to != from ? 1 : 0);
        // The list is empty when the zoom did not change, so first may be called only in the other
        // case. From 100 to 125 the text is "Textstorlek 125 %".
        if (to != from)
            QCOMPARE(announced.first().first().toString(), QStringLiteral("Textstorlek %1 %").arg(to));
        // The command at an end is dimmed.
        QCOMPARE(form.Actions().actZoomIn->isEnabled(), to < 300);
        // At 100 only the larger step is left, at 300 only the smaller one, and at 125 both are
        // enabled.
        QCOMPARE(form.Actions().actZoomOut->isEnabled(), to > 100);
    }

    // The three commands are in the window's action list and in the book
    // list's menu, with Swedish captions.
    void commandsInTheMenu()
    {
        TMainForm form;
        auto *popBooks = form.findChild<QMenu *>(QStringLiteral("popBooks"));
        QVERIFY(popBooks);
        QStringList menu;
        for (const QAction *action : popBooks->actions())
            menu << action->text();
        for (QAction *action : {form.Actions().actZoomIn, form.Actions().actZoomOut, form.Actions().actZoomReset}) {
            // An action's shortcut works through the widgets it is added to, so it must be on the
            // window itself and not only in a menu that is rarely open.
            QVERIFY(form.actions().contains(action));
            QVERIFY2(menu.contains(action->text()), qPrintable(action->text()));
        }
        QCOMPARE(form.Actions().actZoomIn->text(), QStringLiteral("Större text"));
        QCOMPARE(form.Actions().actZoomOut->text(), QStringLiteral("Mindre text"));
        QCOMPARE(form.Actions().actZoomReset->text(), QStringLiteral("Normal textstorlek"));
    }

    // The next start shows the zoom chosen last; the settings file is
    // not touched by it.
    void zoomKeptForTheNextStart()
    {
        {
            // The inner block destroys this window before the next one is made, as when the
            // program is closed and started again.
            TMainForm form;
            form.doReadSettings();
            QFile settings(TSettings::DefaultFileName());
            QVERIFY(settings.open(QIODevice::ReadOnly));
            // Read after doReadSettings, so anything the start itself writes is already part of
            // the comparison.
            const QByteArray before = settings.readAll();
            form.Actions().actZoomIn->trigger();
            form.Actions().actZoomIn->trigger();
            // Two steps up from the normal size: 100, 125, 150.
            QCOMPARE(form.Grid()->Zoom(), 150);
            settings.seek(0);
            QCOMPARE(settings.readAll(), before);
        }
        TMainForm form;
        // A new window starts at 100 and takes the saved zoom only when the settings are read.
        QCOMPARE(form.Grid()->Zoom(), 100);
        form.doReadSettings();
        QCOMPARE(form.Grid()->Zoom(), 150);
    }

    void nothingCutInTheGrid_data()
    {
        QTest::addColumn<int>("zoom");
        for (const int zoom : {100, 200, 300})
            QTest::addRow("%d %%", zoom) << zoom;
    }
    void nothingCutInTheGrid()
    {
        QFETCH(int, zoom);
        TMainForm form;
        ShowWithBooks(form);
        form.doSetZoom(zoom);
        TBookGridView &grid = *form.Grid();
        QVERIFY(grid.isVisible());
        // Sorted by a column: its caption has the sort indicator beside it.
        emit grid.horizontalHeader()->sectionClicked(int(TBookColumn::revisionDate));
        QVERIFY(grid.horizontalHeader()->isSortIndicatorShown());
        // The row heights may be set by a later event, so this runs the event loop until the first
        // row has one.
        QTRY_VERIFY(grid.rowHeight(0) > 0);
        const QHeaderView &header = *grid.horizontalHeader();
        QVERIFY2(header.height() >= header.sizeHint().height(),
                 qPrintable(QStringLiteral("header %1 < %2").arg(header.height()).arg(header.sizeHint().height())));
        const QFontMetrics text(grid.font());
        for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
            if (!info.shown)
                continue;
            // The enum value serves both as the header's section and as the model's column, so the
            // two must stay in the same order.
            const int section = int(info.column);
            QVERIFY2(header.sectionSizeHint(section) <= header.sectionSize(section),
                     qPrintable(TBookGridModel::Caption(info)));
            for (int row = 0; row < grid.BookModel().rowCount(); ++row) {
                const QModelIndex index = grid.BookModel().index(row, section);
                QStyleOptionViewItem option;
                // Fills in the whole grid's rectangle and leaves the font alone, so the font and
                // the cell's rectangle must be set after it.
                option.initFrom(&grid);
                option.widget = &grid;
                option.font = grid.font();
                option.fontMetrics = text;
                // With this flag the delegate is asked for the height of the wrapped lines rather
                // than of one long line.
                option.features |= QStyleOptionViewItem::WrapText;
                option.rect = grid.visualRect(index);
                // The cell's rectangle covers the full row, but the preview band takes the lower
                // part. In a row of 90 pixels with a band of 30, the cell's text has 60.
                option.rect.setBottom(option.rect.bottom() - grid.PreviewHeight(row));
                const QSize asked = grid.itemDelegate()->sizeHint(option, index);
                const QString where = QStringLiteral("%1, row %2: %3x%4 asked, %5x%6 given")
                                          .arg(TBookGridModel::Caption(info))
                                          .arg(row)
                                          .arg(asked.width())
                                          .arg(asked.height())
                                          .arg(option.rect.width())
                                          .arg(option.rect.height());
                QVERIFY2(asked.width() <= option.rect.width() && asked.height() <= option.rect.height(),
                         qPrintable(where));
                // No word is wider than the room for text.
                auto *delegate = static_cast<TBookGridDelegate *>(grid.itemDelegate());
                // Titles are drawn in a font of their own, so measuring them with the grid's font
                // would give the wrong widths.
                const QFontMetrics metrics(info.column == TBookColumn::title ? TBookGridDelegate::TitleFont(grid.font())
                                                                             : grid.font());
                const int room = delegate->TextWidth(option, index);
                const QString shown = TBookGridDelegate::CellText(index);
                // Lines break only between words, so a single word wider than the room would stick
                // out even where the cell as a whole has the size it asks for.
                for (const QString &word : shown.split(QLatin1Char(' ')))
                    QVERIFY2(metrics.horizontalAdvance(word) <= room, qPrintable(where + QStringLiteral(": ") + word));
                // The lines it wraps into at that room are all inside the cell.
                const int lines = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, shown).height();
                // The measuring rectangle is 100000 pixels high, so no line is left out of the
                // height: three lines of 30 pixels give 90 and would fail in a cell of 80.
                QVERIFY2(lines <= option.rect.height(),
                         qPrintable(where + QStringLiteral(": %1 pixels of lines").arg(lines)));
            }
        }
        // The preview band under each row holds a line of the zoomed text,
        // inside the row.
        for (int row = 0; row < grid.BookModel().rowCount(); ++row) {
            const QRect band = grid.PreviewRect(row);
            // QRect's right edge is the last pixel inside, hence the added one. As the width is
            // taken from the band, the check below is really about its top, its bottom and its
            // left edge.
            const QRect rowRect(0, grid.rowViewportPosition(row), band.right() + 1, grid.rowHeight(row));
            QVERIFY(rowRect.contains(band));
            QVERIFY(band.height() >= text.lineSpacing());
            // The band has to run across the row; one squeezed into a narrow column would be high
            // enough but still fail here.
            QVERIFY(band.width() >= grid.viewport()->width() / 2);
        }
    }

    void nothingCutInTheWindow_data()
    {
        QTest::addColumn<double>("font");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("desktop font doubled") << 2.0;
    }
    void nothingCutInTheWindow()
    {
        QFETCH(double, font);
        // Must come before the window is made, so that the widgets are built and laid out with the
        // scaled font. Being declared first it is also destroyed last, after the window is gone.
        const TFontScope scope(font);
        TFakeMounts mounts;
        mounts.addCard(TDisk::RemovableUsb, QStringLiteral("KORT"));
        mounts.addCard(TDisk::SdCard, QStringLiteral("MINNESKORT"));
        TMainForm form;
        auto *pnlProgress = form.findChild<TProgressPanel *>(QStringLiteral("pnlProgress"));
        QVERIFY(pnlProgress);
        auto *pnlTop = form.findChild<QWidget *>(QStringLiteral("pnlTop"));
        QVERIFY(pnlTop);
        ShowWithBooks(form);
        form.doCheckForCard();
        // Two cards give three buttons, as one destination is there besides the cards.
        QCOMPARE(form.DestinationButtons().size(), 3);
        pnlProgress->setStep(TProgressPanel::ErasingText());
        pnlProgress->setFileName(QStringLiteral("Röda rummet/ncc.html"));
        pnlProgress->show();
        // Called after the texts are set and the panel is shown, so that the panel is placed with
        // the content that is measured.
        pnlProgress->doPlace();
        // Layout changes are carried out by events, so the event loop gets 50 ms before anything
        // is measured.
        QTest::qWait(50);
        // Gathers the widgets that are cut instead of stopping at the first, so one failure names
        // them all.
        QStringList cut;
        for (const QToolButton *button : pnlTop->findChildren<QToolButton *>()) {
            // A hidden button may never have been laid out, so its size says nothing.
            if (button->isVisible() && !Cut(*button).isEmpty())
                cut << Cut(*button);
        }
        // No test for visibility here: every destination button must have the size it asks for.
        for (const TDestinationButton *button : form.DestinationButtons()) {
            if (!Cut(*button).isEmpty())
                cut << Cut(*button);
        }
        // The search goes down through nested widgets, so labels inside the panels are measured
        // too.
        for (const QLabel *label : form.findChildren<QLabel *>()) {
            if (label->isVisible() && !Cut(*label).isEmpty())
                cut << Cut(*label);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    }
};

// Written out in place of QTEST_MAIN because the environment must be set before the application
// object exists.
int main(int argc, char *argv[])
{
    // Qt reads the variable while the application object is built; set later it would have no
    // effect.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    // Set before any window is made, so numbers and dates formatted with the default locale have
    // their Swedish form, and so their Swedish width, on every machine.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    TestZoom test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Zoom.moc"
