#pragma once

#include <QColor>
#include <QLabel>
#include <QListWidget>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class CXWComboBox;
class CXWScrollBar;

// The face of a skinned drop-down: a static that shows the chosen item's text and opens the list when clicked.
class CXWStatic : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The list of the drop-down's pop-up: it follows the pointer (the item under it becomes selected) and tells the
// pop-up of a left press on an item before its own handling.
class CXWListBox : public QListWidget {
public:
    explicit CXWListBox(QWidget* parent = nullptr);
    std::function<void()> onPick;  // a left press on an item
    std::function<void()> onDismiss;  // Escape or a right press

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Where the pop-up of a drop-down stands: its rectangle in screen coordinates, the first item shown, and whether
// the scroll bar is needed.
struct TPopUpPlace {
    QRect rect;
    int topIndex = 0;
    bool scrollBar = false;
};

// The pop-up window of a drop-down: a plain list of the items and, with more than nine items, a skinned vertical
// scroll bar at its right. It is made when first needed and then only shown and hidden; hiding it without a pick
// (Escape, a right press, a click elsewhere) puts the list's selection back to what it was when it opened.
class CXWPopUnrollWnd : public QWidget {
public:
    static constexpr int kVisibleRows = 9;
    static constexpr int kScrollWidth = 11;

    explicit CXWPopUnrollWnd(CXWComboBox* owner);

    CXWListBox* GetList() const { return m_list; }
    CXWScrollBar* GetScroll() const { return m_scroll; }
    int GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);
    int GetSavedSel() const { return m_savedSel; }
    // Places the pop-up by the drop-down's screen rectangle and shows it.
    void Open();
    // A pick of the list's selection: the drop-down takes it and tells its parent.
    void Pick();

    // Where a pop-up of `count` items with `selection` chosen stands for a drop-down at `face` (screen
    // coordinates), kept inside `workArea`.
    static TPopUpPlace Place(const QRect& face, int count, int selection, int itemHeight, const QRect& workArea);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnScroll(int code, int position);

    CXWComboBox* m_owner;  // not owned: the drop-down owns the pop-up
    CXWListBox* m_list;
    CXWScrollBar* m_scroll;
    int m_itemHeight = 14;
    int m_savedSel = -1;
};

// A skinned drop-down list of the console: a face showing the current item's text and, when clicked, a pop-up
// with the items. It offers the item interface of a standard combo box (texts with 32-bit item data and a
// current selection) and tells its owner of every pick, the current item included. It can take the place of a
// dialog's combo box, taking over its items, rectangle and id; the replaced box keeps half the id.
class CXWComboBox : public QWidget {
public:
    using TSelectSink = std::function<void(CXWComboBox& box)>;

    explicit CXWComboBox(QWidget* parent = nullptr);
    ~CXWComboBox() override;

    // A new drop-down at `rect` in `parent` under the id; `sorted` keeps the items in text order.
    bool Create(const QRect& rect, QWidget* parent, int id, bool sorted = false);
    // Takes the place of the combo box: its rectangle, font and items; the box is hidden under half its id.
    bool CreateReplacing(QComboBox* box);

    int AddString(const QString& text);
    void SetItemData(int index, std::int32_t value);
    std::int32_t GetItemData(int index) const;
    int GetCount() const;
    int GetCurSel() const;
    // Selects the item and shows its text; -1 (or an index out of range) clears the selection and keeps the face.
    int SetCurSel(int index);
    void ResetContent();
    // With index -1 the drop-down's height; otherwise the items' height.
    int SetItemHeight(int index, int height);
    // 2 right-aligned, 6 centred, anything else left-aligned.
    void SetAlign(int code);
    void CopyItemsFrom(const QComboBox& box);
    void SetFaceBrush(const QColor& colour);
    void SetSelectSink(TSelectSink sink) { m_sink = std::move(sink); }
    int GetId() const { return m_id; }
    QString GetFaceText() const { return m_face->text(); }
    // The pop-up, made (and filled with the items) on first use: a console of many rows opens few of its lists.
    CXWPopUnrollWnd* GetPopUp() const;
    CXWStatic* GetFace() const { return m_face; }

    // The pop-up's pick: selects the item and tells the owner.
    void OnPicked(int index);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TItem {
        QString text;
        std::int32_t data = 0;
    };
    // Puts the items and the selection into the pop-up's list when there is one.
    void FillPopUpList() const;
    // Puts item `index` into the pop-up's list at the same place (the pop-up exists).
    void InsertPopUpItem(int index) const;

    int m_id = 0;
    bool m_sorted = false;
    CXWStatic* m_face;
    mutable CXWPopUnrollWnd* m_popup;  // a window of its own, deleted with the drop-down; made on first use
    std::vector<TItem> m_items;
    int m_current = -1;
    int m_itemHeight = 0;  // 0: the pop-up's own
    TSelectSink m_sink;
};
