/*
 * Makes beamed pairs of eighths play long-short by changing the lengths and starts of their MIDI
 * notes. Before a measure's groups are rendered, each voice is walked with one eighth waiting for
 * its partner, which may come from the previous measure. A changed measure is marked for rebuild
 * together with the neighbours its outer beams reach. The document, its parts and its tracks share
 * one counted style through holders, and a track given a different style marks its measures for
 * rebuild.
 */
#include "midi/StyleSwing.h"

#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "notation/BeamChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"

namespace {

constexpr int kEighth = 5;

bool HasTiedNote(const CStemChunk& stem)
{
    for (int n = 0; n < stem.GetNoteCount(); ++n) {
        const CMidiNote* note = MidiNoteOf(stem.GetNote(n));
        if (!note)
            continue;
        const CMidiDurationEvent* next = note->GetNextPiece();
        // A following piece that has an owner group does not count as a tie, since the tail this
        // style generates for a lengthened note is such a piece. Otherwise a note swung once would
        // be taken for a tied one at the next rendering.
        if (note->GetPreviousPiece() || (next && !next->GetOwnerGroup()))
            return true;
    }
    return false;
}

// Null unless the voice holds a plain eighth under a beam, so callers may use the stem's beam
// without testing it.
CStemChunk* BeamedEighth(const CVerticalEventChunk* event, int voice)
{
    auto* stem = event ? dynamic_cast<CStemChunk*>(event->GetVoiceChunk(voice)) : nullptr;
    return stem && stem->GetBeam() && CStyleSwing::IsSwingEighth(stem) ? stem : nullptr;
}

std::vector<CVerticalEventChunk*> EventsOf(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    return events;
}

}  // namespace

CStyleSwing::CStyleSwing() : CMidiStyle(0, kKind) {}

void CStyleSwing::Release()
{
    // The count starts at 0, so a new style belongs to nobody until a holder takes it. Nothing may
    // touch the style after a call that gives back the last count.
    if (--m_refs <= 0)
        delete this;
}

bool CStyleSwing::IsSwingEighth(const CDurationChunk* chunk)
{
    return chunk && chunk->GetDurationCode() == kEighth && chunk->GetDots() == 0 && chunk->GetTupletCount() == 0;
}

// The first stem's notes grow by a third, and the second stem's notes start later by that amount
// and keep two thirds of their length. With eighths of 480 ticks the first plays 640, the second
// starts 160 later and plays 320, so the pair still ends at 960. The shift comes from the last
// placed note of the first stem.
void CStyleSwing::SwingPair(CStemChunk& first, CStemChunk& second)
{
    std::int32_t delta = 0;
    for (int n = 0; n < first.GetNoteCount(); ++n) {
        CMidiNote* note = MidiNoteOf(first.GetNote(n));
        if (!note || !note->IsPlaced())
            continue;
        const std::int32_t length = note->GetLength();
        const std::int32_t longer = length * 4 / 3;
        SetPlayedLength(*note, longer, &Generated());
        delta = longer - length;
    }
    for (int n = 0; n < second.GetNoteCount(); ++n) {
        CMidiNote* note = MidiNoteOf(second.GetNote(n));
        if (!note || !note->IsPlaced())
            continue;
        MovePlayedInMeasure(*note, note->GetStart() + delta, note->GetLength() * 2 / 3);
    }
}

void CStyleSwing::BeforeGroupsRender(CMidiMeasure& measure)
{
    const auto* score = dynamic_cast<const CMeasure*>(measure.GetScorePartner());
    const CMidiSystem* system = measure.GetSystem();
    if (!score || !system)
        return;
    const std::int32_t y0 = system->GetStart();
    const CMeasure* previous = score->GetPrevMeasure();
    const std::vector<CVerticalEventChunk*> before = previous ? EventsOf(*previous) : std::vector<CVerticalEventChunk*>{};
    const std::vector<CVerticalEventChunk*> events = EventsOf(*score);
    for (int voice = 0; voice < CVerticalEventChunk::kVoiceSlots; ++voice) {
        // A first eighth left straight at the end of the previous measure pairs with the first one here.
        CStemChunk* pending = nullptr;
        if (!before.empty()) {
            CStemChunk* last = BeamedEighth(before.back(), voice);
            // The last eighth of the previous measure may wait for a partner only if it still has
            // its written length and ends exactly where this measure starts. One that was already
            // lengthened or shortened as part of a pair fails the length test. The first note
            // speaks for the whole stem.
            const CMidiNote* note = last && last->GetNoteCount() > 0 ? MidiNoteOf(last->GetNote(0)) : nullptr;
            if (note && note->IsPlaced() && note->GetLength() == note->GetWrittenLength() &&
                std::int64_t{note->GetAbsoluteTime()} + note->GetLength() == y0)
                pending = last;
        }
        for (const CVerticalEventChunk* event : events) {
            auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(voice));
            if (!stem)
                continue;  // an empty slot or a rest does not break a pair
            // A stem of another value leaves this null, which clears the waiting eighth further
            // down, so no pair forms across it.
            CStemChunk* current = IsSwingEighth(stem) ? stem : nullptr;
            const bool pair = pending && current && current->GetBeam() &&
                              current->GetBeam()->GetPreviousStem(current) == pending;
            if (pair) {
                // A pair with a tied note stays even but is still used up. Four eighths under one
                // beam therefore pair as 1-2 and 3-4, and a tie in the first pair does not make
                // 2-3 a pair.
                if (!HasTiedNote(*pending) && !HasTiedNote(*current))
                    SwingPair(*pending, *current);
                pending = nullptr;
            } else {
                pending = current;
            }
        }
    }
    // The voices are handled one after another, so the generated pieces may have been added out of
    // time order.
    Generated().Sort();
}

void CStyleSwing::OnMeasureChanged(CMidiMeasure* measure)
{
    if (!measure)
        return;
    measure->MarkForRebuild(false);
    const auto* score = dynamic_cast<const CMeasure*>(measure->GetScorePartner());
    if (!score)
        return;
    const std::vector<CVerticalEventChunk*> events = EventsOf(*score);
    if (events.empty())
        return;
    // Only the outermost events can be joined by a beam to a stem beyond the barline, so looking
    // at the first and last event is enough. Without a score twin or events, just the measure
    // itself is marked.
    bool reachesBack = false;
    bool reachesOn = false;
    for (int voice = 0; voice < CVerticalEventChunk::kVoiceSlots; ++voice) {
        if (const CStemChunk* stem = BeamedEighth(events.front(), voice))
            reachesBack = reachesBack || stem->GetBeam()->GetPreviousStem(stem) != nullptr;
        if (const CStemChunk* stem = BeamedEighth(events.back(), voice))
            reachesOn = reachesOn || stem->GetBeam()->GetNextStem(stem) != nullptr;
    }
    if (reachesBack) {
        if (CMidiMeasure* previous = measure->GetPrevious())
            previous->MarkForRebuild(false);
    }
    if (reachesOn) {
        if (CMidiMeasure* next = measure->GetNext())
            next->MarkForRebuild(false);
    }
}

// ---- Holders ----

void CMidiStyleHolder::Set(CStyleSwing* style)
{
    if (style == m_style)
        return;
    // The holder points to the new style before the old one gives up its count, because that
    // release may delete the old style.
    CStyleSwing* previous = m_style;
    m_style = style;
    if (style)
        style->AddRef();
    if (previous)
        previous->Release();
}

CStyleSwing* CMidi::GetSwing() const
{
    return m_swing.Get();
}

void CMidi::SetSwing(CStyleSwing* style)
{
    // The new style is held before any holder lets the old one go.
    m_swing.Set(style);
    for (int p = 0; p < GetPartCount(); ++p) {
        CMidiPart* part = GetPart(p);
        part->SetSwing(style);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            // Master and drum tracks are passed over both when a style is set and when it is
            // cleared with null.
            if (track->IsMaster() || track->IsDrumTrack())
                continue;
            track->SetSwing(style);
        }
    }
}

void CMidi::ToggleSwing()
{
    // The new style has no count until the document's holder takes it. Switching off passes null,
    // and the style goes when its last holder lets go.
    SetSwing(GetSwing() ? nullptr : new CStyleSwing());
}

CStyleSwing* CMidiPart::GetSwing() const
{
    return m_swing.Get();
}

void CMidiPart::SetSwing(CStyleSwing* style)
{
    m_swing.Set(style);
}

CStyleSwing* CMidiTrack::GetSwing() const
{
    return m_swing.Get();
}

void CMidiTrack::SetSwing(CStyleSwing* style)
{
    // Setting the style a track already holds costs no rebuild.
    if (style == m_swing.Get())
        return;
    m_swing.Set(style);
    for (int m = 0; m < GetMeasureCount(); ++m)
        GetMeasureByIndex(m)->MarkForRebuild(false);
}
