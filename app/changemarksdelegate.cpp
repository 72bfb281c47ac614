/*
 * Paints a change cell from the pieces in MarksRole, and hands any cell without such pieces to the
 * base class. The style first draws the cell's background, selection and focus with the text
 * removed. The pieces are then laid left to right inside the style's text rectangle, each measured
 * in its own font, and clipping keeps them inside it.
 */
#include "app/changemarksdelegate.h"

#include "app/changepreviewmodel.h"

#include <QApplication>
#include <QPainter>

void ChangeMarksDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant marks = index.data(ChangePreviewModel::MarksRole);
    if (!marks.canConvert<ChangeMarks::Pieces>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    // With the text cleared, the style draws everything but the plain text, which the pieces would
    // otherwise overlap.
    shown.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
    // A 2-pixel margin on each side of the text area.
    const QRect area
        = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, widget).adjusted(2, 0, -2, 0);

    // On a selected row the highlight is the row's own colour: the marks take the base colours.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    // The roles swap on a selected row, so an added piece stays distinct from the row's own
    // highlight.
    const QColor markBack = palette.color(selected ? QPalette::Base : QPalette::Highlight);
    const QColor markText = palette.color(selected ? QPalette::Text : QPalette::HighlightedText);
    const QColor plainText = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor removedBack = markBack;
    // Alpha 110 of 255 lets the cell's background show through, so removed text gets a lighter
    // shade than added text.
    removedBack.setAlpha(110);

    // Saving the painter keeps the clip, font and pen changes from leaking to the next cell.
    painter->save();
    painter->setClipRect(area);
    int left = area.left();
    for (const ChangeMarks::Piece &piece : marks.value<ChangeMarks::Pieces>()) {
        QFont font = shown.font;
        font.setStrikeOut(piece.kind == ChangeMarks::Piece::Removed);
        // Measured in the piece's own font, including strike-out, so the next piece starts where
        // this one ends.
        const int width = QFontMetrics(font).horizontalAdvance(piece.text);
        const QRect place(left, area.top(), width, area.height());
        painter->setFont(font);
        switch (piece.kind) {
        case ChangeMarks::Piece::Same:
            painter->setPen(plainText);
            break;
        case ChangeMarks::Piece::Removed:
            painter->fillRect(place, removedBack);
            painter->setPen(plainText);
            break;
        case ChangeMarks::Piece::Added:
            painter->fillRect(place, markBack);
            painter->setPen(markText);
            break;
        }
        painter->drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
        left += width;
        // Once past the right edge nothing more can show; the clip cuts the last piece.
        if (left > area.right())
            break;
    }
    painter->restore();
}
