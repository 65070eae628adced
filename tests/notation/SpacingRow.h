#pragma once

#include <cstdint>

#include "render/LayoutRect.h"

namespace notationtest {

// A staff row that only answers its line spacing (and stands for itself): enough for pieces to lay out and draw.
class SpacingRow : public ILayoutRow {
public:
    explicit SpacingRow(std::int32_t spacing = 360) : m_spacing(spacing) {}
    const CPageStaff* GetPainterKey() const override { return nullptr; }
    void RemoveRect(std::int32_t) override {}
    void RemoveHandle(std::int32_t) override {}
    std::int32_t GetLineSpacing() const override { return m_spacing; }
    bool IsHidden() const override { return false; }
    std::int32_t GetOriginX() const override { return 0; }
    bool GetOffsetInMeasure(const ILayoutChunk&, std::int32_t, std::int32_t&) const override { return false; }
    bool HitTestMeasure(std::int32_t, std::int32_t&) const override { return false; }
    void DragSelectedHandles(const CEditHandle&, std::int32_t, std::int32_t, COperationTransaction*) override {}

private:
    std::int32_t m_spacing;
};

}  // namespace notationtest
