/*
 * Keeps the selected events of a part in a private one-part CMidi, deletes them from their part,
 * and pastes them back at a tick, any number of times. Copying builds an empty frame of systems,
 * tracks and measures first and then clones events into it. Pasting runs as one transaction:
 * tracks are mapped, the target span is prepared according to the mode, instruments are mapped,
 * the copies are placed, and moved time signatures are settled last. The maps, m_transaction and
 * m_movedSignatures serve a single operation, while m_touched and m_refusal hold its outcome after
 * it returns.
 */
#include "midi/MidiClipboard.h"

#include <algorithm>
#include <limits>
#include <set>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

// Both are handed to the transaction's Begin. A plain deletion runs under kStepCut too, since
// CutSelection leaves the removing to DeleteSelection.
constexpr std::int32_t kStepCut = 44183;
constexpr std::int32_t kStepPaste = 44093;

// Pieces of a note after the first (the first carries the whole note) and note-off markers.
bool IsContinuationOrEnd(const CMidiTrackEvent* event)
{
    if (dynamic_cast<const CMidiDurationEndEvent*>(event))
        return true;
    const auto* duration = dynamic_cast<const CMidiDurationEvent*>(event);
    return duration && duration->GetPreviousPiece();
}

// Deletion, span clearing and gap opening leave program changes where they are, although copying
// and pasting do carry them.
bool IsProgramChange(const CMidiTrackEvent* event)
{
    return event->GetStatusKind() == CMidiTrackEvent::kProgramChange;
}

// The events of a measure that stand for themselves: without note-offs and later pieces of notes.
std::vector<CMidiTrackEvent*> OwnEvents(const CMidiMeasure* measure)
{
    // The pointers go into a separate vector, so DeleteSelection can take events out of the
    // measure while it walks the result.
    std::vector<CMidiTrackEvent*> events;
    for (CMidiTrackEvent* event : measure->GetEvents())
        if (!IsContinuationOrEnd(event))
            events.push_back(event);
    return events;
}

// The time signature is a view of its system, whose four values travel with the copied systems.
bool IsCopied(const CMidiTrackEvent& event)
{
    // An event with an owner group was generated by that group and stays out of the clipboard, as
    // do end-of-track markers.
    return !event.GetOwnerGroup() && !IsContinuationOrEnd(&event) && !event.IsEndOfTrack() &&
           !dynamic_cast<const CMidiTimeSignature*>(&event);
}

// Extent of an event in written time: a note from the written start of its first piece over its whole written
// length, any other event at its written start.
void WrittenExtent(const CMidiTrackEvent& event, std::int64_t& start, std::int64_t& end)
{
    // The end of a note is exclusive: one written at 480 with a chain length of 240 gives 480 and
    // 720. Any other event gets end equal to start. Both values are 64-bit, so the sum cannot
    // wrap.
    start = event.GetAbsoluteWrittenStart();
    end = start;
    if (const auto* note = dynamic_cast<const CMidiDurationEvent*>(&event))
        end = start + note->GetChainLength(1);
}

// Tick sums and scaled values are computed in 64 bits and come back to the 32-bit tick type
// through here.
std::int32_t Clamp32(std::int64_t ticks)
{
    return ClampTicks(ticks);
}

// The events of the track's measures from the one containing `from` to the last one starting at or before `to`,
// each once: a note through its first piece (also when that lies in an earlier measure), no note-offs.
std::vector<CMidiTrackEvent*> EventsFrom(const CMidiTrack* track, std::int32_t from, std::int32_t to)
{
    // The set is needed because the pieces of one tied note in several measures all lead to the
    // same first piece. The result is a snapshot, so callers may delete, move or insert events
    // while walking it without meeting their own insertions.
    std::vector<CMidiTrackEvent*> events;
    std::set<CMidiTrackEvent*> seen;
    for (CMidiMeasure* measure = track->GetMeasureAt(from, false); measure; measure = track->GetNextMeasure(measure)) {
        // A measure starting exactly at `to` is still included, which ClearSpan needs because it
        // treats an event at the end tick as inside the span.
        if (!measure->GetSystem() || measure->GetSystem()->GetStart() > to)
            break;
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            if (dynamic_cast<CMidiDurationEndEvent*>(event))
                continue;
            CMidiTrackEvent* own = event;
            if (auto* piece = dynamic_cast<CMidiDurationEvent*>(event))
                own = piece->GetFirstPiece();
            if (seen.insert(own).second)
                events.push_back(own);
        }
    }
    return events;
}

// Where a time signature moved to a tick lands: it stands at the start of a system, so at the start of the system
// the tick falls in, or of the next one when the tick lies past that system's middle (as a file read places it).
std::int32_t SignatureLanding(const CMidiPart& part, std::int32_t tick)
{
    // With systems of 1920 ticks, tick 960 lands at 0 because it is not past the middle, and tick
    // 1000 lands at 1920. In the last system there is no next one to choose, so its own start is
    // the answer; a tick outside all systems comes back unchanged.
    const CMidiSystem* system = part.FindSystemAt(tick, false);
    if (!system)
        return tick;
    const CMidiSystem* next = system->GetNext();
    if (next && std::int64_t{tick} - system->GetStart() > system->GetLengthTicks() / 2)
        return next->GetStart();
    return system->GetStart();
}

// Moves a note to an absolute tick and gives its chain a new played length.
bool MoveNote(COperationTransaction& transaction, CMidiNote* note, std::int32_t tick, std::int32_t length)
{
    // A note already at the tick is not moved, only its length is set. When the move fails the
    // length stays untouched, and the false result makes Paste abort the transaction.
    if (note->GetAbsoluteTime() != tick && !note->MoveToTime(transaction, tick))
        return false;
    return note->ChangeLength(transaction, length);
}

}  // namespace

CMidiClipboard::CMidiClipboard() = default;

CMidiClipboard::~CMidiClipboard() = default;

bool CMidiClipboard::IsEmpty() const
{
    // False guarantees that part 0 exists and has at least one system, which ComputeExtent and
    // Paste rely on. It does not promise that the systems hold events.
    return !m_content || m_content->GetPartCount() == 0 || m_content->GetPart(0)->GetSystemCount() == 0;
}

// ---- Copy ----

bool CMidiClipboard::CopySelection(CMidiPart* part)
{
    // Everything is assembled in local objects, so a return before the final assignments leaves
    // the clipboard content as it was.
    CMidi* source = part ? part->GetMidi() : nullptr;
    if (!source || part->GetSystemCount() == 0 || part->GetTrackCount() == 0)
        return false;

    // The copied range: the systems from the first to the last one with selected events, and the tracks with
    // selected events in them.
    int firstSystem = -1, lastSystem = -1, lowTrack = 0, highTrack = 0;
    // The range is the hull of the selection. If system 2 reports tracks 3 to 4 and system 5
    // reports tracks 1 to 2, systems 2 to 5 and tracks 1 to 4 take part. Within it, still only
    // events with a nonzero state are cloned later.
    for (int s = 0; s < part->GetSystemCount(); ++s) {
        int first = 0, last = 0;
        if (!part->GetSystem(s)->GetSelectedTrackRange(&first, &last))
            continue;
        if (firstSystem < 0)
            firstSystem = s;
        lastSystem = s;
        if (first > 0 && (lowTrack == 0 || first < lowTrack))
            lowTrack = first;
        highTrack = std::max(highTrack, last);
    }
    if (firstSystem < 0)
        return false;

    auto content = std::make_unique<CMidi>();
    // Ticks are stored unscaled in the source's division; Scale converts them when the division of
    // the paste target is known.
    content->SetDivision(source->GetDivision());
    std::map<const CMidiInstrument*, CMidiInstrument*> instruments;
    CMidiInstrumentList& sourceList = source->GetInstrumentList();
    for (int i = 0; i < sourceList.GetCount(); ++i) {
        const CMidiInstrument* instrument = sourceList.GetAt(i);
        if (instrument->GetEventUses() <= 0)
            continue;
        // The clipboard's list takes over the clone, and the raw pointer is entered in the map
        // only if it was accepted. Events whose instrument has no entry are copied with a null
        // instrument.
        std::unique_ptr<CMidiInstrument> copy = instrument->CloneUnbound();
        CMidiInstrument* kept = copy.get();
        if (content->GetInstrumentList().AddInstrument(std::move(copy)))
            instruments[instrument] = kept;
    }

    auto ownPart = std::make_unique<CMidiPart>(part->GetId(), content.get());
    CMidiPart* clip = ownPart.get();
    content->InsertPart(0, std::move(ownPart));
    clip->Reset();
    clip->GetTrack(0)->SetId(part->GetTrack(0)->GetId());

    // Clipboard track to source track.
    std::vector<std::pair<CMidiTrack*, const CMidiTrack*>> tracks{{clip->GetTrack(0), part->GetTrack(0)}};
    // Track 0 is already paired, so the loop starts at 1 at the earliest. The copies close up in
    // the clipboard: source tracks 3 to 5 become its tracks 1 to 3, and MapTracks later hands out
    // targets in that order.
    for (int t = std::max(lowTrack, 1); lowTrack > 0 && t <= highTrack; ++t) {
        const CMidiTrack* track = part->GetTrack(t);
        if (track->IsMaster())
            continue;
        auto own = std::make_unique<CMidiTrack>(track->GetId(), clip, false);
        CMidiTrack* added = own.get();
        clip->AppendTrack(std::move(own));
        tracks.emplace_back(added, track);
    }
    // Each copied track gets a measure in each system, with id 0 where the source has none. This
    // keeps clipboard system k in step with source system firstSystem + k, which the copying loop
    // below uses to find the target measure.
    for (int s = firstSystem; s <= lastSystem; ++s) {
        const CMidiSystem* from = part->GetSystem(s);
        CMidiSystem* system = clip->AppendSystem(from->GetId(), clip->GetSystemCount(), false);
        for (auto& [own, track] : tracks) {
            const CMidiMeasure* measure = from->GetMeasureOfTrack(track);
            own->AppendMeasure(std::make_unique<CMidiMeasure>(measure ? measure->GetId() : 0), system);
        }
        system->RestoreTimeSignatures({from->GetTimeSignatureValues()});
        system->SetMeasureCount(from->GetMeasureCount());
    }

    // CopyEvent looks instruments up in m_instrumentMap, so the local map is lent to the member
    // for the loop. The second swap takes it back whether or not the copying succeeded.
    std::swap(m_instrumentMap, instruments);
    bool copied = true;
    for (auto& [own, track] : tracks) {
        for (int s = firstSystem; s <= lastSystem && copied; ++s) {
            const CMidiMeasure* from = part->GetSystem(s)->GetMeasureOfTrack(track);
            CMidiMeasure* into = clip->GetSystem(s - firstSystem)->GetMeasureOfTrack(own);
            if (!from || !into)
                continue;
            for (const CMidiTrackEvent* event : from->GetEvents())
                if (event->GetState() != 0 && IsCopied(*event) && !CopyEvent(*event, into)) {
                    copied = false;
                    break;
                }
        }
    }
    std::swap(m_instrumentMap, instruments);
    if (!copied)
        return false;  // the new content goes, the previous one stays

    // The replacement happens only after all events were cloned. Both maps are emptied because
    // they may refer to the content that goes away here, and the extent is computed last because
    // it reads the new one.
    m_content = std::move(content);
    m_firstTrack = lowTrack;
    m_instrumentMap.clear();
    m_trackMap.clear();
    ComputeExtent();
    return true;
}

// The target measure must already belong to a system and a track, since a note is placed through
// the track at an absolute tick.
bool CMidiClipboard::CopyEvent(const CMidiTrackEvent& event, CMidiMeasure* target)
{
    std::unique_ptr<CMidiTrackEvent> clone = event.Clone();
    if (!clone)
        return false;
    // The copy keeps the timing and velocity as written, without the effects of performance groups.
    clone->SetTimes(event.GetWrittenStart(), event.GetWrittenStart());
    auto mapped = [this](CMidiInstrument* instrument) -> CMidiInstrument* {
        const auto found = m_instrumentMap.find(instrument);
        return found == m_instrumentMap.end() ? nullptr : found->second;
    };
    if (auto* note = dynamic_cast<CMidiNote*>(clone.get())) {
        const auto& source = static_cast<const CMidiNote&>(event);
        note->SetInstrument(mapped(source.GetInstrument()));
        note->SetVelocities(source.GetWrittenVelocity(), source.GetWrittenVelocity(), false);
        note->SetOffVelocities(source.GetWrittenOffVelocity(), source.GetWrittenOffVelocity(), false);
        CMidiTrack* track = target->GetTrack();
        // The written start is relative to the measure: 480 in a system starting at 3840 gives
        // tick 4320. The length is that of the whole chain, because later pieces are never cloned
        // and PlaceNote has to account for the full note.
        const std::int32_t tick = Clamp32(std::int64_t{target->GetSystem()->GetStart()} + event.GetWrittenStart());
        const std::int32_t length = source.GetChainLength(1);
        // PlaceNote keeps the note when it succeeds, so the unique_ptr must let go first;
        // otherwise the note would be deleted a second time at the end of this block.
        clone.release();
        if (!track->PlaceNote(note, tick, length)) {
            delete note;  // not placed: still ours
            return false;
        }
        return true;
    }
    if (auto* channelEvent = dynamic_cast<CMidiEvent*>(clone.get()))
        channelEvent->SetInstrument(mapped(event.GetChannelInstrument()));
    // An instrument name text refers to its instrument by a pointer of its own. The clone still
    // holds the source's pointer, which serves as the key, and it has to be exchanged so that the
    // clipboard does not refer to an instrument of the source.
    if (auto* name = dynamic_cast<CMidiInstrumentNameText*>(clone.get()))
        name->SetInstrument(mapped(name->GetInstrument()));
    return target->AddEvent(clone.release());
}

void CMidiClipboard::ComputeExtent()
{
    // Only the starts of events count, not how long notes last: events at 480, 960 and 1440 give
    // m_start 480 and m_length 960. A single event gives length 0.
    m_start = 0;
    m_length = 0;
    if (IsEmpty())
        return;
    const CMidiPart* clip = m_content->GetPart(0);
    std::int64_t start = std::numeric_limits<std::int64_t>::max();
    std::int64_t end = std::numeric_limits<std::int64_t>::min();
    for (int t = 0; t < clip->GetTrackCount(); ++t) {
        const CMidiTrack* track = clip->GetTrack(t);
        for (int m = 0; m < track->GetMeasureCount(); ++m)
            for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                if (IsContinuationOrEnd(event) || event->IsEndOfTrack())
                    continue;
                start = std::min<std::int64_t>(start, event->GetAbsoluteTime());
                end = std::max<std::int64_t>(end, event->GetAbsoluteTime());
            }
    }
    // When no event was counted, the two sentinels are still in place with end below start, and
    // both results stay 0.
    if (end < start)
        return;
    m_start = Clamp32(start);
    m_length = Clamp32(end - start);
}

// ---- Delete ----

bool CMidiClipboard::DeleteSelection(CMidiPart* part, COperationTransaction* local)
{
    CMidi* midi = part ? part->GetMidi() : nullptr;
    // A transaction given by the caller takes precedence over the file's own, and a linked part is
    // changed only through such a one. m_touched is emptied before the checks, so a refused call
    // does not show the measures of an earlier one.
    COperationTransaction* transaction = local ? local : midi ? midi->GetTransaction() : nullptr;
    m_touched.clear();
    if (!transaction || !part || (part->IsLinked() && !local))
        return false;
    m_transaction = transaction;
    transaction->Begin(kStepCut);
    bool done = true;
    for (int t = 0; t < part->GetTrackCount() && done; ++t) {
        CMidiTrack* track = part->GetTrack(t);
        for (int m = 0; m < track->GetMeasureCount() && done; ++m) {
            CMidiMeasure* measure = track->GetMeasureByIndex(m);
            if (!measure->HasEventWithState())
                continue;  // nothing marked here: the common case in a large file
            bool deleted = false;
            for (CMidiTrackEvent* event : OwnEvents(measure)) {
                if (event->GetState() == 0 || IsProgramChange(event) || event->IsEndOfTrack())
                    continue;
                deleted = true;
                if (event->GetOwnerGroup())
                    event->Detach(measure, true);  // generated events go directly; their group makes them again
                else if (!DeleteEventWithValues(*transaction, event)) {
                    // The break leaves only the event loop; the two outer loops stop because they
                    // test `done`, and the deletions made so far are then aborted.
                    done = false;
                    break;
                }
            }
            if (deleted)
                m_touched.push_back(measure);
        }
    }
    // The measures were gathered track by track, so they are sorted into the queue's order here.
    std::sort(m_touched.begin(), m_touched.end(), MeasureBeforeInQueue);
    if (done)
        transaction->End();
    else
        transaction->Abort();
    m_transaction = nullptr;
    if (!done)
        m_touched.clear();
    return done;
}

bool CMidiClipboard::CutSelection(CMidiPart* part, COperationTransaction* local)
{
    // Copying has to come first, because it reads the very events that the deletion removes.
    CopySelection(part);
    return DeleteSelection(part, local);
}

// ---- Paste ----

bool CMidiClipboard::Paste(CMidiPart* part, int count, std::int32_t position, int firstTrack, int mode,
                           bool oneTrack, bool newTracks, COperationTransaction* local)
{
    CMidi* midi = part ? part->GetMidi() : nullptr;
    COperationTransaction* transaction = local ? local : midi ? midi->GetTransaction() : nullptr;
    m_touched.clear();
    m_refusal = 0;
    if (IsEmpty() || !transaction || count < 1 || position < 0)
        return false;
    // This must be set before the first call of Scale, which converts from the clipboard's
    // division to this one.
    m_targetDivision = midi->GetDivision();
    // A clip of 960 ticks at division 480, pasted three times at division 960, has a scaled length
    // of 1920 and takes 5760 ticks in all; its copies start at 0, 1920 and 3840 after the
    // position.
    const std::int64_t length = Scale(m_length) * count;
    if (part->IsLinked()) {
        // Only the score makes tracks and measures of a twin: what would reach past its last measure (an insert
        // pushes the last notes on) is refused.
        if (!local)
            return false;
        // With the part ending at 7680, 1920 ticks pasted at 5760 reach exactly 7680 and are
        // accepted, whereas inserting them would push the end to 9600 and is refused. The check
        // stands before Begin, so a refusal leaves no transaction to abort.
        const std::int64_t reach = mode == kInsert ? std::int64_t{part->GetEndTicks()} + length : position + length;
        if (newTracks)
            m_refusal = kNewTracksRefusal;
        else if (reach > part->GetEndTicks())
            m_refusal = mode == kInsert ? kInsertRefusal : kPastEndRefusal;
        if (m_refusal != 0)
            return false;
    }
    m_transaction = transaction;
    m_movedSignatures.clear();
    transaction->Begin(kStepPaste);
    // The order matters: PrepareTarget needs the track map to know which tracks to clear, and
    // PasteCopy needs both maps. The first step to fail skips the rest and leads to the abort
    // below.
    bool done = MapTracks(part, firstTrack, oneTrack, newTracks) && PrepareTarget(part, position, length, mode) &&
                MapInstruments(part);
    for (int copy = 0; copy < count && done; ++copy)
        done = PasteCopy(Clamp32(position + Scale(m_length) * copy));
    // Only now do the lengths change: the copies were placed at the ticks the gap was opened with.
    done = done && SettleMovedSignatures();
    m_movedSignatures.clear();
    if (done)
        transaction->End();
    else {
        transaction->Abort();
        m_touched.clear();
    }
    m_transaction = nullptr;
    // The maps point to tracks and instruments of the target and mean nothing after this call, so
    // they are emptied on both outcomes.
    m_trackMap.clear();
    m_instrumentMap.clear();
    return done;
}

std::int64_t CMidiClipboard::Scale(std::int64_t ticks) const
{
    // The product is formed in 64 bits before dividing, and the quotient is cut toward zero: from
    // division 480 to 96, both 100 and 101 ticks become 20. A missing or nonpositive division
    // returns the ticks unchanged, which also keeps the divisor from being 0.
    const std::int64_t from = m_content ? m_content->GetDivision() : 0;
    if (from <= 0 || from == m_targetDivision)
        return ticks;
    return ticks * m_targetDivision / from;
}

bool CMidiClipboard::MapTracks(CMidiPart* part, int firstTrack, bool oneTrack, bool newTracks)
{
    m_trackMap.clear();
    const CMidiPart* clip = m_content->GetPart(0);
    const int targetCount = part->GetTrackCount();
    // Copies never go into the master track, which holds tempo and time signatures.
    int index = newTracks ? targetCount : std::max(firstTrack, 1);
    // With firstTrack 2 and four target tracks, clipboard tracks 1 and 2 go to tracks 2 and 3, and
    // the third gets no entry, so PasteCopy passes over it. With oneTrack the index stands still
    // and all of them go to track 2.
    for (int t = 1; t < clip->GetTrackCount(); ++t) {
        CMidiTrack* target = nullptr;
        if (index < targetCount)
            target = part->GetTrack(index);
        else if (newTracks) {
            // When newTracks and oneTrack are combined, the first round adds the track and later
            // rounds find it at the same index, so only one is made.
            target = index < part->GetTrackCount() ? part->GetTrack(index)
                                                   : CMidiPart::AddTrack(*m_transaction, part, index, {});
            if (!target)
                return false;
        } else
            break;
        m_trackMap[clip->GetTrack(t)] = target;
        if (!oneTrack)
            ++index;
    }
    // The master track is matched to the master track whatever firstTrack says, so copied tempo
    // events do not end up among the notes.
    m_trackMap[clip->GetTrack(0)] = part->GetTrack(0);
    return true;
}

bool CMidiClipboard::PrepareTarget(CMidiPart* part, std::int32_t position, std::int64_t length, int mode)
{
    const std::int32_t spanEnd = Clamp32(position + length);
    // Systems must exist as far as anything will land. An insert needs them past the old end,
    // since the last events move too: an end of 7680 and a length of 1920 call for systems up to
    // 9600.
    std::int32_t reach = position;
    if (mode == kMerge || mode == kReplace)
        reach = spanEnd;
    else if (mode == kInsert)
        reach = Clamp32(part->GetEndTicks() + length);
    if (!part->GetOrCreateSystemAt(*m_transaction, reach, true))
        return false;
    // Systems of a MIDI-only part span one measure each; one spanning several (a multi-measure rest of a score
    // column) would need splitting, which only the score can do.
    for (int s = 0; s < part->GetSystemCount(); ++s) {
        const CMidiSystem* system = part->GetSystem(s);
        // A system whose end tick equals the position does not count, but one starting exactly at
        // the span end does.
        if (system->GetMeasureCount() > 1 && system->GetEndTick() > position && system->GetStart() <= spanEnd)
            return false;
    }

    // Walking the part's tracks instead of the map's values lists a track once even when oneTrack
    // sends several clipboard tracks to it.
    std::vector<CMidiTrack*> mapped;
    for (int t = 0; t < part->GetTrackCount(); ++t) {
        CMidiTrack* track = part->GetTrack(t);
        const bool isMapped = std::any_of(m_trackMap.begin(), m_trackMap.end(),
                                          [track](const auto& entry) { return entry.second == track; });
        if (isMapped)
            mapped.push_back(track);
    }
    // Only mapped tracks are cleared. Track 0 is among them, so events of the master track within
    // the span are subject to ClearSpan as well.
    if (mode == kReplace) {
        for (CMidiTrack* track : mapped)
            if (!ClearSpan(track, position, spanEnd))
                return false;
        Touch(part, mapped, position, spanEnd);
    } else if (mode == kInsert) {
        // The gap is opened in tracks that receive nothing too; otherwise they would no longer
        // line up with those that moved.
        std::vector<CMidiTrack*> all;
        for (int t = 0; t < part->GetTrackCount(); ++t)
            all.push_back(part->GetTrack(t));
        for (CMidiTrack* track : all)
            if (!OpenGap(track, position, Clamp32(length)))
                return false;
        // Everything after the position has moved.
        Touch(part, all, position, part->GetEndTicks());
    } else {
        Touch(part, mapped, position, spanEnd);
    }
    return true;
}

void CMidiClipboard::Touch(CMidiPart* part, const std::vector<CMidiTrack*>& tracks, std::int32_t from,
                           std::int32_t to)
{
    // The list is replaced, not extended, and is ordered by system and then by track. It stays
    // empty when either end lies in no system.
    m_touched.clear();
    const CMidiSystem* first = part->FindSystemAt(from, false);
    const CMidiSystem* last = part->FindSystemAt(to, false);
    if (!first || !last)
        return;
    for (int s = first->GetIndex(); s <= last->GetIndex(); ++s)
        for (CMidiTrack* track : tracks)
            if (CMidiMeasure* measure = part->GetSystem(s)->GetMeasureOfTrack(track))
                m_touched.push_back(measure);
}

bool CMidiClipboard::ClearSpan(CMidiTrack* track, std::int32_t from, std::int32_t to)
{
    for (CMidiTrackEvent* event : EventsFrom(track, from, to)) {
        if (IsProgramChange(event) || event->IsEndOfTrack())
            continue;
        std::int64_t start = 0, end = 0;
        WrittenExtent(*event, start, end);
        auto* note = dynamic_cast<CMidiNote*>(event);
        // For a span of 1920 to 3840, a note from 960 to 1920 is outside and stays. One from 960
        // to 4800 is cut to end at 1920 and continues as a new note from 3840 to 4800. One from
        // 2880 to 4800 becomes 3840 to 4800, and one from 2000 to 3000 is deleted. Events without
        // a length are inside at both limits.
        const bool outside = note ? (end <= from || start > to) : (start < from || start > to);
        if (outside)
            continue;
        if (event->GetOwnerGroup()) {
            event->Detach(event->GetMeasure(), true);
            continue;
        }
        bool done = true;
        if (!note) {
            done = DeleteEventWithValues(*m_transaction, event);
        } else if (start < from) {
            // Cut at the span start; what sounded past the span goes on as a note of its own.
            done = note->ChangeLength(*m_transaction, Clamp32(from - start));
            if (done && end > to) {
                // The offset given to InsertCopyAt counts from the start of the system, not of the
                // part. If no measure holds the tick, the step fails and the whole paste is
                // aborted.
                CMidiMeasure* at = track->GetMeasureAt(to, false);
                done = at && InsertCopyAt(*m_transaction, *note, at, to - at->GetSystem()->GetStart(),
                                          Clamp32(end - to));
            }
        } else if (end > to) {
            // Starts inside and sounds past the span: keeps the part after it.
            done = MoveNote(*m_transaction, note, to, Clamp32(end - to));
        } else {
            done = DeleteEventWithValues(*m_transaction, note);
        }
        if (!done)
            return false;
    }
    return true;
}

bool CMidiClipboard::OpenGap(CMidiTrack* track, std::int32_t at, std::int32_t length)
{
    // Without a length, an insert leaves the present events in place and simply adds the copies.
    if (length <= 0)
        return true;
    std::vector<CMidiTrackEvent*> events = EventsFrom(track, at, std::numeric_limits<std::int32_t>::max());
    // The latest first, so that no moved event passes one that has still to move.
    std::reverse(events.begin(), events.end());
    for (CMidiTrackEvent* event : events) {
        if (IsProgramChange(event) || event->IsEndOfTrack())
            continue;
        std::int64_t start = 0, end = 0;
        WrittenExtent(*event, start, end);
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (start < at && end <= at)
            continue;  // over before the position
        if (event->GetOwnerGroup()) {
            event->Detach(event->GetMeasure(), true);
            continue;
        }
        bool done = true;
        // An event exactly at the position moves with the rest, so the pasted copy comes before
        // it.
        if (start >= at) {
            std::int32_t target = Clamp32(start + length);
            // The values are recorded before the event moves, since SettleMovedSignatures has to
            // give them to the system it lands in and let the old system follow its predecessor.
            if (CMidiSystem* from = dynamic_cast<CMidiTimeSignature*>(event) ? event->GetSystem() : nullptr) {
                m_movedSignatures.push_back({event, from, from->GetTimeSignatureValues()});
                target = SignatureLanding(*track->GetPart(), target);
            }
            if (note)
                done = MoveNote(*m_transaction, note, target, note->GetTiedChainDuration(0));
            else
                done = event->GetAbsoluteTime() == target || event->MoveToTime(*m_transaction, target);
        } else if (note) {
            // Sounds across the position: cut there, the rest follows the gap.
            const std::int32_t rest = Clamp32(end - at);
            const std::int32_t target = Clamp32(std::int64_t{at} + length);
            CMidiMeasure* into = track->GetMeasureAt(target, false);
            done = note->ChangeLength(*m_transaction, Clamp32(at - start)) && into &&
                   InsertCopyAt(*m_transaction, *note, into, target - into->GetSystem()->GetStart(), rest);
        }
        if (!done)
            return false;
    }
    return true;
}

// OpenGap recorded the signatures from the last to the first, so the list is walked backwards to
// get the earliest one first.
bool CMidiClipboard::SettleMovedSignatures()
{
    // Earliest first: each system left behind follows what the systems before it have become.
    for (auto moved = m_movedSignatures.rbegin(); moved != m_movedSignatures.rend(); ++moved) {
        CMidiSystem* landed = moved->event->GetSystem();
        if (!landed || landed->GetScorePartner())
            continue;  // a score's twin takes its signatures from the score
        // The old system gives up its signature before the landing one takes it. When a short gap
        // makes both the same system, this order leaves it with its recorded values.
        if (!moved->from->FollowPreviousTimeSignature(*m_transaction) ||
            !landed->TakeTimeSignature(*m_transaction, moved->values))
            return false;
    }
    return true;
}

// The lookup uses the channel alone. Where the target already has an instrument on that channel,
// the pasted events take it over with its program; the clipboard's program, port and flags matter
// only when a new one is created, which happens inside the transaction.
bool CMidiClipboard::MapInstruments(CMidiPart* part)
{
    m_instrumentMap.clear();
    CMidiInstrumentList& clipList = m_content->GetInstrumentList();
    CMidiInstrumentList& targetList = part->GetMidi()->GetInstrumentList();
    for (int i = 0; i < clipList.GetCount(); ++i) {
        const CMidiInstrument* instrument = clipList.GetAt(i);
        // Instruments that no copied event uses are passed over, so the paste does not create them
        // in the target.
        if (instrument->GetEventUses() <= 0)
            continue;
        CMidiInstrument* target = targetList.FindByChannel(instrument->GetChannel());
        if (!target)
            target = targetList.CreateInstrumentOp(*m_transaction, instrument->GetProgram(), instrument->GetPort(),
                                                   instrument->GetChannel(), instrument->IsPercussion(),
                                                   instrument->IsLocked());
        if (!target)
            return false;
        m_instrumentMap[instrument] = target;
    }
    return true;
}

bool CMidiClipboard::PasteCopy(std::int32_t position)
{
    const CMidiPart* clip = m_content->GetPart(0);
    auto mapped = [this](const CMidiInstrument* instrument) -> CMidiInstrument* {
        const auto found = m_instrumentMap.find(instrument);
        return found == m_instrumentMap.end() ? nullptr : found->second;
    };
    for (int t = 0; t < clip->GetTrackCount(); ++t) {
        const CMidiTrack* own = clip->GetTrack(t);
        const auto found = m_trackMap.find(own);
        if (found == m_trackMap.end())
            continue;  // more copied tracks than the target has
        CMidiTrack* target = found->second;
        for (int m = 0; m < own->GetMeasureCount(); ++m)
            for (const CMidiTrackEvent* event : own->GetMeasureByIndex(m)->GetEvents()) {
                if (IsContinuationOrEnd(event) || event->IsEndOfTrack())
                    continue;
                // The distance from the first event is scaled, not the absolute tick, so the first
                // event lands exactly on the position. From division 480 to 960, with m_start 480
                // and position 3840, an event at 720 is 240 away, scaled to 480, and lands at
                // 4320.
                const std::int32_t tick = Clamp32(position + Scale(std::int64_t{event->GetAbsoluteTime()} - m_start));
                // The target measure is found by tick alone, whatever measure held the event in
                // the clipboard. One is created through the transaction if the track has none
                // there.
                CMidiMeasure* measure = target->GetMeasureAt(tick, false);
                if (!measure)
                    measure = target->GetOrCreateMeasureAt(*m_transaction, tick, false);
                const auto* name = dynamic_cast<const CMidiInstrumentNameText*>(event);
                CMidiInstrument* instrument =
                    mapped(name ? name->GetInstrument() : event->GetChannelInstrument());
                if (!measure)
                    return false;
                const std::int32_t offset = tick - measure->GetSystem()->GetStart();
                CMidiTrackEvent* placed = nullptr;
                // A note is built anew from its scaled chain duration, pitch and velocity, because
                // its first piece stands for the whole chain and the later ones were skipped
                // above. Other events are cloned onto the mapped instrument, which is null where
                // they have none.
                if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                    placed = InsertNote(*m_transaction, measure, instrument, offset,
                                        Clamp32(Scale(note->GetTiedChainDuration(0))), note->GetPitch(),
                                        note->GetVelocity());
                else
                    placed = InsertEventCopyOn(*m_transaction, *event, measure, offset, instrument);
                if (!placed)
                    return false;  // a copy that cannot be placed fails the paste
            }
    }
    return true;
}
