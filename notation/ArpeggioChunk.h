#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include "score/Chunk.h"

class CMidiArpeggio;
class CNoteChunk;
class CVerticalEventChunk;

// The wavy line before the chord of a vertical event (tag "arpg"), over a range of staff positions. Arpeggios of
// one column on several staves are linked above and below into a chain that is drawn as one line and played as
// one arpeggio. The vertical event owns it; it owns its MIDI twin; its neighbours in the chain are not owned.
class CArpeggioChunk : public CChunk {
public:
    static constexpr std::int32_t kToolId = 16556;
    static constexpr std::uint8_t kDownwards = 1;
    static constexpr std::uint8_t kDefaultSpread = 32;

    CArpeggioChunk(std::uint32_t id, std::uint8_t direction);
    ~CArpeggioChunk() override;

    std::uint8_t GetDirection() const { return m_direction; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetBottom() const { return m_bottom; }
    std::uint8_t GetSpread() const { return m_spread; }
    CArpeggioChunk* GetAbove() const { return m_above; }
    CArpeggioChunk* GetBelow() const { return m_below; }
    CVerticalEventChunk* GetEvent() const { return m_event; }
    CMidiArpeggio* GetMidiArpeggio() const { return m_midi.get(); }

    // The event takes the arpeggio (which must belong to nothing yet) and the MIDI twin is recomputed.
    void SetOwner(CVerticalEventChunk* event);
    // Leaves the event; deleted when asked, else the caller owns it from now on.
    void DetachFromEvent(bool del);
    void SetRange(std::int32_t top, std::int32_t bottom);
    // Whether a note at staff position `p` of the event lies in the range; the range is open upward when an
    // arpeggio of the chain lies above, downward when one lies below.
    bool Covers(std::int32_t p) const;
    // Stores the spread on the whole chain and rebuilds the timing.
    void SetSpread(std::uint8_t spread);
    // With `bothSides` the neighbour's link back is kept in step (and the old neighbour's cleared).
    void SetLinkBelow(CArpeggioChunk* below, bool bothSides);
    void SetLinkAbove(CArpeggioChunk* above, bool bothSides);
    // Gives the MIDI twin the MIDI notes of the event inside the range (see the source) and its timing.
    void RecomputeMidi();

    void SetSpreadWithUndo(COperationTransaction& transaction, std::uint8_t spread);
    void SetRangeWithUndo(COperationTransaction& transaction, std::int32_t top, std::int32_t bottom);
    // Links `below` under this arpeggio; fails (nothing recorded) across parts or systems.
    bool ConnectWithUndo(COperationTransaction& transaction, CArpeggioChunk* below);
    // Unlinks the pair formed with the neighbour; nothing when it is not a neighbour.
    void DisconnectWithUndo(COperationTransaction& transaction, CArpeggioChunk* neighbour);

    // The top and bottom members of the chain.
    const CArpeggioChunk* GetChainTop() const;
    const CArpeggioChunk* GetChainBottom() const;
    // The highest note of the chain's top event, the lowest of its bottom event; null when there are none.
    CNoteChunk* GetHighestNote() const;
    CNoteChunk* GetLowestNote() const;
    // The largest left extent of the owning events (+ 2) over this member and, as asked, the chain above and below.
    std::int32_t GetChainLeftExtent(bool up, bool down) const;
    // Whether the events of the chain's other members (above with `up`, below with `down`) keep their spacing
    // from their neighbours at `position`; this member's own event is tested too unless both directions are asked.
    bool ChainAcceptsPosition(std::int32_t position, bool up, bool down) const;
    // This member's event moves with its visiting events, then the members above (with `up`) and below (with
    // `down`) the same way.
    void MoveChainWithUndo(COperationTransaction& transaction, std::int32_t position, bool up, bool down);

    void Select() override;
    void Deselect() override;
    void Read(CEnfReader& reader) override;
    void Link(CScoreObject* object) override;
    void PrepareLinks() override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // A top handle moves the top (and the bottom down with it), a bottom handle the bottom.
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // The chain is drawn once, by its bottom member.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Delete arpeggio": range and spread recorded, the whole chain unlinked and deleted.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return kToolId; }
    // The rectangle left of the event's x (called by the event's layout); answers its right edge.
    std::int32_t BuildLayout(const CLayoutContext& context, std::int32_t x);
    // A copy on the new event with range and spread; linked to the copies of its neighbours already pasted.
    void PasteOnto(CVerticalEventChunk* event, COperationTransaction& transaction, CPasteMap& map);

private:
    std::uint8_t m_direction;
    std::uint8_t m_spread = kDefaultSpread;
    std::int32_t m_top = INT_MAX;
    std::int32_t m_bottom = 0;
    CArpeggioChunk* m_above = nullptr;        // not owned: a member of the chain on another staff
    CArpeggioChunk* m_below = nullptr;        // not owned
    CVerticalEventChunk* m_event = nullptr;   // not owned: the owner
    std::unique_ptr<CMidiArpeggio> m_midi;
};

// Records a new arpeggio on the event (step of the caller) and answers it; null when it could not be made.
CArpeggioChunk* CreateArpeggioWithUndo(COperationTransaction& transaction, CVerticalEventChunk* event,
                                       std::uint8_t direction);
