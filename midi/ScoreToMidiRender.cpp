// Rendering of single score objects into their MIDI measures: notes of note heads, events of MIDI chunks,
// controllers, tempos, lyrics and key signatures. The full build and the incremental synchronisation share them.

#include "midi/ScoreToMidi.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/MidiChunkKinds.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoChange.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/ControlChange.h"
#include "score/Measure.h"
#include "score/Staff.h"

namespace {

// The switch behind IsScoreMidiSyncOn and SetScoreMidiSync. It is atomic, so threads may read and
// set it without a data race. In this code only the note, tie and refresh functions test it; the
// renderers of chunks, controllers, tempos, lyrics and keys work whatever its state.
std::atomic<bool> g_syncOn{false};

// Null as soon as one link of the chain from measure over track to document is missing.
CMidi* MidiOf(const CMidiMeasure* measure)
{
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    return track ? track->GetMidi() : nullptr;
}

// A measure that hangs in no document gives id 0, because the counter belongs to the document.
std::int32_t FreshId(const CMidiMeasure* measure)
{
    CMidi* midi = MidiOf(measure);
    return midi ? midi->NextObjectId() : 0;
}

// The track's partner is tested by cast: no partner, or one that is no staff, gives null, and the
// instrument of the event is then left alone.
CStaff* StaffOf(const CMidiMeasure* measure)
{
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    return track ? dynamic_cast<CStaff*>(track->GetScorePartner()) : nullptr;
}

// Puts an event into the measure, or back into its place when it is there already; an event of another measure
// moves here.
void PlaceIn(CMidiTrackEvent* event, CMidiMeasure* measure)
{
    // Callers of existing events set the new times first, so that putting the event back in order
    // sorts it by them. CreateMidiNoteForNoteHead is the exception and sorts again afterwards.
    CMidiMeasure* home = event->GetMeasure();
    if (home == measure) {
        measure->ReplaceEventInOrder(event);
        return;
    }
    // A tempo lives in the master track: added to any measure of the system it goes there.
    if (home && home->GetSystem() == measure->GetSystem() && event->GetStatusKind() == CMidiTrackEvent::kMeta &&
        event->GetSubKind() == CMidiTrackEvent::kMetaTempo) {
        home->ReplaceEventInOrder(event);
        return;
    }
    // Detached without deletion, since the same object is added to its new measure right below; it
    // must leave the old one first so that it never stands in two.
    if (home)
        event->Detach(home, false);
    measure->AddEvent(event);
}

// The channel event takes the staff's instrument of the voice (0..3).
void TakeVoiceInstrument(CMidiTrackEvent* event, CMidiMeasure* measure, int voice)
{
    // Without a staff behind the track, or with a voice out of range, the event keeps the
    // instrument it has.
    CStaff* staff = StaffOf(measure);
    if (!staff || voice < 0 || voice > 3)
        return;
    CMidiInstrument* instrument = staff->GetInstrument(voice);
    // Notes and controllers are told by their own queries, other channel events by the cast. Meta
    // and system-exclusive events reach no branch unless they are channel events by class.
    if (CMidiNote* note = event->AsNote())
        note->SetInstrument(instrument);
    else if (CMidiControlEvent* control = event->AsControl())
        control->SetInstrument(instrument);
    else if (auto* channel = dynamic_cast<CMidiEvent*>(event))
        channel->SetInstrument(instrument);
}

// Cuts an event at the measure's end. In a measure of 1920 ticks, start 1440 with length 960
// becomes length 480; start 2000 with length 240 becomes start 1920 with length 0.
void Clamp(std::int32_t measureLength, std::int32_t& start, std::int32_t& length)
{
    // The sum is taken in 64 bits, so a very long duration cannot overflow and pass the test as a
    // negative number.
    if (std::int64_t{start} + length <= measureLength)
        return;
    if (measureLength - start > 0) {
        length = measureLength - start;
    } else {
        start = measureLength;
        length = 0;
    }
}

// Refreshes one controller event of the source for value `index`.
void RefreshControlEvent(IControlChange& source, CMidiControlEvent* event, CMidiMeasure* measure, int index)
{
    // A controller is a point in time, so both times get the same tick. They are set before
    // PlaceIn, which puts the event in order by them.
    const std::int32_t t = measure->ScoreUnitsToTicks(source.GetEventTime(index));
    event->SetTimes(t, t);
    TakeVoiceInstrument(event, measure, source.GetEventVoice(index));
    // Tells the source which of its values this event stands for, so that GetMidiEventValue can
    // answer the index when this single event is refreshed later.
    source.AddMidiEvent(event, index);
    event->SetController(source.GetController());
    event->SetControllerValue(source.GetEventValue(index));
    PlaceIn(event, measure);
}

// Which of the sources RenderChunkToMidi renders a class of chunk is, found once per class by the casts: a cast
// that fails compares class names on its way, and a transposition renders every chunk of the score. The answer is
// the same for every object of one class.
struct TChunkSources {
    // The key of the entry, compared by address. type_info objects live until the program ends, so
    // the pointer stays valid.
    const std::type_info* type = nullptr;
    bool control = false;
    bool tempo = false;
    bool midi = false;
};

// The answer is returned by value because the list may grow and move its entries at the next new
// class.
TChunkSources SourcesOf(CMeasureChunk& chunk)
{
    // One list per thread, so no lock is needed. It holds one entry per class met, not per object,
    // and the search through it stays short.
    thread_local std::vector<TChunkSources> known;
    // typeid on a reference to a polymorphic object gives the class of the actual object, not
    // CMeasureChunk.
    const std::type_info* type = &typeid(chunk);
    // Should one class have two type_info objects, it merely gets a second entry with the same
    // answers.
    for (const TChunkSources& each : known)
        if (each.type == type)
            return each;
    known.push_back({type, dynamic_cast<IControlChange*>(&chunk) != nullptr,
                     dynamic_cast<ITempoChange*>(&chunk) != nullptr, dynamic_cast<CMidiChunk*>(&chunk) != nullptr});
    return known.back();
}

}  // namespace

bool IsScoreMidiSyncOn()
{
    return g_syncOn.load();
}

// Only sets the flag: turning the synchronisation on renders nothing that changed while it was
// off.
void SetScoreMidiSync(bool on)
{
    g_syncOn.store(on);
}

// Scales by the ratio of beat length to quarter length. With a dotted quarter as beat, 60 becomes
// 90. The product is made in 64 bits before the division, which drops the fraction: 61 becomes 91.
std::int32_t TempoToQuarterBpm(int beatCode, int dots, std::int32_t bpm)
{
    const std::int64_t quarter = TempoBeatLength(4, 0);
    return quarter > 0 ? static_cast<std::int32_t>(std::int64_t{bpm} * TempoBeatLength(beatCode, dots) / quarter) : bpm;
}

// The inverse ratio, also cut to a whole number, so a round trip may lose one: 61 dotted quarters
// give 91 quarters, and 91 gives back 60. A beat length of zero or less answers the tempo
// unchanged instead of dividing by it.
std::int32_t QuarterBpmToTempo(std::int32_t quarterBpm, int beatCode, int dots)
{
    const std::int64_t beat = TempoBeatLength(beatCode, dots);
    return beat > 0 ? static_cast<std::int32_t>(std::int64_t{quarterBpm} * TempoBeatLength(4, 0) / beat) : quarterBpm;
}

CMidiMeasure* MidiMeasureOf(const CMeasure* measure)
{
    return measure ? measure->GetMidiMeasure() : nullptr;
}

// A partner that is not a MIDI note counts as none.
CMidiNote* MidiNoteOf(const CNoteChunk* note)
{
    return note ? dynamic_cast<CMidiNote*>(note->GetMidiPartner()) : nullptr;
}

// ---- Times ----

void GetClampedNoteTimes(const CNoteChunk& note, const CMidiMeasure& measure, std::int32_t& start,
                         std::int32_t& length)
{
    // The start comes from the event that owns the stem, the length from the stem. A note head
    // without a stem therefore gets 0 for both, and one whose stem has no event starts at 0.
    const CStemChunk* stem = note.GetStem();
    const CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
    start = event ? measure.ScoreUnitsToTicks(event->GetTimePosition()) : 0;
    length = stem ? measure.ScoreUnitsToTicks(stem->GetDurationTicks(false)) : 0;
    Clamp(measure.GetLengthTicks(), start, length);
}

// start and length are read as well as written: the caller passes in the times from
// GetClampedNoteTimes. With start 240, length 240 and a grace lead of 60 the result is start 180
// and length 300, so the end stays at 480.
void GetWrittenNoteTimes(const CNoteChunk& note, const CMidiMeasure& measure, std::int32_t& start,
                         std::int32_t& length)
{
    const CStemChunk* stem = note.GetStem();
    const CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
    // The stem keeps no extension of its own here; the grace lead is what the grace notes moved the event by.
    const std::int32_t grace = event ? measure.ScoreUnitsToTicks(event->GetGraceDelay()) : 0;
    start -= grace;
    length += grace;
    Clamp(measure.GetLengthTicks(), start, length);
}

bool IsContiguousTime(std::int32_t t1, const CMidiMeasure* m1, std::int32_t t2, const CMidiMeasure* m2)
{
    if (!m1 || !m2)
        return false;
    // Within one measure the ticks must match exactly; a gap or an overlap of a single tick is not
    // contiguous.
    if (m1 == m2)
        return t1 == t2;
    // In a first measure of 1920 ticks, an end at 1920 followed by a start at 0 in the next
    // measure is contiguous, an end at 1900 is not. An end beyond the barline counts as having
    // reached it.
    return m1->GetNext() == m2 && t1 >= m1->GetLengthTicks() && t2 == 0;
}

bool AreNotesContiguous(const CMidiNote* first, const CMidiNote* second)
{
    // The end of the first note is its start plus its length, not its written times, so grace
    // leads play no part here.
    return first && second &&
           IsContiguousTime(first->GetStart() + first->GetLength(), first->GetMeasure(), second->GetStart(),
                            second->GetMeasure());
}

// ---- Notes ----

CMidiNote* CreateMidiNoteForNoteHead(CNoteChunk* noteHead, CMidiMeasure* measure, CMidiNote* existing)
{
    // While the switch is off the given note is answered untouched, so a caller that refreshes
    // keeps its pointer.
    if (!IsScoreMidiSyncOn())
        return existing;
    // Without a measure or note head nothing is made, and a note passed in is neither changed nor
    // deleted.
    if (!measure || !noteHead)
        return nullptr;
    // MIDI pitches and velocities are 7-bit values, so both are forced into 0..127. The tie tests
    // below compare this clamped pitch.
    const int pitch = std::clamp(noteHead->GetPitch(false), 0, 127);
    std::int32_t start = 0;
    std::int32_t length = 0;
    GetClampedNoteTimes(*noteHead, *measure, start, length);
    // Seeded with the clamped times because GetWrittenNoteTimes works from the values it is
    // handed.
    std::int32_t writtenStart = start;
    std::int32_t writtenLength = length;
    GetWrittenNoteTimes(*noteHead, *measure, writtenStart, writtenLength);
    const int velocity = std::clamp<int>(noteHead->GetVelocity(), 0, 127);

    CMidiNote* note = existing;
    if (note) {
        note->SetPitch(pitch);
        note->SetVelocities(velocity, velocity, false);
        note->SetOffVelocities(velocity, velocity, false);
        // The move to another measure happens while the note still has its old times;
        // InsertEventSorted below sorts it again once the new ones are set.
        if (note->GetMeasure() != measure)
            PlaceIn(note, measure);
        note->SetStartAndLength(start, length);
        note->SetWrittenStart(writtenStart);
        note->SetLengths(length, writtenLength);
        measure->InsertEventSorted(note, nullptr);
    } else {
        // The note keeps the note head's id: operations recorded against it find it again after every rebuild.
        note = new CMidiNote(static_cast<std::int32_t>(noteHead->GetId()), pitch, velocity, start, length);
        note->SetWrittenStart(writtenStart);
        note->SetLengths(length, writtenLength);
        measure->AddEvent(note);
    }
    note->SetVoice(noteHead->GetVoice());
    // Asks only that the note head stands in a measure of a staff; the instrument itself is taken
    // from the staff behind the MIDI track.
    if (CMeasure* scoreMeasure = noteHead->GetStem() ? noteHead->GetStem()->GetMeasure() : nullptr;
        scoreMeasure && scoreMeasure->GetStaff())
        TakeVoiceInstrument(note, measure, noteHead->GetVoice());
    // The link is what MidiNoteOf follows, so tied neighbours rendered later find this note
    // through its note head.
    note->LinkScorePartner(noteHead);

    // The next piece of the tie chain: the note of the note head this one is tied to, when it continues it.
    CMidiNote* next = MidiNoteOf(noteHead->GetTiedToNote());
    // A piece continues the chain only at the same pitch and starting where this note ends. A tied
    // note that was moved or cut at the barline may fail this and then sounds as a note of its
    // own.
    if (next && (next->GetPitch() != pitch ||
                 !IsContiguousTime(start + length, measure, next->GetStart(), next->GetMeasure())))
        next = nullptr;
    // Pieces that a note group made behind this note go with the old chain.
    while (auto* generated = static_cast<CMidiDurationEvent*>(note->GetNextPiece())) {
        // Stops at the first piece that no group made, since that one belongs to a note head, and
        // at the piece that is about to be linked.
        if (!generated->GetOwnerGroup() || generated == next)
            break;
        // The loop advances because detaching takes the piece out of the chain. A piece without a
        // measure cannot be detached that way, so the loop ends there instead of meeting it
        // forever.
        if (CMidiMeasure* home = generated->GetMeasure())
            generated->Detach(home, true);
        else
            break;
    }
    // Set even when null, which cuts a former link that no longer holds.
    note->SetNextPiece(next);
    note->SetPerformanceNext(nullptr);

    CMidiNote* previous = MidiNoteOf(noteHead->GetTiedFromNote());
    // The same test seen from the other side: the previous note's end against this start. A
    // previous note with start 960 and length 960 in a measure of 1920 ticks is kept when this one
    // starts at 0 in the next measure.
    if (previous && (previous->GetPitch() != pitch ||
                     !IsContiguousTime(previous->GetStart() + previous->GetLength(), previous->GetMeasure(), start,
                                       measure)))
        previous = nullptr;
    note->SetPreviousPiece(previous);
    note->SetPerformancePrevious(nullptr);
    return note;
}

// Twins that are missing are made first. A note head outside any MIDI measure gets none, and the
// tie then has no effect on the MIDI side.
void TieMidiNotes(CNoteChunk* first, CNoteChunk* second)
{
    if (!IsScoreMidiSyncOn() || !first || !second)
        return;
    CMidiNote* a = MidiNoteOf(first);
    if (!a)
        a = CreateMidiNoteForNoteHead(first, MidiMeasureOf(first->GetStem() ? first->GetStem()->GetMeasure() : nullptr),
                                      nullptr);
    CMidiNote* b = MidiNoteOf(second);
    if (!b)
        b = CreateMidiNoteForNoteHead(second,
                                      MidiMeasureOf(second->GetStem() ? second->GetStem()->GetMeasure() : nullptr),
                                      nullptr);
    // A tie joins only equal pitches without a gap; otherwise both notes stay and sound
    // separately.
    if (a && b && a->GetPitch() == b->GetPitch() && AreNotesContiguous(a, b))
        a->SetNextPiece(b);
}

void UntieMidiNote(CNoteChunk* note)
{
    if (!IsScoreMidiSyncOn())
        return;
    // Only the link to the previous piece is cut; the note itself keeps its times and its measure.
    // A null note head is accepted, since MidiNoteOf answers null for it.
    if (CMidiNote* midi = MidiNoteOf(note))
        midi->SetPreviousPiece(nullptr);
}

// ---- Chunks ----

CMidiTrackEvent* RenderChunkToMidi(CMeasureChunk* chunk, CMidiMeasure* measure, CMidiTrackEvent* existing)
{
    // Chooses the renderer by what the chunk is, in the order vertical event, controller, tempo,
    // MIDI chunk; the first match wins. Null means that nothing was rendered.
    if (!chunk || !measure)
        return nullptr;
    // Vertical events, the chunks met most, are told at once (they are no controller, tempo or MIDI chunk): the
    // casts to the interfaces below cost a name compare for each class passed on the way.
    if (auto* event = chunk->AsVerticalEvent()) {
        // The twin made earlier is looked up when the caller gives none, because RenderLyric would
        // otherwise add a second event for the same lyric.
        if (!existing)
            existing = dynamic_cast<CMidiLyricText*>(event->GetMidiPartner());
        return RenderLyric(*event, 0, measure, existing);
    }
    // The flags spare the casts that would fail; a cast that succeeds is still made, since the
    // pointer differs for each object.
    const TChunkSources sources = SourcesOf(*chunk);
    if (auto* source = sources.control ? dynamic_cast<IControlChange*>(chunk) : nullptr)
        return RenderControlChangeEvents(*source, measure, existing);
    if (auto* tempo = sources.tempo ? dynamic_cast<ITempoChange*>(chunk) : nullptr) {
        if (!existing)
            existing = dynamic_cast<CMidiTempo*>(chunk->GetMidiPartner());
        return RenderTempoChange(*tempo, *chunk, measure, existing);
    }
    if (auto* midiChunk = sources.midi ? dynamic_cast<CMidiChunk*>(chunk) : nullptr)
        return RenderMidiChunk(*midiChunk, measure, existing);
    // Stems, rests and arpeggios make performance groups, which render their notes themselves.
    return nullptr;
}

CMidiTrackEvent* RenderMidiChunk(CMidiChunk& chunk, CMidiMeasure* measure, CMidiTrackEvent* existing)
{
    if (!measure)
        return existing;
    // The event the chunk already has is used again, so that rendering twice does not double it.
    if (!existing)
        existing = chunk.GetMidiEvent();
    const CMidiChunkEvent& record = chunk.Event();
    const std::uint32_t tag = chunk.GetTag();
    // The chunk's tag decides status and kind for a new event. Only meta events have a kind, taken
    // from the record's parameter; the other statuses keep 0.
    int status = 0;
    int kind = 0;
    // Cleared for meta and system-exclusive events, which carry no MIDI channel and so take no
    // voice instrument.
    bool channel = true;
    if (tag == CPitchBendChunk::kTag) {
        status = CMidiTrackEvent::kPitchBend;
    } else if (tag == CKeyPressureChunk::kTag) {
        status = CMidiTrackEvent::kKeyPressure;
    } else if (tag == CChanPressureChunk::kTag) {
        status = CMidiTrackEvent::kChannelPressure;
    } else if (tag == CProgramChangeChunk::kTag) {
        status = CMidiTrackEvent::kProgramChange;
    } else if (tag == CMetaEvChunk::kTag) {
        status = CMidiTrackEvent::kMeta;
        kind = record.parameter;
        channel = false;
    } else if (tag == CSysExEvChunk::kTag) {
        // Every parameter other than the plain system-exclusive status is rendered as a
        // continuation.
        status = record.parameter == CMidiTrackEvent::kSysEx ? CMidiTrackEvent::kSysEx
                                                              : CMidiTrackEvent::kSysExContinuation;
        channel = false;
    } else {
        // A tag of no known kind renders nothing and leaves an existing event as it is.
        return nullptr;
    }
    const std::int32_t t = measure->ScoreUnitsToTicks(record.time);
    CMidiTrackEvent* event = existing;
    if (!event) {
        // The factory hands over an owning pointer, released here because the event goes into the
        // measure below. It may answer null for a status and kind it does not make.
        event = NewMidiEvent(FreshId(measure), status, kind).release();
        if (!event)
            return nullptr;
        // The times are set before the event is added, so that it enters the measure at its proper
        // tick.
        event->SetTimes(t, t);
        measure->AddEvent(event);
    } else {
        event->SetTimes(t, t);
        PlaceIn(event, measure);
    }
    // The link comes before the update: UpdateTwinEvent is given no event and can reach this one
    // only through the chunk.
    chunk.LinkMidiPartner(event);
    chunk.UpdateTwinEvent();
    if (channel)
        TakeVoiceInstrument(event, measure, record.voice);
    return event;
}

CMidiTrackEvent* RenderTempoChange(ITempoChange& source, CScoreObject& chunk, CMidiMeasure* measure,
                                   CMidiTrackEvent* existing)
{
    if (!measure)
        return existing;
    const std::int32_t t = measure->ScoreUnitsToTicks(source.GetTime());
    // An existing event that is not a tempo counts as none: it is left alone and a new tempo is
    // made.
    auto* tempo = dynamic_cast<CMidiTempo*>(existing);
    if (tempo) {
        tempo->SetTimes(t, t);
        // A moved tempo goes back to its place in time order, so that the tempo in force is found.
        PlaceIn(tempo, measure);
    } else {
        tempo = new CMidiTempo(FreshId(measure));
        tempo->SetTimes(t, t);
        measure->AddEvent(tempo);
    }
    tempo->LinkScorePartner(&chunk);
    // A value other than 0 is the exact tempo and wins over the quarter tempo. MIDI counts
    // microseconds per quarter note, so 120 quarters a minute correspond to 500000.
    if (const std::int32_t exact = source.GetExactMicroseconds())
        tempo->SetMicroseconds(exact);
    else
        tempo->SetBpm(source.GetQuarterTempo());
    return tempo;
}

// Works in two ways: given one of the source's events it refreshes that event alone, given none it
// brings the whole list of events in line with the source's values.
CMidiTrackEvent* RenderControlChangeEvents(IControlChange& source, CMidiMeasure* measure, CMidiTrackEvent* existing)
{
    if (!measure)
        return existing;
    const int count = source.GetEventCount();
    if (CMidiControlEvent* control = existing ? existing->AsControl() : nullptr) {
        const int index = source.GetMidiEventValue(control);
        // An event the source does not know, or whose value is gone, is answered unchanged;
        // surplus events are removed only by the full pass below.
        if (index >= 0 && index < count)
            RefreshControlEvent(source, control, measure, index);
        return control;
    }
    // The surplus goes from the last index downwards, so that a removal does not shift the indices
    // still to come. With five events and three values, the events 4 and 3 go.
    CMidiTrackEvent* last = nullptr;
    // The events the source holds are refreshed; those beyond its values go.
    for (int k = source.GetMidiEventCount() - 1; k >= count; --k)
        source.RemoveMidiEvent(source.GetMidiEvent(k));
    // Counted after the removal. With two events held and four values, 0 and 1 are refreshed, 2
    // and 3 are made, and the event of value 3 is answered.
    const int held = source.GetMidiEventCount();
    for (int k = 0; k < held; ++k) {
        if (auto* control = dynamic_cast<CMidiControlEvent*>(source.GetMidiEvent(k))) {
            RefreshControlEvent(source, control, measure, k);
            last = control;
        }
    }
    // Values the source gained since its events were made get events of their own.
    for (int i = held; i < count; ++i) {
        auto* control = new CMidiControlEvent(FreshId(measure));
        // Added before it is filled in, so that PlaceIn finds it at home and only has to put it in
        // order by its time.
        measure->AddEvent(control);
        RefreshControlEvent(source, control, measure, i);
        last = control;
    }
    // The event of the highest value handled; null when the source has no values.
    return last;
}

void RemoveControlChangeEvents(CMeasureChunk& chunk, bool del)
{
    auto* source = dynamic_cast<IControlChange*>(&chunk);
    if (!source)
        return;
    // Deletion goes through the source, which holds the events, so that it keeps no pointers to
    // deleted ones.
    if (del) {
        source->RemoveAllMidiEvents();
        return;
    }
    // Here the events only leave their measures. RenderControlChangeEvents later puts back those
    // the source still holds, through PlaceIn.
    for (int k = 0; k < source->GetMidiEventCount(); ++k) {
        CMidiTrackEvent* event = source->GetMidiEvent(k);
        if (CMidiMeasure* home = event->GetMeasure())
            event->Detach(home, false);
    }
}

CMidiTrackEvent* RenderLyric(CVerticalEventChunk& event, int index, CMidiMeasure* measure, CMidiTrackEvent* existing)
{
    const CLyricEntry entry = event.GetLyric(index);
    // A lyric that became empty takes its event with it, so the pointer passed in must not be used
    // after a null answer.
    if (entry.empty || !measure) {
        if (existing) {
            if (CMidiMeasure* home = existing->GetMeasure())
                existing->Detach(home, true);
        }
        return nullptr;
    }
    std::string text = entry.text;
    // A lone underscore still makes an event, with empty text. Otherwise the separator is appended
    // unless it is a hyphen or underscore: "love" with a space becomes "love ", while "glo" with a
    // hyphen stays "glo".
    if (text == "_")
        text.clear();
    else if (entry.separator != '-' && entry.separator != '_')
        text += entry.separator;
    const std::int32_t t = measure->ScoreUnitsToTicks(event.GetTimePosition());
    auto* lyric = dynamic_cast<CMidiLyricText*>(existing);
    // An event of another class counts as none, and a new lyric is added beside it.
    if (!lyric) {
        lyric = new CMidiLyricText(FreshId(measure));
        lyric->SetTimes(t, t);
        measure->AddEvent(lyric);
    } else {
        lyric->SetTimes(t, t);
        PlaceIn(lyric, measure);
    }
    lyric->LinkScorePartner(&event);
    lyric->SetText(text);
    return lyric;
}

void SetKeySignatureForTrack(CMidiSystem& system, int index, int key, int mode)
{
    // The event found here need not stand in this system, which is why it is compared with the
    // system's own measure below before it is changed or removed.
    auto* current = dynamic_cast<CMidiMetaKeySignature*>(system.GetKeySignatureForTrack(index));
    if (current && current->GetKey() == key && current->GetMode() == mode)
        return;
    // An index outside the system's slots gives no own measure, and then no event is made or
    // removed.
    CMidiMeasure* own = index >= 0 && index < system.GetSlotCount() ? system.GetMeasure(index) : nullptr;
    if (CMidiSystem* previous = system.GetPrevious()) {
        auto* before = dynamic_cast<CMidiMetaKeySignature*>(previous->GetKeySignatureForTrack(index));
        // Example: the previous system has key 1, this one its own event with key 2, and 1 is
        // asked for. The own event goes and the previous key stays in force.
        if (before && before != current && before->GetKey() == key && before->GetMode() == mode) {
            // The previous key continues: this system's own event goes.
            if (current && current->GetMeasure() == own && own)
                current->Detach(own, true);
            return;
        }
    }
    if (!own)
        return;
    // A key found in another measure must not be altered, as that would change the earlier music
    // too. A new event is put at tick 0 of this system's measure instead.
    if (!current || current->GetMeasure() != own) {
        current = new CMidiMetaKeySignature(FreshId(own));
        current->SetTimes(0, 0);
        own->AddEvent(current);
    }
    current->SetKey(key);
    current->SetMode(mode);
}

void UpdateMidiKeySignature(const CKeySignatureChunk& signature, CMidiMeasure& measure)
{
    CMidiSystem* system = measure.GetSystem();
    CMidiTrack* track = measure.GetTrack();
    if (!system || !track)
        return;
    // The mode is 1 for minor and 0 for major, as in MIDI's key signature event. E minor, with one
    // sharp, is passed as key 1 and mode 1.
    SetKeySignatureForTrack(*system, track->GetIndex(), signature.GetMidiKey(), signature.IsMinor() ? 1 : 0);
}

// First finds the measure the score source stands in now, then hands the event to the renderer for
// its status. The event may be deleted on the way, so callers must go on with the answer and not
// with the pointer they passed.
CMidiTrackEvent* RefreshMidiEventFromScore(CMidiTrackEvent* event)
{
    if (!IsScoreMidiSyncOn())
        return nullptr;
    if (!event)
        return nullptr;
    CMidiMeasure* measure = event->GetMeasure();
    if (!measure)
        return event;
    // The score object may have left its measure: the event follows it, or goes when it has no MIDI measure.
    CScoreSyncObject* owner = event->GetScorePartner();
    // Controller events may be reached through their event source alone, so that is asked when
    // there is no score partner.
    if (!owner)
        owner = dynamic_cast<CScoreSyncObject*>(event->GetEventSource());
    CScoreObject* const object = owner ? owner->AsScoreObject() : nullptr;
    CMeasure* home = nullptr;
    // Tells a source without a measure from an owner that is neither note nor measure chunk. Only
    // the first loses its event; the second is rendered in the measure it has.
    bool placed = false;
    if (CNoteChunk* head = object ? object->AsNote() : nullptr) {
        placed = true;
        // A note head has its measure through its stem, so one without a stem counts as having
        // left the score.
        home = head->GetStem() ? head->GetStem()->GetMeasure() : nullptr;
    } else if (CMeasureChunk* chunk = object ? object->AsMeasureChunk() : nullptr) {
        placed = true;
        home = chunk->GetMeasure();
    }
    if (placed) {
        CMidiMeasure* target = MidiMeasureOf(home);
        if (!target) {
            // A controller event is removed through its source, which keeps a list of its events;
            // any other is detached and deleted directly.
            if (auto* source = dynamic_cast<IControlChange*>(event->GetEventSource()))
                source->RemoveMidiEvent(event);
            else
                event->Detach(measure, true);
            return nullptr;
        }
        // From here on the measure may differ from the event's own; the renderers move the event
        // over through PlaceIn.
        measure = target;
    }
    // Handled before the partner test below, because controller events need no score partner.
    if (auto* source = dynamic_cast<IControlChange*>(event->GetEventSource())) {
        if (event->GetStatusKind() == CMidiTrackEvent::kController)
            return RenderControlChangeEvents(*source, measure, event);
        return event;
    }
    CScoreSyncObject* partner = event->GetScorePartner();
    if (!partner)
        return event;
    switch (event->GetStatusKind()) {
    case CMidiTrackEvent::kNoteOn:
        if (CMidiNote* note = event->AsNote()) {
            CScoreObject* const object = partner->AsScoreObject();
            // A partner that is no note head leaves this null, and CreateMidiNoteForNoteHead then
            // answers null without touching the note.
            CNoteChunk* head = object ? object->AsNote() : nullptr;
            CMeasure* home = head && head->GetStem() ? head->GetStem()->GetMeasure() : nullptr;
            CMidiMeasure* target = home ? MidiMeasureOf(home) : measure;
            return CreateMidiNoteForNoteHead(head, target ? target : measure, note);
        }
        return event;
    case CMidiTrackEvent::kProgramChange:
        // Such a program change gets its value from the instrument, so the chunk must not
        // overwrite it.
        if (auto* program = dynamic_cast<CMidiProgramChange*>(event); program && program->FollowsInstrument())
            return event;
        [[fallthrough]];
    case CMidiTrackEvent::kKeyPressure:
    case CMidiTrackEvent::kChannelPressure:
    case CMidiTrackEvent::kPitchBend:
    case CMidiTrackEvent::kSysEx:
    case CMidiTrackEvent::kSysExContinuation:
        if (auto* chunk = dynamic_cast<CMidiChunk*>(partner))
            return RenderMidiChunk(*chunk, measure, event);
        return event;
    case CMidiTrackEvent::kMeta:
        // Type 5 is the lyric among the meta events of MIDI files. Only the lyric of index 0 is
        // rendered, as in RenderChunkToMidi.
        if (event->GetSubKind() == 0x05) {
            if (auto* vertical = dynamic_cast<CVerticalEventChunk*>(partner))
                return RenderLyric(*vertical, 0, measure, event);
        } else if (event->GetSubKind() == CMidiTrackEvent::kMetaTempo) {
            if (auto* tempo = dynamic_cast<ITempoChange*>(partner)) {
                auto* chunk = dynamic_cast<CScoreObject*>(partner);
                return RenderTempoChange(*tempo, *chunk, measure, event);
            }
        } else if (auto* chunk = dynamic_cast<CMidiChunk*>(partner)) {
            return RenderMidiChunk(*chunk, measure, event);
        }
        return event;
    default:
        return event;
    }
}
