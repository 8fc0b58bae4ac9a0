#include "BookGridDelegate.h"

#include "BookGridModel.h"
#include "BookGridView.h"
#include "Contrast.h"

#include <QApplication>
#include <QPainter>

TBookGridDelegate::TBookGridDelegate(TBookGridView *AView)
    : QStyledItemDelegate(AView)
    , FView(AView)
{
}

QFont TBookGridDelegate::TitleFont(const QFont &ABase)
{
    QFont font = ABase;
    font.setBold(true);
    if (ABase.pixelSize() > 0)
        font.setPixelSize(ABase.pixelSize() * TitleFontPixels / TextFontPixels);
    else
        font.setPointSizeF(ABase.pointSizeF() * TitleFontPixels / TextFontPixels);
    return font;
}

QString TBookGridDelegate::CellText(const QModelIndex &AIndex)
{
    const QString text = AIndex.data().toString();
    if (TBookColumn(AIndex.column()) != TBookColumn::title || AIndex.data(TBookGridModel::AvailableRole).toBool())
        return text;
    return text + QLatin1Char(' ') + TBookGridModel::UnavailableMark();
}

void TBookGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (TBookColumn(index.column()) == TBookColumn::title) {
        option->font = TitleFont(option->font);
        option->fontMetrics = QFontMetrics(option->font);
        if (option->features & QStyleOptionViewItem::HasDisplay)
            option->text = CellText(index);
    }
    // The colours follow the grid's palette: a highlight its text can be
    // read on, and a grey book stays grey (and readable) also in the
    // current row.
    const QPalette palette = Contrast::Readable(option->widget ? option->widget->palette() : option->palette);
    const bool available = index.data(TBookGridModel::AvailableRole).toBool();
    option->palette.setColor(QPalette::Highlight, palette.color(QPalette::Highlight));
    option->palette.setColor(QPalette::Text, Contrast::GridText(palette, false, available));
    option->palette.setColor(QPalette::HighlightedText, Contrast::GridText(palette, true, available));
}

void TBookGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int preview = FView->PreviewHeight(index.row());
    if (preview <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background covers the whole row, the content only its upper part.
    QStyleOptionViewItem full = option;
    initStyleOption(&full, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &full, painter, widget);
    QStyleOptionViewItem upper = option;
    upper.rect.setBottom(option.rect.bottom() - preview);
    QStyledItemDelegate::paint(painter, upper, index);
}

int TBookGridDelegate::TextWidth(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    QStyleOptionViewItem cell = AOption;
    initStyleOption(&cell, AIndex);
    const QWidget *widget = AOption.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width();
}

QSize TBookGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell alone; the view adds the preview band to the row.
    return QStyledItemDelegate::sizeHint(option, index);
}

bool TBookGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // A click anywhere on a row toggles its mark, and Space does in the
    // view: the check box itself must not toggle it a second time.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        return false;
    default:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}
