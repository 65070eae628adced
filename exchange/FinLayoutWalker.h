#pragma once

#include <cstdint>
#include <vector>

class CChunk;
class CMeasure;
class CPageStaff;
class CPageSystem;
class CPart;
class CScore;
class CScorePage;

// A rectangle on a NIFF page, in absolute units (1/300 inch).
struct TFinRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
};

// One object of a page staff as the NIFF exporter meets it, with its geometry in absolute units: x values from the
// left edge of the staff's first measure, y values downward from the staff's top line.
struct CFinItem {
    struct TPoint {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    std::uint32_t type = 0;         // the object's type tag ("brln", "vert", "stem", ...)
    CChunk* object = nullptr;       // not owned
    CMeasure* measure = nullptr;    // not owned: the measure the object was found in
    std::int32_t x = 0;             // barlines: the horizontal position of the barline
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool hasRect = false;           // the layout gave the object a rectangle on this staff
    TPoint points[4];               // slurs: start, two control points, end
    bool begin = false;             // barlines: the begin barline of the staff's first measure

    std::int32_t CentreX() const { return (left + right) / 2; }
    std::int32_t CentreY() const { return (top + bottom) / 2; }
};

// The layout walker of the NIFF exporter: cursors over a score part's pages, page systems and page staves, the
// rectangles of visible staves on their pages, and the flat list of the objects of one page staff in layout
// order with their geometry. Lengths of the layout (page units, 9144 per inch) become absolute units with
// n × 300 / 9144. It reads the part's page tree (laying the part out when it has no pages yet) and rebuilds the
// layout rectangles of each page system it selects.
class CFinLayoutWalker {
public:
    // Page units to absolute units (1/300 inch), integer division.
    static std::int32_t ToAbs(std::int64_t pageUnits) { return static_cast<std::int32_t>(pageUnits * 300 / 9144); }

    void Attach(CScore* score) { m_score = score; SelectPart(-1); }

    bool SelectPart(int index);
    bool SelectPage(int index);
    bool SelectSystem(int index);
    bool SelectStaff(int index);

    CPart* GetPart() const { return m_part; }
    CScorePage* GetPage() const { return m_page; }
    CPageSystem* GetSystem() const { return m_system; }
    CPageStaff* GetStaff() const { return m_staff; }
    int GetPageCount() const;
    int GetSystemCount() const;
    int GetVisibleStaffCount() const;
    int GetStaffIndex() const { return m_staffIndex; }

    // Staff number within the score part of visible staff `n` of the current page system.
    int GetStaffNumber(int n) const;
    // Rectangle of visible staff `n` of the current page system on its page.
    TFinRect GetStaffRect(int n) const;
    // Space below visible staff `n`: its space below plus the next staff row's space above (the next page
    // system's first staff row for the last staff); nothing more when there is no next row.
    std::int32_t GetStaffGap(int n) const;
    // Union of the first and last staff rectangles of the current page system.
    TFinRect GetSystemRect() const;

    // The objects of the current page staff in layout order.
    const std::vector<CFinItem>& GetItems() const { return m_items; }
    // Index of the next item of `type` after `index`; -1 when none.
    int FindNext(std::uint32_t type, std::size_t index) const;
    // Index of `object` in the list; -1 when absent.
    int IndexOf(const CChunk* object) const;

private:
    void CollectItems();
    void AddItem(std::uint32_t type, CChunk* object, CMeasure* measure, std::int32_t measureX);
    void AddVoices(CChunk* event, CMeasure* measure, std::int32_t measureX);
    void AddBarline(CChunk* barline, CMeasure* measure, std::int32_t x, bool begin);
    // The start, control and end points of a slur's curve for its marker item.
    void SetCurvePoints(CFinItem& item, std::int32_t measureX) const;
    // The layout rectangles of `object` on the current staff: x in page units from the row's origin, y in page
    // units below the top line; false when it has none.
    bool RectOf(const CChunk* object, std::int32_t& left, std::int32_t& top, std::int32_t& right,
                std::int32_t& bottom) const;
    std::int32_t WordToY(std::int32_t word) const;

    CScore* m_score = nullptr;       // not owned
    CPart* m_part = nullptr;         // not owned
    CScorePage* m_page = nullptr;    // not owned
    CPageSystem* m_system = nullptr; // not owned
    CPageStaff* m_staff = nullptr;   // not owned
    int m_staffIndex = -1;
    std::vector<CFinItem> m_items;
};
