#pragma once

#include <cstdint>
#include <string>

#include <QStyledItemDelegate>

class QPainter;
class QPalette;

// One entry of a colour combo box or colour list box: a swatch colour (COLORREF, red in the low byte) and the
// label drawn right of the swatch. The control that holds the entry owns it.
struct ColorItem {
    std::uint32_t colour = 0;
    std::string text;
};

// Paints one entry into `rect`: background (highlight colours when `highlighted`, else the window's), a square
// swatch 2 pixels inside the entry with a black outline, and the label right of it, vertically centred. An entry
// without item (or of a negative index) is painted as nothing at all.
void DrawColorItem(QPainter& painter, const QRect& rect, int index, const ColorItem* item, bool highlighted,
                   const QPalette& palette);
// The size of an entry: the font's height tall, label + swatch + 3 pixels wide.
QSize ColorItemSize(const ColorItem* item, const QFontMetrics& metrics, QSize proposed);

// The delegate through which the lists of both controls (the combo's drop-down list, the list box) paint their
// entries; an entry is highlighted when selected or focused.
class CColorItemDelegate : public QStyledItemDelegate {
public:
    explicit CColorItemDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The item of a model entry: the pointer kept as the entry's data.
    static const ColorItem* ItemOf(const QModelIndex& index);
};
