#pragma once

#include <cstdint>

#include "notation/DynamicsChunkData.h"
#include "notation/SharedSelectionChunk.h"

class CMeasure;

// A hairpin ("dyn-"): the wedge of a crescendo (closed at its begin marker) or decrescendo (open there). It is a
// dynamics change like the written line, with the opening of the wedge (half its height at the open end, in
// vertical position word units) and the summed width of its pieces. Held by its staff's list; its pieces ("dyn~")
// live in the measures it crosses, and together draw one wedge.
class CHairpinChunkData : public CDynamicsChunkData {
public:
    // Nineteen steps above the bottom line of the own staff.
    static constexpr std::int32_t kDefaultBasePitch = 0x8801300;
    // One staff space.
    static constexpr std::int32_t kDefaultOpening = 512;
    // The smallest opening a drag leaves.
    static constexpr std::int32_t kMinimumDraggedOpening = 128;

    CHairpinChunkData(std::uint32_t id, std::int32_t kind);

    std::int32_t GetOpening() const { return m_opening; }
    void SetOpening(std::int32_t opening) { m_opening = opening; }
    // The opening is the main value (property 0), changed with undo through SetMainValueWithUndo.
    bool HasMainValue() const override { return true; }
    std::int32_t GetMainValue() const override { return m_opening; }
    void SetMainValue(std::int32_t opening) override { m_opening = opening; }
    // Base pitch, opening, voice and both velocities.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;
    // The words of the wedge's open ends: the base pitch plus and minus the opening.
    std::int32_t GetUpperWord() const { return CSharedSelectionChunk::OffsetWord(GetBasePitch(), m_opening); }
    std::int32_t GetLowerWord() const
    {
        return CSharedSelectionChunk::OffsetWord(GetBasePitch(), -static_cast<std::int64_t>(m_opening));
    }
    // The opening that dragging an open end to the position word `y` gives: its distance from the base pitch,
    // at least 128.
    std::int32_t OpeningForDrag(std::int32_t y) const;
    // The summed width of the pieces, at least 1; set by every re-layout.
    std::int32_t GetTotalLength() const { return m_totalLength; }

    void RelayoutSegments() override;

    // The written line's body followed by the opening (4 bytes).
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // After the markers: both velocities, the base pitch, the opening and shown.
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;

private:
    std::int32_t m_opening = kDefaultOpening;
    std::int32_t m_totalLength = 1;
};

// One piece of a hairpin in one measure ("dyn~"; the class name is spelled so): its rectangle spans the wedge's
// height over the piece. The first piece carries the handles of the wedge's start, the last those of its end.
class CHarpinChunk : public CSharedSelectionChunk {
public:
    // Handle sub-indexes are flags: the marker the handle moves and the base pitch (CLongChunk), and these.
    static constexpr std::int32_t kSetsOpening = 8;
    static constexpr std::int32_t kUpperLine = 16;
    static constexpr std::int32_t kLowerLine = 32;
    // The handle kind of every hairpin handle.
    static constexpr std::int32_t kHandleKind = 3;

    CHarpinChunk(std::uint32_t id, CHairpinChunkData* data);

    CHairpinChunkData* GetWedge() const { return static_cast<CHairpinChunkData*>(GetData()); }
    std::int32_t GetToolId() const override;
    void BuildLayout(const CLayoutContext& context) override;
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // A drag of an open end sets the opening (OpeningForDrag) and moves its marker; a drag of the point moves
    // its marker and the whole wedge vertically. x is the offset in the piece's measure.
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;

protected:
    // The crescendo and decrescendo hairpin tools; the mode 0x400 too.
    bool IsOwnTool(std::int32_t toolId) const override;
    bool AcceptsMode400() const override { return true; }
};

// Creates a crescendo (kind 1) or decrescendo (kind 2) hairpin from (begin measure, position) to (end measure,
// position) in the begin measure's staff with undo. Answers the new object, null when it could not be made.
CHairpinChunkData* CreateHairpinData(COperationTransaction& transaction, CMeasure* beginMeasure,
                                     std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                     std::int32_t kind);
