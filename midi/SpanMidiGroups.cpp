/*
 * Keeps the MIDI note groups of spanning score marks in step with the notes those marks cover. A
 * refresh finds the document through the staff's MIDI track, takes the group linked to the mark or
 * makes one, then empties it, refills it with placed notes and registers it with the measures. The
 * document owns the groups through handles and from time to time sweeps out those without a score
 * partner. The marks' answers about pitches, notes and ticks go through the same twin links.
 */
#include "midi/SpanMidiGroups.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiAccelerando.h"
#include "midi/MidiCrescendo.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSlur.h"
#include "midi/MidiSpanOrnaments.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "notation/DynamicsChunkData.h"
#include "notation/GlissChunkData.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"

namespace {

// A null chunk, or one that is not a stem, adds nothing because the failed cast stops the loop
// before its first pass. Heads without a MIDI note are skipped, so the list holds no nulls.
void AddStemNotes(const CDurationChunk* chunk, std::vector<CMidiNote*>& notes)
{
    const auto* stem = dynamic_cast<const CStemChunk*>(chunk);
    for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
        if (CMidiNote* note = MidiNoteOf(stem->GetNote(n)))
            notes.push_back(note);
    }
}

// A new group for the kind of mark; null for marks without a MIDI meaning.
std::unique_ptr<CMidiNoteGroup> NewGroupFor(const CLongChunkData& data)
{
    if (dynamic_cast<const CSlurChunkData*>(&data))
        return std::make_unique<CMidiSlur>(-1);
    if (dynamic_cast<const CDynamicsChunkData*>(&data))
        return std::make_unique<CMidiCrescendo>(-1);
    if (dynamic_cast<const CTrillChunkData*>(&data))
        return std::make_unique<CMidiTrill>(-1);
    if (dynamic_cast<const CGlissChunkData*>(&data))
        return std::make_unique<CMidiGlissando>(-1);
    if (dynamic_cast<const CTempoChunkData*>(&data))
        return std::make_unique<CMidiAccelerando>(-1);
    if (dynamic_cast<const CLongTremoloChunkData*>(&data))
        return std::make_unique<CMidiAltTremolo>(-1);
    return nullptr;
}

// Keeps the order of the mark's own list. A glissando gives two notes at most, while a tempo line
// gives the notes of all voice slots of its events. A kind not handled here gives an empty list.
std::vector<CMidiNote*> NotesOf(const CLongChunkData& data)
{
    std::vector<CMidiNote*> notes;
    if (const auto* slur = dynamic_cast<const CSlurChunkData*>(&data)) {
        for (const CStemChunk* stem : slur->GetStems())
            AddStemNotes(stem, notes);
    } else if (const auto* line = dynamic_cast<const CDynamicsChunkData*>(&data)) {
        for (const CStemChunk* stem : line->GetStems())
            AddStemNotes(stem, notes);
    } else if (const auto* trill = dynamic_cast<const CTrillChunkData*>(&data)) {
        for (const CDurationChunk* chunk : trill->GetMembers())
            AddStemNotes(chunk, notes);
    } else if (const auto* gliss = dynamic_cast<const CGlissChunkData*>(&data)) {
        for (CMidiNote* note : {gliss->GetFirstMidiNote(), gliss->GetSecondMidiNote()}) {
            if (note)
                notes.push_back(note);
        }
    } else if (const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(&data)) {
        AddStemNotes(tremolo->GetFirstStem(), notes);
        AddStemNotes(tremolo->GetSecondStem(), notes);
    } else if (const auto* tempo = dynamic_cast<const CTempoChunkData*>(&data)) {
        for (const CVerticalEventChunk* event : tempo->GetEvents()) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                AddStemNotes(event->GetVoiceChunk(slot), notes);
        }
    }
    return notes;
}

// Null when the staff is null or its partner is not a MIDI track, which makes a refresh stop
// before it touches anything.
CMidi* MidiOfStaff(const CStaff* staff)
{
    const auto* track = staff ? dynamic_cast<const CMidiTrack*>(staff->GetMidiPartner()) : nullptr;
    return track ? track->GetMidi() : nullptr;
}

// The absolute MIDI tick of a time in a score measure; -1 without a MIDI twin.
std::int64_t AbsoluteTick(const CMeasure* measure, std::int64_t units)
{
    const CMidiMeasure* twin = MidiMeasureOf(measure);
    const CMidiSystem* system = twin ? twin->GetSystem() : nullptr;
    // The measure turns score units into ticks counted from its own start, so the system's start
    // is added. The sum is made in 64 bits, which leaves the clamping to 32 bits to the callers.
    return system ? std::int64_t{system->GetStart()} + twin->ScoreUnitsToTicks(units) : -1;
}

}  // namespace

// ---- Handles and the document's list ----

CSpanGroupHandle::~CSpanGroupHandle()
{
    Reset(nullptr);
}

// The handle owns its group. The new pointer is stored before the old group is deleted, so the
// handle does not point to a dying group while that destructor runs.
void CSpanGroupHandle::Reset(CMidiNoteGroup* group)
{
    CMidiNoteGroup* old = m_group;
    m_group = group;
    delete old;
}

// Takes ownership of the group. The sweep has to come before the new group is added: the caller
// links it to its mark only afterwards, so until then it would count as an orphan and be deleted.
CMidiNoteGroup* CMidi::AdoptSpanGroup(CMidiNoteGroup* group)
{
    constexpr std::size_t kSweepSlack = 16;
    // The limit grows with the number of groups that survived the last sweep, so sweeps stay rare
    // in a large document. With 10 survivors the next sweep comes once the list holds 36.
    if (m_spanGroups.size() >= 2 * m_spanGroupsAfterSweep + kSweepSlack)
        DropOrphanSpanGroups();
    auto handle = std::make_unique<CSpanGroupHandle>();
    handle->Reset(group);
    m_spanGroups.push_back(std::move(handle));
    return group;
}

void CMidi::DropOrphanSpanGroups()
{
    // Erasing a handle deletes the group it owns, so a pointer to an orphaned group must not be
    // kept across a call that adopts a group.
    std::erase_if(m_spanGroups, [](const std::unique_ptr<CSpanGroupHandle>& handle) {
        return !handle->Get() || !handle->Get()->GetScorePartner();
    });
    m_spanGroupsAfterSweep = m_spanGroups.size();
}

// ---- What the marks answer ----

int CTrillChunkData::GetTrillPitch(const CMidiNote& note) const
{
    // The trill's second pitch is read one staff position on from the note's head, with the
    // trill's own accidental. A note without a score head answers -1.
    const auto* head = dynamic_cast<const CNoteChunk*>(note.GetScorePartner());
    return head ? head->GetMidiPitch(head->GetPosition() + 1, GetAccidental()) : -1;
}

CMidiNote* CGlissChunkData::GetFirstMidiNote() const
{
    return MidiNoteOf(m_first);
}

CMidiNote* CGlissChunkData::GetSecondMidiNote() const
{
    return MidiNoteOf(m_second);
}

bool CGlissChunkData::SecondStartsGlissando() const
{
    return m_second && m_second->GetGlissOut() != nullptr;
}

std::int32_t CTempoChunkData::GetBeginTick() const
{
    const CVerticalEventChunk* first = GetFirstEvent();
    const std::int64_t tick = first ? AbsoluteTick(first->GetMeasure(), first->GetTimePosition()) : -1;
    // A missing event or MIDI twin answers 0, the same value as a line that really begins at tick
    // 0.
    return tick < 0 ? 0 : ClampTicks(tick);
}

std::int32_t CTempoChunkData::GetEndTick() const
{
    const CVerticalEventChunk* last = GetLastEvent();
    if (!last)
        return 0;
    // The line ends when the longest chunk of its last event ends: with a quarter in one voice and
    // a half in another, the half decides. An event with no chunks ends where it starts.
    std::int64_t length = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const CDurationChunk* chunk = last->GetVoiceChunk(slot))
            length = std::max<std::int64_t>(length, chunk->GetDurationTicks(true));
    }
    const std::int64_t tick = AbsoluteTick(last->GetMeasure(), last->GetTimePosition() + length);
    return tick < 0 ? 0 : ClampTicks(tick);
}

// ---- Refreshing ----

void RefreshSpanMidiGroup(CLongChunkData& data)
{
    if (!IsScoreMidiSyncOn())
        return;
    CMidi* midi = MidiOfStaff(data.GetStaff());
    if (!midi)
        return;
    auto* group = dynamic_cast<CMidiNoteGroup*>(data.GetMidiPartner());
    if (!group) {
        // Made before the document is involved, so a mark without a MIDI meaning leaves the
        // document's list unchanged.
        std::unique_ptr<CMidiNoteGroup> made = NewGroupFor(data);
        if (!made)
            return;
        group = midi->AdoptSpanGroup(made.release());
        data.LinkMidiPartner(group);
    }
    // Emptying the group first keeps repeated refreshes from listing notes twice, and reusing the
    // group keeps its link to the mark.
    group->RemoveAllNotes();
    for (CMidiNote* note : NotesOf(data)) {
        if (note->IsPlaced())
            group->AddNote(note);
    }
    // Registered last, so the group already lists its current notes when it is entered with the
    // measures.
    group->RegisterWithMeasures();
}

void RefreshSpanMidiGroupsOfMeasure(const CMeasure& measure)
{
    // One mark can be reached from several stems, so the marks are collected without duplicates
    // and each is refreshed once, with all its notes, even those in other measures. Tempo lines
    // are not gathered, as only the links of stems and heads are followed.
    std::vector<CLongChunkData*> marks;
    auto add = [&marks](CLongChunkData* mark) {
        if (mark && std::find(marks.begin(), marks.end(), mark) == marks.end())
            marks.push_back(mark);
    };
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    for (const CVerticalEventChunk* event : events) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
            if (!stem)
                continue;
            for (CSlurChunkData* slur : stem->GetSlurs())
                add(slur);
            for (CDynamicsChunkData* line : stem->GetDynamicsLinks())
                add(line);
            for (int t = 0; t < stem->GetTrillCount(); ++t)
                add(stem->GetTrill(t));
            add(stem->GetTremolo());
            for (int n = 0; n < stem->GetNoteCount(); ++n) {
                add(stem->GetNote(n)->GetGlissIn());
                add(stem->GetNote(n)->GetGlissOut());
            }
        }
    }
    for (CLongChunkData* mark : marks)
        RefreshSpanMidiGroup(*mark);
}
