#pragma once

// The page layout tree of a part, as pagination builds it: pages (CScorePage) holding rows of music
// (CPageSystem), each row holding one or more consecutive columns (CSystem) side by side and one staff row
// (CPageStaff) per shown staff. The part owns its pages, each page its rows, each row its staff rows; rows only
// point to the columns, which the part's system manager owns.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/PageLayout.h"

class CPart;
class CScorePainter;
class IPageEditor;
class QImage;
class QSize;
class QRect;

// One page of a part: a copy of its page format, its index in the part, the rows placed on it from the top, and
// on the first page the room reserved for the title and composer lines.
class CScorePage {
public:
    static constexpr std::int32_t kTitleHeight = 4572;     // half an inch
    static constexpr std::int32_t kComposerHeight = 3048;  // a third of an inch
    // Document options of the page number: which pages, alignment, edge.
    static constexpr std::int32_t kNumberPagesOption = 8244;
    static constexpr std::int32_t kNumberAlignOption = 8245;
    static constexpr std::int32_t kNumberEdgeOption = 8246;
    // Application option: show the margins.
    static constexpr std::int32_t kShowMarginsOption = 66;

    CScorePage(const CPageLayout& layout, int index, CPart* part);
    ~CScorePage();
    CScorePage(const CScorePage&) = delete;
    CScorePage& operator=(const CScorePage&) = delete;

    const CPageLayout& GetLayout() const { return m_layout; }
    int GetIndex() const { return m_index; }
    CPart* GetPart() const { return m_part; }
    std::int32_t GetPrintableWidth() const;
    std::int32_t GetPrintableHeight() const;
    std::int32_t GetUsedHeight() const { return m_usedHeight; }
    std::int32_t GetWidth() const { return m_layout.width; }
    std::int32_t GetHeight() const { return m_layout.height; }
    int GetPainterIndex() const { return m_painterIndex; }

    // Places a filled row on the page or refuses it (false, the caller keeps it). On success the page owns it.
    bool AddSystem(std::unique_ptr<CPageSystem>& row);
    // The single-page layout: the page becomes as high as its first row with the title blocks and margins.
    void FitHeightToFirstSystem();
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CPageSystem* GetRow(int i) const;
    std::int32_t GetSystemTop(const CPageSystem* row) const;
    int IndexOfSystem(const CPageSystem* row) const;
    bool IsFirstSystem(const CPageSystem* row) const;
    bool IsLastSystem(const CPageSystem* row) const;
    CPageSystem* GetPrevSystem(const CPageSystem* row, bool acrossPages) const;
    CPageSystem* GetNextSystem(const CPageSystem* row, bool acrossPages) const;
    CScorePage* GetNextPage() const;
    bool IsFirstPage() const;

    void SetTitleHeight(std::int32_t height) { m_titleHeight = height; }
    void SetComposerHeight(std::int32_t height) { m_composerHeight = height; }
    std::int32_t GetTitleHeight() const { return m_titleHeight; }
    std::int32_t GetComposerHeight() const { return m_composerHeight; }
    // The page number's text and alignment by the document options: empty when this page shows none; the
    // alignment -1 left, 0 centre, 1 right.
    std::string GetPageNumberText(int* alignment, bool* atTop) const;
    // The title line as drawn: the score's title, with " - " and the part name when the score has several parts.
    std::string GetTitleText() const;

    bool GetPageImageInfo(std::string* fileName, std::uint16_t* page) const;
    void PlaceOnPainter(CScorePainter& painter);
    void UpdateStaffGeometry(CScorePainter& painter);
    void RelayoutSystems();
    bool HitTest(const CHitPoint& point, CScorePainter& painter, CPageStaff** staff, CPageSystem** row);
    bool FindNearest(const CHitPoint& point, CScorePainter& painter, CPageStaff** staff, CPageSystem** row);
    void Draw(CScorePainter& painter, IPageEditor* editor, const QRect* clip);

private:
    CPageLayout m_layout;
    std::vector<std::unique_ptr<CPageSystem>> m_rows;
    std::int32_t m_usedHeight = 0;
    int m_index = 0;
    int m_painterIndex = -1;
    CPart* m_part = nullptr;  // not owned: the owner
    std::int32_t m_titleHeight = 0;
    std::int32_t m_composerHeight = 0;
};

// For a part whose pages show their scanned images: the page sheet in the image-page colour and the image on it.
void DrawPageBitmap(const CScorePage* key, CScorePainter& painter, const QImage* bitmap, const QRect& clip);

// The page drawn alone, as printing draws it, by `painter` at its zoom onto a white picture of `size` (the page's
// own size at that zoom when `size` is empty): the page placed at the picture's origin, one page per picture.
QImage DrawPagePicture(CScorePainter& painter, CScorePage& page, const QSize& size);
