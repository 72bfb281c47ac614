#pragma once

#include <QStyledItemDelegate>

// Draws a change in its context: the characters taken out struck through on a light shade of
// the palette's highlight, the ones put in in the highlight colours themselves, so that the
// marks stay readable on light and dark palettes alike. Cells without marks are drawn as usual.
class ChangeMarksDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
};
