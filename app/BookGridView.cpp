#include "BookGridView.h"

#include "BookGridAccessible.h"
#include "BookGridDelegate.h"
#include "BookGridModel.h"
#include "Contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

const QString TBookGridView::BookMimeType = QStringLiteral("application/x-tellmo-book");

namespace {

// The preview line shows at most this many lines; the rest is elided (a
// screen reader hears the whole description).
constexpr int PreviewMaxLines = 3;

// Lays out `text` in lines of `width` pixels; at most `maxLines`, the last
// one elided when text remains.
QStringList WrapText(const QString &AText, const QFont &AFont, int AWidth, int AMaxLines)
{
    QStringList lines;
    if (AWidth <= 0)
        return lines;
    const QString simplified = AText.simplified();
    QTextLayout layout(simplified, AFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(AWidth);
        if (lines.size() == AMaxLines - 1) {
            const QString rest = simplified.mid(line.textStart());
            lines.append(QFontMetrics(AFont).elidedText(rest, Qt::ElideRight, AWidth));
            break;
        }
        lines.append(simplified.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The application's style, with the check boxes of one grid grown with its
// text: a zoomed grid's marks are as easy to see as its titles. The style
// serves that grid alone, and the size is asked for also without naming the
// widget (when the style measures the room left for wrapped text).
class TGridStyle : public QProxyStyle
{
public:
    explicit TGridStyle(const TBookGridView &AGrid)
        : QProxyStyle(QApplication::style()->name())
        , FGrid(AGrid)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return int(std::lround(size * FGrid.TextScale()));
        return size;
    }

private:
    const TBookGridView &FGrid;
};

} // namespace

TBookGridView::TBookGridView(TBookGridModel &AModel, QWidget *AParent)
    : QTableView(AParent)
    , FModel(AModel)
{
    TBookGridAccessible::Install();
    setObjectName(QStringLiteral("grdBooks"));
    setModel(&FModel);
    setItemDelegate(new TBookGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(true);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    setDragEnabled(false); // drags are started here, for the pressed book only
    setDropIndicatorShown(false);
    setSortingEnabled(false);
    // Zoomed text may need more width than the window has.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A scroll bar that comes and goes would change the width, and with it
    // every row's height, while the rows are being measured.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    auto *style = new TGridStyle(*this);
    style->setParent(this);
    setStyle(style);

    QHeaderView *columns = horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(Scaled(14));
    for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
        const int section = int(info.column);
        setColumnHidden(section, !info.shown);
        columns->setSectionResizeMode(section, info.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    connect(columns, &QHeaderView::sectionClicked, this, &TBookGridView::onHeaderClicked);

    // The row indicator.
    QHeaderView *rows = verticalHeader();
    rows->setFixedWidth(Scaled(TBookGridModel::RowIndicatorWidth));
    rows->setSectionResizeMode(QHeaderView::ResizeToContents);
    rows->setSectionsClickable(false);

    connect(&FModel, &QAbstractItemModel::modelAboutToBeReset, this, &TBookGridView::onModelAboutToBeReset);
    // Cells of books that left the list go with them.
    const auto dropGoneCells = [this] {
        if (FAccessible)
            FAccessible->DropCellsOfGoneBooks();
    };
    connect(&FModel, &QAbstractItemModel::modelReset, this, dropGoneCells);
    connect(&FModel, &QAbstractItemModel::rowsRemoved, this, dropGoneCells);
    connect(&FModel, &QAbstractItemModel::modelReset, this, &TBookGridView::onModelReset);
    // Texts that changed may need another row height.
    connect(&FModel, &QAbstractItemModel::dataChanged, this, [this] {
        FRowHeights.clear();
        FNeededWidths.assign(FNeededWidths.size(), -1);
        if (isVisible()) {
            doAdjustColumnWidths();
            verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
        }
        notifyMarks();
    });
    doAdjustColumnWidths();
}

int TBookGridView::Scaled(int ADesignPixels) const
{
    return int(std::lround(ADesignPixels * logicalDpiX() / double(TBookGridModel::DesignDpi)));
}

void TBookGridView::setViewPreviews(bool AValue)
{
    if (FViewPreviews == AValue)
        return;
    FViewPreviews = AValue;
    doClearLayoutCache();
    resizeRowsToContents();
    viewport()->update();
}

int TBookGridView::CurrentRecId() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? FModel.RecIdAt(current.row()) : 0;
}

void TBookGridView::setCurrentRecId(int ARecId)
{
    const int row = FModel.RowOfRecId(ARecId);
    if (row < 0)
        return;
    const QModelIndex index = FModel.index(row, int(TBookColumn::title));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TBookGridView::doAdjustColumnWidths()
{
    // Fixed columns keep their width; the others share the rest in
    // proportion to their widths, none below its minimum: a column that
    // would fall below it gets its minimum and the rest is shared again.
    const int available = viewport()->width();
    std::vector<int> widths(size_t(TBookColumn::Count), 0);
    std::vector<const TBookColumnInfo *> sharing;
    int rest = available;
    for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
        if (!info.shown)
            continue;
        if (info.fixed) {
            const int width = std::max(TextScaled(info.width), NeededWidth(info.column));
            widths[size_t(info.column)] = width;
            rest -= width;
        } else {
            sharing.push_back(&info);
        }
    }
    bool changed = true;
    while (changed) {
        changed = false;
        int weights = 0;
        for (const TBookColumnInfo *info : sharing)
            weights += info->width;
        for (auto it = sharing.begin(); it != sharing.end(); ++it) {
            const TBookColumnInfo *info = *it;
            const int least = std::max(TextScaled(info->minWidth), NeededWidth(info->column));
            if (std::max(0, rest) * info->width / std::max(1, weights) < least) {
                widths[size_t(info->column)] = least;
                rest -= least;
                sharing.erase(it);
                changed = true;
                break;
            }
        }
    }
    int weights = 0;
    for (const TBookColumnInfo *info : sharing)
        weights += info->width;
    int given = 0;
    for (size_t i = 0; i < sharing.size(); ++i) {
        // The last column takes what rounding left over.
        const int width = i + 1 == sharing.size() ? rest - given : rest * sharing[i]->width / std::max(1, weights);
        widths[size_t(sharing[i]->column)] = width;
        given += width;
    }

    bool widthsChanged = false;
    for (const TBookColumnInfo &info : TBookGridModel::Columns())
        widthsChanged |= info.shown && columnWidth(int(info.column)) != widths[size_t(info.column)];
    if (available != FLaidOutWidth) {
        FLaidOutWidth = available;
        FPreviewLines.clear();
        widthsChanged = true;
    }
    if (!widthsChanged)
        return;
    // Rows are measured once, at the new widths, not at each step between.
    FAdjustingWidths = true;
    for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
        if (info.shown)
            setColumnWidth(int(info.column), widths[size_t(info.column)]);
    }
    FAdjustingWidths = false;
    FRowHeights.clear();
    FOneLineHeight = -1;
    FTextRoom.assign(size_t(TBookColumn::Count) + 1, -1);
    resizeRowsToContents();
}

const QStringList &TBookGridView::PreviewLines(int ARow) const
{
    if (!FViewPreviews)
        return FNoLines;
    const QString text = FModel.index(ARow, 0).data(TBookGridModel::PreviewRole).toString();
    if (text.trimmed().isEmpty())
        return FNoLines;
    auto it = FPreviewLines.find(text);
    if (it == FPreviewLines.end()) {
        const int width = viewport()->width() - TextScaled(TBookGridModel::PreviewLeftIndent)
                          - TextScaled(TBookGridModel::PreviewRightIndent);
        it = FPreviewLines.insert(text, WrapText(text, font(), width, PreviewMaxLines));
    }
    return *it;
}

int TBookGridView::PreviewHeight(int ARow) const
{
    const QStringList &lines = PreviewLines(ARow);
    return lines.isEmpty() ? 0 : int(lines.size()) * fontMetrics().lineSpacing() + Scaled(4);
}

int TBookGridView::sizeHintForRow(int row) const
{
    if (row < 0 || row >= FModel.rowCount())
        return -1;
    // A hidden grid has no width yet: its rows are measured when it shows,
    // and a grid whose widths are being set when they are all set.
    if (!isVisible() || FAdjustingWidths)
        return fontMetrics().height();
    const int recId = FModel.RecIdAt(row);
    const auto known = FRowHeights.constFind(recId);
    if (known != FRowHeights.constEnd())
        return *known;

    // Most rows hold one line per cell: they all have the height of a
    // one-line row, measured once. Only rows with a text that wraps are
    // measured cell by cell.
    const QFontMetrics textMetrics(font());
    const QFontMetrics titleMetrics(TBookGridDelegate::TitleFont(font()));
    auto *delegate = static_cast<TBookGridDelegate *>(itemDelegate());
    bool oneLine = true;
    for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
        if (!info.shown)
            continue;
        const int column = int(info.column);
        const QModelIndex index = FModel.index(row, column);
        // A title without a check box (a grey book) has more room.
        const size_t slot = info.column == TBookColumn::title && !(FModel.flags(index) & Qt::ItemIsUserCheckable)
                                ? size_t(TBookColumn::Count)
                                : size_t(column);
        if (FTextRoom[slot] < 0) {
            // The room for text in a cell of this column, measured once.
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = QRect(0, 0, columnWidth(column), 4 * textMetrics.height());
            FTextRoom[slot] = delegate->TextWidth(option, index) - Scaled(2);
        }
        const QString text = TBookGridDelegate::CellText(index);
        const QFontMetrics &metrics = info.column == TBookColumn::title ? titleMetrics : textMetrics;
        if (metrics.horizontalAdvance(text) > FTextRoom[slot]) {
            oneLine = false;
            break;
        }
    }
    auto measure = [&] {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        int tallest = 0;
        for (const TBookColumnInfo &info : TBookGridModel::Columns()) {
            if (!info.shown)
                continue;
            // A rect without height counts as none, and the style then
            // measures the text as one unwrapped line.
            option.rect = QRect(0, 0, columnWidth(int(info.column)), 4 * textMetrics.height());
            tallest = std::max(tallest, itemDelegate()->sizeHint(option, FModel.index(row, int(info.column))).height());
        }
        return tallest;
    };
    int cells = 0;
    if (oneLine) {
        if (FOneLineHeight < 0)
            FOneLineHeight = measure();
        cells = FOneLineHeight;
    } else {
        cells = measure();
    }
    const int height = cells + PreviewHeight(row);
    FRowHeights.insert(recId, height);
    return height;
}

void TBookGridView::doClearLayoutCache()
{
    FNeededWidths.assign(FNeededWidths.size(), -1);
    FOneLineHeight = -1;
    FTextRoom.assign(size_t(TBookColumn::Count) + 1, -1);
    FRowHeights.clear();
    FPreviewLines.clear();
}

void TBookGridView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        doClearLayoutCache();
    QTableView::changeEvent(event);
    if (event->type() == QEvent::ApplicationFontChange)
        doApplyZoom();
}

QRect TBookGridView::PreviewRect(int ARow) const
{
    const int height = PreviewHeight(ARow);
    const int bottom = rowViewportPosition(ARow) + rowHeight(ARow);
    // Within the visible width, also while zoomed columns scroll sideways,
    // so that a preview line is read without scrolling.
    const int left = TextScaled(TBookGridModel::PreviewLeftIndent);
    const int right = viewport()->width() - TextScaled(TBookGridModel::PreviewRightIndent);
    return QRect(QPoint(left, bottom - height), QPoint(right - 1, bottom - 1));
}

void TBookGridView::onHeaderClicked(int ASection)
{
    if (ASection < 0 || ASection >= int(TBookColumn::Count))
        return;
    if (!TBookGridModel::Columns().at(size_t(ASection)).userSorting)
        return;
    // Ascending, descending, then back to the list order.
    const int keep = CurrentRecId();
    if (FModel.sortColumn() != ASection)
        FModel.sort(ASection, Qt::AscendingOrder);
    else if (FModel.sortOrder() == Qt::AscendingOrder)
        FModel.sort(ASection, Qt::DescendingOrder);
    else
        FModel.sort(-1);
    QHeaderView *columns = horizontalHeader();
    columns->setSortIndicatorShown(FModel.sortColumn() >= 0);
    if (FModel.sortColumn() >= 0)
        columns->setSortIndicator(FModel.sortColumn(), FModel.sortOrder());
    // A caption with the sort indicator beside it needs more room.
    FNeededWidths.assign(FNeededWidths.size(), -1);
    doAdjustColumnWidths();
    setCurrentRecId(keep);
}

void TBookGridView::onModelAboutToBeReset()
{
    FRowHeights.clear();
    FNeededWidths.assign(FNeededWidths.size(), -1);
    FSavedCurrentRecId = CurrentRecId();
}

void TBookGridView::onModelReset()
{
    if (FSavedCurrentRecId != 0 && FModel.RowOfRecId(FSavedCurrentRecId) >= 0) {
        const QModelIndex index = FModel.index(FModel.RowOfRecId(FSavedCurrentRecId), int(TBookColumn::title));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (isVisible()) {
        doAdjustColumnWidths();
        resizeRowsToContents();
    }
}

void TBookGridView::EnsureCurrentRow()
{
    if (!currentIndex().isValid() && FModel.rowCount() > 0)
        setCurrentRecId(FModel.RecIdAt(0));
}

void TBookGridView::ToggleRowMark(int ARow)
{
    if (ARow < 0)
        return;
    if (FModel.ToggleMark(ARow)) {
        notifyMarks();
        emit MarksToggled();
    } else if (!FModel.index(ARow, 0).data(TBookGridModel::AvailableRole).toBool()) {
        emit MarkRefused(ARow);
    }
}

void TBookGridView::setRowActions(const QList<QAction *> &AActions)
{
    FRowActions.clear();
    for (QAction *action : AActions)
        FRowActions << action;
}

TBookGridAccessible *TBookGridView::listeningInterface() const
{
    if (FAccessible)
        return FAccessible;
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<TBookGridAccessible *>(
        QAccessible::queryAccessibleInterface(const_cast<TBookGridView *>(this)));
}

void TBookGridView::notifyMarks()
{
    if (TBookGridAccessible *grid = listeningInterface())
        grid->NotifyMarkChanges();
}

// QTableView tells the accessibility bus of the current and selected cells
// by numbers that count every model column, hidden ones included; the
// grid's accessible counts only the shown ones, so the view tells it itself.
void TBookGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    notifyCurrentCell();
}

void TBookGridView::notifyCurrentCell()
{
    const QModelIndex current = currentIndex();
    TBookGridAccessible *grid = current.isValid() ? listeningInterface() : nullptr;
    if (!grid)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(grid->ChildIndexOf(current));
    QAccessible::updateAccessibility(&event);
}

void TBookGridView::focusInEvent(QFocusEvent *event)
{
    EnsureCurrentRow();
    QTableView::focusInEvent(event);
    // The toolkit tells of the table's own focus after this handler; a
    // screen reader that hears of the table last says only its size, so
    // the current book's cell is told once the table's news is out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                notifyCurrentCell();
        },
        Qt::QueuedConnection);
}

void TBookGridView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    TBookGridAccessible *grid = listeningInterface();
    if (!grid)
        return;
    const QModelIndex added = selected.indexes().value(0);
    const QModelIndex removed = deselected.indexes().value(0);
    for (const auto &[index, type] :
         {std::pair{removed, QAccessible::SelectionRemove}, std::pair{added, QAccessible::SelectionAdd}}) {
        if (!index.isValid() || grid->ChildIndexOf(index) < 0)
            continue;
        QAccessibleEvent event(this, type);
        event.setChild(grid->ChildIndexOf(index));
        QAccessible::updateAccessibility(&event);
    }
}

void TBookGridView::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    FPressRow = row;
    FPressPos = event->position().toPoint();
    FPressMoved = false;
    QTableView::mousePressEvent(event);
    // The focus is on the pressed row now; it is the source of a drag.
    if (row >= 0)
        FFocusedRecId = FModel.RecIdAt(row);
}

void TBookGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click counts as a second click on the row.
    mousePressEvent(event);
}

void TBookGridView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && FPressRow >= 0 && !FPressMoved
        && (event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FPressMoved = true;
        const int recId = FModel.RecIdAt(FPressRow);
        FPressRow = -1;
        if (recId != 0)
            startBookDrag(recId);
        return;
    }
    if (FPressMoved)
        return;
    QTableView::mouseMoveEvent(event);
}

void TBookGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    const bool click = event->button() == Qt::LeftButton && !FPressMoved && row >= 0 && row == FPressRow;
    FPressRow = -1;
    QTableView::mouseReleaseEvent(event);
    if (click)
        ToggleRowMark(row);
}

void TBookGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            ToggleRowMark(currentIndex().row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TBookGridView::startBookDrag(int ARecId)
{
    auto *mime = new QMimeData;
    mime->setData(BookMimeType, QByteArray::number(ARecId));
    QDrag drag(this);
    drag.setMimeData(mime);
    FDragging = true;
    drag.exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    FDragging = false;
    FDropRow = -2;
    viewport()->update();
    emit DragFinished();
}

bool TBookGridView::acceptsDrag(const QDropEvent *AEvent) const
{
    return FAcceptsReorder && AEvent->source() == this && AEvent->mimeData()->hasFormat(BookMimeType);
}

void TBookGridView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBookGridView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    const int row = rowAt(event->position().toPoint().y());
    if (row != FDropRow) {
        FDropRow = row;
        viewport()->update();
    }
    if (row >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBookGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    FDropRow = -2;
    viewport()->update();
    QTableView::dragLeaveEvent(event);
}

void TBookGridView::dropEvent(QDropEvent *event)
{
    FDropRow = -2;
    viewport()->update();
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit BookDropped(event->position().toPoint());
}

void TBookGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    doAdjustColumnWidths();
}

void TBookGridView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    doAdjustColumnWidths();
}

void TBookGridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    if (FModel.rowCount() == 0) {
        painter.setPen(Contrast::GridText(palette(), false, false));
        painter.drawText(viewport()->rect().adjusted(0, Scaled(20), 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         TBookGridModel::EmptyListText());
        return;
    }
    if (FViewPreviews) {
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = FModel.rowCount() - 1;
        const int lineSpacing = fontMetrics().lineSpacing();
        for (int row = first; row <= last; ++row) {
            const QRect band = PreviewRect(row);
            if (band.height() <= 0)
                continue;
            const QModelIndex index = FModel.index(row, 0);
            const bool current = selectionModel()->isRowSelected(row, QModelIndex());
            painter.setPen(Contrast::GridText(palette(), current, index.data(TBookGridModel::AvailableRole).toBool()));
            const QStringList &lines = PreviewLines(row);
            int y = band.top();
            for (const QString &line : lines) {
                painter.drawText(QRect(band.left(), y, band.width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter,
                                 line);
                y += lineSpacing;
            }
        }
    }
    if (FDropRow >= 0) {
        // The dragged book lands directly above the row under the mouse.
        painter.setPen(QPen(palette().color(QPalette::Highlight), Scaled(3)));
        const int y = rowViewportPosition(FDropRow);
        painter.drawLine(0, y, viewport()->width(), y);
    }
}

void TBookGridView::setZoom(int APercent)
{
    if (FZoom == APercent)
        return;
    FZoom = APercent;
    doApplyZoom();
}

void TBookGridView::doApplyZoom()
{
    // At 100 % the grid takes the desktop's font as any widget does; zoomed,
    // the same font grown, set again whenever the desktop's font changes.
    if (FZoom == 100) {
        setFont(QFont());
    } else {
        QFont zoomed = parentWidget() ? parentWidget()->font() : QApplication::font(this);
        if (zoomed.pixelSize() > 0)
            zoomed.setPixelSize(int(std::lround(zoomed.pixelSize() * FZoom / 100.0)));
        else
            zoomed.setPointSizeF(zoomed.pointSizeF() * FZoom / 100.0);
        setFont(zoomed);
    }
    doClearLayoutCache();
    FLaidOutWidth = -1;
    doAdjustColumnWidths();
    viewport()->update();
}

double TBookGridView::TextScale() const
{
    const double design = Scaled(TBookGridDelegate::TextFontPixels);
    return std::max(1.0, QFontInfo(font()).pixelSize() / std::max(1.0, design));
}

int TBookGridView::TextScaled(int ADesignPixels) const
{
    return int(std::lround(Scaled(ADesignPixels) * TextScale()));
}

int TBookGridView::NeededWidth(TBookColumn AColumn) const
{
    int &needed = FNeededWidths[size_t(AColumn)];
    if (needed >= 0)
        return needed;
    const int section = int(AColumn);
    needed = horizontalHeader()->sectionSizeHint(section);
    const bool wraps = AColumn == TBookColumn::title || AColumn == TBookColumn::author
                       || AColumn == TBookColumn::narrator;
    const QFontMetrics metrics(AColumn == TBookColumn::title ? TBookGridDelegate::TitleFont(font()) : font());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The cell's margins, check box and frame: what the delegate asks for
    // beyond the text on one line, measured once for cells with a check box
    // and once for those without.
    int frames[2] = {-1, -1};
    for (int row = 0; row < FModel.rowCount(); ++row) {
        const QModelIndex index = FModel.index(row, section);
        const QString text = TBookGridDelegate::CellText(index);
        if (text.isEmpty())
            continue;
        int widest = metrics.horizontalAdvance(text);
        int &frame = frames[FModel.flags(index) & Qt::ItemIsUserCheckable ? 1 : 0];
        if (frame < 0)
            frame = itemDelegate()->sizeHint(option, index).width() - widest;
        if (wraps) {
            widest = 0;
            for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = std::max(widest, metrics.horizontalAdvance(word));
        }
        // A pixel or two to spare: the style's text room is rounded.
        needed = std::max(needed, widest + frame + Scaled(2));
    }
    return needed;
}

void TBookGridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The preview lines stay in place while the columns scroll sideways:
    // the moved picture would carry them along.
    if (dx != 0 && FViewPreviews)
        viewport()->update();
}
