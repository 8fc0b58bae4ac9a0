// Draws the cells of the book grid: the title in its own style (bold and
// larger), every cell's content in the upper part of the row, leaving the
// preview band at the bottom free for the description the view draws.
#pragma once

#include <QStyledItemDelegate>

class TBookGridView;

class TBookGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Font height of the title cells and of other text, at design scale.
    static constexpr int TitleFontPixels = 18;
    static constexpr int TextFontPixels = 15;

    explicit TBookGridDelegate(TBookGridView *AView);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The width the text of `index` gets in a cell of `option.rect`'s width.
    int TextWidth(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const;

    // The text a cell shows: the model's, and after the title of a grey
    // book its mark.
    static QString CellText(const QModelIndex &AIndex);

    // The font of the title cells for a view whose font is `base`.
    static QFont TitleFont(const QFont &ABase);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    TBookGridView *FView;
};
