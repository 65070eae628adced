/*
 * Draws a button from cached pictures, choosing one slot at each paint. The setters store pointers
 * from the resource cache in m_slots, SlotToDraw turns the enabled, checked, hover and state
 * values into a slot index, and paintEvent draws that picture. CXWCheckBox overrides SlotToDraw,
 * so the same paintEvent shows its own flag.
 */
#include "console/XWButton.h"

#include <QPainter>

#include <algorithm>

#include "console/ConsoleArtwork.h"
#include "console/XWResourceCache.h"

CXWButton::CXWButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

bool CXWButton::Create(const QString& text, const QRect& rect, QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setText(text);
    setObjectName(QString::number(id));
    setGeometry(rect);
    show();
    return true;
}

// Clears ok when a nonzero id yields no picture and otherwise leaves it alone, so one flag gathers
// the result of several calls. The slot is overwritten either way, so a failed id empties it.
void CXWButton::SetSlot(int slot, std::uint32_t id, bool& ok)
{
    const CXWBitmap* bitmap = id ? CXWResourceCache::Instance().GetBitmap(id) : nullptr;
    if (id && !bitmap)
        ok = false;
    m_slots[static_cast<std::size_t>(slot)] = bitmap;
}

bool CXWButton::SetBitmaps(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                           std::uint32_t f)
{
    bool ok = a != 0 && b != 0;
    SetSlot(0, a, ok);
    SetSlot(3, b, ok);
    SetSlot(1, c, ok);
    SetSlot(4, d, ok);
    SetSlot(2, e, ok);
    SetSlot(5, f, ok);
    update();
    return ok;
}

bool CXWButton::SetDisabledBitmaps(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    bool ok = true;
    SetSlot(6, a, ok);
    if (b)
        SetSlot(7, b, ok);
    if (c)
        SetSlot(8, c, ok);
    return true;
}

void CXWButton::SetHoverBitmaps(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    bool ok = true;
    SetSlot(9, a, ok);
    SetSlot(10, b, ok);
    SetSlot(11, c, ok);
}

void CXWButton::SetMaskBitmap(std::uint32_t id)
{
    m_mask = id ? CXWResourceCache::Instance().GetBitmap(id) : nullptr;
}

void CXWButton::SetState(int state)
{
    if (state < 0 || state > 2 || state == m_state)
        return;
    m_state = state;
    repaint();
}

QSize CXWButton::GetImageSize() const
{
    // A default QSize is -1 by -1, so with no filled slot the result is invalid. Slots of 20x30
    // and 40x10 give 40x30.
    QSize size;
    for (const CXWBitmap* slot : m_slots) {
        if (slot)
            size = size.expandedTo(QSize(slot->width, slot->height));
    }
    return size;
}

int CXWButton::SlotToDraw() const
{
    auto filled = [this](int slot) { return m_slots[static_cast<std::size_t>(slot)] != nullptr; };
    // Disabled beats checked, and checked beats hover. In state 1 a disabled button draws slot 7,
    // or 6 when 7 is empty; a checked one has only slot 4, and gives -1 when that is empty.
    int slot = m_state;
    if (!isEnabled())
        slot = filled(6 + m_state) ? 6 + m_state : 6;
    else if (isChecked())
        slot = 3 + m_state;
    else if (m_hover && filled(9 + m_state))
        slot = 9 + m_state;
    return filled(slot) ? slot : -1;
}

void CXWButton::paintEvent(QPaintEvent*)
{
    const int slot = SlotToDraw();
    if (slot < 0)
        return;
    QPainter painter(this);
    const CXWBitmap* picture = m_slots[static_cast<std::size_t>(slot)];
    const QPixmap* mask = m_masked && m_mask ? &m_mask->bitmap : nullptr;
    DrawSkinPicture(painter, rect(), picture->bitmap, mask, !m_masked);
}

void CXWButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CXWButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CXWButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so it is passed on as a press.
    mousePressEvent(event);
}

int CXWCheckBox::SlotToDraw() const
{
    // The disabled and hover slots are not consulted here.
    const int slot = m_checked ? 3 + GetState() : GetState();
    return GetSlot(slot) ? slot : -1;
}

void CXWCheckBox::mousePressEvent(QMouseEvent* event)
{
    CXWButton::mousePressEvent(event);
    m_checked = !m_checked;
    update();
}
