#include "midi/RebuildNotationCopy.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "core/TypeTags.h"
#include "midi/MidiEvent.h"
#include "notation/ArpeggioChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PasteContext.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

// Stem length of a new stem that has no old length to keep: none for breves and whole notes, else an upward
// stem of the usual length.
constexpr std::int32_t kDefaultStemLength = 1792;
// Duration codes up to this one (breve, whole) have no stem of their own.
constexpr std::int32_t kLastStemlessCode = 2;

std::vector<CVerticalEventChunk*> EventsWithVoices(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (CVerticalEventChunk* event = chunk->AsVerticalEvent(); event && event->HasVoices())
            events.push_back(event);
    return events;
}

// Marks for copying every vertical event of the measures (with their voices and arpeggios) and the time
// signatures of the part, so that the copied measures keep their metre; nothing else of the part is copied.
void MarkForCopy(CPart& part, const std::vector<CMeasure*>& measures)
{
    part.SetCopySelected(false);
    const CSystemManager* grid = part.GetSystemManager();
    for (int k = 0; grid && k < grid->GetSystemCount(); ++k)
        if (CTimeSignatureChunk* time = grid->GetSystem(k)->GetTimeSignature())
            time->SetCopySelected(true);
    for (CMeasure* measure : measures)
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (CVerticalEventChunk* event = chunk->AsVerticalEvent())
                event->SetCopySelected(true);
}

// The measure of the fragment that stands where `measure` stands in its part: same column, same staff.
CMeasure* FragmentMeasure(const CPart& fragment, const CMeasure& measure)
{
    const CSystemManager* grid = fragment.GetSystemManager();
    const CSystem* system = measure.GetSystem();
    if (!grid || !system || system->GetIndex() < 0 || system->GetIndex() >= grid->GetSystemCount())
        return nullptr;
    const int slot = system->IndexOfMeasure(&measure);
    const CSystem* copy = grid->GetSystem(system->GetIndex());
    return slot >= 0 && slot < copy->GetSlotCount() ? copy->GetMeasure(slot) : nullptr;
}

// The note of `copy` that stands where `head` stands in `measure`: the same event (counted among those with
// voices), voice slot and place in the chord, with the same pitch.
const CNoteChunk* CopiedHead(const CNoteChunk& head, const std::vector<CVerticalEventChunk*>& events,
                             const std::vector<CVerticalEventChunk*>& copies)
{
    const CStemChunk* stem = head.GetStem();
    const CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
    const auto at = std::find(events.begin(), events.end(), event);
    if (at == events.end())
        return nullptr;
    const CVerticalEventChunk* copy = copies[static_cast<std::size_t>(at - events.begin())];
    const auto* copyStem = dynamic_cast<const CStemChunk*>(copy->GetVoiceChunk(stem->GetVoice()));
    if (!copyStem)
        return nullptr;
    for (int n = 0; n < stem->GetNoteCount(); ++n)
        if (stem->GetNote(n) == &head)
            return n < copyStem->GetNoteCount() && copyStem->GetNote(n)->GetPitch() == head.GetPitch()
                       ? copyStem->GetNote(n)
                       : nullptr;
    return nullptr;
}

bool HasStem(const CVerticalEventChunk& event)
{
    return event.CountVoices(true) > 0;
}

// The syllables belong to the notes: an event whose notes went (a rest now) does not keep them, nor does a new
// note take those of a rest.
void MatchLyrics(CVerticalEventChunk& event, const CVerticalEventChunk& old, COperationTransaction& transaction)
{
    if (HasStem(event) != HasStem(old))
        return;
    const int lines = std::max(event.GetLyricEntryCount(), old.GetLyricEntryCount());
    for (int line = 0; line < lines; ++line)
        if (!(event.GetLyric(line) == old.GetLyric(line)))
            event.SetLyricLineWithUndo(transaction, line, old.GetLyric(line));
}

void MatchArpeggio(CVerticalEventChunk& event, const CVerticalEventChunk& old, COperationTransaction& transaction)
{
    const CArpeggioChunk* model = old.GetArpeggio();
    if (!model || event.GetArpeggio())
        return;
    CArpeggioChunk* arpeggio = CreateArpeggioWithUndo(transaction, &event, model->GetDirection());
    if (!arpeggio)
        return;
    if (arpeggio->GetTop() != model->GetTop() || arpeggio->GetBottom() != model->GetBottom())
        arpeggio->SetRangeWithUndo(transaction, model->GetTop(), model->GetBottom());
    if (arpeggio->GetSpread() != model->GetSpread())
        arpeggio->SetSpreadWithUndo(transaction, model->GetSpread());
}

// What a voice of equal value at the same time and slot carried besides its notes.
void MatchVoice(CDurationChunk& chunk, const CDurationChunk& old, COperationTransaction& transaction)
{
    if (chunk.GetTag() != old.GetTag() || chunk.GetDurationCode() != old.GetDurationCode() ||
        chunk.GetDots() != old.GetDots())
        return;
    if (chunk.IsHidden() != old.IsHidden())
        chunk.HideWithUndo(transaction, old.IsHidden());
    if (auto* rest = dynamic_cast<CRestChunk*>(&chunk)) {
        const std::int32_t height = static_cast<const CRestChunk&>(old).GetVerticalPosition();
        if (rest->GetVerticalPosition() != height)
            rest->SetVerticalPositionWithUndo(transaction, height);
    } else if (auto* stem = dynamic_cast<CStemChunk*>(&chunk)) {
        const std::int32_t half = old.GetParam(CStemChunk::kParamHalfBeam);
        if (stem->GetParam(CStemChunk::kParamHalfBeam) != half)
            stem->SetParamWithUndo(transaction, CStemChunk::kParamHalfBeam, half);
    }
}

}  // namespace

CRebuildNotationCopy::CRebuildNotationCopy(const std::vector<CMeasure*>& measures,
                                           const std::vector<CMidiNote*>& notes)
{
    std::vector<CPart*> parts;
    for (CMeasure* measure : measures)
        if (CPart* part = measure->GetPart(); part && std::find(parts.begin(), parts.end(), part) == parts.end())
            parts.push_back(part);
    for (CPart* part : parts) {
        std::vector<CMeasure*> own;
        std::copy_if(measures.begin(), measures.end(), std::back_inserter(own),
                     [part](const CMeasure* m) { return m->GetPart() == part; });
        MarkForCopy(*part, own);
        auto context = std::make_unique<CPasteContext>();
        // The whole grid stays (no column trimmed, no staff dropped), so that each measure's copy stands at the
        // same column and staff.
        context->PrepareFragment(*part, false, false);
        part->SetCopySelected(false);
        const CPart* fragment = context->GetFragment();
        if (!fragment)
            continue;
        for (CMeasure* measure : own)
            if (const CMeasure* copy = FragmentMeasure(*fragment, *measure))
                m_copies[measure] = copy;
        m_contexts.push_back(std::move(context));
    }

    // Each MIDI note remembers the copy of its head, found by place: the copy has the same events in the same
    // order (a measure whose events do not pair up keeps no heads).
    std::map<const CMeasure*, std::pair<std::vector<CVerticalEventChunk*>, std::vector<CVerticalEventChunk*>>> lists;
    for (const auto& [measure, copy] : m_copies) {
        auto events = EventsWithVoices(*measure);
        auto copies = EventsWithVoices(*copy);
        if (events.size() == copies.size())
            lists.emplace(measure, std::make_pair(std::move(events), std::move(copies)));
    }
    for (CMidiNote* note : notes) {
        const auto* head = note ? dynamic_cast<const CNoteChunk*>(note->GetScorePartner()) : nullptr;
        const CStemChunk* stem = head ? head->GetStem() : nullptr;
        const CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
        const auto found = event ? lists.find(event->GetMeasure()) : lists.end();
        if (found == lists.end())
            continue;
        if (const CNoteChunk* copy = CopiedHead(*head, found->second.first, found->second.second))
            m_oldHeads[note] = copy;
    }
}

CRebuildNotationCopy::~CRebuildNotationCopy() = default;

const CMeasure* CRebuildNotationCopy::CopyOf(const CMeasure& measure) const
{
    const auto found = m_copies.find(&measure);
    return found == m_copies.end() ? nullptr : found->second;
}

const CNoteChunk* CRebuildNotationCopy::OldHeadOf(const CMidiNote& note) const
{
    const auto found = m_oldHeads.find(&note);
    return found == m_oldHeads.end() ? nullptr : found->second;
}

void CRebuildNotationCopy::CarryNoteMarks(const CMidiNote& note, const CScoreNoteSpan& span,
                                          COperationTransaction& transaction) const
{
    const CNoteChunk* oldHead = OldHeadOf(note);
    const CStemChunk* oldStem = oldHead ? oldHead->GetStem() : nullptr;
    if (!oldStem)
        return;
    const std::int32_t shape = oldHead->GetParam(CNoteChunk::kParamHeadShape);
    const auto velocity = static_cast<std::uint8_t>(std::clamp(note.GetWrittenVelocity(), 0, 127));
    std::set<CStemChunk*> done;
    for (CNoteChunk* head = span.first; head;) {
        if (head->GetParam(CNoteChunk::kParamHeadShape) != shape)
            head->SetHeadParam3WithUndo(transaction, static_cast<std::uint8_t>(shape));
        if (head->GetParam(CNoteChunk::kParamVelocity) != velocity)
            head->SetHeadParam2WithUndo(transaction, velocity);
        CStemChunk* stem = head->GetStem();
        if (stem && done.insert(stem).second) {
            std::int32_t length = oldStem->GetStoredLength();
            if (oldStem->GetDurationCode() <= kLastStemlessCode || length == 0)
                length = stem->GetDurationCode() <= kLastStemlessCode ? 0 : kDefaultStemLength;
            if (stem->GetStoredLength() != length)
                stem->SetStemLengthWithUndo(transaction, length);
            if (!(stem->GetArticulations() == oldStem->GetArticulations()))
                stem->SetArticulationsWithUndo(transaction, oldStem->GetArticulations());
            const std::int32_t order = oldStem->GetColumnOrder();
            if (order != 0 && stem->GetColumnOrder() != order)
                stem->SetParamWithUndo(transaction, CDurationChunk::kParamColumnOrder, order);
            if (stem->GetFermata() != oldStem->GetFermata())
                stem->SetFermataWithUndo(transaction, oldStem->GetFermata());
            if (stem->GetFermataSlowdown() != oldStem->GetFermataSlowdown())
                stem->SetParamWithUndo(transaction, CDurationChunk::kParamSlowdown, oldStem->GetFermataSlowdown());
        }
        if (head == span.last)
            break;
        head = head->GetTiedToNote();
    }
}

void CRebuildNotationCopy::MatchBack(CMeasure& measure, COperationTransaction& transaction) const
{
    const CMeasure* copy = CopyOf(measure);
    if (!copy)
        return;
    std::vector<CVerticalEventChunk*> old;
    for (CMeasureChunk* chunk : copy->GetChunks())
        if (CVerticalEventChunk* event = chunk->AsVerticalEvent())
            old.push_back(event);
    std::vector<bool> taken(old.size(), false);
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (CVerticalEventChunk* event = chunk->AsVerticalEvent())
            events.push_back(event);
    for (CVerticalEventChunk* event : events) {
        // The first old event of the same time and kind that no new event took yet.
        std::size_t i = 0;
        while (i < old.size() && (taken[i] || old[i]->GetTimePosition() != event->GetTimePosition() ||
                                  old[i]->IsGrace() != event->IsGrace()))
            ++i;
        if (i == old.size())
            continue;
        taken[i] = true;
        MatchLyrics(*event, *old[i], transaction);
        MatchArpeggio(*event, *old[i], transaction);
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* chunk = event->GetVoiceChunk(slot);
            const CDurationChunk* was = old[i]->GetVoiceChunk(slot);
            if (chunk && was)
                MatchVoice(*chunk, *was, transaction);
        }
    }
    measure.RespaceLike(transaction, *copy);
    measure.CopyBeamingFrom(transaction, *copy);
}

void CRebuildNotationCopy::CarryMovedLyrics(const CMidiNote& note, const CScoreNoteSpan& span,
                                            COperationTransaction& transaction) const
{
    const CNoteChunk* oldHead = OldHeadOf(note);
    const CStemChunk* oldStem = oldHead ? oldHead->GetStem() : nullptr;
    const CVerticalEventChunk* was = oldStem ? oldStem->GetOwnerEvent() : nullptr;
    const CStemChunk* stem = span.first ? span.first->GetStem() : nullptr;
    CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
    if (!was || !event || was->CountLyricLines() == 0 || event->CountLyricLines() > 0)
        return;
    // The rewritten measure the old event was copied from; its events at the old time took the syllables by time.
    const CMeasure* home = nullptr;
    for (const auto& [measure, copy] : m_copies)
        if (copy == was->GetMeasure())
            home = measure;
    if (!home || (home == event->GetMeasure() && event->GetTimePosition() == was->GetTimePosition()))
        return;
    for (const CMeasureChunk* chunk : home->GetChunks())
        if (const CVerticalEventChunk* other = chunk->AsVerticalEvent();
            other && other->GetTimePosition() == was->GetTimePosition() && HasStem(*other))
            return;
    MatchLyrics(*event, *was, transaction);
}
