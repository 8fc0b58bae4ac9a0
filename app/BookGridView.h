// The book grid (`grdBooks`): a table view over TBookGridModel with the
// grid's look and gestures. A click on a row, or Space on the current row,
// toggles the row's mark; pressing and moving the mouse drags the pressed
// book (onto another row to reorder the list, or onto a destination button);
// the description is drawn as a preview line under each row while previews
// are on; the columns share the width in proportion, except the fixed ones.
#pragma once

#include "BookGridModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <vector>

class QAction;
class TBookGridAccessible;

class TBookGridView : public QTableView
{
    Q_OBJECT

public:
    // The MIME type of a book dragged from the grid; the data is the book's
    // RecId as decimal text.
    static const QString BookMimeType;

    explicit TBookGridView(TBookGridModel &AModel, QWidget *AParent = nullptr);

    TBookGridModel &BookModel() const { return FModel; }

    // Whether the description lines are shown.
    bool ViewPreviews() const { return FViewPreviews; }
    void setViewPreviews(bool AValue);

    // Whether a drop on the grid is accepted (custom sorting is on).
    void setAcceptsReorder(bool AValue) { FAcceptsReorder = AValue; }

    // A drag that started in the grid is in progress.
    bool IsDragInProgress() const { return FDragging; }

    // The RecId of the book pressed last with the mouse (the source of a
    // drag); 0 until the first press.
    int FocusedRecId() const { return FFocusedRecId; }
    void setFocusedRecId(int ARecId) { FFocusedRecId = ARecId; }

    // The RecId of the book in the current row, 0 for none; making a book
    // current scrolls to it.
    int CurrentRecId() const;
    void setCurrentRecId(int ARecId);

    // Makes the first book current when none is (after the list changed
    // under the current one), so that the keyboard has a place to go on.
    void EnsureCurrentRow();

    // Toggles the mark of a row, as a click or Space does.
    void ToggleRowMark(int ARow);

    // Commands on the current book that a screen reader offers beside the
    // mark (the keyboard's ways of moving a book, which the mouse drags).
    const QList<QPointer<QAction>> &RowActions() const { return FRowActions; }
    void setRowActions(const QList<QAction *> &AActions);

    // The grid's interface for screen readers registers itself while it
    // lives, so that the grid tells it of changes also when nobody has
    // switched the accessibility layer on (a test listening to it).
    void setAccessibleInterface(TBookGridAccessible *AInterface) { FAccessible = AInterface; }

    // The row under a point of the viewport, -1 when the point is below the
    // last row.
    int RowAt(const QPoint &AViewportPos) const { return rowAt(AViewportPos.y()); }

    // Spreads the width over the shown columns (fixed ones keep theirs).
    void doAdjustColumnWidths();

    // Height of the preview line of a row at the current width (0 while
    // previews are off or the description is blank).
    int PreviewHeight(int ARow) const;
    // The preview band of a row in viewport coordinates.
    QRect PreviewRect(int ARow) const;

    // Pixels at 120 dots per inch converted to this screen.
    int Scaled(int ADesignPixels) const;

    // The zoom of the grid's text in percent (100: the desktop's font); the
    // rows, the header, the preview lines and the column widths follow.
    int Zoom() const { return FZoom; }
    void setZoom(int APercent);
    // How much larger the grid's text is than the design's: the zoom, and a
    // desktop font larger than the design's; never below 1.
    double TextScale() const;
    // Design pixels converted to this screen and grown with the text.
    int TextScaled(int ADesignPixels) const;
    // The narrowest width of a column that cuts none of its texts: the
    // caption, and each cell's longest word (titles, authors and narrators
    // wrap between words) or whole text (the other columns).
    int NeededWidth(TBookColumn AColumn) const;

    // The height of a row: its tallest cell (texts wrap) and the preview
    // band. Kept per book until the model's texts, the widths or the look
    // change, so that laying out the grid costs little.
    int sizeHintForRow(int row) const override;

signals:
    // A drop of a book from this grid at `pos` (viewport coordinates).
    void BookDropped(const QPoint &APos);
    // The marks changed through a click or a key in the grid.
    void MarksToggled();
    // A click or a key asked to mark a book that cannot be marked.
    void MarkRefused(int ARow);
    // A drag of a book from the grid ended (dropped or cancelled).
    void DragFinished();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onHeaderClicked(int ASection);
    void onModelAboutToBeReset();
    void onModelReset();
    void startBookDrag(int ARecId);
    bool acceptsDrag(const QDropEvent *AEvent) const;
    // The grid's interface when a screen reader may be listening, else null.
    TBookGridAccessible *listeningInterface() const;
    // Tells a screen reader of marks that changed.
    void notifyMarks();
    // Tells a screen reader that the current book's cell has the focus.
    void notifyCurrentCell();
    // The preview line of a row, wrapped to the current width.
    const QStringList &PreviewLines(int ARow) const;
    void doClearLayoutCache();
    // The grid's font: the desktop's, grown by the zoom.
    void doApplyZoom();

    TBookGridModel &FModel;
    bool FViewPreviews = false;
    bool FAcceptsReorder = false;
    bool FDragging = false;
    int FFocusedRecId = 0;
    int FSavedCurrentRecId = 0;
    QPoint FPressPos;
    int FPressRow = -1;
    bool FPressMoved = false;
    int FDropRow = -2; // row of the drop indicator; -2: none
    QList<QPointer<QAction>> FRowActions;
    TBookGridAccessible *FAccessible = nullptr;

    mutable QHash<int, int> FRowHeights;               // by RecId, until texts change
    mutable QHash<QString, QStringList> FPreviewLines; // by description
    QStringList FNoLines;
    int FLaidOutWidth = -1;
    bool FAdjustingWidths = false;
    int FZoom = 100;
    mutable std::vector<int> FNeededWidths = std::vector<int>(size_t(TBookColumn::Count), -1); // -1: not measured
    mutable int FOneLineHeight = -1; // of a row whose texts all fit one line
    mutable std::vector<int> FTextRoom = std::vector<int>(size_t(TBookColumn::Count) + 1,
                                                          -1); // per column, then a grey title
};
