#pragma once

#include <cstdint>

#include "score/Chunk.h"

class CLongChunkData;

// One piece of a spanning object: a measure chunk in each measure the object crosses ("slu~", "tie~", ...),
// built at run time from the object's anchors and never saved. The page layout places, draws and hit-tests the
// pieces; each is clipped to its measure's row. It points at its data object (not owned); the measure owns it,
// and it leaves its data object's list when it goes away. Its id as seen by operations is the data object's.
class CLongChunk : public CMeasureChunk {
public:
    static constexpr std::int32_t kNewPiecePosition = 0x7FFF;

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

private:
    CLongChunkData* m_data;  // not owned: the staff owns it
    std::int32_t m_beginX = 0;
    std::int32_t m_endX = 0;
    std::int32_t m_lengthBefore = 0;
    std::int32_t m_lengthAfter = 0;
};
