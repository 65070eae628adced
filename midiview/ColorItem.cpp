/*
 * Draws and measures a coloured entry, and lets item views do both through a delegate. The
 * delegate takes the ColorItem pointer from the model's user data and passes it to the free
 * drawing and sizing functions, which accept null.
 */
#include "midiview/ColorItem.h"

#include <algorithm>

#include <QPainter>
#include <QPalette>

#include "render/QPainterDevice.h"

void DrawColorItem(QPainter& painter, const QRect& rect, int index, const ColorItem* item, bool highlighted,
                   const QPalette& palette)
{
    if (index < 0 || item == nullptr)
        return;
    painter.save();
    painter.fillRect(rect, highlighted ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    QRect swatch = rect.adjusted(2, 2, -2, -2);
    swatch.setWidth(swatch.height());
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(item->colour));
    // A one-pixel outline extends past the right and bottom of the rectangle given, so one pixel
    // less keeps it inside the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    // In an entry 100 wide and 20 high at the origin, the swatch covers x 2 to 17 and the label
    // gets x 19 to 99, 81 pixels.
    const QRect label(swatch.right() + 2, rect.top(), std::max(rect.right() - swatch.right() - 1, 0), rect.height());
    painter.setPen(highlighted ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(item->text));
    painter.restore();
}

QSize ColorItemSize(const ColorItem* item, const QFontMetrics& metrics, QSize proposed)
{
    const int height = metrics.height();
    if (item == nullptr)
        return QSize(proposed.width(), height);
    // With a height of 16 and a text of 40 this gives 59, which leaves the label 44 pixels.
    return QSize(metrics.horizontalAdvance(QString::fromStdString(item->text)) + height + 3, height);
}

const ColorItem* CColorItemDelegate::ItemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<const ColorItem*>(index.data(Qt::UserRole).value<void*>()) : nullptr;
}

void CColorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    DrawColorItem(*painter, option.rect, index.row(), ItemOf(index), highlighted, option.palette);
}

QSize CColorItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return ColorItemSize(ItemOf(index), option.fontMetrics, QStyledItemDelegate::sizeHint(option, index));
}
