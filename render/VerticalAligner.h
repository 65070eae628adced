#pragma once

#include <cstdint>
#include <vector>

class CMeasure;
class COperationTransaction;
class CSystem;
class CVerticalEventChunk;

// One onset time of a measure column with the room its events need on either side (position units, 1/32768 of
// the column's usable width), the position the aligner gives it, and the old position of its event on every
// staff (kNoPosition where a staff has none at this onset).
struct CAlignColumn {
    static constexpr std::int32_t kNoPosition = static_cast<std::int32_t>(0x80000000u);

    std::int32_t onset = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t position = 0;
    std::vector<std::int32_t> oldPositions;
};

// Makes the events of one measure column that sound together stand one above the other on all its staves, and
// spaces them by their onsets: every onset gets a fixed width for what its events need plus a share of the free
// width proportional to the onset. Vertical events move to their onset's position; every other chunk moves by
// interpolation between the old and new positions of the events of its staff. Everything moves with undo in the
// caller's transaction. Measures on ossia staves take no part. Lives for one relayout of the column (not owned
// by anything; the column and the transaction are the caller's).
class CVerticalAligner {
public:
    // The most passes over a measure's events while one of them still moves.
    static constexpr int kMaxPasses = 10;

    CVerticalAligner(CSystem* system, COperationTransaction& transaction);

    // What an event's voices need, in quarters of a head width: how far their accidentals reach left of the
    // event's x, and how far their heads, flags or rests reach right of it.
    static void EventExtents(const CVerticalEventChunk& event, std::int32_t& accidentals, std::int32_t& width);

    void Run();
    void CollectColumns();
    void CollectMeasure(CMeasure* measure, int staff);
    void AddEvent(std::int32_t onset, std::int32_t left, std::int32_t right, int staff, std::int32_t position);
    // Gives every onset its position; false when the fixed widths leave no free width or the column has no
    // length.
    bool ComputePositions();
    void Apply();
    // The new place of a chunk of `staff` that stood at `position`.
    std::int32_t MapPosition(int staff, std::int32_t position) const;
    const std::vector<CAlignColumn>& GetColumns() const { return m_columns; }

private:
    void AlignEvents(CMeasure* measure);
    void MoveOtherChunks(CMeasure* measure, int staff);
    void CentreWholeRest(CMeasure* measure);
    const CAlignColumn* FindColumn(std::int32_t onset) const;

    std::vector<CAlignColumn> m_columns;
    CSystem* m_system;                     // not owned
    COperationTransaction& m_transaction;  // not owned
};
