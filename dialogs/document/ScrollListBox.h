#pragma once

#include <vector>

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>

class QFontMetrics;

// The table of the score-document dialogs: rows of tab-separated texts shown in columns whose edges come from
// tab stops in dialog units. Every row and every column carries a text colour and an enabled flag; style bits
// decide how they combine, a column gap keeps a column's text short of the next one, and one column may show a
// black dot instead of text. Every scroll, key, selection change and click is reported, so that the dialog can
// keep the check boxes and cell editors beside the list in line with the rows shown.
class CScrollListBox : public QTableWidget {
    Q_OBJECT

public:
    // Style bits.
    enum : int {
        kRowColourWins = 0x01,      // a row colour that differs from its column's colour wins
        kRowOrColumnEnables = 0x02, // a cell is enabled when its row or its column is (otherwise both must be)
        kDisabledUnselected = 0x04, // a selected row whose enabled flag is clear is drawn unselected
        kKeepTextColour = 0x08,     // selected rows keep their normal text colour
        kShortenText = 0x10,        // text wider than its column is shortened with "..."
        kNoRepaint = 0x10000        // SetStyleFlags only stores
    };
    // System colour indices of the background.
    enum : int { kWindowColour = 5, kButtonFaceColour = 15 };

    explicit CScrollListBox(QWidget* parent = nullptr);

    // Tab stops in dialog units, converted with the font of `dialog`; the list gets one column more than stops,
    // each column enabled and in the window-text colour.
    void SetTabStops(const std::vector<int>& dialogUnits, const QWidget* dialog);
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    // The table as the score-document dialogs use it: emptied, the tab stops, a row colour that differs winning,
    // selected disabled rows drawn unselected, long texts shortened, on the button-face colour, a gap of 6 pixels
    // before each column and the dot in `markColumn` (-1 none).
    void SetUpDocumentTable(const std::vector<int>& dialogUnits, const QWidget* dialog, int markColumn);
    const std::vector<int>& GetTabPixels() const { return m_tabs; }

    void SetStyleFlags(int flags);
    int GetStyleFlags() const { return m_style; }
    void SetBackColorIndex(int index);
    QColor GetBackColor() const;
    // The previous gap, or -1 (nothing changed) for a negative gap.
    int SetColumnGap(int pixels);
    int GetColumnGap() const { return m_gap; }
    void SetMarkColumn(int column) { m_markColumn = column; viewport()->update(); }
    int GetMarkColumn() const { return m_markColumn; }
    // -1 for a column outside the list.
    int SetColumnEnabled(int column, bool enabled);
    int SetColumnColor(int column, QColor colour);

    // Rows, as a list box keeps them: each row's text split at tabs into the cells, with its own colour and
    // enabled flag.
    int AddString(const QString& text);
    int InsertString(int row, const QString& text);
    int DeleteString(int row);
    void ResetContent();
    // Replaces a row's text keeping its colour, enabled flag and the selection; -1 when there is no such row.
    int ReplaceString(int row, const QString& text);
    QString GetText(int row) const;
    int GetCount() const { return rowCount(); }
    int SetItemColor(int row, QColor colour);
    int SetItemEnabled(int row, bool enabled);
    // The row's enabled flag, -1 when there is no such row.
    int IsItemEnabled(int row) const;

    int GetCurSel() const;
    void SetCurSel(int row);
    // The first row shown, and scrolling so that `row` is the first shown.
    int GetTopIndex() const;
    void SetTopIndex(int row);
    // The rectangle of a row's cell, in the list's viewport coordinates (column tab count reaches to the right
    // edge); and the column under an x of the viewport, -1 outside every column.
    QRect CellRect(int row, int column) const;
    int ColumnAt(int x) const;

    // What drawing a cell takes from the list's state: whether the row is drawn highlighted, the colour of the
    // text (an invalid colour: the disabled grey) and the background.
    struct TCellLook {
        bool highlighted = false;
        bool grey = false;
        QColor text;
    };
    TCellLook LookOf(int row, int column, bool selected) const;
    // A text cut to a width as the list cuts it: kept when it fits; otherwise the longest prefix that still fits
    // followed by "...", or "..." alone when not even the first character does; empty for no width.
    static QString ShortenText(const QString& text, int width, const QFontMetrics& metrics);

Q_SIGNALS:
    // The rows shown may have moved (a scroll, a key, a selection change).
    void Scrolled();
    // A press of the left button on a row: the point in the list's viewport.
    void RowClicked(int row, QPoint point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class CScrollListDelegate;
    struct TRecord {
        QColor colour;
        bool enabled = true;
    };
    struct TColumn {
        QColor colour;
        bool enabled = true;
    };
    void FillRow(int row, const QString& text);
    void LayoutColumns();
    QColor WindowText() const;

    std::vector<int> m_tabs;  // pixels
    std::vector<TColumn> m_columns;
    std::vector<TRecord> m_records;
    int m_style = 0;
    int m_backIndex = kWindowColour;
    int m_gap = 0;
    int m_markColumn = -1;
};

// Paints one cell of a CScrollListBox by the list's rules (colours, gap, dot, shortening).
class CScrollListDelegate : public QStyledItemDelegate {
public:
    explicit CScrollListDelegate(CScrollListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CScrollListBox* m_list;  // not owned: the parent
};
