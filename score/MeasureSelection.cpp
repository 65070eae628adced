// Operations of a measure on what the editor selected: the commands on selected stems and rests, the separation of
// selected events into one event per voice, the collection of the measure's objects into the editor's selection,
// and the copy marks of chosen voices.

#include <algorithm>
#include <array>
#include <vector>

#include "score/SelectionSet.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TextChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "undo/DurationOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/VerticalEventOperations.h"

namespace {
constexpr std::uint32_t kVert = MakeTag("vert");

// The list is a separate copy of the pointers, so callers may create or delete events while they
// walk it; events made on the way are not visited.
std::vector<CVerticalEventChunk*> EventsOf(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    return events;
}

// The selected stems of the events that answer their selection test.
std::vector<CStemChunk*> SelectedStems(const CMeasure& measure)
{
    std::vector<CStemChunk*> stems;
    for (CVerticalEventChunk* event : EventsOf(measure)) {
        if (!event->IsSelectedOfKind(0))
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            // The cast gives null for an empty slot and for a rest, so both drop out here.
            if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)); stem && stem->IsSelected())
                stems.push_back(stem);
        }
    }
    return stems;
}

// The record without its marks (bytes 0..9) and the ornaments' auxiliary accidentals (13, 14); the MIDI options
// of the articulations (10..12) stay.
CStemArticulations WithoutMarks(CStemArticulations marks)
{
    for (std::size_t i = 0; i < marks.bytes.size(); ++i) {
        if (i < 10 || i > 12)
            marks.bytes[i] = 0;
    }
    return marks;
}

// The begin and end markers whose spanning kinds follow the voices of a copy: octave lines, crescendos, hairpins,
// slurs and tuplets.
bool IsVoiceMarker(std::uint32_t tag)
{
    static const std::array<std::uint32_t, 10> tags{MakeTag("al8["), MakeTag("al8]"), MakeTag("cre["), MakeTag("cre]"),
                                                    MakeTag("dyn["), MakeTag("dyn]"), MakeTag("slu["), MakeTag("slu]"),
                                                    MakeTag("tup["), MakeTag("tup]")};
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The event and its members: the stems and rests and the notes of each stem.
void AddEventMembers(CSelectionSet& selection, CVerticalEventChunk& event, bool selectedOnly)
{
    // With selectedOnly the event itself is not added, only its selected members.
    if (!selectedOnly)
        selection.AddToSecondList(&event);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (!voice)
            continue;
        if (!selectedOnly || voice->IsSelected())
            selection.AddToSecondList(voice);
        const auto* stem = dynamic_cast<const CStemChunk*>(voice);
        // The notes are looked at even when their stem is not selected, so a single selected note
        // of a chord is still collected. For a rest or an empty stem the loop ends at once.
        for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
            CNoteChunk* note = stem->GetNote(n);
            if (note && (!selectedOnly || note->IsSelected()))
                selection.AddToSecondList(note);
        }
    }
}
}  // namespace

// Makes no selection test of its own: each event of the measure gets a and b unchanged.
void CMeasure::ForEachVerticalEvent(COperationTransaction& transaction, std::int32_t a, std::int32_t b)
{
    for (CVerticalEventChunk* event : EventsOf(*this))
        event->ShiftSelectedWithUndo(transaction, a, b);
}

void CMeasure::SwapSelectedStems(COperationTransaction& transaction)
{
    for (CVerticalEventChunk* event : EventsOf(*this)) {
        if (!event->IsSelectedOfKind(0))
            continue;
        std::vector<int> chosen;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (const CDurationChunk* voice = event->GetVoiceChunk(slot); voice && voice->IsSelected())
                chosen.push_back(slot);
        }
        // A single selected chunk has no partner to change places with, so no operation is
        // recorded for the event.
        if (chosen.size() < 2)
            continue;
        // The selected chunks take each other's chosen in reverse order (two of them exchange their voices).
        CVerticalEventChunk::TPermutation order{0, 1, 2, 3};
        // The order starts with each slot mapped to itself, so unselected slots stay put. With
        // slots 0, 2 and 3 selected it becomes {3, 1, 2, 0}: the outer two change places and the
        // middle one stays. Applied twice, such an order gives back the first arrangement.
        for (std::size_t j = 0; j < chosen.size(); ++j)
            order[static_cast<std::size_t>(chosen[j])] = chosen[chosen.size() - 1 - j];
        transaction.Add(std::make_unique<COpVeReorderVoices>(event, order));
    }
}

void CMeasure::SetHalfBeamDirection(COperationTransaction& transaction)
{
    for (CStemChunk* stem : SelectedStems(*this))
        stem->ToggleHalfBeamWithUndo(transaction);
}

// Returns the number of stems changed. A stem whose record has nothing to clear is passed over, so
// that it neither counts nor adds a change to the transaction.
int CMeasure::DeleteSelectedArticulations(COperationTransaction& transaction)
{
    int count = 0;
    for (CStemChunk* stem : SelectedStems(*this)) {
        const CStemArticulations cleared = WithoutMarks(stem->GetArticulations());
        if (cleared == stem->GetArticulations())
            continue;
        stem->SetArticulationsWithUndo(transaction, cleared);
        ++count;
    }
    return count;
}

// The value a is passed on as it is, while b serves only as a yes or no: anything but 0 means
// true.
void CMeasure::ChangeSelectedArticulations(COperationTransaction& transaction, std::int32_t a, std::int32_t b)
{
    for (CStemChunk* stem : SelectedStems(*this))
        stem->ChangeArticulationWithUndo(transaction, a, b != 0);
}

// Takes the stems of all events, selected or not, and recomputes their note layout directly,
// without using the transaction.
void CMeasure::UpdateEventStems(COperationTransaction& /*transaction*/)
{
    for (CVerticalEventChunk* event : EventsOf(*this)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                stem->ComputeNoteLayout();
        }
    }
}

void CMeasure::SeparateSelectedEvents(COperationTransaction& transaction)
{
    for (CVerticalEventChunk* event : EventsOf(*this)) {
        if (!event->IsSelectedOfKind(0) || event->CountVoices(false) < 2)
            continue;
        const std::uint32_t id = event->GetId();
        // Every occupied slot after the first goes into a new event of its own at the same position; each keeps
        // its slot, so that its voice stays what it was.
        for (int slot = CVerticalEventChunk::kVoiceSlots - 1; slot >= 0; --slot) {
            // The count is taken anew each round because every move empties a slot of the old
            // event. With slots 0, 1 and 3 occupied, 3 and then 1 move out, the count falls to
            // one, and slot 0 stays behind in the old event.
            if (event->GetId() != id || event->CountVoices(false) < 2)
                break;
            CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (!voice)
                continue;
            CVerticalEventChunk* made = CreateVerticalEventWithUndo(transaction, this, event->GetPosition());
            // If no new event can be made the loop stops, and the voices not yet moved stay
            // together in the old event.
            if (!made)
                break;
            // The new event takes over the grace state, so that the voices of a grace event end up
            // in grace events again.
            made->SetGraceWithUndo(transaction, event->IsGrace());
            transaction.Add(std::make_unique<COpDurationChunkChangeVe>(voice, made, slot));
        }
        if (!event->HasVoices())
            event->DeleteWithUndo(transaction);
    }
}

// The time signature is held by the system, so it is fetched from there and added apart from the
// measure's chunks. The measure itself goes into the selection last.
void CMeasure::SelectWholeMeasureInto(CSelectionSet& selection)
{
    if (CTimeSignatureChunk* time = m_system ? m_system->GetTimeSignature() : nullptr)
        selection.AddToSecondList(time);
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kVert)
            AddEventMembers(selection, *static_cast<CVerticalEventChunk*>(chunk), false);
        else
            selection.AddToSecondList(chunk);
    }
    selection.AddMeasure(this);
}

// A wholly selected measure hands over everything it holds, whatever the single marks say.
// Otherwise each object is asked for its own mark, and the measure itself is not added.
void CMeasure::CollectSelectionInto(CSelectionSet& selection)
{
    if (m_wholeSelected) {
        SelectWholeMeasureInto(selection);
        return;
    }
    if (CTimeSignatureChunk* time = m_system ? m_system->GetTimeSignature() : nullptr; time && time->IsSelected())
        selection.AddToSecondList(time);
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kVert)
            AddEventMembers(selection, *static_cast<CVerticalEventChunk*>(chunk), true);
        else if (chunk->IsSelected())
            selection.AddToSecondList(chunk);
    }
}

void CMeasure::MarkVoicesForCopy(const int* voices, int count, bool value, bool eventsOnly)
{
    std::vector<int> listed;
    // With a null voices pointer the list stays empty, whatever count says.
    for (int i = 0; voices && i < count; ++i)
        listed.push_back(voices[i]);
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kVert) {
            auto* event = static_cast<CVerticalEventChunk*>(chunk);
            // The event's own copy mark is cleared before the voice list is handed over. Both
            // calls are made whatever value and eventsOnly say.
            event->SetCopySelected(false);
            event->SetCopySelectedVoices(listed, false);
        } else if (!eventsOnly) {
            if (IsVoiceMarker(chunk->GetTag())) {
                // A marker of these kinds does not take value: MarkIfVoice gets the voice numbers
                // instead. All other chunks that are not vertical events take value directly.
                if (auto* marker = dynamic_cast<CLongChunkEnd*>(chunk))
                    marker->MarkIfVoice(voices, count);
            } else {
                chunk->SetCopySelected(value);
            }
        }
    }
    // The key signature is held apart from the chunks and takes value even when eventsOnly is set.
    if (m_keySignature)
        m_keySignature->SetCopySelected(value);
}

void CMeasure::MeasureTexts(IPaintDevice& device)
{
    // The lyric line count comes before the score test, so it is brought up to date even for a
    // measure without a score. The texts need the score's text styles and are measured only when
    // there is one.
    UpdateLyricLineCount();
    const CScore* score = m_system ? m_system->GetScore() : nullptr;
    if (!score)
        return;
    for (CMeasureChunk* chunk : m_chunks) {
        if (auto* text = dynamic_cast<CTextChunk*>(chunk))
            text->MeasureText(device, score->GetTextStyles());
    }
}
