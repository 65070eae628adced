/*
 * Keeps the times, measure membership and cross links of track events, and hangs an end marker on
 * the last piece of each chain of tied duration events. Starts are stored relative to the
 * measure's system and turned into absolute ticks when read. Setting a start or length, moving
 * between measures and relinking a chain lead to UpdateEndEvent, which makes, hands over or drops
 * the marker; PlaceEndBehind then moves it to the piece's end. A marker points back to its piece
 * and lets it build the messages. A dropped marker's id waits on the chain's first piece for the
 * next marker.
 */
#include "midi/MidiTrackEvent.h"

#include "midi/HeldChainEnds.h"
#include "midi/Midi.h"
#include "core/ObjectArena.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreTwins.h"
#include "platform/Strings.h"
#include "undo/MidiEventOps.h"
#include "undo/OperationTransaction.h"

namespace {

// A chain's end marker takes the id its chain reserved for it (kept over a marker's release and undo), else a new one.
std::int32_t TakeEndEventId(std::int32_t& reserved, CMidi* midi)
{
    std::int32_t id = reserved;
    // The reservation is used up here, so the same id cannot go to two markers. An id of 0 stands
    // for no reservation, and without a model the marker keeps id 0.
    reserved = 0;
    if (id == 0)
        id = midi ? midi->NextObjectId() : 0;
    return id;
}

// String-table ids of the event-list columns and of the status names.
constexpr unsigned kColumnNames[] = {20708, 20711, 20709, 20710, 20718, 20712, 20713, 20714, 20715, 20716};
constexpr unsigned kVoiceColumnName = 25005;

// Both system-exclusive statuses share one name. An unknown status gives 0, which GetColumnText
// turns into empty text.
unsigned StatusNameId(std::int32_t status)
{
    switch (status) {
    case CMidiTrackEvent::kNoteOff: return 20485;
    case CMidiTrackEvent::kNoteOn: return 20484;
    case CMidiTrackEvent::kKeyPressure: return 20486;
    case CMidiTrackEvent::kController: return 20487;
    case CMidiTrackEvent::kProgramChange: return 20488;
    case CMidiTrackEvent::kChannelPressure: return 20489;
    case CMidiTrackEvent::kPitchBend: return 20490;
    case CMidiTrackEvent::kSysEx:
    case CMidiTrackEvent::kSysExContinuation: return 20491;
    case CMidiTrackEvent::kMeta: return 20492;
    default: return 0;
    }
}

}  // namespace

CMidiTrackEvent::CMidiTrackEvent(std::int32_t id) : CMidiObject(id) {}

void* CMidiTrackEvent::operator new(std::size_t size)
{
    return CObjectArena::Allocate(size);
}

// The block goes back with its size, so both operators must stay paired: an event made by this
// operator new may not be freed by the global delete.
void CMidiTrackEvent::operator delete(void* memory, std::size_t size) noexcept
{
    CObjectArena::Free(memory, size);
}

// Each link is cleared on this side before the other side is told, so a call coming back during
// the teardown does not find it still set.
CMidiTrackEvent::~CMidiTrackEvent()
{
    if (m_links) {
        // A copy, because RemoveNote may change the event's own group list during the loop;
        // m_links is tested again further down for the same reason.
        const std::vector<CMidiNoteGroup*> groups = m_links->groups;
        for (CMidiNoteGroup* group : groups)
            group->RemoveNote(this);
    }
    if (CMidiNoteGroup* group = GetOwnerGroup()) {
        m_links->ownerGroup = nullptr;
        group->OnEventDeleted(this);
    }
    if (m_links) {
        for (auto& [view, record] : m_links->viewData) {
            // A view's record may have been pointed at another event meanwhile; only a record that
            // still names this one is cleared. The records themselves are not deleted here.
            if (record && record->event == this)
                record->event = nullptr;
        }
        m_links.reset();
    }
    if (IScoreEventSource* source = m_source) {
        m_source = nullptr;
        source->ForgetMidiEvent(this);
    }
    LinkScorePartner(nullptr);
}

// Stores the offset only. The event's place in its measure's list is left alone, so a caller that
// needs the order kept has to re-sort.
bool CMidiTrackEvent::SetStart(std::int32_t ticks)
{
    m_start = ticks;
    return true;
}

bool CMidiTrackEvent::SetWrittenStart(std::int32_t ticks)
{
    m_writtenStart = ticks;
    return true;
}

// Goes through the virtual setters, so that a duration event takes its end marker along.
bool CMidiTrackEvent::SetTimes(std::int32_t start, std::int32_t writtenStart)
{
    SetStart(start);
    SetWrittenStart(writtenStart);
    return true;
}

// Moves the event from its old measure to the new one; null only detaches it, and the measure it
// already lies in gives false. For a duration event the detaching normally drops the end marker
// and reserves its id, and attaching makes a marker with that id again.
bool CMidiTrackEvent::AttachToMeasure(CMidiMeasure* measure)
{
    if (m_measure == measure)
        return false;
    if (m_measure)
        Detach(m_measure, false);
    m_measure = measure;
    if (measure)
        measure->AddEvent(this);
    // The groups that list the event follow it into its new measure (a copy: a group may leave the list).
    if (HasGroups()) {
        const std::vector<CMidiNoteGroup*> groups = m_links->groups;
        for (CMidiNoteGroup* group : groups)
            group->RegisterWithMeasures();
    }
    return true;
}

// Refuses a measure the event does not lie in. With `del` the event is gone on return, so neither
// the caller nor an override may touch it afterwards.
bool CMidiTrackEvent::Detach(CMidiMeasure* measure, bool del)
{
    if (!measure || measure != m_measure)
        return false;
    m_measure = nullptr;
    measure->RemoveEvent(this, false);
    if (del)
        delete this;
    return true;
}

// The measure is not told, so its list still holds the pointer. LeaveClosingModel cuts the chain
// first, which leaves the destructor of a duration event no neighbour to give a new marker to.
void CMidiTrackEvent::DeleteWithModel()
{
    m_measure = nullptr;
    LeaveClosingModel();
    delete this;
}

std::uint32_t CMidiTrackEvent::GetStatus(int /*index*/) const
{
    return static_cast<std::uint32_t>(m_status);
}

// Variant 0 writes every event; the other variants leave out an event that has an owner group.
bool CMidiTrackEvent::IsWritten(int variant) const
{
    return variant == 0 || GetOwnerGroup() == nullptr;
}

std::string CMidiTrackEvent::GetColumnName(int column) const
{
    if (column < 0 || column >= static_cast<int>(std::size(kColumnNames)))
        return {};
    // In a measure with a score partner, column 1 carries the voice heading instead of its usual
    // one.
    if (column == 1 && m_measure && m_measure->GetScorePartner())
        return platform::LoadString(kVoiceColumnName);
    return platform::LoadString(kColumnNames[column]);
}

// Fills only the status column (0) and the time column (2). Variant 1 shows the written start,
// others the played one, as a bare tick number when no part is there to format it.
std::string CMidiTrackEvent::GetColumnText(int column, int variant) const
{
    if (column == 0) {
        const unsigned id = StatusNameId(m_status);
        return id ? platform::LoadString(id) : std::string();
    }
    if (column == 2 && m_measure) {
        const CMidiTrack* track = GetTrack();
        const CMidiPart* part = track ? track->GetPart() : nullptr;
        const std::int32_t t = variant == 1 ? GetAbsoluteWrittenStart() : GetAbsoluteTime();
        return part ? part->FormatTime(t) : std::to_string(t);
    }
    return {};
}

void CMidiTrackEvent::ResolveInstrument(COperationTransaction& /*transaction*/) {}

bool CMidiTrackEvent::MoveToTime(COperationTransaction& transaction, std::int32_t ticks)
{
    if (!m_measure || ticks == GetAbsoluteTime())
        return false;
    // Read before the step runs, as the event may lie in another measure afterwards.
    CMidiTrack* track = GetTrack();
    const bool moved = transaction.Add(std::make_unique<COpMidiEventTimeChg>(this, ticks, false));
    if (track)
        track->UpdateEndOfTrack(transaction, false);
    return moved;
}

bool CMidiTrackEvent::Delete(COperationTransaction& transaction)
{
    // Fetched first: once deleted, the event no longer leads to its track, whose end still has to
    // be re-placed.
    CMidiTrack* track = GetTrack();
    const bool deleted = transaction.Add(std::make_unique<COpMidiEventDel>(this));
    if (deleted && track)
        track->UpdateEndOfTrack(transaction, false);
    return deleted;
}

CMidiTrackEvent* CMidiTrackEvent::InsertCopy(COperationTransaction& transaction, CMidiMeasure* measure,
                                             std::int32_t ticks)
{
    return InsertEventCopy(transaction, *this, measure, ticks);
}

std::int32_t CMidiTrackEvent::GetAbsoluteTime() const
{
    // The measure's system read here rather than through GetSystem: asked several times for every note read.
    const CMidiSystem* system = m_measure ? m_measure->GetSystem() : nullptr;
    // Summed in 64 bits and clamped, so large values cannot wrap around. A system starting at 1920
    // and an offset of 240 give 2160; without a measure the bare offset comes back.
    return ClampTicks(std::int64_t{system ? system->GetStart() : 0} + m_start);
}

// Unlike GetAbsoluteTime, this answers 0 for an event without a measure, not its offset.
std::int32_t CMidiTrackEvent::GetAbsoluteWrittenStart() const
{
    if (!m_measure)
        return 0;
    const CMidiSystem* system = GetSystem();
    return ClampTicks(std::int64_t{system ? system->GetStart() : 0} + m_writtenStart);
}

CMidiSystem* CMidiTrackEvent::GetSystem() const
{
    return m_measure ? m_measure->GetSystem() : nullptr;
}

CMidiTrack* CMidiTrackEvent::GetTrack() const
{
    return m_measure ? m_measure->GetTrack() : nullptr;
}

CMidi* CMidiTrackEvent::GetMidi() const
{
    const CMidiTrack* track = GetTrack();
    return track ? track->GetMidi() : nullptr;
}

const std::vector<CMidiNoteGroup*>& CMidiTrackEvent::GetGroups() const
{
    // One shared empty list lets an event without links still return a reference. A reference to a
    // real list ends with m_links, so loops that change groups work on a copy.
    static const std::vector<CMidiNoteGroup*> none;
    return m_links ? m_links->groups : none;
}

void CMidiTrackEvent::SetOwnerGroup(CMidiNoteGroup* group)
{
    // Clearing the owner of an event without links returns early, as Links() would otherwise
    // allocate a record just to drop it again.
    if (!group && !m_links)
        return;
    Links().ownerGroup = group;
    DropEmptyLinks();
}

// Creates the record on first use. Code that may leave it empty afterwards calls DropEmptyLinks,
// which frees it and ends references into it.
CMidiTrackEvent::TLinks& CMidiTrackEvent::Links()
{
    if (!m_links)
        m_links = std::make_unique<TLinks>();
    return *m_links;
}

void CMidiTrackEvent::DropEmptyLinks()
{
    if (m_links && m_links->IsEmpty())
        m_links.reset();
}

CMidiEventViewData* CMidiTrackEvent::GetViewData(const void* view) const
{
    if (!m_links)
        return nullptr;
    for (const auto& [owner, record] : m_links->viewData) {
        if (owner == view)
            return record;
    }
    return nullptr;
}

// One entry per view: a second call replaces the pointer. The record it replaces is not deleted.
void CMidiTrackEvent::SetViewData(const void* view, CMidiEventViewData* record)
{
    std::vector<std::pair<const void*, CMidiEventViewData*>>& records = Links().viewData;
    for (auto& [owner, held] : records) {
        if (owner == view) {
            held = record;
            return;
        }
    }
    records.push_back({view, record});
}

void CMidiTrackEvent::RemoveViewData(const void* view)
{
    if (!m_links)
        return;
    std::vector<std::pair<const void*, CMidiEventViewData*>>& records = m_links->viewData;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->first == view) {
            records.erase(it);
            DropEmptyLinks();
            // Has to return at once: the erase invalidated the iterator, and DropEmptyLinks may
            // have freed the list being walked.
            return;
        }
    }
}

// ---- Duration events ----

CMidiDurationEvent::CMidiDurationEvent(std::int32_t id, std::int32_t endStatus)
    : CMidiTrackEvent(id), m_endStatus(endStatus)
{
}

CMidiDurationEvent::~CMidiDurationEvent()
{
    // Leave the tie chain; the neighbours become ends of their own chains and update their end markers.
    if (CMidiDurationEvent* previous = m_previousPiece) {
        m_previousPiece = nullptr;
        // Both directions are cut before the neighbour updates, so its walk to the last piece
        // cannot run into this dying one.
        previous->m_nextPiece = nullptr;
        previous->UpdateEndEvent();
    }
    if (CMidiDurationEvent* next = m_nextPiece) {
        m_nextPiece = nullptr;
        next->m_previousPiece = nullptr;
        next->UpdateEndEvent();
    }
    // Only a marker that still points back here is dropped; one that belongs to another piece is
    // merely forgotten.
    if (m_endEvent && m_endEvent->m_event == this)
        DropEndEvent();
    m_endEvent = nullptr;
}

bool CMidiDurationEvent::SetStart(std::int32_t ticks)
{
    if (ticks == GetStart())
        return true;
    SetStartField(ticks);
    // An event of no measure and no marker has no marker to make, move or drop (a reader places it next).
    if (!m_endEvent && !GetMeasure())
        return true;
    UpdateEndEvent();
    PlaceEndBehind();
    return true;
}

bool CMidiDurationEvent::SetLength(std::int32_t ticks)
{
    if (ticks == m_length)
        return true;
    m_length = ticks;
    // The marker is settled before it is placed: on a note with a score partner, a chain length of
    // 0 drops it and a positive one brings it back.
    UpdateEndEvent();
    PlaceEndBehind();
    return true;
}

// Sets both fields before touching the marker, which therefore moves once, straight to its final
// tick. There is no shortcut for equal values, so the marker is placed afresh even then.
bool CMidiDurationEvent::SetStartAndLength(std::int32_t start, std::int32_t length)
{
    SetStartField(start);
    m_length = length;
    UpdateEndEvent();
    PlaceEndBehind();
    return true;
}

// Moves the marker to start plus length, so 240 and 480 put it at 720. It is re-sorted only when
// it lies in the same measure as this event.
void CMidiDurationEvent::PlaceEndBehind()
{
    if (!m_endEvent)
        return;
    m_endEvent->CMidiTrackEvent::SetStart(ClampTicks(std::int64_t{GetStart()} + m_length));
    if (GetMeasure() && m_endEvent->GetMeasure() == GetMeasure())
        GetMeasure()->InsertEventSorted(m_endEvent, this);
}

// The marker's written start follows as written start plus written length; its place in the
// measure's list stays as it is.
bool CMidiDurationEvent::SetWrittenStart(std::int32_t ticks)
{
    if (ticks == GetWrittenStart())
        return true;
    SetWrittenStartField(ticks);
    if (m_endEvent)
        m_endEvent->CMidiTrackEvent::SetWrittenStart(ClampTicks(std::int64_t{ticks} + m_writtenLength));
    return true;
}

bool CMidiDurationEvent::SetWrittenLength(std::int32_t ticks)
{
    if (ticks == m_writtenLength)
        return true;
    m_writtenLength = ticks;
    if (m_endEvent)
        m_endEvent->CMidiTrackEvent::SetWrittenStart(ClampTicks(std::int64_t{GetWrittenStart()} + ticks));
    return true;
}

bool CMidiDurationEvent::SetLengths(std::int32_t length, std::int32_t writtenLength)
{
    SetLength(length);
    SetWrittenLength(writtenLength);
    return true;
}

bool CMidiDurationEvent::AttachToMeasure(CMidiMeasure* measure)
{
    const bool attached = CMidiTrackEvent::AttachToMeasure(measure);
    if (attached)
        UpdateEndEvent();
    return attached;
}

bool CMidiDurationEvent::Detach(CMidiMeasure* measure, bool del)
{
    const bool detached = CMidiTrackEvent::Detach(measure, del);
    // After a deleting detach this object no longer exists, so the marker may be updated only when
    // `del` is false.
    if (detached && !del)
        UpdateEndEvent();
    return detached;
}

// Settles which piece holds the chain's end marker and may be called on any piece, whenever a
// link, length or measure changed. While the marker is held back or deferred it does nothing, so
// the code that lifts the hold has to call it again.
void CMidiDurationEvent::UpdateEndEvent()
{
    if (m_endHeld || m_endDeferred || CHeldChainEnds::IsHeld(GetTrack()))
        return;
    if (!GetMeasure()) {
        DropEndEvent();
        return;
    }
    CMidiDurationEvent* last = GetLastPiece();
    // A note with a score partner gets no marker while its whole chain has no length. Other notes
    // have one even at length 0.
    const bool wanted = !(GetScorePartner() && GetFirstPiece()->GetChainLength(0) <= 0);
    const bool shouldOwn = last == this && wanted;
    if (m_endEvent && !shouldOwn) {
        // This piece holds a marker it should not have. If the last piece already has one, or none
        // is wanted, it is dropped; otherwise the same marker, id included, is handed on.
        if (last->m_endEvent || !wanted) {
            DropEndEvent();
            return;
        }
        CMidiDurationEndEvent* marker = m_endEvent;
        m_endEvent = nullptr;
        // SetEndEvent lists only a marker that lies in no measure, so one coming from a different
        // measure must leave it first.
        if (marker->GetMeasure() && marker->GetMeasure() != last->GetMeasure())
            marker->Detach(marker->GetMeasure(), false);
        last->SetEndEvent(marker);
        return;
    }
    // The last piece may lie in no measure yet; it then gets its marker when it is attached.
    if (wanted && !last->m_endEvent && last->GetMeasure())
        last->SetEndEvent(last->NewEndEvent().release());
}

// Takes the marker over and gives it this piece's end times. The piece must hold no other marker,
// as the old pointer is overwritten without being freed.
void CMidiDurationEvent::SetEndEvent(CMidiDurationEndEvent* marker)
{
    m_endEvent = marker;
    if (!marker)
        return;
    marker->m_event = this;
    // A marker's times are plain fields (no class overrides them for a marker).
    marker->SetStartField(ClampTicks(std::int64_t{GetStart()} + m_length));
    marker->SetWrittenStartField(ClampTicks(std::int64_t{GetWrittenStart()} + m_writtenLength));
    // A marker of no measure is listed straight behind this event; one with groups is placed again after they
    // have followed it.
    if (GetMeasure() && !marker->GetMeasure() && GetMeasure()->AddNewEvent(marker, this) && !marker->HasGroups())
        return;
    if (GetMeasure() && marker->GetMeasure() == GetMeasure())
        GetMeasure()->InsertEventSorted(marker, this);
}

std::unique_ptr<CMidiDurationEndEvent> CMidiDurationEvent::NewEndEvent()
{
    // The reserved id is kept on the first piece, so it is found whichever piece of the chain
    // asks.
    return std::make_unique<CMidiDurationEndEvent>(TakeEndEventId(GetFirstPiece()->m_freedEndId, GetMidi()), this);
}

void CMidiDurationEvent::ReleaseEndEvent()
{
    if (!m_endDeferred)
        return;
    // Cleared before the call, as UpdateEndEvent returns at once while the flag is set.
    m_endDeferred = false;
    UpdateEndEvent();
}

// Ends a deferred note that stands alone and fits its measure, without the general chain handling.
// With a measure of 1920 ticks and a start of 1440, a length of 480 is accepted and 481 refused. A
// refusal changes nothing and leaves the marker deferred.
bool CMidiDurationEvent::EndDeferredInMeasure(std::int32_t length, std::int32_t measureLength)
{
    if (!m_endDeferred || m_endEvent || m_nextPiece || m_previousPiece || !GetMeasure() || length < 0 ||
        std::int64_t{GetStart()} + length > measureLength)
        return false;
    m_endDeferred = false;
    m_length = length;
    m_writtenLength = length;
    // What SetEndEvent does for a new marker: made with its times, listed behind this event. The marker takes
    // the id NewEndEvent would give it (this event is the first piece of its chain, having no other).
    auto* marker = new CMidiDurationEndEvent(TakeEndEventId(m_freedEndId, GetMidi()), this);
    m_endEvent = marker;
    if (!GetMeasure()->AddNewEvent(marker, this))
        GetMeasure()->InsertEventSorted(marker, this);
    return true;
}

// Ends a deferred note that crosses exactly one barline by adding a tied copy in the next measure.
// With a measure of 1920 ticks, a start of 1680 and a length of 480, this piece keeps 240 and the
// copy takes 240 from tick 0. The refusals all come before the first change, so on false the note
// is as it was.
bool CMidiDurationEvent::EndDeferredInNextMeasure(std::int32_t length)
{
    CMidiMeasure* measure = GetMeasure();
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    if (!m_endDeferred || m_endEvent || m_nextPiece || m_previousPiece || !track || !track->GetPart() ||
        !m_pieceIds.empty() || length < 0)
        return false;
    // A start behind the measure's end leaves no room rather than a negative one.
    const std::int64_t room = std::max<std::int64_t>(0, std::int64_t{measure->GetLengthTicks()} - GetStart());
    const std::int64_t rest = length - room;
    // With nothing left over the note fits its own measure, which is not handled here, so `next`
    // stays null and the call is refused.
    CMidiMeasure* next = rest > 0 ? track->GetNextMeasure(measure) : nullptr;
    if (!next || !next->GetSystem() || rest > next->GetLengthTicks() ||
        std::int64_t{GetAbsoluteTime()} + length > std::int64_t{next->GetSystem()->GetStart()} + next->GetLengthTicks())
        return false;
    std::unique_ptr<CMidiTrackEvent> copy = Clone();
    auto* piece = copy && copy->HasDuration() ? static_cast<CMidiDurationEvent*>(copy.get()) : nullptr;
    if (!piece)
        return false;
    // From here on the copy is held by a bare pointer until the next measure lists it.
    copy.release();
    // The steps of SetNoteLength for one barline, in its order of ids: the marker (its reserved id), the piece.
    m_endDeferred = false;
    CMidiDurationEndEvent* marker = NewEndEvent().release();
    marker->m_event = nullptr;
    m_length = static_cast<std::int32_t>(room);
    m_writtenLength = m_length;
    CMidi* midi = track->GetMidi();
    m_pieceIds.push_back(midi ? midi->NextObjectId() : 0);
    piece->SetId(m_pieceIds[0]);
    piece->SetStartField(0);
    piece->SetWrittenStartField(0);
    piece->m_length = static_cast<std::int32_t>(rest);
    piece->m_writtenLength = piece->m_length;
    // A new piece does nothing on attaching but being listed; the chain is linked without the marker's
    // hand-overs, which wait for the marker hung on the last piece below.
    next->AddNewEvent(piece);
    m_nextPiece = piece;
    piece->m_previousPiece = this;
    piece->SetEndEvent(marker);
    marker->SetSourceNote(this);
    // Must follow SetEndEvent, which has just set the written start to the end of the new piece.
    // In the example above the marker ends up with start 240 and written start 0.
    marker->CMidiTrackEvent::SetWrittenStart(0);
    return true;
}

// Reserves the marker's id on the chain's first piece and deletes the marker. The pointers both
// ways are cleared first, so its destructor finds no piece to update. A marker in a measure has to
// go through Detach, which takes it off that list.
void CMidiDurationEvent::DropEndEvent()
{
    CMidiDurationEndEvent* marker = m_endEvent;
    if (!marker)
        return;
    m_endEvent = nullptr;
    GetFirstPiece()->m_freedEndId = marker->GetId();
    marker->m_event = nullptr;
    if (marker->GetMeasure())
        marker->Detach(marker->GetMeasure(), true);
    else
        delete marker;
}

// Links two pieces and keeps both directions in step. The former neighbours of either side are cut
// loose and updated, since each may now begin or end a chain of its own. A piece cannot follow
// itself.
void CMidiDurationEvent::SetNextPiece(CMidiDurationEvent* next)
{
    if (next == m_nextPiece || next == this)
        return;
    if (CMidiDurationEvent* old = m_nextPiece) {
        m_nextPiece = nullptr;
        old->m_previousPiece = nullptr;
        old->UpdateEndEvent();
    }
    if (next && next->m_previousPiece) {
        CMidiDurationEvent* formerPrevious = next->m_previousPiece;
        formerPrevious->m_nextPiece = nullptr;
        next->m_previousPiece = nullptr;
        formerPrevious->UpdateEndEvent();
    }
    m_nextPiece = next;
    if (next) {
        next->m_previousPiece = this;
        // When `next` is the last piece and lies in a measure, it gets its marker here. The update
        // below then finds that one and drops this piece's marker, reserving its id.
        next->UpdateEndEvent();
    }
    UpdateEndEvent();
}

void CMidiDurationEvent::SetPreviousPiece(CMidiDurationEvent* previous)
{
    if (previous == m_previousPiece)
        return;
    // Going through SetNextPiece on the neighbour clears this piece's back link as well, and lets
    // both update their markers.
    if (m_previousPiece)
        m_previousPiece->SetNextPiece(nullptr);
    if (previous)
        previous->SetNextPiece(this);
    UpdateEndEvent();
}

// Unlinks without updating end markers, so nothing is made or handed over; a caller that keeps the
// pieces has to settle the markers itself.
void CMidiDurationEvent::CutFromChain()
{
    if (m_previousPiece && m_previousPiece->m_nextPiece == this)
        m_previousPiece->m_nextPiece = nullptr;
    if (m_nextPiece && m_nextPiece->m_previousPiece == this)
        m_nextPiece->m_previousPiece = nullptr;
    m_previousPiece = nullptr;
    m_nextPiece = nullptr;
}

void CMidiDurationEvent::LeaveClosingModel()
{
    // The neighbours forget this piece, so whichever of them goes later (or outlives the model) points at no
    // freed piece.
    CutFromChain();
    // A marker listed in a measure is freed by that measure; the link goes both ways now, whichever goes first.
    // An unplaced marker is still this piece's to free, with the piece.
    if (m_endEvent && m_endEvent->GetMeasure()) {
        if (m_endEvent->m_event == this)
            m_endEvent->m_event = nullptr;
        m_endEvent = nullptr;
    }
}

CMidiDurationEvent* CMidiDurationEvent::GetFirstPiece()
{
    CMidiDurationEvent* piece = this;
    // The second test stops the walk when the links lead back to the piece it started from, so
    // such a ring does not loop forever.
    while (piece->m_previousPiece && piece->m_previousPiece != this)
        piece = piece->m_previousPiece;
    return piece;
}

CMidiDurationEvent* CMidiDurationEvent::GetLastPiece()
{
    CMidiDurationEvent* piece = this;
    while (piece->m_nextPiece && piece->m_nextPiece != this)
        piece = piece->m_nextPiece;
    return piece;
}

// Adds up from this piece onwards, not from the first. For pieces of 240, 1920 and 480 the first
// answers 2640 and the second 2400, so code that needs the whole chain asks the first piece.
std::int32_t CMidiDurationEvent::GetChainLength(int variant) const
{
    std::int64_t sum = 0;
    for (const CMidiDurationEvent* piece = this; piece; piece = piece->m_nextPiece)
        sum += variant == 1 ? piece->m_writtenLength : piece->m_length;
    return ClampTicks(sum);
}

// ---- End markers ----

CMidiDurationEndEvent::CMidiDurationEndEvent(std::int32_t id, CMidiDurationEvent* event)
    : CMidiTrackEvent(id), m_event(event)
{
    // Links the marker to the event but not the event to the marker; whoever creates it has to do
    // that.
    SetStatusKind(event ? event->GetEndStatus() : kNoteOff);
    if (event) {
        SetStartField(ClampTicks(std::int64_t{event->GetStart()} + event->GetLength()));
        SetWrittenStartField(ClampTicks(std::int64_t{event->GetWrittenStart()} + event->GetWrittenLength()));
    }
}

CMidiDurationEndEvent::~CMidiDurationEndEvent()
{
    // The piece may hold a different marker by now, so its pointer is cleared only if it names
    // this one.
    if (m_event && m_event->m_endEvent == this)
        m_event->m_endEvent = nullptr;
}

int CMidiDurationEndEvent::MessageCount() const
{
    return m_event ? m_event->MessageCount() : 1;
}

std::uint32_t CMidiDurationEndEvent::GetStatus(int index) const
{
    // The piece answers for its marker and is asked with the index negated, so 2 becomes -2. A
    // marker without a piece falls back on its own status.
    return m_event ? m_event->GetStatus(-index) : static_cast<std::uint32_t>(GetStatusKind());
}

std::uint32_t CMidiDurationEndEvent::PackMessage(int index) const
{
    return m_event ? m_event->PackMessage(-index) : static_cast<std::uint32_t>(GetStatusKind());
}

bool CMidiDurationEndEvent::Write(CMidiByteBuffer& buffer, int variant) const
{
    if (!m_event)
        return false;
    // When this variant leaves out the marker's own piece, the source note writes the end in its
    // place; a marker without a piece writes nothing.
    if (m_sourceNote && !m_event->IsWritten(variant))
        return m_sourceNote->WriteEnd(buffer, variant);
    return m_event->WriteEnd(buffer, variant);
}

bool CMidiDurationEndEvent::IsWritten(int variant) const
{
    if (!m_event)
        return false;
    // Matches Write: with a source note there is an event to write the end in every variant.
    if (m_sourceNote)
        return true;
    return m_event->IsWritten(variant);
}
