/*
 * Implements a list box of tab-separated rows on top of a table widget, with its own colours,
 * enabled flags and drawing. Tab stops in pixels define the column edges, and m_columns holds one
 * entry more than there are stops. Row attributes live in m_records, which must stay parallel to
 * the table's rows, so rows are to be added and removed through the string methods here. The
 * delegate asks LookOf how a cell should appear and then paints it. Scrolling, keys and selection
 * changes come out as Scrolled, for owners that line up widgets with the rows.
 */
#include "dialogs/document/ScrollListBox.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/Controls.h"

CScrollListBox::CScrollListBox(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(1);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Scrolling by item makes the scroll bar's value a row number, which GetTopIndex and
    // SetTopIndex rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setItemDelegate(new CScrollListDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height());
    // The last column has no tab stop of its own; stretching it to the edge agrees with CellRect,
    // which ends it at the viewport's width.
    horizontalHeader()->setStretchLastSection(true);
    // One column and no tab stops: m_columns starts one longer than m_tabs, as SetTabStops keeps
    // it.
    m_columns.push_back({WindowText(), true});
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Q_EMIT Scrolled(); });
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] { Q_EMIT Scrolled(); });
}

QColor CScrollListBox::WindowText() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void CScrollListBox::SetTabStops(const std::vector<int>& dialogUnits, const QWidget* dialog)
{
    const QFont& font = dialog ? dialog->font() : this->font();
    m_tabs.clear();
    for (int units : dialogUnits)
        m_tabs.push_back(platform::DialogUnitsToPixels(font, QRect(0, 0, units, 0)).width());
    // Earlier column colours and enabled flags are lost here, so SetColumnColor and
    // SetColumnEnabled belong after this call. Row attributes are kept.
    m_columns.assign(m_tabs.size() + 1, TColumn{WindowText(), true});
    // The texts are kept whole in the first cell's data, so that the new columns can be filled again.
    std::vector<QString> texts;
    for (int row = 0; row < rowCount(); ++row)
        texts.push_back(GetText(row));
    setColumnCount(static_cast<int>(m_columns.size()));
    for (int row = 0; row < rowCount(); ++row)
        FillRow(row, texts[static_cast<std::size_t>(row)]);
    LayoutColumns();
    viewport()->update();
}

void CScrollListBox::SetUpDocumentTable(const std::vector<int>& dialogUnits, const QWidget* dialog, int markColumn)
{
    // Emptied first, so SetTabStops has no old rows to split again.
    ResetContent();
    SetTabStops(dialogUnits, dialog);
    SetStyleFlags(kRowColourWins | kDisabledUnselected | kShortenText);
    SetBackColorIndex(kButtonFaceColour);
    SetColumnGap(6);
    SetMarkColumn(markColumn);
}

void CScrollListBox::LayoutColumns()
{
    int left = 0;
    for (std::size_t k = 0; k < m_tabs.size(); ++k) {
        // Stops are positions, widths are the distances between them: stops at 100 and 160 pixels
        // give widths of 100 and 60. A stop that lies left of an earlier one gets width 0, and
        // `left` does not move back, so stops at 100, 80 and 160 give 100, 0 and 60.
        setColumnWidth(static_cast<int>(k), std::max(0, m_tabs[k] - left));
        left = std::max(left, m_tabs[k]);
    }
}

void CScrollListBox::SetStyleFlags(int flags)
{
    // The mask drops kNoRepaint, which is an instruction for this call and not a lasting style.
    m_style = flags & 0xFFFF;
    if (!(flags & kNoRepaint))
        viewport()->update();
}

void CScrollListBox::SetBackColorIndex(int index)
{
    m_backIndex = index;
    viewport()->update();
}

QColor CScrollListBox::GetBackColor() const
{
    return palette().color(m_backIndex == kButtonFaceColour ? QPalette::Button : QPalette::Base);
}

int CScrollListBox::SetColumnGap(int pixels)
{
    if (pixels < 0)
        return -1;
    const int previous = m_gap;
    m_gap = pixels;
    viewport()->update();
    return previous;
}

int CScrollListBox::SetColumnEnabled(int column, bool enabled)
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return -1;
    m_columns[static_cast<std::size_t>(column)].enabled = enabled;
    viewport()->update();
    return 0;
}

int CScrollListBox::SetColumnColor(int column, QColor colour)
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return -1;
    m_columns[static_cast<std::size_t>(column)].colour = colour;
    viewport()->update();
    return 0;
}

// Splits a text over the existing columns. With two columns, "a\tb\tc" becomes "a" and "b\tc";
// with four, the last cell is empty. The new items replace those already in the row.
void CScrollListBox::FillRow(int row, const QString& text)
{
    const QStringList cells = text.split('\t');
    for (int column = 0; column < columnCount(); ++column) {
        // The last column takes the rest of the text, tabs and all, as a list box draws it.
        QString cell;
        if (column < cells.size())
            cell = column == columnCount() - 1 ? cells.mid(column).join('\t') : cells[column];
        auto* item = new QTableWidgetItem(cell);
        // The unsplit text is kept with the first cell, where GetText finds it; joining the cells
        // again could not tell missing fields from empty ones.
        if (column == 0)
            item->setData(Qt::UserRole, text);
        setItem(row, column, item);
    }
}

int CScrollListBox::AddString(const QString& text)
{
    return InsertString(rowCount(), text);
}

int CScrollListBox::InsertString(int row, const QString& text)
{
    // A row outside the list means append, so the returned row can differ from the one asked for.
    if (row < 0 || row > rowCount())
        row = rowCount();
    insertRow(row);
    // The record goes in at the same position as the table row; otherwise later rows would take on
    // their neighbours' colours and flags.
    m_records.insert(m_records.begin() + row, TRecord{WindowText(), true});
    FillRow(row, text);
    return row;
}

int CScrollListBox::DeleteString(int row)
{
    if (row < 0 || row >= rowCount())
        return -1;
    m_records.erase(m_records.begin() + row);
    removeRow(row);
    // Answers the number of rows left, not the row deleted.
    return rowCount();
}

void CScrollListBox::ResetContent()
{
    m_records.clear();
    setRowCount(0);
}

int CScrollListBox::ReplaceString(int row, const QString& text)
{
    if (row < 0 || row >= rowCount())
        return -1;
    const int selected = GetCurSel();
    const int top = GetTopIndex();
    // While blocked, the list emits no Scrolled, so owners do not react to the selection and
    // scroll position being put back. The blocker lasts until the method returns.
    const QSignalBlocker block(this);
    FillRow(row, text);
    SetCurSel(selected);
    SetTopIndex(top);
    viewport()->update();
    return row;
}

QString CScrollListBox::GetText(int row) const
{
    const QTableWidgetItem* first = item(row, 0);
    return first ? first->data(Qt::UserRole).toString() : QString();
}

int CScrollListBox::SetItemColor(int row, QColor colour)
{
    if (row < 0 || row >= static_cast<int>(m_records.size()))
        return -1;
    m_records[static_cast<std::size_t>(row)].colour = colour;
    viewport()->update();
    return 0;
}

int CScrollListBox::SetItemEnabled(int row, bool enabled)
{
    if (row < 0 || row >= static_cast<int>(m_records.size()))
        return -1;
    m_records[static_cast<std::size_t>(row)].enabled = enabled;
    viewport()->update();
    return 0;
}

int CScrollListBox::IsItemEnabled(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_records.size()))
        return -1;
    return m_records[static_cast<std::size_t>(row)].enabled ? 1 : 0;
}

int CScrollListBox::GetCurSel() const
{
    const QList<QTableWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : items.front()->row();
}

void CScrollListBox::SetCurSel(int row)
{
    // A row outside the list, such as the -1 that GetCurSel gives for no selection, clears the
    // selection. That lets ReplaceString restore either state with the same call.
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    selectRow(row);
}

int CScrollListBox::GetTopIndex() const
{
    return rowCount() == 0 ? 0 : std::max(0, verticalScrollBar()->value());
}

void CScrollListBox::SetTopIndex(int row)
{
    verticalScrollBar()->setValue(std::clamp(row, 0, std::max(0, rowCount() - 1)));
}

QRect CScrollListBox::CellRect(int row, int column) const
{
    const int top = rowViewportPosition(row);
    const int height = rowHeight(row);
    // With stops at 100 and 160, column 0 spans 0 to 100, column 1 spans 100 to 160 and column 2
    // runs from 160 to the viewport's right edge. A larger column number also starts at the last
    // stop.
    const int left =
        column <= 0 || m_tabs.empty() ? 0 : m_tabs[static_cast<std::size_t>(std::min<int>(column, GetTabCount()) - 1)];
    const int right = column < GetTabCount() ? m_tabs[static_cast<std::size_t>(column)] : viewport()->width();
    return QRect(left, top, std::max(0, right - left), height);
}

int CScrollListBox::ColumnAt(int x) const
{
    for (int column = 0; column <= GetTabCount(); ++column) {
        // Only the horizontal extent matters, so row 0 serves for any row. The right edge is
        // exclusive: with a stop at 100, x = 99 is column 0 and x = 100 is column 1.
        const QRect span = CellRect(0, column);
        if (x >= span.left() && x < span.left() + span.width())
            return column;
    }
    return -1;
}

// Combines the list's state, the row's record and the column's attributes into one look. Indices
// without an entry fall back to the window-text colour and enabled, so the lookup itself needs no
// valid cell.
CScrollListBox::TCellLook CScrollListBox::LookOf(int row, int column, bool selected) const
{
    TCellLook look;
    const TRecord record = row >= 0 && row < static_cast<int>(m_records.size()) ? m_records[static_cast<std::size_t>(row)]
                                                                              : TRecord{WindowText(), true};
    const TColumn columnAttributes = column >= 0 && column < static_cast<int>(m_columns.size())
                                         ? m_columns[static_cast<std::size_t>(column)]
                                         : TColumn{WindowText(), true};
    // Only the row's flag counts here; a disabled column does not stop the highlight.
    look.highlighted = isEnabled() && selected && (record.enabled || !(m_style & kDisabledUnselected));
    if (!isEnabled()) {
        // The text colour stays invalid on this path, so a caller must test `grey` before using
        // it, as the delegate does.
        look.grey = true;
        return look;
    }
    const bool rowWins = (m_style & kRowColourWins) != 0;
    look.text = rowWins ? record.colour : columnAttributes.colour;
    // Selected text normally takes the highlighted-text colour. It keeps its own when the style
    // says so, or when the row's colour wins and differs from the column's, so that a specially
    // coloured row stays recognisable while selected.
    if (look.highlighted && !(m_style & kKeepTextColour) && !(rowWins && record.colour != columnAttributes.colour))
        look.text = palette().color(QPalette::Active, QPalette::HighlightedText);
    // For an enabled row in a disabled column, the cell is grey by default but normal with
    // kRowOrColumnEnables.
    const bool enabled = (m_style & kRowOrColumnEnables) ? (record.enabled || columnAttributes.enabled)
                                                         : (record.enabled && columnAttributes.enabled);
    look.grey = !enabled;
    return look;
}

QString CScrollListBox::ShortenText(const QString& text, int width, const QFontMetrics& metrics)
{
    if (width <= 0)
        return QString();
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    int kept = 0;
    // The dots are measured together with the prefix. If each character were 10 pixels wide,
    // "Violin" in 50 pixels would keep two letters, since "Vi..." takes exactly 50 and "Vio..."
    // would take 60.
    while (kept < text.size() && metrics.horizontalAdvance(text.left(kept + 1) + dots) <= width)
        ++kept;
    return text.left(kept) + dots;
}

void CScrollListBox::keyPressEvent(QKeyEvent* event)
{
    // The base class moves the selection or scrolls first, so receivers of Scrolled see the new
    // position. The signal is sent even if the key changed nothing.
    QTableWidget::keyPressEvent(event);
    Q_EMIT Scrolled();
}

void CScrollListBox::mousePressEvent(QMouseEvent* event)
{
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // rowAt gives -1 below the last row, so a receiver has to be ready for that value.
    Q_EMIT RowClicked(rowAt(point.y()), point);
}

void CScrollListBox::changeEvent(QEvent* event)
{
    QTableWidget::changeEvent(event);
    // Row height comes from the font, as in the constructor, and has to be set again when the font
    // changes.
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height());
}

// Draws the whole cell itself, without the base class: background first, then either the dot or
// the text. The look comes from the list, while the selected state comes from the view's option.
void CScrollListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const int column = index.column();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const CScrollListBox::TCellLook look = m_list->LookOf(row, column, selected);
    const QPalette& palette = m_list->palette();
    painter->save();
    painter->fillRect(option.rect, look.highlighted ? palette.color(QPalette::Active, QPalette::Highlight)
                                                     : m_list->GetBackColor());
    if (column == m_list->GetMarkColumn()) {
        // A filled black circle inscribed in the cell shrunk by 2 pixels, made square by its height.
        QRect circle = option.rect.adjusted(2, 2, -2, -2);
        // Setting the width leaves the left edge in place, so the dot sits at the left of the
        // cell: a cell of 40 by 16 shrinks to 36 by 12 and then becomes 12 by 12.
        circle.setWidth(std::min(circle.width(), circle.height()));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::black);
        painter->drawEllipse(circle);
    } else {
        QString text = index.data(Qt::DisplayRole).toString();
        // The gap is taken from the column's right side: a 60-pixel cell with a gap of 6 leaves 54
        // for text.
        const int width = option.rect.width() - m_list->GetColumnGap();
        if (m_list->GetStyleFlags() & CScrollListBox::kShortenText)
            text = CScrollListBox::ShortenText(text, width, QFontMetrics(m_list->font()));
        painter->setPen(look.grey ? palette.color(QPalette::Disabled, QPalette::Text) : look.text);
        painter->setFont(m_list->font());
        // Clipping holds the gap even for text that was not shortened, or for a lone "..." wider
        // than the space. The width is kept from going negative when the gap exceeds the cell;
        // restore below removes the clip again.
        painter->setClipRect(QRect(option.rect.topLeft(), QSize(std::max(0, width), option.rect.height())));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter->restore();
}
