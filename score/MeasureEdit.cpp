// The edits that change the structure of a measure and of its chunk list: deleting, splitting, rescaling and
// merging measures, handing key signatures and clefs on, keeping the markers of spanning objects next to the
// notes, and the deletions by kind, range, voice or selection.
//
// Every walk over the chunk list runs over a snapshot taken at its start, because a delete or a move changes the
// list; a chunk of the snapshot is touched only while the measure still lists it under its id (an earlier step may
// have deleted it together with something else).

#include <algorithm>
#include <map>
#include <utility>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "undo/ChunkOperations.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::uint32_t kVert = MakeTag("vert");
constexpr std::uint32_t kClef = MakeTag("clef");
constexpr std::uint32_t kPedalStep = MakeTag("ped^");
// Positions inside a measure run from 0 to this value whatever the measure's width on the page, so
// rescaling is plain proportion arithmetic on that range.
constexpr std::int32_t kWidth = CMeasureChunk::kMeasureWidth;

// A chunk of a snapshot with the id it had when the snapshot was taken.
struct Snap {
    CMeasureChunk* chunk;
    // The id and tag are copies, so they can still be read when the chunk itself is gone. The
    // walks therefore test the tag before or after Listed, but read other things through the
    // pointer only once the chunk is known to exist.
    std::uint32_t id;
    std::uint32_t tag;
};

std::vector<Snap> Snapshot(const std::vector<CMeasureChunk*>& chunks)
{
    std::vector<Snap> snap;
    snap.reserve(chunks.size());
    for (CMeasureChunk* chunk : chunks)
        snap.push_back({chunk, chunk->GetId(), chunk->GetTag()});
    return snap;
}

// Whether the measure still lists the chunk of the snapshot (compared by address and id, so that a chunk deleted
// at once is never touched again).
bool Listed(const CMeasure& measure, const Snap& snap)
{
    const auto& chunks = measure.GetChunks();
    // The order matters: GetId is reached only when the address is still in the list, so a deleted
    // chunk is not dereferenced. The id then catches a new chunk that was allocated at the address
    // of a deleted one.
    return std::find(chunks.begin(), chunks.end(), snap.chunk) != chunks.end() && snap.chunk->GetId() == snap.id;
}

bool IsMarker(const CMeasureChunk* chunk)
{
    return chunk->IsLongChunkEnd();
}

// Markers that keep their place when the positions of a measure change: every marker but the pedal change steps.
bool KeepsPlace(const CMeasureChunk* chunk)
{
    return IsMarker(chunk) && chunk->GetTag() != kPedalStep;
}

// Moves a chunk with undo: a vertical event through its own move (its visiting events go along), anything else by
// one position operation, so that a clef may reach position 0.
void MoveChunk(COperationTransaction& transaction, CMeasureChunk* chunk, std::int32_t position)
{
    // Callers pass an event's position - 1 or + 1 without checking the edges. For an event at 0
    // the begin marker would go to -1, and the clamp leaves it at 0.
    position = std::clamp(position, 0, kWidth);
    // An unchanged position adds no operation to the transaction.
    if (chunk->GetPosition() == position)
        return;
    if (chunk->GetTag() == kVert)
        chunk->MoveWithUndo(transaction, position);
    else
        transaction.Add(std::make_unique<COpMeasureChunkMove>(chunk, position));
}

void ChangeMeasure(COperationTransaction& transaction, CMeasureChunk* chunk, CMeasure* to)
{
    chunk->ChangeMeasureWithUndo(transaction, to);
}

// The markers that belong to each vertical event of a list: the begin markers that stand directly before it at
// its position - 1 and the end markers directly after it at its position + 1 (where the edits put them). They
// follow the event when positions change.
struct EventMarkers {
    std::vector<Snap> begins;
    std::vector<Snap> ends;
};

// Must run before any position changes, because a marker is assigned to an event by its distance
// of exactly 1 from the event's current position. The result is keyed by address, so it stays
// usable when events move to another measure.
std::map<const CMeasureChunk*, EventMarkers> MarkersOfEvents(const std::vector<CMeasureChunk*>& chunks)
{
    std::map<const CMeasureChunk*, EventMarkers> found;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const CMeasureChunk* event = chunks[i];
        if (event->GetTag() != kVert)
            continue;
        EventMarkers& markers = found[event];
        // Walks back from the event and stops at the first chunk that is not a place-keeping
        // marker. A marker at another position is passed over without ending the walk, so several
        // markers at position - 1 are all collected.
        for (std::size_t j = i; j-- > 0 && KeepsPlace(chunks[j]);) {
            if (chunks[j]->GetPosition() == event->GetPosition() - 1)
                markers.begins.push_back({chunks[j], chunks[j]->GetId(), chunks[j]->GetTag()});
        }
        for (std::size_t j = i + 1; j < chunks.size() && KeepsPlace(chunks[j]); ++j) {
            if (chunks[j]->GetPosition() == event->GetPosition() + 1)
                markers.ends.push_back({chunks[j], chunks[j]->GetId(), chunks[j]->GetTag()});
        }
    }
    return found;
}

// After an event moved: its markers go to its new position - 1 and + 1.
void MarkersFollow(COperationTransaction& transaction, const EventMarkers& markers, const CMeasureChunk& event)
{
    for (const Snap& begin : markers.begins) {
        // After a split an event and its marker can lie in different measures. The marker then
        // stays where it is, since the event's position means nothing in the marker's measure.
        if (begin.chunk->GetMeasure() == event.GetMeasure())
            MoveChunk(transaction, begin.chunk, event.GetPosition() - 1);
    }
    for (const Snap& end : markers.ends) {
        if (end.chunk->GetMeasure() == event.GetMeasure())
            MoveChunk(transaction, end.chunk, event.GetPosition() + 1);
    }
}

// Gives every chunk of the snapshot the position `map` computes from its old one; markers keep theirs unless they
// follow their event.
template <class Map>
void RepositionChunks(COperationTransaction& transaction, const std::vector<Snap>& snap,
                      const std::map<const CMeasureChunk*, EventMarkers>& markers, Map map)
{
    for (const Snap& entry : snap) {
        CMeasureChunk* chunk = entry.chunk;
        // The owner is read from the chunk, not passed in, because a split has already sent some
        // chunks of the snapshot to the other measure.
        const CMeasure* owner = chunk->GetMeasure();
        if (!owner || !Listed(*owner, entry) || KeepsPlace(chunk))
            continue;
        // Read before the move, as the map needs the old position. A map may also use this value
        // to tell which side of a split the chunk came from.
        const std::int32_t old = chunk->GetPosition();
        MoveChunk(transaction, chunk, map(chunk, old));
        // Only vertical events are keys here. The markers are moved straight after their event
        // because their target is computed from its new position.
        if (const auto at = markers.find(chunk); at != markers.end())
            MarkersFollow(transaction, at->second, *chunk);
    }
}

bool SameKey(const CKeySignatureChunk* key, std::uint8_t count, std::uint8_t mode)
{
    // A missing key signature equals no key, so callers need no null test of their own.
    return key && key->GetCount() == count && key->GetMode() == mode;
}

// The first chunk of the list that is neither a clef, a marker nor a piece of a spanning object.
const CMeasureChunk* FirstPlainChunk(const std::vector<CMeasureChunk*>& chunks, bool fromEnd)
{
    const auto plain = [](const CMeasureChunk* chunk) {
        return chunk->GetTag() != kClef && !IsMarker(chunk) && !chunk->IsLongChunk();
    };
    if (fromEnd) {
        const auto at = std::find_if(chunks.rbegin(), chunks.rend(), plain);
        return at == chunks.rend() ? nullptr : *at;
    }
    const auto at = std::find_if(chunks.begin(), chunks.end(), plain);
    return at == chunks.end() ? nullptr : *at;
}
}  // namespace

// With undo recorded the rectangle changes only through the operation; without it the field is
// written directly and no operation is created.
void CMeasure::SetRecogRectWithUndo(COperationTransaction& transaction, const CChunkRef& ref)
{
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpMeasureRecogRect>(this, ref));
    else
        m_recognition = ref;
}

// The order counts: the key signature and clef are handed on while the measure still has its
// neighbours and chunks, then the contents are cleared, and the measure itself goes last.
void CMeasure::DeleteWithUndo(COperationTransaction& transaction)
{
    // The key signature that starts here is handed on to the next measure (only when the step can be undone).
    if (KeySignatureStartsHere()) {
        CKeySignatureChunk* key = m_keySignature;
        // The values are copied because the key signature is deleted before its replacement in the
        // next measure is created.
        const std::uint8_t count = key->GetCount();
        const std::uint8_t mode = key->GetMode();
        const std::uint8_t courtesy = key->GetCourtesy();
        key->DeleteWithUndo(transaction);
        CMeasure* next = GetNextMeasure();
        // A next measure that starts its own key signature keeps it; only one that would inherit
        // receives a copy.
        if (next && transaction.RecordsUndo() && !next->KeySignatureStartsHere()) {
            if (CKeySignatureChunk* handed = CKeySignatureChunk::InsertWithUndo(transaction,
                                                                               transaction.NewObjectId(), next))
                handed->ChangeWithUndo(transaction, count, mode, courtesy);
        }
    }
    // A clef change inside the measure goes on in the next measure.
    if (m_endClef && m_startClef != m_endClef) {
        CMeasure* next = GetNextMeasure();
        // The same clef object at both places means that the next measure merely inherits it, so
        // it would lose its clef with this measure. If it has another start clef, nothing needs
        // handing on.
        if (next && next->GetStartClef() == m_endClef) {
            const std::uint8_t type = m_endClef->GetType();
            if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, next, 0, transaction.NewObjectId()))
                clef->ChangeTypeWithUndo(transaction, type);
        }
    }
    if (transaction.RecordsUndo())
        SetRecogRectWithUndo(transaction, m_recognition);
    ClearWithUndo(transaction, true);
    // Without undo the measure is taken out of the score directly, and the function returns at
    // once without touching it again.
    if (!transaction.RecordsUndo()) {
        RemoveFromScore(this);
        return;
    }
    // Each parameter is set to its own value so that the transaction carries it. The loop relies
    // on the kinds being consecutive from kSpaceAbove to kLyricsPosition; a kind added outside
    // that range would not be covered.
    for (int kind = kSpaceAbove; kind <= kLyricsPosition; ++kind)
        SetParamWithUndo(transaction, kind, GetParam(kind));
    transaction.Add(std::make_unique<COpMeasureDel>(this));
}

// Chunks from the split point x onward go to the other measure, and both halves are then stretched
// to the full position range. The other measure must already exist; chunks it holds beforehand are
// not rescaled.
void CMeasure::SplitWithUndo(std::int32_t x, CMeasure& other, COperationTransaction& transaction)
{
    const std::int32_t usable = GetUsableWidth();
    if (usable <= 0 || &other == this)
        return;
    // Converts x to a measure position after taking off the left indent. With an indent of 100, a
    // usable width of 400 and x = 300, c is half of kWidth.
    const auto c = static_cast<std::int32_t>(static_cast<double>(x - GetSystemLeftIndent()) / usable * kWidth);
    // A point on or outside the measure's edges would divide by zero below; the callers never pass one.
    if (c <= 0 || c >= kWidth)
        return;
    const std::vector<Snap> snap = Snapshot(m_chunks);
    // Taken before the chunks are divided, while events and markers still stand together in one
    // list.
    const auto markers = MarkersOfEvents(m_chunks);
    for (const Snap& entry : snap) {
        // A chunk exactly at c belongs to the right half, matching the p < c test of the map
        // below.
        if (Listed(*this, entry) && entry.chunk->GetPosition() >= c)
            ChangeMeasure(transaction, entry.chunk, &other);
    }
    // Moved chunks still carry their old position here, so comparing it with c tells the halves
    // apart. On a scale of 1000 with c = 250, position 125 becomes 500 in the left half, and 625
    // becomes (625 - 250) * 1000 / 750 = 500 in the right. The 64-bit product avoids overflow.
    RepositionChunks(transaction, snap, markers, [c](const CMeasureChunk*, std::int32_t p) {
        if (p < c)
            return static_cast<std::int32_t>(std::int64_t{p} * kWidth / c);
        return static_cast<std::int32_t>(std::int64_t{p - c} * kWidth / (kWidth - c));
    });
    if (m_recognition.page != CChunkRef::kNone && m_system && m_system->GetWidth() > 0) {
        const std::int64_t x0 = m_recognition.left;
        const std::int64_t x1 = m_recognition.right;
        // Maps x from the system's width onto the rectangle in proportion. With edges 100 and 500,
        // a width of 800 and x = 200, the cut falls at 100 + 400 * 200 / 800 = 200. The two
        // resulting rectangles share that edge.
        const auto s = static_cast<std::int32_t>(x0 + (x1 - x0) * x / m_system->GetWidth());
        CChunkRef left = m_recognition;
        CChunkRef right = m_recognition;
        left.right = s;
        right.left = s;
        SetRecogRectWithUndo(transaction, left);
        other.SetRecogRectWithUndo(transaction, right);
    }
}

// Squeezes the range 0 to kWidth linearly into from to to. With from 0 and to 600, a chunk in the
// middle lands at 300; fractions are cut off.
void CMeasure::RescalePositionsWithUndo(std::int32_t from, std::int32_t to, COperationTransaction& transaction)
{
    const std::vector<Snap> snap = Snapshot(m_chunks);
    const auto markers = MarkersOfEvents(m_chunks);
    RepositionChunks(transaction, snap, markers, [from, to](const CMeasureChunk*, std::int32_t p) {
        return static_cast<std::int32_t>(from + static_cast<double>(p) * (to - from) / kWidth);
    });
}

// Takes over the chunks of the right measure, which stays in the score without them. With
// keepPositions the chunks come over at the positions they have, so both contents may overlap.
void CMeasure::MergeWithUndo(CMeasure& right, COperationTransaction& transaction, bool keepPositions)
{
    if (&right == this)
        return;
    const std::int64_t a = m_system ? m_system->GetWidth() : 0;
    const std::int64_t b = a + (right.m_system ? right.m_system->GetWidth() : 0);
    if (!keepPositions && b > 0) {
        // The border between the two contents follows the system widths. With widths 300 and 100
        // it lies at three quarters of kWidth: this measure shrinks to the first three quarters,
        // the right one to the last.
        const auto s = static_cast<std::int32_t>(static_cast<double>(a) / static_cast<double>(b) * kWidth);
        // Both rescalings must come before the chunks change measure; afterwards one list would
        // hold both contents and they could no longer be scaled apart.
        RescalePositionsWithUndo(0, s, transaction);
        right.RescalePositionsWithUndo(s, kWidth, transaction);
    }
    // The merged measure repeats the last one only if both parts did.
    SetRepeatLastWithUndo(transaction, m_repeatLast && right.m_repeatLast);
    for (const Snap& entry : Snapshot(right.m_chunks)) {
        if (Listed(right, entry))
            ChangeMeasure(transaction, entry.chunk, this);
    }
    CChunkRef merged;
    const CChunkRef& r = right.m_recognition;
    // The union is formed only when both rectangles lie on the same page. Otherwise the
    // default-constructed reference is stored, since no single rectangle could cover both.
    if (m_recognition.page != CChunkRef::kNone && m_recognition.page == r.page) {
        merged = m_recognition;
        merged.left = std::min(merged.left, r.left);
        merged.top = std::min(merged.top, r.top);
        merged.right = std::max(merged.right, r.right);
        merged.bottom = std::max(merged.bottom, r.bottom);
    }
    SetRecogRectWithUndo(transaction, merged);
}

void CMeasure::MoveStartSignaturesTo(COperationTransaction& transaction, CMeasure& other)
{
    if (&other == this)
        return;
    // Nothing is overwritten: if the other measure starts its own key signature, both stay where
    // they are. The clef below follows the same rule.
    if (KeySignatureStartsHere() && !other.KeySignatureStartsHere()) {
        const std::uint8_t count = m_keySignature->GetCount();
        const std::uint8_t mode = m_keySignature->GetMode();
        const std::uint8_t courtesy = m_keySignature->GetCourtesy();
        m_keySignature->DeleteWithUndo(transaction);
        if (CKeySignatureChunk* moved =
                CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), &other))
            moved->ChangeWithUndo(transaction, count, mode, courtesy);
    }
    CClefChunk* own = FindClefAtStart();
    if (own && own == m_startClef && !other.FindClefAtStart()) {
        // Type and visibility are saved first because the clef is deleted before its successor is
        // inserted.
        const std::uint8_t type = own->GetType();
        const bool hidden = own->IsHidden();
        own->DeleteWithUndo(transaction);
        if (CClefChunk* moved = CClefChunk::InsertWithUndo(transaction, &other, 0, transaction.NewObjectId())) {
            if (hidden)
                moved->HideWithUndo(transaction, true);
            moved->ChangeTypeWithUndo(transaction, type);
        }
    }
}

void CMeasure::CopyKeySignatureTo(COperationTransaction& transaction, CMeasure& other)
{
    if (&other == this || !KeySignatureStartsHere())
        return;
    // A key signature the other measure already starts is reused and overwritten, so that it does
    // not get a second one.
    CKeySignatureChunk* target = other.KeySignatureStartsHere()
                                     ? other.m_keySignature
                                     : CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), &other);
    if (target)
        target->ChangeWithUndo(transaction, m_keySignature->GetCount(), m_keySignature->GetMode(),
                               m_keySignature->GetCourtesy());
}

// Returns the key signature in effect afterwards. With thisMeasureOnly the following measure keeps
// the key it had, by getting its own key signature if it would otherwise inherit the new one.
CKeySignatureChunk* CMeasure::SetKeySignatureWithUndo(COperationTransaction& transaction, std::uint8_t key,
                                                      std::uint8_t mode, bool thisMeasureOnly)
{
    if (SameKey(m_keySignature, key, mode))
        return m_keySignature;
    bool nextHadKey = false;
    std::uint8_t nextKey = 0;
    std::uint8_t nextMode = 0;
    if (thisMeasureOnly) {
        // Noted as values before the change, because the next measure may share this very key
        // signature object and would show the new key afterwards.
        if (const CMeasure* next = GetNextMeasure(); next && next->m_keySignature) {
            nextHadKey = true;
            nextKey = next->m_keySignature->GetCount();
            nextMode = next->m_keySignature->GetMode();
        }
    }
    if (!KeySignatureStartsHere())
        CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), this);
    // If the insertion did not take effect, m_keySignature may be inherited from an earlier
    // measure. Changing it would alter that measure too, so it is returned untouched.
    if (!KeySignatureStartsHere())
        return m_keySignature;
    m_keySignature->ChangeWithUndo(transaction, key, mode, 1);
    if (nextHadKey) {
        CMeasure* next = GetNextMeasure();
        // Example: both measures have count 2 and this one is set to 3. If the next now reads 3,
        // it is set back to 2. Passing false lets that key run on to later measures and ends the
        // recursion after one step.
        if (next && next->m_keySignature && !SameKey(next->m_keySignature, nextKey, nextMode))
            next->SetKeySignatureWithUndo(transaction, nextKey, nextMode, false);
    }
    return m_keySignature;
}

CClefChunk* CMeasure::SetStartClefTypeWithUndo(COperationTransaction& transaction, std::uint8_t type)
{
    if (m_startClef && m_startClef->GetType() == type)
        return m_startClef;
    const CMeasure* previous = GetPrevMeasure();
    // The own clef at position 0 changes its type: a second clef beside it at 0 would draw two clefs in one place.
    CClefChunk* own = FindClefAtStart();
    if (own && own == m_startClef) {
        own->ChangeTypeWithUndo(transaction, type);
        return own;
    }
    // A start clef that is not the previous measure's end clef is not inherited from there, so a
    // clef of this measure's own is inserted at 0.
    if (!m_startClef || (previous && previous->m_endClef != m_startClef)) {
        CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, this, 0, transaction.NewObjectId());
        if (clef)
            clef->ChangeTypeWithUndo(transaction, type);
        return clef;
    }
    // Reached when the start clef is the previous measure's end clef, or when there is no previous
    // measure. The shared object itself changes, so the other measures where it is in effect
    // change with it.
    CClefChunk* clef = m_startClef;
    clef->ChangeTypeWithUndo(transaction, type);
    return clef;
}

// Sets a clef for the positions from `from` up to but not including `to`, and restores the earlier
// clef behind it. A negative `to` means the end of the measure. Returns null when the clef already
// in effect has the type.
CClefChunk* CMeasure::SetClefInRangeWithUndo(COperationTransaction& transaction, std::uint8_t type,
                                             std::int32_t from, std::int32_t to)
{
    if (from < 0)
        from = 0;
    const bool atEnd = to < 0 || to >= kWidth;
    if (atEnd)
        to = kWidth;
    CMeasure* next = GetNextMeasure();
    const CClefChunk* after = atEnd && next ? next->ClefInEffectAt(0) : nullptr;
    if (!after)
        after = ClefInEffectAt(to);
    // The type must be saved before the deletions below, which may remove the clef it comes from.
    // Treble stands in when no clef is in effect.
    const std::uint8_t remembered = after ? after->GetType() : static_cast<std::uint8_t>(CClefChunk::kTreble);

    for (const Snap& entry : Snapshot(m_chunks)) {
        if (entry.tag == kClef && Listed(*this, entry) && entry.chunk->GetPosition() >= from &&
            entry.chunk->GetPosition() < to)
            entry.chunk->DeleteWithUndo(transaction);
    }
    CClefChunk* inserted = nullptr;
    // Checked after the deletions: what reaches `from` now may already have the wanted type, and
    // then a new clef would be redundant.
    if (const CClefChunk* current = ClefInEffectAt(from); !current || current->GetType() != type) {
        inserted = CClefChunk::InsertWithUndo(transaction, this, from, transaction.NewObjectId());
        if (inserted)
            inserted->ChangeTypeWithUndo(transaction, type);
    }
    const CClefChunk* atTo = ClefInEffectAt(to);
    // Example: with treble throughout, a bass clef set from 200 to 600 is inserted at 200 and
    // would stay in effect at 600, so a treble clef is inserted there. At the measure's end the
    // restored clef goes to position 0 of the next measure, if there is one.
    if (!atTo || atTo->GetType() != remembered) {
        CMeasure* target = atEnd ? next : this;
        if (target) {
            if (CClefChunk* restored =
                    CClefChunk::InsertWithUndo(transaction, target, atEnd ? 0 : to, transaction.NewObjectId()))
                restored->ChangeTypeWithUndo(transaction, remembered);
        }
    }
    return inserted;
}

void CMeasure::RemoveUselessClefsWithUndo(COperationTransaction& transaction)
{
    const CMeasure* previous = GetPrevMeasure();
    CClefChunk* const inherited = previous ? previous->m_endClef : nullptr;
    CClefChunk* inEffect = inherited;
    // Each pass deletes at most one clef and starts again; a clef that its delete leaves in the list is passed
    // over from then on, so the walk always ends.
    std::vector<const CMeasureChunk*> refused;
    for (bool again = true; again;) {
        again = false;
        inEffect = inherited;
        for (const Snap& entry : Snapshot(m_chunks)) {
            if (entry.tag != kClef || !Listed(*this, entry))
                continue;
            auto* clef = static_cast<CClefChunk*>(entry.chunk);
            // Only a clef at position 0 can be useless, when it repeats the type already in
            // effect. Later clefs in the measure merely become the clef in effect.
            const bool useless = clef->GetPosition() == 0 && inEffect && clef != inEffect &&
                                 clef->GetType() == inEffect->GetType() &&
                                 std::find(refused.begin(), refused.end(), clef) == refused.end();
            if (!useless) {
                inEffect = clef;
                continue;
            }
            // The snapshot and inEffect are dropped after a delete and rebuilt in the next pass,
            // so no decision rests on the list as it was before.
            clef->DeleteWithUndo(transaction);
            if (Listed(*this, entry))
                refused.push_back(clef);
            again = true;
            break;
        }
    }
    // After the last pass inEffect is the last clef of the list, or the inherited one if the
    // measure has none. With neither, the link is left as it is.
    if (inEffect)
        SetEndClefLink(inEffect);
}

// Works without a transaction, so no undo operation is recorded here. Only the type is taken from
// the model.
CClefChunk* CMeasure::CreateStartClef(const CClefChunk& model, std::uint32_t id)
{
    auto* clef = new CClefChunk(id, model.GetType());
    clef->SetPosition(0);
    AddChunk(clef);
    SetStartClef(clef);
    return clef;
}

// ---- markers of spanning objects ----

void CMeasure::SnapMarkerWithUndo(COperationTransaction& transaction, CLongChunkEnd& marker,
                                  CScoreObjectList* exclusions)
{
    CLongChunkData* data = marker.GetData();
    if (!data || marker.GetMeasure() != this)
        return;
    const bool begin = marker.IsBeginMarker();
    CLongChunkEnd* partner = begin ? data->GetEndMarker() : data->GetBeginMarker();
    const auto deleteObject = [&] {
        // The list is filled before the delete, while the data can still name its segments.
        // Callers then skip these objects by comparing addresses.
        if (exclusions) {
            data->CollectSegments(*exclusions);
            exclusions->push_back(data);
            exclusions->push_back(&marker);
            if (partner)
                exclusions->push_back(partner);
        }
        data->DeleteWithUndo(transaction);
    };
    const CMeasureChunk* event = begin ? FindFirstChunkOfType(kVert) : FindLastChunkOfType(kVert);
    if (event) {
        const bool crossed = partner && (begin ? partner->GetPosition() < event->GetPosition()
                                               : event->GetPosition() < partner->GetPosition());
        if (crossed)
            deleteObject();
        else
            MoveChunk(transaction, &marker, event->GetPosition() + (begin ? -1 : 1));
        return;
    }
    // With no vertical event here and both markers in this measure, the object has nothing left to
    // span and is deleted.
    if (partner && partner->GetMeasure() == this) {
        deleteObject();
        return;
    }
    // The marker moves inward, toward its partner: a begin marker to the next measure, an end
    // marker to the previous one. At the edge of the score it stays put.
    CMeasure* neighbour = begin ? GetNextMeasure() : GetPrevMeasure();
    if (!neighbour)
        return;
    // A begin marker looks for the first plain chunk from the front, an end marker from the back.
    // It is placed 1 before or after it, or at the measure's edge when there is none.
    const CMeasureChunk* plain = FirstPlainChunk(neighbour->m_chunks, !begin);
    const std::int32_t position = begin ? (plain ? plain->GetPosition() - 1 : 0)
                                        : (plain ? plain->GetPosition() + 1 : kWidth);
    ChangeMeasure(transaction, &marker, neighbour);
    MoveChunk(transaction, &marker, position);
}

void CMeasure::SnapLeadingMarkersWithUndo(COperationTransaction& transaction, CScoreObjectList* exclusions)
{
    for (const Snap& entry : Snapshot(m_chunks)) {
        // Markers behind the first vertical event are left alone. In a measure without events the
        // walk covers the whole list.
        if (entry.tag == kVert)
            break;
        const bool excluded = exclusions && std::find(exclusions->begin(), exclusions->end(), entry.chunk) !=
                                                exclusions->end();
        // Listed must come before IsMarker, because snapping one marker may have deleted a later
        // one of the snapshot together with its object.
        if (!excluded && Listed(*this, entry) && IsMarker(entry.chunk))
            SnapMarkerWithUndo(transaction, static_cast<CLongChunkEnd&>(*entry.chunk), exclusions);
    }
}

void CMeasure::SnapTrailingMarkersWithUndo(COperationTransaction& transaction, CScoreObjectList* exclusions)
{
    const std::vector<Snap> snap = Snapshot(m_chunks);
    // Goes backwards from the end, so only the markers behind the last vertical event are reached.
    for (auto at = snap.rbegin(); at != snap.rend(); ++at) {
        if (at->tag == kVert)
            break;
        const bool excluded =
            exclusions && std::find(exclusions->begin(), exclusions->end(), at->chunk) != exclusions->end();
        if (!excluded && Listed(*this, *at) && IsMarker(at->chunk))
            SnapMarkerWithUndo(transaction, static_cast<CLongChunkEnd&>(*at->chunk), exclusions);
    }
}

// ---- deletions ----

void CMeasure::DeleteSelectedWithUndo(COperationTransaction& transaction)
{
    // A fully selected measure is emptied but stays in the score.
    if (m_wholeSelected) {
        ClearWithUndo(transaction, true);
        return;
    }
    // The time signature is held by the system, not by the chunk list, so the walk below would
    // miss it.
    if (CTimeSignatureChunk* time = m_system ? m_system->GetTimeSignature() : nullptr; time && time->IsSelected())
        time->DeleteWithUndo(transaction);
    for (const Snap& entry : Snapshot(m_chunks)) {
        if (!Listed(*this, entry))
            continue;
        // A vertical event decides itself which of its parts go, whether or not the event as a
        // whole is selected.
        if (entry.tag == kVert)
            static_cast<CVerticalEventChunk*>(entry.chunk)->DeleteSelectedParts(transaction);
        else if (entry.chunk->IsSelected())
            entry.chunk->DeleteWithUndo(transaction);
    }
}

bool CMeasure::DeleteTempoChangesWithUndo(COperationTransaction& transaction)
{
    bool deleted = false;
    for (const Snap& entry : Snapshot(m_chunks)) {
        if (entry.tag != MakeTag("temk") || !Listed(*this, entry))
            continue;
        const auto* mark = dynamic_cast<const CTempoMarkChunk*>(entry.chunk);
        // Visible tempo marks stay. The delete stands left of || on purpose: the other way round,
        // the first success would keep all later marks from being deleted.
        if (mark && !mark->IsVisible())
            deleted = entry.chunk->DeleteWithUndo(transaction) || deleted;
    }
    return deleted;
}

void CMeasure::DeleteVerticalEventsWithUndo(COperationTransaction& transaction)
{
    for (const Snap& entry : Snapshot(m_chunks)) {
        if (entry.tag == kVert && Listed(*this, entry))
            entry.chunk->DeleteWithUndo(transaction);
    }
}

void CMeasure::DeleteAllExceptWithUndo(COperationTransaction& transaction, const std::vector<std::uint32_t>& keptTags)
{
    for (const Snap& entry : Snapshot(m_chunks)) {
        const bool kept = std::find(keptTags.begin(), keptTags.end(), entry.tag) != keptTags.end();
        if (!kept && Listed(*this, entry))
            entry.chunk->DeleteWithUndo(transaction);
    }
    // The repeat flag is no chunk and has no tag, so it is cleared whatever the kept tags are.
    if (m_repeatLast)
        SetRepeatLastWithUndo(transaction, false);
}

void CMeasure::DeleteVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return;
    for (const Snap& entry : Snapshot(m_chunks)) {
        if (entry.tag != kVert || !Listed(*this, entry))
            continue;
        auto* event = static_cast<CVerticalEventChunk*>(entry.chunk);
        if (CDurationChunk* chunk = event->GetVoiceChunk(voice))
            chunk->DeleteWithUndo(transaction);
        // Listed is asked again because deleting the voice may have taken the event along. An
        // event that had no voices to begin with is deleted here too.
        if (Listed(*this, entry) && !event->HasVoices())
            event->DeleteWithUndo(transaction);
    }
}

// Both ends of the range are inclusive, and a tag of 0 matches every kind. If `from` exceeds `to`
// after clamping, nothing is deleted.
void CMeasure::DeleteRangeWithUndo(COperationTransaction& transaction, std::uint32_t tag, std::int32_t from,
                                   std::int32_t to, bool withSpanning, bool onlyAtZero)
{
    from = std::max(from, 0);
    to = std::min(to, kWidth);
    for (const Snap& entry : Snapshot(m_chunks)) {
        CMeasureChunk* chunk = entry.chunk;
        // A chunk that an earlier delete took along (a marker with its spanning object) is passed over whatever
        // the tag: deleted at once it no longer exists.
        if (!Listed(*this, entry))
            continue;
        if ((tag != 0 && chunk->GetTag() != tag) || (onlyAtZero && chunk->GetPosition() != 0))
            continue;
        if (chunk->GetPosition() < from || chunk->GetPosition() > to)
            continue;
        // Without withSpanning, markers, continuation segments and the spanning objects' own
        // chunks are spared, so an object reaching beyond the range is not torn apart.
        if (withSpanning || (!IsMarker(chunk) && !chunk->IsContinuationSegment() && !chunk->IsLongChunk()))
            chunk->DeleteWithUndo(transaction);
    }
}

void CMeasure::DeleteAllOfTypeWithUndo(COperationTransaction& transaction, std::uint32_t tag, bool withSpanning)
{
    // As the range includes both ends, chunks standing exactly at kWidth are covered as well.
    DeleteRangeWithUndo(transaction, tag, 0, kWidth, withSpanning, false);
}

void CMeasure::MoveTemposAndTextsTo(COperationTransaction& transaction, CMeasure& other)
{
    static const std::uint32_t kMoved[] = {MakeTag("temk"), MakeTag("temp"), MakeTag("text")};
    for (const Snap& entry : Snapshot(m_chunks)) {
        const bool moves = std::find(std::begin(kMoved), std::end(kMoved), entry.tag) != std::end(kMoved);
        // Only the measure changes; no new position is computed, so the chunks are not fitted to
        // the other measure's contents.
        if (moves && Listed(*this, entry))
            ChangeMeasure(transaction, entry.chunk, &other);
    }
}
