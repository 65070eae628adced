#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CLongChunkData;
class CMeasure;

// One piece of a spanning object: a measure chunk in each measure the object crosses ("slu~", "tie~", ...),
// built at run time from the object's anchors and never saved. The page layout places, draws and hit-tests the
// pieces; each is clipped to its measure's row. It points at its data object (not owned); the measure owns it,
// and it leaves its data object's list when it goes away. Its id as seen by operations is the data object's.
class CLongChunk : public CMeasureChunk {
public:
    static constexpr std::int32_t kNewPiecePosition = 0x7FFF;
    // Sub-index flags of the generic handles: which markers a drag moves and whether it sets the base pitch.
    static constexpr std::int32_t kMovesBegin = 1;
    static constexpr std::int32_t kMovesEnd = 2;
    static constexpr std::int32_t kSetsPitch = 4;
    static constexpr std::int32_t kBeginHandle = kMovesBegin | kSetsPitch;  // 5
    static constexpr std::int32_t kEndHandle = kMovesEnd | kSetsPitch;      // 6

    CLongChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data);
    ~CLongChunk() override;

    CLongChunkData* GetData() const { return m_data; }
    // Cuts the link to the data object (the data object is letting the piece go).
    void ReleaseData() { m_data = nullptr; }
    // The id of the data object, so that operations addressing a piece reach the spanning object; the piece's
    // own id without one.
    std::uint32_t GetDataId() const;
    std::uint32_t GetId() const override { return GetDataId(); }

    bool IsLongChunk() const override { return true; }
    bool IsHidden() const override;
    void SetHidden(bool hidden) override;
    int GetVoice() const override;
    bool IsFirstSegment() const;
    bool IsLastSegment() const;
    // The data object's vertical position word (0 without data).
    std::int32_t GetBasePitch() const;
    // Deleting a piece deletes the whole spanning object.
    bool DeleteWithUndo(COperationTransaction& transaction) override;

    // The generic handles on the base pitch: on the first piece one at the rectangle's left that drags the begin
    // marker, on the last piece one at its right that drags the end marker (a one-piece object gets both). Each
    // keeps the figure's overhang there as its offset (first reserved word).
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // A drag of a generic handle; x is the offset in the piece's measure. The row is known here only as that
    // measure, so a marker stays in its measure.
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    // Applies a drag by the handle's flags: the base pitch first, then the end marker, else the begin marker
    // (a missing one is skipped), each moved to x less the handle's offset inside the row's measures.
    void MoveAnchors(std::int32_t flags, std::int32_t x, std::int32_t y, const std::vector<CMeasure*>& row,
                     COperationTransaction& transaction);
    // Whether a tool applies to the piece: always on a hit handle (bit 0 of `extra`); in insertion mode (0x40) for
    // no tool or one of the kind's own; in the modes 0x100 and 0x100000 (and 0x400 for kinds that say so); with
    // no tool when both 0x10 and 0x10000 are set.
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    // Marking a piece marks the members of its object.
    bool IsSpanningSegment() const override { return true; }
    void SetMembersMarked(bool marked) override;

    // How far the figure reaches past the begin marker on the first piece, and past the end marker on the last
    // piece, for a staff spacing (the data's extensions); 0 on the other pieces.
    std::int32_t GetBeginAnchorOffset(std::int32_t spacing) const;
    std::int32_t GetAnchorOffset(std::int32_t spacing) const;
    // The length of the figure before this piece, less the begin overhang on a piece that is not the first; and
    // after it, plus the end overhang on a piece that is not the last.
    std::int32_t GetBeginPosition(std::int32_t spacing) const;
    std::int32_t GetEndPosition(std::int32_t spacing) const;

    // Pieces are never read nor written.
    void Read(CEnfReader&) override {}
    bool SaveRecord(CEnfWriter&, int) const override { return true; }

    // Where the piece starts and ends in its measure's row (page units from the system's left edge), and the
    // summed widths of the pieces before and after it; set by the kind's re-layout.
    std::int32_t GetBeginX() const { return m_beginX; }
    std::int32_t GetEndX() const { return m_endX; }
    void SetSpan(std::int32_t beginX, std::int32_t endX) { m_beginX = beginX; m_endX = endX; }
    std::int32_t GetLengthBefore() const { return m_lengthBefore; }
    std::int32_t GetLengthAfter() const { return m_lengthAfter; }
    void SetLengths(std::int32_t before, std::int32_t after) { m_lengthBefore = before; m_lengthAfter = after; }

protected:
    // The kind's own palette tools (the base: its tool id).
    virtual bool IsOwnTool(std::int32_t toolId) const { return toolId != 0 && toolId == GetToolId(); }
    // Kinds whose pieces also answer the mode 0x400 (crescendo lines, hairpins, slurs).
    virtual bool AcceptsMode400() const { return false; }

private:
    CLongChunkData* m_data;  // not owned: the staff owns it
    std::int32_t m_beginX = 0;
    std::int32_t m_endX = 0;
    std::int32_t m_lengthBefore = 0;
    std::int32_t m_lengthAfter = 0;
};
