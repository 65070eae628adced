#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ObjectArena.h"
#include "notation/LongChunk.h"

class CBeamChunkData;
class CStemChunk;

// One segment of a beam ("bea~"): the part of the beam line inside one measure, with the member stems of that
// measure and its level table, which says how many bands reach left and right of each stem. Built at run time by
// its beam and never saved; the measure owns it, the beam and the stems point at it.
class CBeamChunk : public CLongChunk {
public:
    // One entry of the level table: a stem's x in its measure and its beam levels (duration code - 4) toward the
    // left and right neighbours and of its own, and whether its partial levels point left.
    struct TLevels {
        std::int32_t x = 0;
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t own = 0;
        bool stubLeft = false;
        bool operator==(const TLevels&) const = default;
    };
    // Handle codes: the start word at the first segment, the end word at the last.
    static constexpr std::int32_t kStartHandle = 0;
    static constexpr std::int32_t kEndHandle = 1;

    CBeamChunk(std::uint32_t id, CBeamChunkData* data);
    // Clears the segment link of its stems.
    ~CBeamChunk() override;

    CBeamChunkData* GetBeam() const;
    const TArenaVector<CStemChunk*>& GetStems() const { return m_stems; }
    void AddSegmentStem(CStemChunk* stem);
    void RemoveSegmentStem(CStemChunk* stem);
    void ClearSegmentStems();
    // Room for `count` stems, taken once before they are added.
    void ReserveSegmentStems(std::size_t count) { m_stems.reserve(count); }
    // The level table: entry 0 the nearest member before the segment, 1..n its stems, n + 1 the nearest after.
    const TArenaVector<TLevels>& GetLevels() const { return m_levels; }
    // `stemX`, when given, holds the x of each of the segment's stems as GetStemX answers now (the beam's layout has
    // just read them); otherwise each stem is asked.
    void BuildLevels(const CStemChunk* before, const CStemChunk* after, const std::int32_t* stemX = nullptr);

    std::int32_t GetToolId() const override { return 0; }
    // One rectangle across the segment's span at a fixed height.
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;

private:
    // Both filled for every beam a load builds: their room from the load's arena (see TArenaVector).
    TArenaVector<CStemChunk*> m_stems;  // not owned: their events own them
    TArenaVector<TLevels> m_levels;
};
