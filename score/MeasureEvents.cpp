// Operations of a measure that run one action over all chunks of one kind: velocities and tempos evened out,
// values of dynamics, tempo words, arpeggios, stems and texts set, automatic beaming, lyric lines, and the tidying
// of measures made by recognition.

#include <algorithm>
#include <cmath>
#include <limits>

#include "notation/ArpeggioChunk.h"
#include "notation/BeamChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TextChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/BeatGrouping.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::uint32_t kVert = MakeTag("vert");
// ResetVelocities writes this value and also compares with it, so events already at 85 add nothing
// to the undo record.
constexpr std::int32_t kDefaultVelocity = 85;
// Together with kMaxTempo this bounds the evening of tempos: once marks are evened, one standing
// outside 30..200 is pulled to the nearer limit.
constexpr std::int32_t kMinTempo = 30;
constexpr std::int32_t kMaxTempo = 200;
// Length of a whole note in time ticks, so a quarter is 43008 and an eighth 21504. The number
// divides without remainder by powers of two up to 8192, which keeps beat lengths exact for the
// usual denominators.
constexpr std::int32_t kWholeTicks = 172032;
// Internal application value: how close (a share of the average event width) recognised events must stand to be
// joined into one.
constexpr std::int32_t kJoinOffsetVoices = 525;

// Gives back a separate list of pointers in measure order. Callers can therefore delete or move
// chunks while they walk the result, which would not be possible on m_chunks itself. The static
// cast relies on the tag alone, so a chunk carrying this tag has to be a CVerticalEventChunk.
std::vector<CVerticalEventChunk*> Events(const std::vector<CMeasureChunk*>& chunks)
{
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : chunks) {
        if (chunk->GetTag() == kVert)
            events.push_back(static_cast<CVerticalEventChunk*>(chunk));
    }
    return events;
}

// Selects by dynamic type rather than by tag, so chunks of classes derived from T are found too.
// Like Events it returns a fresh list in measure order.
template <class T>
std::vector<T*> ChunksOf(const std::vector<CMeasureChunk*>& chunks)
{
    std::vector<T*> found;
    for (CMeasureChunk* chunk : chunks) {
        if (auto* typed = dynamic_cast<T*>(chunk))
            found.push_back(typed);
    }
    return found;
}

// The velocity of an event is that of its first note; an event without notes has none (-1).
std::int32_t VelocityOf(const CVerticalEventChunk& event)
{
    // The -1 lies outside the velocity range 0..127, so callers can tell an event without notes
    // from one with velocity 0.
    const std::vector<CNoteChunk*> notes = event.GetNotes();
    return notes.empty() ? -1 : notes.front()->GetVelocity();
}

// Evening out: each value v moves to v + (r × (m − v) + 0.5, truncated), m the middle of the lowest and highest
// value, held to lo..hi; `set` is called for the values that change. True when one changed.
template <class Get, class Set, class T>
bool EvenOut(const std::vector<T*>& objects, double ratio, std::int32_t lo, std::int32_t hi, Get get, Set set)
{
    // Written as a negated range test so that a NaN ratio is refused as well as 0, 1 and anything
    // beyond them.
    if (!(ratio > 0.0 && ratio < 1.0))
        return false;
    // The two extremes start crossed over. With an empty list they stay so, and with equal values
    // inside the limits they meet; in both cases the test below ends the work before a middle is
    // formed.
    std::int32_t smallest = hi;
    std::int32_t largest = lo;
    for (const T* object : objects) {
        smallest = std::min(smallest, get(*object));
        largest = std::max(largest, get(*object));
    }
    if (smallest >= largest)
        return false;
    // Fixed before the first value is set, so the result does not depend on the order of the
    // objects.
    const std::int32_t middle = (largest + smallest) / 2;
    bool changed = false;
    for (T* object : objects) {
        const std::int32_t v = get(*object);
        // With values 60 and 100 and a ratio of 0.5 the middle is 80: 60 gives 10.5, cut to 10,
        // and becomes 70; 100 gives -9.5, cut to -9, and becomes 91. A value one above the middle
        // gives 0 and stays.
        const auto step = static_cast<std::int32_t>(std::trunc(ratio * (middle - v) + 0.5));
        const std::int32_t value = std::clamp(v + step, lo, hi);
        if (value != v) {
            set(*object, value);
            changed = true;
        }
    }
    return changed;
}

// The stems of the events of a list, in voice slot `slot`, non-grace events only.
std::vector<CStemChunk*> StemsOfVoice(const std::vector<CVerticalEventChunk*>& events, int slot)
{
    // Rests and empty slots fail the cast and leave no trace in the list, so a caller that must
    // break at a rest has to walk the events itself, as CopyBeamingFrom does.
    std::vector<CStemChunk*> stems;
    for (const CVerticalEventChunk* event : events) {
        if (event->IsGrace())
            continue;
        if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
            stems.push_back(stem);
    }
    return stems;
}

std::int32_t TimeOf(const CStemChunk& stem)
{
    // A stem that belongs to no event counts as standing at time 0, which places it in the first
    // beat.
    const CVerticalEventChunk* event = stem.GetOwnerEvent();
    return event ? event->GetTimePosition() : 0;
}

// Width of an event in position units: the widest stem (in quarters of a head width) or a head width for a rest.
std::int32_t EventWidth(const CVerticalEventChunk& event, std::int32_t headWidth)
{
    // Stays 0 for an event without voices. A stem of width 6 with a head width of 1000 gives 6 ×
    // 1000 / 4 = 1500; the product is formed in 64 bits so that it cannot overflow before the
    // division.
    std::int32_t quarters = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        if (const auto* stem = dynamic_cast<const CStemChunk*>(chunk))
            quarters = std::max(quarters, stem->GetWidth());
        else if (chunk)
            quarters = std::max(quarters, 4);
    }
    return static_cast<std::int32_t>(std::int64_t{quarters} * headWidth / 4);
}

// Replaces all lyric entries of an event (without undo; trailing empty entries drop off).
void ReplaceLyrics(CVerticalEventChunk& event, const std::vector<CLyricEntry>& entries)
{
    const std::size_t count = std::max(entries.size(), event.GetLyrics().size());
    for (std::size_t i = count; i-- > 0;)
        event.SetLyric(i < entries.size() ? entries[i] : CLyricEntry(), static_cast<int>(i));
}

int NonEmptyCount(const std::vector<CLyricEntry>& entries)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.empty; }));
}
}  // namespace

// ---- velocities and tempos ----

bool CMeasure::ResetVelocities(COperationTransaction& transaction)
{
    bool changed = false;
    for (CVerticalEventChunk* event : Events(m_chunks)) {
        const std::int32_t velocity = VelocityOf(*event);
        // Events without notes report -1 and are passed over.
        if (velocity >= 0 && velocity != kDefaultVelocity) {
            event->SetNotesVelocityWithUndo(transaction, kDefaultVelocity);
            changed = true;
        }
    }
    return changed;
}

bool CMeasure::EvenVelocities(COperationTransaction& transaction, double ratio)
{
    // Events without notes are kept out, since their -1 would become the lowest value and pull the
    // middle down. The remaining events are evened by their first note's velocity, and the new
    // value is set on the event through the undo transaction.
    std::vector<CVerticalEventChunk*> events;
    for (CVerticalEventChunk* event : Events(m_chunks)) {
        if (VelocityOf(*event) >= 0)
            events.push_back(event);
    }
    return EvenOut(
        events, ratio, 0, 127, [](const CVerticalEventChunk& event) { return VelocityOf(event); },
        [&transaction](CVerticalEventChunk& event, std::int32_t value) { event.SetNotesVelocityWithUndo(transaction, value); });
}

bool CMeasure::EvenTempoChanges(COperationTransaction& transaction, double ratio)
{
    return EvenOut(
        ChunksOf<CTempoMarkChunk>(m_chunks), ratio, kMinTempo, kMaxTempo,
        [](const CTempoMarkChunk& mark) { return mark.GetQuarterTempo(); },
        [&transaction](CTempoMarkChunk& mark, std::int32_t value) { mark.SetQuarterTempoWithUndo(transaction, value); });
}

// ---- values of one kind ----

bool CMeasure::SetDynamicsVolume(COperationTransaction& transaction, std::int32_t value, std::int32_t kind)
{
    bool changed = false;
    for (CDynaSymbolChunk* symbol : ChunksOf<CDynaSymbolChunk>(m_chunks)) {
        // Symbols that already hold the value are skipped, so the result is true only when
        // something was written to the transaction.
        if (symbol->GetKind() == kind && symbol->GetVelocity() != value) {
            symbol->SetVolumeWithUndo(transaction, value);
            changed = true;
        }
    }
    return changed;
}

bool CMeasure::SetTempoMarks(COperationTransaction& transaction, std::int32_t value, std::int32_t kind)
{
    bool changed = false;
    for (CTempoSymbolChunk* word : ChunksOf<CTempoSymbolChunk>(m_chunks)) {
        if (word->GetKind() == kind && word->GetTempoValue() != value) {
            word->SetTempoWithUndo(transaction, value);
            changed = true;
        }
    }
    return changed;
}

bool CMeasure::SetArpeggioProperty(COperationTransaction& transaction, std::int32_t value)
{
    bool changed = false;
    // Held to the range of a byte before the comparison: a request for 300 becomes 255, and asking
    // for it again finds no difference and reports no change.
    const auto spread = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    for (const CVerticalEventChunk* event : Events(m_chunks)) {
        CArpeggioChunk* arpeggio = event->GetArpeggio();
        if (arpeggio && arpeggio->GetSpread() != spread) {
            arpeggio->SetSpreadWithUndo(transaction, spread);
            changed = true;
        }
    }
    return changed;
}

bool CMeasure::SetDurationParam(COperationTransaction& transaction, int kind, std::int32_t value, bool stems,
                                bool rests)
{
    bool changed = false;
    for (const CVerticalEventChunk* event : Events(m_chunks)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* chunk = event->GetVoiceChunk(slot);
            // The cast of an empty slot yields null, and the test below then drops the slot before
            // it is used. A chunk that is not a stem is treated as a rest, so `stems` and `rests`
            // between them decide which chunks are touched.
            const bool isStem = dynamic_cast<CStemChunk*>(chunk) != nullptr;
            if (!chunk || (isStem ? !stems : !rests) || chunk->GetParam(kind) == value)
                continue;
            chunk->SetParamWithUndo(transaction, kind, value);
            changed = true;
        }
    }
    return changed;
}

void CMeasure::FlipOddVoiceStems(COperationTransaction& transaction)
{
    for (const CVerticalEventChunk* event : Events(m_chunks)) {
        // Slots count from 0, so these are the second and fourth voices. A rest or an empty slot
        // there fails the cast and is left alone.
        for (int slot : {1, 3}) {
            if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                stem->FlipWithUndo(transaction, true);
        }
    }
}

// Passes the lines of each text of the style back to SetTextWithUndo with their contents as they
// are. True therefore means that such a text exists, not that its wording differs.
bool CMeasure::RefreshTextsOfStyle(COperationTransaction& transaction, std::int32_t style)
{
    bool any = false;
    for (CTextChunk* text : ChunksOf<CTextChunk>(m_chunks)) {
        if (text->Lines().style == style) {
            text->SetTextWithUndo(&transaction, text->GetLines());
            any = true;
        }
    }
    return any;
}

bool CMeasure::SetSelectedTextStyle(COperationTransaction& transaction, std::int32_t style)
{
    bool changed = false;
    for (CTextChunk* text : ChunksOf<CTextChunk>(m_chunks)) {
        if (text->IsSelected() && text->Lines().style != style) {
            text->ApplyStyleWithUndo(transaction, style);
            changed = true;
        }
    }
    return changed;
}

bool CMeasure::RemapTextStyles(COperationTransaction& transaction, const std::map<std::int32_t, std::int32_t>& map)
{
    bool changed = false;
    for (CTextChunk* text : ChunksOf<CTextChunk>(m_chunks)) {
        // Each text is looked up once, by the style it has at that moment, so results are not
        // mapped again: a map of 1 to 2 and 2 to 1 exchanges the two styles. Styles missing from
        // the map, or mapped to themselves, are left as they are.
        const auto at = map.find(text->Lines().style);
        if (at != map.end() && at->second != at->first) {
            text->ApplyStyleWithUndo(transaction, at->second);
            changed = true;
        }
    }
    return changed;
}

// ---- selection and lists ----

void CMeasure::DeselectAll()
{
    for (CMeasureChunk* chunk : m_chunks)
        chunk->Deselect();
    // The key signature is held in its own member and can be absent, so it is handled apart from
    // the chunk list.
    if (m_keySignature)
        m_keySignature->Deselect();
    m_wholeSelected = false;
}

void CMeasure::ClearMarks()
{
    for (CMeasureChunk* chunk : m_chunks)
        chunk->ClearMarks();
    if (m_keySignature)
        m_keySignature->ClearMarked();
    m_highlighted = false;
}

void CMeasure::CollectVerticalEvents(std::vector<CVerticalEventChunk*>& list) const
{
    // Appends to what the caller's list already holds, so the events of several measures can be
    // gathered by repeated calls.
    for (CVerticalEventChunk* event : Events(m_chunks))
        list.push_back(event);
}

void CMeasure::MoveAllChunksTo(CMeasure& other)
{
    // A move onto itself must leave here, before the list is emptied.
    if (&other == this)
        return;
    const std::vector<CMeasureChunk*> chunks = std::move(m_chunks);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly before chunks
    // are attached elsewhere.
    m_chunks.clear();
    for (CMeasureChunk* chunk : chunks) {
        // The link to this measure is cut before the chunk is attached to the other one. If
        // attaching is refused, the chunk is still entered in the other measure's list, so none is
        // dropped.
        chunk->SetMeasure(nullptr);
        if (!chunk->AttachToMeasure(&other))
            other.ListChunk(chunk);
    }
    // Sorted once after the whole transfer, because chunks were added behind those the other
    // measure already had.
    other.SortChunks();
}

// Walks the events from left to right and draws the voices of a selected event into its selected
// left neighbour while that one has a free voice slot. An event left without voices is deleted.
// With three selected events of one voice each, the first can take in the second and then, on the
// next round, the third.
void CMeasure::MergeSelectedEvents(COperationTransaction& transaction)
{
    const auto selected = [](const CVerticalEventChunk* event) { return event && event->IsSelectedOfKind(0); };
    CVerticalEventChunk* e = nullptr;
    for (CMeasureChunk* chunk = GetNextVerticalEvent(nullptr); chunk;) {
        e = static_cast<CVerticalEventChunk*>(chunk);
        auto* f = static_cast<CVerticalEventChunk*>(GetNextVerticalEvent(e));
        if (selected(e) && e->CountVoices(false) < CVerticalEventChunk::kVoiceSlots && selected(f)) {
            // Remembered so that progress can be measured: each repeat needs f to have vanished or
            // lost a voice, which can happen only a limited number of times.
            const int before = f->CountVoices(false);
            f->MoveVoicesToEvent(transaction, *e);
            const bool emptied = !f->HasVoices();
            if (emptied)
                f->DeleteWithUndo(transaction);
            // Tried again with its new neighbour only when something moved; otherwise the walk would not end.
            if (emptied || f->CountVoices(false) < before)
                continue;
        }
        // Reached when nothing could be joined or f kept its voices; f then becomes the event that
        // tries to take in its own neighbour.
        chunk = GetNextVerticalEvent(e);
    }
}

// ---- beaming ----

void CMeasure::BeamStems(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems)
{
    // This is where groups of one or none are dropped, so the callers can hand over whatever they
    // have collected without checking its size.
    if (stems.size() < 2 || !m_staff)
        return;
    CBeamChunkData* beam = CreateBeamDataWithUndo(transaction, m_staff);
    if (!beam)
        return;
    beam->AssociateAndFitWithUndo(transaction, stems);
}

// Splits the stems into runs and beams each run. A stem with a duration code below 5 ends the run:
// codes 5, 5, 4, 5, 6 give two beams of two stems. A stem that already has a beam keeps it and is
// left out of the new group, without ending the run.
void CMeasure::BeamStemGroups(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems)
{
    std::vector<CStemChunk*> group;
    for (CStemChunk* stem : stems) {
        if (stem->GetDurationCode() < 5) {
            BeamStems(transaction, group);
            group.clear();
            continue;
        }
        if (!stem->IsBeamed())
            group.push_back(stem);
    }
    // The last run has no closing stem after it and is beamed here.
    BeamStems(transaction, group);
}

std::int32_t CMeasure::GetBeatLength() const
{
    // A signature field of 0 never divides: without a usable signature the beat is a quarter.
    const CTimeSignatureChunk* signature = m_system ? m_system->GetTimeSignature() : nullptr;
    const std::int32_t n = signature ? signature->GetNumerator() : 0;
    const std::int32_t d = signature ? signature->GetDenominator() : 0;
    // A missing denominator is replaced by the numerator; only when neither is usable does the 4/4
    // grouping apply.
    const std::int32_t divisor = d != 0 ? d : n;
    if (divisor <= 0)
        return GetBeatGrouping(4, 4) * kWholeTicks / 4;
    // With a denominator of 8 one unit is 21504 ticks, so a grouping of 3 gives a beat of 64512.
    const std::int32_t length = GetBeatGrouping(n, d) * (kWholeTicks / divisor);
    // AutoBeamByBeat divides by this result, so a grouping of 0 or a divisor larger than the whole
    // note falls back to a quarter, 43008.
    return length > 0 ? length : kWholeTicks / 4;
}

// Expects the stems in time order, because a group is closed as soon as the beat number changes.
// Only the start of a stem decides its beat: with a beat of 43008, stems at 0, 21504, 43008 and
// 64512 have the numbers 0, 0, 1, 1 and form two groups.
void CMeasure::AutoBeamByBeat(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems)
{
    if (stems.size() < 2)
        return;
    const std::int32_t beat = GetBeatLength();
    std::vector<CStemChunk*> group;
    std::int32_t groupBeat = 0;
    for (CStemChunk* stem : stems) {
        const std::int32_t number = TimeOf(*stem) / beat;
        // The test for an empty group keeps the starting value of groupBeat from mattering when
        // the first stem lies in a later beat.
        if (!group.empty() && number != groupBeat) {
            BeamStemGroups(transaction, group);
            group.clear();
        }
        groupBeat = number;
        group.push_back(stem);
    }
    BeamStemGroups(transaction, group);
}

// Handles each voice slot separately, so a beam does not join stems of different voices. Rests are
// absent from the stem lists, which lets a beam run across a rest inside one beat.
void CMeasure::AutoBeam(COperationTransaction& transaction)
{
    const std::vector<CVerticalEventChunk*> events = Events(m_chunks);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
        AutoBeamByBeat(transaction, StemsOfVoice(events, slot));
}

void CMeasure::RemoveTrivialBeams(COperationTransaction& transaction)
{
    // Gathered first and deleted afterwards, so m_chunks is not changed while it is being walked.
    std::vector<CBeamChunkData*> trivial;
    for (const CMeasureChunk* chunk : m_chunks) {
        const auto* piece = dynamic_cast<const CBeamChunk*>(chunk);
        auto* beam = piece ? dynamic_cast<CBeamChunkData*>(piece->GetData()) : nullptr;
        // Several pieces can refer to the same beam data; the search keeps that beam from being
        // listed, and so deleted, twice.
        if (beam && beam->GetStemCount() <= 1 && std::find(trivial.begin(), trivial.end(), beam) == trivial.end())
            trivial.push_back(beam);
    }
    for (CBeamChunkData* beam : trivial)
        beam->DeleteWithUndo(transaction);
}

void CMeasure::RebeamWithUndo(COperationTransaction& transaction)
{
    // Has to come first: a stem still held by a one-stem beam counts as beamed, and AutoBeam would
    // pass it over.
    RemoveTrivialBeams(transaction);
    AutoBeam(transaction);
}

void CMeasure::CopyBeamingFrom(COperationTransaction& transaction, const CMeasure& model)
{
    // Matching goes by time and voice slot, not by index, so the two measures may hold different
    // numbers of events.
    const std::vector<CVerticalEventChunk*> own = Events(m_chunks);
    const std::vector<CVerticalEventChunk*> events = Events(model.m_chunks);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        std::vector<const CBeamChunkData*> beams;
        for (const CStemChunk* stem : StemsOfVoice(events, slot)) {
            const CBeamChunkData* beam = stem->GetBeam();
            // Taking a beam at its first stem lists it once, however many of its stems are met.
            if (beam && beam->GetFirstStem() == stem)
                beams.push_back(beam);
        }
        for (const CBeamChunkData* beam : beams) {
            const std::int32_t t0 = TimeOf(*beam->GetFirstStem());
            const std::int32_t t1 = TimeOf(*beam->GetLastStem());
            // The stems of the voice in the beam's time span; a rest of the voice there ends a group, so that a
            // note erased from a beamed group leaves the notes on either side beamed on their own.
            std::vector<CStemChunk*> stems;
            for (const CVerticalEventChunk* event : own) {
                const std::int32_t time = event->GetTimePosition();
                // Grace events are treated like an empty slot: they neither join a group nor end
                // one.
                const CDurationChunk* chunk = event->IsGrace() ? nullptr : event->GetVoiceChunk(slot);
                // Both ends of the span count. If the model beams stems at 0, 21504, 43008 and
                // 64512 and this measure has a rest at 43008, the first two are beamed and the one
                // at 64512 is left single.
                if (!chunk || time < t0 || time > t1)
                    continue;
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot))) {
                    stems.push_back(stem);
                    continue;
                }
                BeamStemGroups(transaction, stems);
                stems.clear();
            }
            BeamStemGroups(transaction, stems);
        }
    }
}

void CMeasure::RespaceLike(COperationTransaction& transaction, const CMeasure& model)
{
    const std::vector<CVerticalEventChunk*> events = Events(m_chunks);
    // The targets are worked out in full before the first move, so moved events cannot influence
    // later targets even if the model is this same measure.
    std::vector<std::int32_t> targets;
    for (const CVerticalEventChunk* event : events)
        targets.push_back(model.TimeToPositionMidpoint(event->GetTimePosition()));
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i]->GetPosition() != targets[i])
            events[i]->MoveWithUndo(transaction, targets[i]);
    }
}

// ---- lyric lines ----

void CMeasure::UpdateLyricLineCount()
{
    int lines = 0;
    for (const CVerticalEventChunk* event : Events(m_chunks))
        lines = std::max(lines, event->GetLyricEntryCount());
    m_lyricLineCount = lines;
}

// Works in two passes: first it drops the lines that are empty in the whole measure, then, if no
// event has more than one filled line, it moves each remaining entry to the first line. The
// changes are made without undo.
void CMeasure::RemoveEmptyLyricLines()
{
    const std::vector<CVerticalEventChunk*> events = Events(m_chunks);
    std::size_t lines = 0;
    for (const CVerticalEventChunk* event : events)
        lines = std::max(lines, event->GetLyrics().size());
    std::vector<bool> used(lines, false);
    for (const CVerticalEventChunk* event : events) {
        for (std::size_t i = 0; i < event->GetLyrics().size(); ++i)
            used[i] = used[i] || !event->GetLyrics()[i].empty;
    }
    // Each event keeps the entries of the lines that are used somewhere, shifted up over the others.
    for (CVerticalEventChunk* event : events) {
        std::vector<CLyricEntry> kept;
        for (std::size_t i = 0; i < event->GetLyrics().size(); ++i) {
            if (used[i])
                kept.push_back(event->GetLyrics()[i]);
        }
        ReplaceLyrics(*event, kept);
    }
    for (const CVerticalEventChunk* event : events) {
        // A single event with two filled lines is enough to keep the line layout for the whole
        // measure, since entries moved up singly would no longer line up with it.
        if (NonEmptyCount(event->GetLyrics()) > 1) {
            UpdateLyricLineCount();
            return;
        }
    }
    // Every event sings at most one line: that line becomes the first.
    for (CVerticalEventChunk* event : events) {
        const auto& entries = event->GetLyrics();
        const auto single = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return !e.empty; });
        // The braces copy the entry into a new list before ReplaceLyrics starts to overwrite the
        // event's own.
        if (single != entries.end() && single != entries.begin())
            ReplaceLyrics(*event, {*single});
    }
    UpdateLyricLineCount();
}

// ---- recognised measures ----

void CMeasure::TidyRecognisedMeasure(COperationTransaction& transaction)
{
    const std::int32_t head = GetWidthAsPosition();
    std::vector<CVerticalEventChunk*> events;
    for (CVerticalEventChunk* event : Events(m_chunks)) {
        if (!event->IsGrace() && event->HasVoices())
            events.push_back(event);
    }
    std::int64_t sum = 0;
    for (const CVerticalEventChunk* event : events)
        sum += EventWidth(*event, head);
    const double w = events.empty() ? (GetUsableWidth() > 0 ? static_cast<double>(m_staffSpacing) * 32768 /
                                                                  GetUsableWidth()
                                                            : 0.0)
                                    : static_cast<double>(sum) / static_cast<double>(events.size());
    // The setting picks a share of the average width: with an average of 1000, setting 3 allows
    // 500 and setting 0 allows no space at all. Values outside 0..4 keep the full average.
    double scaled = w;
    switch (AppProperties().GetSettingInt(kJoinOffsetVoices)) {
    case 0: scaled = 0; break;
    case 1: scaled = w / 8; break;
    case 2: scaled = w / 4; break;
    case 3: scaled = w / 2; break;
    case 4: scaled = 3 * w / 4; break;
    default: break;
    }
    const auto distance = static_cast<std::int64_t>(scaled + 0.5);

    CVerticalEventChunk* e = events.empty() ? nullptr : events.front();
    for (std::size_t i = 1; i < events.size(); ++i) {
        CVerticalEventChunk* n = events[i];
        // Space between the right edge of e and the position of n, negative where they overlap.
        // With e at 2000 and 1000 wide, n at 3400 leaves 400 and is close enough for a limit of
        // 500. The width is read anew each time, because e may have gained voices from an earlier
        // merge.
        const std::int64_t gap = std::int64_t{n->GetPosition()} - (std::int64_t{e->GetPosition()} + EventWidth(*e, head));
        if (gap > distance || !e->CanMergeWith(*n)) {
            e = n;
            continue;
        }
        // The markers next to n go next to e, the voices of n join e, and the lyrics fill e's empty lines.
        for (CMeasureChunk* chunk : std::vector<CMeasureChunk*>(m_chunks)) {
            if (!chunk->IsLongChunkEnd())
                continue;
            // Markers are recognised by standing exactly one unit before or after n, so this must
            // run while n still has its position. The lower limit of 0 keeps a marker of an event
            // at the very start from getting a negative position.
            if (chunk->GetPosition() == n->GetPosition() - 1)
                chunk->MoveWithUndo(transaction, std::max(e->GetPosition() - 1, 0));
            else if (chunk->GetPosition() == n->GetPosition() + 1)
                chunk->MoveWithUndo(transaction, e->GetPosition() + 1);
        }
        n->MergeInto(transaction, *e);
        const std::vector<CLyricEntry> lyrics = n->GetLyrics();
        for (std::size_t line = 0; line < lyrics.size(); ++line) {
            // Where both events have text in the same line, the text of e stays.
            if (!lyrics[line].empty && e->GetLyric(static_cast<int>(line)).empty)
                e->SetLyricLineWithUndo(transaction, static_cast<int>(line), lyrics[line]);
        }
    }
    // Deletion waits until here because `events` still holds pointers to the merged events during
    // the loop above.
    for (CVerticalEventChunk* event : events) {
        if (!event->HasVoices())
            event->DeleteWithUndo(transaction);
    }
    // Runs after the deletions, so that lyrics on the emptied events no longer keep a line in use.
    RemoveEmptyLyricLines();
    UpdateVerticalEvents(false);
}
