/*
 * Builds a drop-down from a clickable face, a vector of items and a pop-up window with a list and
 * scroll bar. The combo box's m_items and m_current are the master copy; the pop-up's list mirrors
 * them, filled when GetPopUp first makes it and kept in step by later changes. A press on the face
 * opens the pop-up, and a left press on a row runs through Pick and OnPicked to SetCurSel and then
 * the owner's sink. Create must come first, because the face it makes is what lets items be added
 * and selected.
 */
#include "console/XWComboBox.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "console/ConsoleArtwork.h"
#include "console/XWResourceCache.h"
#include "console/XWScrollBar.h"
#include "platform/Controls.h"

namespace {
constexpr std::uint32_t kFaceCursor = 219;
constexpr std::uint32_t kScrollTrack = 20817;
constexpr std::uint32_t kScrollThumb = 20819;
constexpr int kDefaultItemHeight = 14;
}  // namespace

// The face ------------------------------------------------------------------------------------------------------

void CXWStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

// The list ------------------------------------------------------------------------------------------------------

CXWListBox::CXWListBox(QWidget* parent) : QListWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and the selection would not
    // follow the pointer.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list's own bar stays hidden but still does the scrolling: the pop-up sets its value from
    // the skinned bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling per item makes the bar's value a row number, so the pop-up can pass topIndex and
    // scroll positions to it unchanged.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void CXWListBox::mouseMoveEvent(QMouseEvent* event)
{
    // The item under the pointer becomes the selection (nothing below the last item).
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0 && row != currentRow())
        setCurrentRow(row);
}

void CXWListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (onDismiss)
            onDismiss();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->position().toPoint()).row();
    if (row < 0)
        return;
    // The row must be current before onPick runs, because Pick reads the list's current row.
    setCurrentRow(row);
    if (onPick)
        onPick();
}

void CXWListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onDismiss)
            onDismiss();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The pop-up ----------------------------------------------------------------------------------------------------

CXWPopUnrollWnd::CXWPopUnrollWnd(CXWComboBox* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner)
{
    setObjectName(QStringLiteral("XWComboBox-PopUnroll"));
    m_list = new CXWListBox(this);
    m_list->setFrameShape(QFrame::Box);
    m_list->setLineWidth(1);
    // Child ids derive from the owner's: for id 100 the face is 201, the list 203 and the scroll
    // bar 204.
    platform::SetControlId(m_list, 2 * owner->GetId() + 3);
    m_list->onPick = [this] { Pick(); };
    m_list->onDismiss = [this] { hide(); };
    m_scroll = new CXWScrollBar(this);
    m_scroll->Create(true, QRect(0, 0, kScrollWidth, 100), this, 2 * owner->GetId() + 4);
    platform::SetControlId(m_scroll, 2 * owner->GetId() + 4);
    m_scroll->SetBitmaps(kScrollTrack, kScrollThumb, QRect(0, 0, kScrollWidth, 100));
    m_scroll->SetScrollSink([this](CXWScrollBar&, int code, int position) { OnScroll(code, position); });
    m_scroll->hide();
    // Text height plus 2, but at least 14: a font 16 high gives rows of 18, one 10 high gives 14.
    m_itemHeight = std::max(kDefaultItemHeight, m_list->fontMetrics().height() + 2);
}

void CXWPopUnrollWnd::SetItemHeight(int height)
{
    // InsertPopUpItem applies the height only to new rows, so the rows already in the list are
    // given the new one here.
    m_itemHeight = std::max(1, height);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSizeHint(QSize(0, m_itemHeight));
}

TPopUpPlace CXWPopUnrollWnd::Place(const QRect& face, int count, int selection, int itemHeight,
                                   const QRect& workArea)
{
    // Example: a face with top 100 and height 20, 20 items 14 high, item 10 chosen. Nine rows give
    // height 128 and topIndex is 6. The item's centre lies 1 + 4 * 14 + 7 = 64 below the pop-up's
    // top and the face's centre is 110, so top is 46.
    TPopUpPlace place;
    const int rows = std::min(count, kVisibleRows);
    place.scrollBar = count > kVisibleRows;
    // The extra 2 is the list's one-pixel frame above and below the rows.
    const int height = rows * itemHeight + 2;
    // This centres the whole pop-up on the face and stands when no item is chosen.
    int top = (face.top() + face.bottom() + 1 - height) / 2;
    // Four rows are kept above the chosen one where possible. The upper limit keeps the last page
    // full: with 20 items and selection 18, 14 is cut to 11, which shows items 11 to 19.
    place.topIndex = std::clamp(selection - 4, 0, std::max(0, count - rows));
    if (selection >= 0 && selection < count) {
        // The chosen item's centre on the face's centre.
        const int itemCentre = 1 + (selection - place.topIndex) * itemHeight + itemHeight / 2;
        top = (face.top() + face.bottom() + 1) / 2 - itemCentre;
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 when it is compared with
    // top + height.
    if (top < workArea.top())
        top = workArea.top();
    else if (top + height > workArea.bottom() + 1)
        top = workArea.bottom() + 1 - height;
    const int width = face.width() + (place.scrollBar ? kScrollWidth : 0);
    place.rect = QRect(face.left(), top, width, height);
    return place;
}

void CXWPopUnrollWnd::Open()
{
    // The pop-up is a window of its own, so the face is mapped to screen coordinates before
    // placing.
    const QRect face(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    const int count = m_list->count();
    const TPopUpPlace place = Place(face, count, m_list->currentRow(), m_itemHeight, ConsoleWorkArea(m_owner));
    setGeometry(place.rect);
    const int listWidth = place.rect.width() - (place.scrollBar ? kScrollWidth : 0);
    m_list->setGeometry(0, 0, listWidth, place.rect.height());
    m_list->verticalScrollBar()->setValue(place.topIndex);
    m_scroll->setGeometry(listWidth, 0, kScrollWidth, place.rect.height());
    m_scroll->SetBitmaps(kScrollTrack, kScrollThumb, QRect(0, 0, kScrollWidth, place.rect.height()));
    if (place.scrollBar) {
        // The range holds the possible first rows: 20 items give 0 to 11, the same upper limit
        // Place uses for topIndex.
        m_scroll->SetRange(0, count - kVisibleRows, false);
        m_scroll->SetPos(place.topIndex, false);
        m_scroll->show();
    } else {
        m_scroll->hide();
    }
    // Remembered for hideEvent, since moving the pointer over the list changes its current row.
    m_savedSel = m_list->currentRow();
    show();
    // With the focus on the list, its keyPressEvent sees Escape first.
    m_list->setFocus();
}

void CXWPopUnrollWnd::Pick()
{
    // The saved selection must change before hide(), or hideEvent would put the old row back over
    // the pick. Hiding comes before OnPicked, so the owner's sink runs with the pop-up already
    // closed.
    m_savedSel = m_list->currentRow();
    const int picked = m_savedSel;
    hide();
    m_owner->OnPicked(picked);
}

void CXWPopUnrollWnd::hideEvent(QHideEvent* event)
{
    // Leaving without a pick puts the selection back.
    if (m_list->currentRow() != m_savedSel) {
        // With no row to return to, the Clear flag removes the highlight along with the current
        // item.
        if (m_savedSel < 0)
            m_list->setCurrentRow(-1, QItemSelectionModel::Clear);
        else
            m_list->setCurrentRow(m_savedSel);
    }
    QWidget::hideEvent(event);
}

void CXWPopUnrollWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CXWPopUnrollWnd::mousePressEvent(QMouseEvent* event)
{
    // A press outside the pop-up (which a pop-up window receives) or a right press closes it.
    if (event->button() == Qt::RightButton || !rect().contains(event->position().toPoint())) {
        hide();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Turns a scroll code into a new first row for the list. Codes 0 and 1 move one row, 2 and 3 move
// eight so that one row of the old page stays in view, and 6 and 7 go to the ends. With 20 items,
// code 3 at position 5 asks for 13 and is held at 11.
void CXWPopUnrollWnd::OnScroll(int code, int position)
{
    int min = 0;
    int max = 0;
    m_scroll->GetRange(min, max);
    const int current = m_scroll->GetPos();
    int next = current;
    switch (code) {
    case 0:
        next = current - 1;
        break;
    case 1:
        next = current + 1;
        break;
    case 2:
        next = current - kVisibleRows + 1;
        break;
    case 3:
        next = current + kVisibleRows - 1;
        break;
    case CXWScrollBar::kThumbPosition:
    case CXWScrollBar::kThumbTrack:
        next = position;
        break;
    case 6:
        next = min;
        break;
    case 7:
        next = max;
        break;
    default:
        return;
    }
    next = std::clamp(next, min, max);
    // A step that cannot move further ends here. Thumb codes go on even when the position is
    // unchanged, so the list still takes the reported position.
    if (next == current && code != CXWScrollBar::kThumbPosition && code != CXWScrollBar::kThumbTrack)
        return;
    // Only steps move the bar from here; for the thumb codes its position is left alone.
    if (code != CXWScrollBar::kThumbPosition && code != CXWScrollBar::kThumbTrack)
        m_scroll->SetPos(next, true);
    m_list->verticalScrollBar()->setValue(next);
}

// The drop-down -------------------------------------------------------------------------------------------------

CXWComboBox::CXWComboBox(QWidget* parent) : QWidget(parent), m_face(nullptr), m_popup(nullptr)
{
}

CXWComboBox::~CXWComboBox() = default;

bool CXWComboBox::Create(const QRect& rect, QWidget* parent, int id, bool sorted)
{
    if (!parent)
        return false;
    // The id and sort flag are stored before any child is made: the pop-up later derives its ids
    // from GetId.
    m_id = id;
    m_sorted = sorted;
    setParent(parent);
    setObjectName(QString::number(id));
    platform::SetControlId(this, id);
    setGeometry(rect);
    m_face = new CXWStatic(this);
    m_face->setAlignment(Qt::AlignCenter);
    platform::SetControlId(m_face, 2 * id + 1);
    m_face->setGeometry(0, 0, rect.width(), rect.height());
    m_face->onClick = [this] {
        // The first click also builds the pop-up, through GetPopUp.
        if (isEnabled())
            GetPopUp()->Open();
    };
    if (const QCursor* cursor = CXWResourceCache::Instance().GetCursor(kFaceCursor))
        m_face->setCursor(*cursor);
    show();
    return true;
}

// Makes the pop-up on the first call after Create and returns null before it. Being const, it
// relies on the mutable m_popup and casts the constness away to pass itself as owner.
CXWPopUnrollWnd* CXWComboBox::GetPopUp() const
{
    if (!m_popup && m_face) {
        m_popup = new CXWPopUnrollWnd(const_cast<CXWComboBox*>(this));
        m_popup->GetList()->setFont(font());
        // The height is set before filling, because each inserted row takes its size from the
        // pop-up. Zero leaves the height the pop-up worked out from its font.
        if (m_itemHeight > 0)
            m_popup->SetItemHeight(m_itemHeight);
        FillPopUpList();
    }
    return m_popup;
}

// Rebuilds the mirror list from m_items in order, so row numbers equal item indices. Picks depend
// on that match.
void CXWComboBox::FillPopUpList() const
{
    if (!m_popup)
        return;
    CXWListBox* list = m_popup->GetList();
    list->clear();
    for (std::size_t i = 0; i < m_items.size(); ++i)
        InsertPopUpItem(static_cast<int>(i));
    if (m_current >= 0)
        list->setCurrentRow(m_current);
}

void CXWComboBox::InsertPopUpItem(int index) const
{
    auto* item = new QListWidgetItem(m_items[static_cast<std::size_t>(index)].text);
    item->setSizeHint(QSize(0, m_popup->GetItemHeight()));
    m_popup->GetList()->insertItem(index, item);
}

bool CXWComboBox::CreateReplacing(QComboBox* box)
{
    const int id = box ? platform::ControlId(box) : 0;
    if (!box || !box->parentWidget() || id == 0)
        return false;
    // The box gives up its id before Create assigns it to the new control, so the two siblings do
    // not share it: a box with id 1200 becomes 600.
    platform::SetControlId(box, id / 2);
    setFont(box->font());
    if (!Create(box->geometry(), box->parentWidget(), id))
        return false;
    CopyItemsFrom(*box);
    box->hide();
    return true;
}

int CXWComboBox::AddString(const QString& text)
{
    if (!m_face)
        return 0;
    // A sorted drop-down keeps its items in text order, a new item after the equal ones.
    auto at = m_items.end();
    // The comparison is QString's own, by character code, so "Zoo" comes before "apple". Adding B
    // to A, B, B, C gives index 3.
    if (m_sorted)
        at = std::upper_bound(m_items.begin(), m_items.end(), text,
                              [](const QString& t, const TItem& item) { return t < item.text; });
    // The index is taken before the insertion, which invalidates the iterator.
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(at, TItem{text, 0});
    // Keeps the same item chosen: with C current at 3, a B inserted at 3 moves C and m_current to
    // 4.
    if (m_current >= index)
        ++m_current;
    // An opened list takes the one new item; the list's own current row moves with the rows after it.
    if (m_popup)
        InsertPopUpItem(index);
    return index;
}

void CXWComboBox::SetItemData(int index, std::int32_t value)
{
    if (index >= 0 && index < GetCount())
        m_items[static_cast<std::size_t>(index)].data = value;
}

std::int32_t CXWComboBox::GetItemData(int index) const
{
    // An index out of range gives 0, the same value as an item whose data was never set.
    if (index < 0 || index >= GetCount())
        return 0;
    return m_items[static_cast<std::size_t>(index)].data;
}

int CXWComboBox::GetCount() const
{
    return static_cast<int>(m_items.size());
}

int CXWComboBox::GetCurSel() const
{
    return m_current;
}

// Updates m_current, the list when it exists, and the face. The sink is not called, so a selection
// made by code is not reported as a pick.
int CXWComboBox::SetCurSel(int index)
{
    if (!m_face)
        return 0;
    if (index < 0 || index >= GetCount()) {
        m_current = -1;
        if (m_popup)
            m_popup->GetList()->setCurrentRow(-1, QItemSelectionModel::Clear);
        return -1;
    }
    m_current = index;
    if (m_popup)
        m_popup->GetList()->setCurrentRow(index);
    m_face->setText(m_items[static_cast<std::size_t>(index)].text);
    return index;
}

// Empties the items and the list; the face keeps its text until the next valid SetCurSel.
void CXWComboBox::ResetContent()
{
    m_items.clear();
    m_current = -1;
    FillPopUpList();
}

int CXWComboBox::SetItemHeight(int index, int height)
{
    if (!m_face)
        return -1;
    if (index == -1) {
        // The new height reaches the face through resizeEvent.
        setGeometry(x(), y(), width(), height);
        return 0;
    }
    // Applies to all rows, whatever the index, and is kept for a pop-up made later.
    m_itemHeight = height;
    if (m_popup)
        m_popup->SetItemHeight(height);
    return 0;
}

void CXWComboBox::SetAlign(int code)
{
    if (!m_face)
        return;
    const Qt::Alignment across = code == 2 ? Qt::AlignRight : code == 6 ? Qt::AlignHCenter : Qt::AlignLeft;
    m_face->setAlignment(across | Qt::AlignVCenter);
}

void CXWComboBox::CopyItemsFrom(const QComboBox& box)
{
    ResetContent();
    for (int i = 0; i < box.count(); ++i) {
        const int index = AddString(box.itemText(i));
        // toInt gives 0 when the box's item has no data or data that is not a number.
        SetItemData(index, box.itemData(i).toInt());
    }
    SetCurSel(box.currentIndex());
}

void CXWComboBox::SetFaceBrush(const QColor& colour)
{
    if (!m_face)
        return;
    QPalette palette = m_face->palette();
    palette.setColor(QPalette::Window, colour);
    m_face->setPalette(palette);
    // A label does not fill its background by default, so the palette colour alone would not show.
    m_face->setAutoFillBackground(true);
}

void CXWComboBox::OnPicked(int index)
{
    // Selecting first lets the sink read the new item through GetCurSel.
    SetCurSel(index);
    // Every pick is told, the current item's too.
    if (m_sink)
        m_sink(*this);
}

void CXWComboBox::changeEvent(QEvent* event)
{
    // Qt does not pass a widget's font on to child windows such as the pop-up, so the list is
    // given it directly.
    if (event->type() == QEvent::FontChange && m_popup)
        m_popup->GetList()->setFont(font());
    QWidget::changeEvent(event);
}

void CXWComboBox::resizeEvent(QResizeEvent* event)
{
    // The face is still null when a resize arrives before Create has made it.
    if (m_face)
        m_face->setGeometry(rect());
    QWidget::resizeEvent(event);
}
