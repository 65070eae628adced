#pragma once

#include <QAbstractButton>

#include <array>
#include <cstdint>

struct CXWBitmap;

// A push button drawn from pictures of the resource cache. Twelve picture slots: normal (0-2), checked (3-5),
// disabled (6-8) and under the pointer (9-11), each for the owner's states 0, 1 and 2 (for example stopped,
// ready, playing); any slot may stay empty, which draws nothing. The pictures are drawn through a mask shared by
// the slots or, without masking, with magenta as the transparent colour. The pictures belong to the cache.
class CXWButton : public QAbstractButton {
public:
    static constexpr int kSlotCount = 12;

    explicit CXWButton(QWidget* parent = nullptr);

    // Places the button with its text at `rect` in `parent` under the id (its object name).
    bool Create(const QString& text, const QRect& rect, QWidget* parent, int id);

    // Slots 0 and 3 (a, b, required), 1 and 4 (c, d), 2 and 5 (e, f); 0 leaves a slot empty. True when every
    // picture asked for was made.
    bool SetBitmaps(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0, std::uint32_t d = 0, std::uint32_t e = 0,
                    std::uint32_t f = 0);
    // Slots 6-8; a zero second or third id leaves its slot as it was.
    bool SetDisabledBitmaps(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Slots 9-11; a zero id empties its slot.
    void SetHoverBitmaps(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void SetMaskBitmap(std::uint32_t id);
    void SetMasked(bool masked) { m_masked = masked; }
    // 0, 1 or 2; another value, or the same, changes nothing.
    void SetState(int state);
    int GetState() const { return m_state; }
    bool IsHover() const { return m_hover; }
    // The largest width and height over the filled slots.
    QSize GetImageSize() const;

    // The slot drawn now (-1 when it is empty).
    virtual int SlotToDraw() const;
    const CXWBitmap* GetSlot(int slot) const { return m_slots[static_cast<std::size_t>(slot)]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A fast second click is another click, not a double click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void SetSlot(int slot, std::uint32_t id, bool& ok);

private:
    std::array<const CXWBitmap*, kSlotCount> m_slots{};
    const CXWBitmap* m_mask = nullptr;
    int m_state = 0;
    bool m_hover = false;
    bool m_masked = true;
};

// A check box drawn from the unchecked (0-2) and checked (3-5) slots of its state. A press flips the flag after the
// button's own handling, so the owner reads the new value when the click arrives.
class CXWCheckBox : public CXWButton {
public:
    explicit CXWCheckBox(QWidget* parent = nullptr) : CXWButton(parent) {}

    int GetChecked() const { return m_checked; }
    // The owner repaints after setting it.
    void SetChecked(int checked) { m_checked = checked; }

    int SlotToDraw() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_checked = 0;
};
