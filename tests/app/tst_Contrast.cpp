// Readable colours under the normal palette and both high-contrast ones:
// every text of the book grid (cells of books that may be marked and of grey
// ones, normal and current, the preview lines, the header and the empty-list
// text) keeps a contrast ratio of 4.5:1 against what it is drawn on; a grey
// book also carries a mark that is no colour; the main window's background
// and the images follow the palette.
#include "BookGridDelegate.h"
#include "BookGridModel.h"
#include "BookGridView.h"
#include "BookRecords.h"
#include "Contrast.h"
#include "Icons.h"
#include "MainForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

TBookRecord Book(const QString &AId, const QString &ATitle, TFileState AState)
{
    TBookRecord row = testsupport::BookRecord(AId, ATitle, QStringLiteral("Anna Författare"), 1, AState);
    row.narrator = QStringLiteral("Bo Uppläsare");
    row.description = QStringLiteral("En beskrivning av boken.");
    return row;
}

// The delegate's style options as it draws a cell.
class TProbeDelegate : public TBookGridDelegate
{
public:
    using TBookGridDelegate::TBookGridDelegate;
    QStyleOptionViewItem Cell(const QModelIndex &AIndex, bool ASelected) const
    {
        QStyleOptionViewItem option;
        option.widget = AIndex.model() ? static_cast<const QWidget *>(parent()) : nullptr;
        option.palette = option.widget->palette();
        if (ASelected)
            option.state |= QStyle::State_Selected;
        initStyleOption(&option, AIndex);
        return option;
    }
};

// Restores the application's palette at the end of a test.
// An icon as the device pixels it is drawn with.
QImage imageOf(const QIcon &AIcon)
{
    return AIcon.pixmap(QSize(512, 512), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

struct TPaletteScope
{
    QPalette FSaved = QApplication::palette();
    explicit TPaletteScope(const QPalette &APalette) { QApplication::setPalette(APalette); }
    ~TPaletteScope() { QApplication::setPalette(FSaved); }
};

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

    QPalette FNormal;

    void addPalettes()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("normal") << FNormal;
        QTest::newRow("dark high contrast") << Contrast::HighContrastPalette(Contrast::THighContrast::Dark);
        QTest::newRow("light high contrast") << Contrast::HighContrastPalette(Contrast::THighContrast::Light);
    }

private slots:
    void initTestCase() { FNormal = QApplication::palette(); }

    // The formula's fixed points, and the grey the grid used to show.
    void ratios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("equal") << QColor(10, 120, 200) << QColor(10, 120, 200) << 1.0;
        QTest::newRow("128 grey on white") << QColor(128, 128, 128) << QColor(Qt::white) << 3.95;
        QTest::newRow("118 grey on white") << QColor(118, 118, 118) << QColor(Qt::white) << 4.54;
    }
    void ratios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(Contrast::Ratio(a, b) - ratio) < 0.01, qPrintable(QString::number(Contrast::Ratio(a, b))));
    }

    void gridTexts_data() { addPalettes(); }
    void gridTexts()
    {
        QFETCH(QPalette, palette);
        const TPaletteScope scope(palette);
        TBookTable table;
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Tillgänglig"), TFileState::Available));
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Upptagen"), TFileState::Unavailable));
        TBookGridModel model(table);
        TBookGridView view(model);
        const TProbeDelegate probe(&view);
        const QColor base = view.palette().color(QPalette::Base);
        auto verifyRatio = [](const QColor &AText, const QColor &AGround, const char *AWhat) {
            const double ratio = Contrast::Ratio(AText, AGround);
            QVERIFY2(ratio >= Contrast::MinimumTextRatio,
                     qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                    .arg(QLatin1String(AWhat), AText.name(), AGround.name())
                                    .arg(ratio, 0, 'f', 2)));
        };
        for (int row = 0; row < 2; ++row) {
            const bool available = row == 0;
            for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
                if (!info.shown)
                    continue;
                const QModelIndex index = model.index(row, int(info.column));
                const QStyleOptionViewItem normal = probe.Cell(index, false);
                verifyRatio(normal.palette.color(QPalette::Text), base, "cell");
                const QStyleOptionViewItem current = probe.Cell(index, true);
                verifyRatio(current.palette.color(QPalette::HighlightedText),
                            current.palette.color(QPalette::Highlight), "current cell");
                if (!available) {
                    // Grey, where the palette leaves room for it.
                    const QStyleOptionViewItem other = probe.Cell(model.index(0, int(info.column)), false);
                    QVERIFY(normal.palette.color(QPalette::Text) != other.palette.color(QPalette::Text));
                }
            }
            // The preview line under the row, drawn by the view.
            verifyRatio(Contrast::GridText(view.palette(), false, available), base, "preview line");
            verifyRatio(Contrast::GridText(view.palette(), true, available),
                        probe.Cell(model.index(row, 0), true).palette.color(QPalette::Highlight),
                        "preview line of the current row");
        }
        verifyRatio(view.horizontalHeader()->palette().color(QPalette::ButtonText),
                    view.horizontalHeader()->palette().color(QPalette::Button), "header");
        verifyRatio(Contrast::GridText(view.palette(), false, false), base, "empty list");
    }

    // A grey book says so in words too, after its title; the model's text
    // (the screen reader's and the clipboard's) stays the title.
    void greyBookHasAMark()
    {
        TBookTable table;
        table.Append(Book(QStringLiteral("CA1"), QStringLiteral("Tillgänglig"), TFileState::Available));
        table.Append(Book(QStringLiteral("CA2"), QStringLiteral("Upptagen bok"), TFileState::Unavailable));
        TBookGridModel model(table);
        TBookGridView view(model);
        const TProbeDelegate probe(&view);
        const int title = int(TBookColumn::title);
        QCOMPARE(probe.Cell(model.index(0, title), false).text, QStringLiteral("Tillgänglig"));
        QCOMPARE(probe.Cell(model.index(1, title), false).text, QStringLiteral("Upptagen bok (upptagen)"));
        QCOMPARE(probe.Cell(model.index(1, int(TBookColumn::author)), false).text, QStringLiteral("Anna Författare"));
        QCOMPARE(model.index(1, title).data().toString(), QStringLiteral("Upptagen bok"));
    }

    // The main window's background and its labels follow the palette.
    void windowFollowsPalette_data() { addPalettes(); }
    void windowFollowsPalette()
    {
        QFETCH(QPalette, palette);
        const TPaletteScope scope(palette);
        TMainForm form;
        auto *lblDestinationCaption = form.findChild<QLabel *>(QStringLiteral("lblDestinationCaption"));
        QVERIFY(lblDestinationCaption);
        QWidget *central = form.centralWidget();
        QCOMPARE(central->palette().color(central->backgroundRole()), palette.color(QPalette::Base));
        const double ratio = Contrast::Ratio(lblDestinationCaption->palette().color(QPalette::WindowText),
                                             central->palette().color(central->backgroundRole()));
        QVERIFY2(ratio >= Contrast::MinimumTextRatio, qPrintable(QString::number(ratio)));
    }

    // Our drawings are dark on a transparent ground: on a dark window each
    // stands on a light plate; on a light one it is unchanged.
    void imagesStayVisible_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("plate");
        QTest::newRow("normal") << FNormal << false;
        QTest::newRow("dark high contrast") << Contrast::HighContrastPalette(Contrast::THighContrast::Dark) << true;
        QTest::newRow("light high contrast") << Contrast::HighContrastPalette(Contrast::THighContrast::Light) << false;
    }
    void imagesStayVisible()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, plate);
        // The images of the normal palette, drawn before the palette changes
        // (after that they follow it).
        TIcons plain;
        plain.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        QList<QImage> originals;
        for (int index = 0; index < plain.Count(); ++index)
            originals << imageOf(plain.Icon(index));
        const TPaletteScope scope(palette);
        TIcons icons;
        icons.doAdjustIconSizes(QGuiApplication::primaryScreen(), false);
        const QColor window = palette.color(QPalette::Window);
        QCOMPARE(icons.Count(), int(originals.size()));
        for (int index = 0; index < icons.Count(); ++index) {
            const QImage drawn = imageOf(icons.Icon(index));
            const QImage &original = originals.at(index);
            if (!plate) {
                QCOMPARE(drawn, original);
                continue;
            }
            // Every spot the drawing leaves transparent (away from the plate's
            // rounded corners) is light against the window.
            const int margin = drawn.width() / 4;
            for (int y = margin; y < drawn.height() - margin; ++y) {
                for (int x = margin; x < drawn.width() - margin; ++x) {
                    if (qAlpha(original.pixel(x, y)) != 0)
                        continue;
                    QVERIFY2(Contrast::Ratio(drawn.pixelColor(x, y), window) >= 3.0,
                             qPrintable(QStringLiteral("image %1 at %2,%3").arg(index).arg(x).arg(y)));
                }
            }
        }
    }
};

QTEST_MAIN(TestContrast)
#include "tst_Contrast.moc"
