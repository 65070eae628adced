/*
 * Keeps an arpeggio on one vertical event and links it to neighbours above and below, so that a
 * chain spanning several staves behaves as one sign. The top member plays the notes of the whole
 * chain, and the bottom member draws it. Selection, spread and deletion pass from neighbour to
 * neighbour, each relying on a state change made beforehand to stop the recursion. The event owns
 * the arpeggio, while the links between members are plain pointers that the destructor clears.
 * Changes with undo are recorded as operations, and the direct setters refresh the MIDI side.
 */
#include "notation/ArpeggioChunk.h"

#include <algorithm>
#include <memory>

#include "midi/MidiArpeggio.h"
#include "midi/MidiEvent.h"
#include "notation/NoteChunk.h"
#include "notation/PaletteAnswers.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/ScorePainter.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ArpeggioOperations.h"
#include "undo/OperationTransaction.h"

namespace {

// A range word as a row coordinate (256 per step). A new arpeggio spans the whole range (its top is the largest
// word): the product is taken in 64 bits and kept within a bound that leaves the rectangle arithmetic of the
// layout (widening by one, differences) room in 32 bits; the words of every staff stay below it.
std::int32_t RowWord(std::int64_t word)
{
    constexpr std::int64_t kBound = std::int64_t{1} << 30;
    // Word 3 becomes 768. From word 4194304 upward the product reaches the bound of 1073741824 and
    // stays there, so the largest 32-bit word gives that value too.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(word * 256, -kBound, kBound));
}

}  // namespace

namespace {
constexpr std::int32_t kDeleteArpeggioStep = 44119;
constexpr std::uint32_t kArpeggioTag = MakeTag("arpg");
constexpr std::uint32_t kEventTag = MakeTag("vert");
constexpr std::size_t kEventRow = 0;
constexpr std::size_t kNeighbourRow = 2;

// Calls `fn` for every note of every stem of the event.
template <class Fn>
void ForEachNote(const CVerticalEventChunk* event, Fn fn)
{
    if (!event)
        return;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        // Empty slots and chunks that are not stems, such as rests, fail the cast and are skipped.
        if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot))) {
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                fn(stem->GetNote(n));
        }
    }
}
// The arpeggio with the id on an event of the column, or null.
CArpeggioChunk* FindArpeggioInColumn(const CSystem* column, std::uint32_t id)
{
    if (!column)
        return nullptr;
    for (int s = 0; s < column->GetSlotCount(); ++s) {
        const CMeasure* measure = column->GetMeasure(s);
        // A slot without a measure gives an empty list. The conditional makes a temporary vector,
        // which the range loop keeps alive until it ends.
        for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
            if (arpeggio && arpeggio->GetId() == id)
                return arpeggio;
        }
    }
    return nullptr;
}
}  // namespace

CArpeggioChunk::CArpeggioChunk(std::uint32_t id, std::uint8_t direction)
    : CChunk(kArpeggioTag, id), m_direction(direction),
      m_midi(std::make_unique<CMidiArpeggio>(static_cast<std::int32_t>(id)))
{
    m_midi->LinkScorePartner(this);
}

CArpeggioChunk::~CArpeggioChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The owning event is being destroyed or has let go already: only the chain is told.
    if (m_above && m_above->m_below == this) {
        m_above->m_below = nullptr;
        m_above->RecomputeMidi();
    }
    if (m_below && m_below->m_above == this) {
        m_below->m_above = nullptr;
        m_below->RecomputeMidi();
    }
    if (m_midi) {
        m_midi->ForgetNotes();
        Unlink();
    }
}

void CArpeggioChunk::SetOwner(CVerticalEventChunk* event)
{
    m_event = event;
    // Hands ownership of this object to the event, so the caller must not delete it afterwards. A
    // null event only clears the back pointer; the event that held the arpeggio is not told.
    if (event)
        event->SetArpeggio(std::unique_ptr<CChunk>(this));
    RecomputeMidi();
}

void CArpeggioChunk::DetachFromEvent(bool del)
{
    // The event pointer is cleared before the MIDI side is rebuilt, so the notes of the event
    // being left are no longer collected.
    CVerticalEventChunk* event = std::exchange(m_event, nullptr);
    RecomputeMidi();
    std::unique_ptr<CChunk> owned = event ? event->TakeArpeggio() : nullptr;
    if (owned.get() != this) {
        // Not the event's arpeggio after all: leave the event's own alone.
        if (event && owned)
            event->SetArpeggio(std::move(owned));
        if (del)
            delete this;
        return;
    }
    // Without `del` the caller becomes the owner. With it, `owned` destroys this object on return,
    // so no member may be used after this point.
    if (!del)
        owned.release();
}

void CArpeggioChunk::SetRange(std::int32_t top, std::int32_t bottom)
{
    m_top = top;
    m_bottom = bottom;
    RecomputeMidi();
}

void CArpeggioChunk::SetSpread(std::uint8_t spread)
{
    // Stored before the neighbours are called: the recursion ends because a neighbour looking back
    // finds the value already equal. The top member is the one that recomputes, since its spread
    // times the whole chain.
    m_spread = spread;
    for (CArpeggioChunk* neighbour : {m_above, m_below}) {
        if (neighbour && neighbour->m_spread != spread)
            neighbour->SetSpread(spread);
    }
    if (!m_above)
        RecomputeMidi();
}

void CArpeggioChunk::SetLinkBelow(CArpeggioChunk* below, bool bothSides)
{
    if (m_below == below)
        return;
    CArpeggioChunk* old = m_below;
    // The old neighbour is released first and then becomes the top of its own chain. With
    // `bothSides` false only this member's pointer changes, and the caller has to keep the other
    // side consistent.
    if (bothSides && old && old->m_above == this) {
        old->m_above = nullptr;
        old->RecomputeMidi();
    }
    m_below = below;
    if (bothSides && below) {
        // The new neighbour may still hang under another member. With chains A-B and C-D, linking
        // D below A frees B and clears C's link to D. That call is one-sided because D's upward
        // pointer is overwritten on the next line.
        if (below->m_above && below->m_above != this)
            below->m_above->SetLinkBelow(nullptr, false);
        below->m_above = this;
        below->RecomputeMidi();
    }
    RecomputeMidi();
}

void CArpeggioChunk::SetLinkAbove(CArpeggioChunk* above, bool bothSides)
{
    if (m_above == above)
        return;
    // The mirror image of SetLinkBelow: the old upper neighbour is released, and a member that
    // hung under the new one is cut off before the link is set on both sides.
    CArpeggioChunk* old = m_above;
    if (bothSides && old && old->m_below == this) {
        old->m_below = nullptr;
        old->RecomputeMidi();
    }
    m_above = above;
    if (bothSides && above) {
        if (above->m_below && above->m_below != this)
            above->m_below->SetLinkAbove(nullptr, false);
        above->m_below = this;
        above->RecomputeMidi();
    }
    RecomputeMidi();
}

bool CArpeggioChunk::Covers(std::int32_t p) const
{
    // The range is open towards a linked neighbour. With bottom 10 and top 20, position 3 is
    // covered only if there is a member below, and position 25 only if there is one above.
    return (p >= m_bottom || m_below) && (p <= m_top || m_above);
}

void CArpeggioChunk::RecomputeMidi()
{
    if (!m_midi)
        return;
    // The old notes are dropped first, so the method can be repeated without collecting a note
    // twice. A member with another one above it ends up with no notes and is told not to play.
    m_midi->ForgetNotes();
    // Only the top member plays: it takes the notes of the whole chain.
    const bool plays = m_above == nullptr;
    if (plays) {
        for (const CArpeggioChunk* member = this; member; member = member->m_below) {
            ForEachNote(member->m_event, [&](const CNoteChunk* note) {
                if (member->Covers(note->GetPosition()))
                    m_midi->AddMidiNote(dynamic_cast<CMidiNote*>(note->GetMidiPartner()));
            });
        }
    }
    m_midi->SetTiming(m_spread, m_direction == kDownwards, plays);
    m_midi->Rebuild();
}

void CArpeggioChunk::SetSpreadWithUndo(COperationTransaction& transaction, std::uint8_t spread)
{
    transaction.Add(std::make_unique<COpArpeggioProperty>(this, spread));
}

void CArpeggioChunk::SetRangeWithUndo(COperationTransaction& transaction, std::int32_t top, std::int32_t bottom)
{
    transaction.Add(std::make_unique<COpArpeggioChangePitches>(this, top, bottom));
}

bool CArpeggioChunk::ConnectWithUndo(COperationTransaction& transaction, CArpeggioChunk* below)
{
    return below && transaction.Add(std::make_unique<COpArpeggioConnect>(this, below, true));
}

void CArpeggioChunk::DisconnectWithUndo(COperationTransaction& transaction, CArpeggioChunk* neighbour)
{
    if (!neighbour)
        return;
    // The operation expects the upper member first, so for a neighbour above the roles are
    // swapped. A chunk that is not a direct neighbour records nothing.
    if (neighbour == m_below)
        transaction.Add(std::make_unique<COpArpeggioConnect>(this, neighbour, false));
    else if (neighbour == m_above)
        transaction.Add(std::make_unique<COpArpeggioConnect>(neighbour, this, false));
}

const CArpeggioChunk* CArpeggioChunk::GetChainTop() const
{
    const CArpeggioChunk* member = this;
    // The second test stops a ring that leads back to this member, which would otherwise be walked
    // forever.
    while (member->m_above && member->m_above != this)
        member = member->m_above;
    return member;
}

const CArpeggioChunk* CArpeggioChunk::GetChainBottom() const
{
    const CArpeggioChunk* member = this;
    while (member->m_below && member->m_below != this)
        member = member->m_below;
    return member;
}

CNoteChunk* CArpeggioChunk::GetHighestNote() const
{
    CNoteChunk* best = nullptr;
    // Looks at the top member's event alone and at all its notes, whatever the arpeggio's range.
    // Of equally high notes the first one found wins; without an event or notes the answer is
    // null.
    ForEachNote(GetChainTop()->m_event, [&](CNoteChunk* note) {
        if (!best || note->GetPosition() > best->GetPosition())
            best = note;
    });
    return best;
}

CNoteChunk* CArpeggioChunk::GetLowestNote() const
{
    CNoteChunk* best = nullptr;
    // The counterpart for the bottom member's event, with the same rule for equal notes and the
    // same null answer.
    ForEachNote(GetChainBottom()->m_event, [&](CNoteChunk* note) {
        if (!best || note->GetPosition() < best->GetPosition())
            best = note;
    });
    return best;
}

std::int32_t CArpeggioChunk::GetChainLeftExtent(bool up, bool down) const
{
    // The events keep no left extent of their own yet (their accidentals are placed by the column grid): every
    // member counts with 0, so the chain keeps one common x.
    std::int32_t extent = 2;
    if (up)
        for (const CArpeggioChunk* member = m_above; member && member != this; member = member->m_above)
            extent = std::max(extent, 2);
    if (down)
        for (const CArpeggioChunk* member = m_below; member && member != this; member = member->m_below)
            extent = std::max(extent, 2);
    return extent;
}

bool CArpeggioChunk::ChainAcceptsPosition(std::int32_t position, bool up, bool down) const
{
    const auto keeps = [position](const CArpeggioChunk* member) {
        // A member without an event has no spacing to keep and accepts any position.
        return !member->m_event || member->m_event->KeepsSpacingAt(position, nullptr);
    };
    // This member's own event is tested here unless the walk goes in both directions; then only
    // the neighbours are tested.
    if (!(up && down) && !keeps(this))
        return false;
    // A chain linked into a ring is walked once.
    if (up)
        for (const CArpeggioChunk* member = m_above; member && member != this; member = member->m_above)
            if (!keeps(member))
                return false;
    if (down)
        for (const CArpeggioChunk* member = m_below; member && member != this; member = member->m_below)
            if (!keeps(member))
                return false;
    return true;
}

void CArpeggioChunk::MoveChainWithUndo(COperationTransaction& transaction, std::int32_t position, bool up, bool down)
{
    // The own event moves whatever the two flags say; they only decide which neighbours follow it.
    if (m_event)
        m_event->MoveWithVisitors(transaction, position);
    if (up)
        for (CArpeggioChunk* member = m_above; member && member != this; member = member->m_above)
            if (member->m_event)
                member->m_event->MoveWithVisitors(transaction, position);
    if (down)
        for (CArpeggioChunk* member = m_below; member && member != this; member = member->m_below)
            if (member->m_event)
                member->m_event->MoveWithVisitors(transaction, position);
}

void CArpeggioChunk::Select()
{
    if (IsSelected())
        return;
    // The base call marks this member before the neighbours are asked, so a neighbour looking back
    // finds it selected and the recursion stops. Selecting the middle member of three thus selects
    // all three.
    CScoreObject::Select();
    for (CArpeggioChunk* neighbour : {m_above, m_below}) {
        if (neighbour && !neighbour->IsSelected())
            neighbour->Select();
    }
}

void CArpeggioChunk::Deselect()
{
    if (!IsSelected())
        return;
    // Cleared before the neighbours are called, for the same reason as in Select.
    CScoreObject::Deselect();
    for (CArpeggioChunk* neighbour : {m_above, m_below}) {
        if (neighbour && neighbour->IsSelected())
            neighbour->Deselect();
    }
}

void CArpeggioChunk::PrepareLinks()
{
    CChunk::PrepareLinks();
}

void CArpeggioChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    // The ids are kept as pending links until Link meets the objects. Both neighbour ids share one
    // row, the one above first, because Link tells them apart by their place in it.
    AddPendingLink(kEventRow, reader.ReadU32());
    AddPendingLink(kNeighbourRow, reader.ReadU32());
    AddPendingLink(kNeighbourRow, reader.ReadU32());
    m_direction = reader.ReadU8();
    m_top = static_cast<std::int32_t>(reader.ReadU32());
    m_bottom = static_cast<std::int32_t>(reader.ReadU32());
    m_spread = reader.ReadU8();
}

void CArpeggioChunk::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    // The row must hold both ids before either place is read. Only this member's pointers are set
    // here; the neighbour's side comes from its own Link call, and no MIDI notes are collected.
    if (object->GetTag() == kArpeggioTag && rows.size() > kNeighbourRow && rows[kNeighbourRow].size() == 2) {
        auto* other = dynamic_cast<CArpeggioChunk*>(object);
        if (other && other != this && rows[kNeighbourRow][0] == object->GetId())
            m_above = other;
        if (other && other != this && rows[kNeighbourRow][1] == object->GetId())
            m_below = other;
    }
    if (object->GetTag() == kEventTag && !rows.empty() && !rows[kEventRow].empty() &&
        rows[kEventRow][0] == object->GetId())
        m_event = dynamic_cast<CVerticalEventChunk*>(object);
}

void CArpeggioChunk::WriteBody(CEnfWriter& writer, int) const
{
    // A missing event or neighbour is written as id 0. The fields take 22 bytes and must keep the
    // order in which Read takes them.
    writer.WriteU32(m_event ? m_event->GetId() : 0);
    writer.WriteU32(m_above ? m_above->GetId() : 0);
    writer.WriteU32(m_below ? m_below->GetId() : 0);
    writer.WriteU8(m_direction);
    writer.WriteU32(static_cast<std::uint32_t>(m_top));
    writer.WriteU32(static_cast<std::uint32_t>(m_bottom));
    writer.WriteU8(m_spread);
}

void CArpeggioChunk::MoveHandle(CEditHandle& handle, std::int32_t, std::int32_t, COperationTransaction* transaction)
{
    if (!transaction)
        return;
    // Turns the handle's height into whole steps, cut toward zero: 700 gives 2 and -300 gives -1.
    const std::int32_t s = handle.y / 256;
    // The dragged end pushes the other along, so the top never falls below the bottom. With a
    // range of 4 to 10, dragging the top to 2 leaves a range of 2 to 2.
    if (handle.subIndex == 0)
        SetRangeWithUndo(*transaction, s, std::min(m_bottom, s));
    else if (handle.subIndex == 1)
        SetRangeWithUndo(*transaction, std::max(m_top, s), s);
}

void CArpeggioChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const std::int32_t x = (rect.x1 + rect.x2) / 2;
    // Handles appear only at the free ends of a chain, so a middle member gets none. Sub-index 0
    // is the top and 1 the bottom, which is how MoveHandle tells them apart.
    if (!m_above) {
        const std::int32_t index = pool.Allocate();
        pool[index].Bind(x, RowWord(m_top), CEditHandle::kVertical, this, 0);
        list.push_back(index);
    }
    if (!m_below) {
        const std::int32_t index = pool.Allocate();
        pool[index].Bind(x, RowWord(m_bottom), CEditHandle::kVertical, this, 1);
        list.push_back(index);
    }
}

void CArpeggioChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra)
{
    if (m_below) {
        // The bottom member draws the chain; asked to draw the chain, this member hands it down.
        if (extra != 0)
            if (CLayoutRect* below = m_below->GetFirstLayoutRect())
                m_below->Draw(painter, *below, flags, extra);
        return;
    }
    // Here this is the bottom member. The sign runs from the lower edge of its own rectangle to
    // the upper edge of the top member's, each measured on its own staff, so both staves must be
    // known.
    const CArpeggioChunk* top = GetChainTop();
    const CLayoutRect* topRect = top->GetFirstLayoutRect();
    if (!topRect || !topRect->staff || !rect.staff)
        return;
    painter.PushColour(OwnDrawState(flags) | (m_above ? 8u : 0u), -1, 0);
    painter.DrawArpeggio(rect.x1, topRect->staff->GetPainterKey(), topRect->y2, rect.staff->GetPainterKey(), rect.y1,
                         m_direction == kDownwards);
    painter.PopAll(1);
}

bool CArpeggioChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteArpeggioStep);
    if (transaction.RecordsUndo()) {
        // Records the range with its current values, which changes nothing now but gives undo the
        // values to put back.
        SetRangeWithUndo(transaction, m_top, m_bottom);
        SetSpreadWithUndo(transaction, kDefaultSpread);
    }
    // Deleting one member deletes the whole chain. The neighbour is kept in a local because
    // disconnecting clears the link, and it is disconnected before its own deletion so that the
    // recursion cannot come back here.
    if (CArpeggioChunk* above = m_above) {
        DisconnectWithUndo(transaction, above);
        above->DeleteWithUndo(transaction);
    }
    if (CArpeggioChunk* below = m_below) {
        DisconnectWithUndo(transaction, below);
        below->DeleteWithUndo(transaction);
    }
    transaction.Add(std::make_unique<COpArpeggioDel>(this));
    transaction.End();
    return true;
}

bool CArpeggioChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                 const CLayoutRect&) const
{
    // An arpeggio takes no second arpeggio: its own tool counts in delete mode only.
    const bool ownTool = toolId == kToolId && !(modeFlags & 0x10);
    return AcceptsSymbolTool(modeFlags, toolId, extra, ownTool, true);
}

std::int32_t CArpeggioChunk::BuildLayout(const CLayoutContext& context, std::int32_t x)
{
    const std::int32_t w = context.headWidth;
    const std::int32_t d = GetChainLeftExtent(true, true);
    // With a head width of 16 the sign is 18 wide, and an extent of 2 gives a gap of 18 * 2 / 4 =
    // 9. The rectangle then runs from x - 27 to x - 9, and x - 9 is returned as the new left edge.
    const std::int32_t o = (9 * w / 8) * d / 4;
    // The rectangle reaches one step past the range at both ends. The step is added in 64 bits,
    // since a new arpeggio's top is the largest 32-bit word and would overflow.
    context.AddRect(this, x - 9 * w / 8 - o, RowWord(std::int64_t{m_bottom} - 1), x - o,
                    RowWord(std::int64_t{m_top} + 1), x - o);
    return x - o;
}

void CArpeggioChunk::PasteOnto(CVerticalEventChunk* event, COperationTransaction& transaction, CPasteMap& map)
{
    if (!event)
        return;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpArpeggioIns>(event, id, m_direction)))
        return;
    // The operation has already run when Add returns, so the copy can be looked up on the event by
    // the id reserved for it.
    auto* copy = dynamic_cast<CArpeggioChunk*>(event->FindChildById(id));
    if (!copy)
        return;
    copy->SetRangeWithUndo(transaction, m_top, m_bottom);
    copy->SetSpreadWithUndo(transaction, m_spread);
    // Entered before the neighbours are looked up, so that a neighbour pasted later finds this
    // copy and makes the link from its side. Either pasting order therefore links the pair once.
    map[GetId()] = id;
    // A neighbour pasted before this one has its copy on an event of the same column: the copies are linked.
    CMeasure* measure = event->GetMeasure();
    CSystem* column = measure ? measure->GetSystem() : nullptr;
    auto copyOf = [&](const CArpeggioChunk* neighbour) -> CArpeggioChunk* {
        const auto found = neighbour ? map.find(neighbour->GetId()) : map.end();
        return found != map.end() ? FindArpeggioInColumn(column, found->second) : nullptr;
    };
    // The upper member makes the connection in both cases, as ConnectWithUndo takes the member
    // below as its argument.
    if (CArpeggioChunk* above = copyOf(m_above))
        above->ConnectWithUndo(transaction, copy);
    if (CArpeggioChunk* below = copyOf(m_below))
        copy->ConnectWithUndo(transaction, below);
}

CArpeggioChunk* CreateArpeggioWithUndo(COperationTransaction& transaction, CVerticalEventChunk* event,
                                       std::uint8_t direction)
{
    if (!event)
        return nullptr;
    // The id is reserved before the operation is built, so the new arpeggio can be found by it
    // afterwards. The answer is null without an event or when the operation is refused.
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpArpeggioIns>(event, id, direction)))
        return nullptr;
    return dynamic_cast<CArpeggioChunk*>(event->FindChildById(id));
}
