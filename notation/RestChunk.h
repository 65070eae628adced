#pragma once

#include <cstdint>

#include "notation/DurationChunk.h"

// A rest in one voice slot of a vertical event. Its duration, dots, voice, fermata and record header are the
// duration object's; the rest adds its vertical position (staff flag and step code of its reference line), its
// size by duration code, its drawing, rectangles, drag handle, palette answers and its delete and paste rules.
// The event owns it through its voice slot.
class CRestChunk : public CDurationChunk {
public:
    static constexpr std::int32_t kDefaultPosition = 0x88004;  // own staff, middle line
    // Rectangle kinds of the fermata above and below.
    static constexpr std::uint32_t kMarksAbove = 0x200;
    static constexpr std::uint32_t kMarksBelow = 0x400;

    CRestChunk(std::uint32_t id, std::int32_t code = 4, std::int32_t dots = 0);

    std::int32_t GetVerticalPosition() const { return m_position; }
    // Stores the word and lets the event lay out its columns again.
    void SetVerticalPosition(std::int32_t word);
    // COpRestBasePitch; consecutive changes of one rest fold together.
    void SetVerticalPositionWithUndo(COperationTransaction& transaction, std::int32_t word);
    // Width in quarters of a head width, and the top and bottom steps relative to the position, by code.
    std::int32_t GetWidthByCode() const;
    std::int32_t GetTopWord() const;
    std::int32_t GetBottomWord() const;
    // The steps (with staff flag) and x offset of the dot row: p + 1 up to sixteenths, p + 3 shorter; the
    // offset from the rest's right edge by code.
    std::int32_t GetDotStep() const;
    static std::int32_t DotOffset(std::int32_t code, std::int32_t spacing);

    std::int32_t GetLowestWord() const override { return m_position; }
    std::int32_t GetHighestWord() const override { return m_position; }
    // Moves the rest by `steps` on its own staff; the staves are not used.
    void ShiftWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves) override;
    std::uint32_t PasteCopy(CVerticalEventChunk* event, int slot, COperationTransaction& transaction,
                            CPasteMap& map) override;
    void BuildLayout(const CLayoutContext& context) override;

    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Delete rest" (or "Delete articulation" for the fermata's rectangle).
    using CDurationChunk::DeleteWithUndo;
    bool DeleteWithUndo(COperationTransaction& transaction, const CLayoutRect* rect) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return GetToolId(nullptr); }
    std::int32_t GetToolId(const CLayoutRect* rect) const;
    std::int32_t GetFirstPartToolId(const CLayoutRect* rect) const override;

private:
    std::int32_t m_position = kDefaultPosition;
};
