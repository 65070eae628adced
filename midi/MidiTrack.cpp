#include "midi/MidiTrack.h"

#include <algorithm>
#include <cstdio>

#include "core/ObjectArena.h"
#include "midi/HeldChainEnds.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiDrumTrack.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrackEvent.h"
#include "platform/Strings.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kAddMidiMeasure = 44176;
constexpr std::int32_t kRemoveMidiTrack = 44171;
constexpr std::int32_t kInsertMidiEvent = 44181;
constexpr unsigned kTrackLong = 24757;       // "Part %2u, Track %2u: %s"
constexpr unsigned kTrackLongNoName = 24756;  // "Part %2u, Track %2u"
constexpr unsigned kTrackShort = 24759;       // "%u: %s"
constexpr unsigned kTrackShortNoName = 24758;  // "%u"

// Fills a format of the string table that takes up to two unsigned numbers and then one text.
std::string FormatNumbers(unsigned stringId, unsigned a, unsigned b, const std::string& name, int numbers)
{
    const std::string format = platform::LoadString(stringId);
    char buffer[256];
    int written = 0;
    if (numbers == 1)
        written = std::snprintf(buffer, sizeof buffer, format.c_str(), a, name.c_str());
    else
        written = std::snprintf(buffer, sizeof buffer, format.c_str(), a, b, name.c_str());
    if (written < 0)
        return {};
    if (static_cast<std::size_t>(written) < sizeof buffer)
        return buffer;
    std::string text(static_cast<std::size_t>(written) + 1, '\0');
    if (numbers == 1)
        std::snprintf(text.data(), text.size(), format.c_str(), a, name.c_str());
    else
        std::snprintf(text.data(), text.size(), format.c_str(), a, b, name.c_str());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

}  // namespace

CMidiTrack::CMidiTrack(std::int32_t id, CMidiPart* part, bool master)
    : CMidiRangeSelectionObject(id), m_part(part), m_master(master ? 1 : 0)
{
}

CMidiTrack::~CMidiTrack()
{
    SuspendAutomaticProgramChanges(true);
    // Every event goes: the tie chains are cut first, in one pass. When the whole model goes, each measure cuts
    // its pieces as it frees them, and this pass is not needed.
    const CMidi* midi = GetMidi();
    if (!midi || !midi->IsClosing())
        CutTieChains();
    if (midi && midi->IsClosing()) {
        // Front to back: the order in which the reader made the events. The measures of a track lie apart in
        // memory (a system makes one for every track): the ones a few places ahead are fetched meanwhile.
        std::vector<std::unique_ptr<CMidiMeasure>> measures;
        measures.swap(m_measures);
        constexpr std::size_t kAhead = 4;
        for (std::size_t i = 0; i < measures.size(); ++i) {
            if (i + kAhead < measures.size()) {
                const char* ahead = reinterpret_cast<const char*>(measures[i + kAhead].get());
                for (std::size_t offset = 0; offset < sizeof(CMidiMeasure); offset += 64)
                    __builtin_prefetch(ahead + offset);
            }
            measures[i].reset();
        }
    }
    // One measure at a time from the back.
    while (!m_measures.empty()) {
        std::unique_ptr<CMidiMeasure> measure = std::move(m_measures.back());
        m_measures.pop_back();
        measure.reset();
    }
    if (m_endOfTrack) {
        CMidiMetaEOT* end = m_endOfTrack;
        m_endOfTrack = nullptr;
        end->SetOwnerTrack(nullptr);
        if (!end->GetMeasure())
            delete end;
    }
    LinkScorePartner(nullptr);
    // Events still held elsewhere keep the arena until they go.
    CObjectArena::ReleaseOwner(m_eventArena);
}

CMidiObject* CMidiTrack::GetChild(int index) const
{
    return m_measures[static_cast<std::size_t>(index)].get();
}

void CMidiTrack::MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask)
{
    if (m_part && start >= m_part->GetEndTicks()) {
        // Nothing of the track lies there; an unbounded range would mark every event.
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    Mark();
    for (const auto& measure : m_measures) {
        const CMidiSystem* system = measure->GetSystem();
        if (!system)
            continue;
        if (start >= 0 && system->GetEndTick() <= start)
            continue;
        if (end >= 0 && system->GetStart() >= end)
            break;
        const std::int32_t base = system->GetStart();
        measure->MarkRange(start >= 0 ? start - base : -1, end >= 0 ? end - base : -1, channelMask);
    }
}

void CMidiTrack::CutTieChains()
{
    for (const auto& measure : m_measures) {
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            if (!event->HasDuration())
                continue;
            if (auto* piece = dynamic_cast<CMidiDurationEvent*>(event))
                piece->CutFromChain();
        }
    }
}

void CMidiTrack::FreeAllEvents()
{
    CutTieChains();
    {
        // The events of the track's own arena give their references back in one step.
        CObjectArena::CBulkRelease release(m_eventArena);
        // Each measure from the back: a note's end marker, behind it, goes before the note.
        for (const auto& measure : m_measures) {
            measure->RemoveAllEvents(true);
            measure->ShrinkEvents();
        }
    }
    // The arena goes now unless an event of it lives elsewhere (a piece moved to another track).
    CObjectArena::ReleaseOwner(m_eventArena);
    m_eventArena = nullptr;
}

void CMidiTrack::MakeEventArena()
{
    if (!m_eventArena)
        m_eventArena = CObjectArena::Create();
}

CMidi* CMidiTrack::GetMidi() const
{
    return m_part ? m_part->GetMidi() : nullptr;
}

bool CMidiTrack::IsDrumTrack() const
{
    return m_part && m_part->GetDrumTrack() == this;
}

int CMidiTrack::GetGlobalNumber() const
{
    return (m_part ? m_part->GetFirstGlobalTrack() : 0) + m_index;
}

bool CMidiTrack::IsScoreLinkedPart() const
{
    return !m_part || m_part->IsLinked();
}

void CMidiTrack::StopPlaybackForEdit() const
{
    if (m_part)
        m_part->StopPlaybackForEdit();
}

void CMidiTrack::SendHint(std::uint32_t code) const
{
    if (CMidi* midi = GetMidi())
        midi->SendHint(code, nullptr);
}

// ---- Measures ----

void CMidiTrack::AttachMeasure(std::vector<std::unique_ptr<CMidiMeasure>>::iterator where,
                               std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system)
{
    CMidiMeasure* attached = measure.get();
    attached->SetTrackAndSystem(this, system);
    m_measureIds.Insert(attached->GetId());
    m_measures.insert(where, std::move(measure));
    if (system && m_index >= 0 && m_index < system->GetSlotCount())
        system->SetMeasure(m_index, attached);
    // A new empty measure (one a system appends as a file is read) has nothing to count or adopt.
    if (!attached->GetEvents().empty()) {
        attached->RegisterChannelRecords();
        if (!m_endOfTrack) {
            for (CMidiTrackEvent* event : attached->GetEvents()) {
                if (auto* end = dynamic_cast<CMidiMetaEOT*>(event)) {
                    AdoptEndOfTrack(end);
                    break;
                }
            }
        }
    }
    if (IsScoreLinkedPart())
        PlaceEndOfTrackAtEnd();
    // A measure joining the automatic drum track plays the arrangement there; one put in front of the old first
    // measure takes over the drums' pan and volume, which the old first measure gives up.
    if (IsDrumTrack()) {
        FillDrumMeasure(*attached);
        if (attached == GetFirstMeasure() && GetMeasureCount() > 1)
            FillDrumMeasure(*GetMeasureByIndex(1));
    }
}

bool CMidiTrack::AppendMeasure(std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system)
{
    if (!measure)
        return false;
    StopPlaybackForEdit();
    if (!system && m_part) {
        system = m_part->GetSystem(GetMeasureCount());
        if (!system)
            system = m_part->AppendNewSystem(false);
    }
    AttachMeasure(m_measures.end(), std::move(measure), system);
    return true;
}

bool CMidiTrack::InsertMeasure(int index, std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system)
{
    if (!measure || index < 0 || index > GetMeasureCount())
        return false;
    StopPlaybackForEdit();
    if (!system && m_part)
        system = m_part->GetSystem(index);
    if (!system)
        return false;
    AttachMeasure(m_measures.begin() + index, std::move(measure), system);
    return true;
}

std::unique_ptr<CMidiMeasure> CMidiTrack::TakeMeasure(CMidiMeasure* measure, bool deleteEvents)
{
    const int index = IndexOfMeasure(measure);
    if (index < 0)
        return nullptr;
    StopPlaybackForEdit();
    if (m_part)
        m_part->GetUpdateQueue().Remove(measure);
    if (m_endOfTrack && m_endOfTrack->GetMeasure() == measure)
        m_endOfTrack->Detach(measure, true);
    if (deleteEvents)
        measure->RemoveAllEvents(true);
    else
        measure->ReleaseChannelRecords();
    std::unique_ptr<CMidiMeasure> taken = std::move(m_measures[static_cast<std::size_t>(index)]);
    m_measures.erase(m_measures.begin() + index);
    m_measureIds.Erase(taken->GetId());
    if (CMidiSystem* system = measure->GetSystem();
        system && m_index >= 0 && m_index < system->GetSlotCount() && system->GetMeasure(m_index) == measure)
        system->SetMeasure(m_index, nullptr);
    measure->SetTrackAndSystem(nullptr, nullptr);
    if (IsScoreLinkedPart())
        PlaceEndOfTrackAtEnd();
    // A measure leaving the automatic drum track keeps none of the arrangement's notes; when it was the first,
    // the new first measure takes the drums' pan and volume.
    if (IsDrumTrack()) {
        measure->RemoveAllEvents(true);
        if (index == 0 && GetFirstMeasure())
            FillDrumMeasure(*GetFirstMeasure());
    }
    return taken;
}

bool CMidiTrack::ProcessPendingUpdates(bool renderGroups)
{
    if (!m_part)
        return false;
    m_part->GetUpdateQueue().Process(renderGroups);
    return true;
}

bool CMidiTrack::RemoveMeasure(CMidiMeasure* measure, bool del)
{
    std::unique_ptr<CMidiMeasure> taken = TakeMeasure(measure, del);
    if (!taken)
        return false;
    if (!del)
        taken.release();  // the caller keeps the detached measure
    return true;
}

CMidiMeasure* CMidiTrack::GetFirstMeasure() const
{
    return m_measures.empty() ? nullptr : m_measures.front().get();
}

CMidiMeasure* CMidiTrack::GetMeasureByIndex(int index) const
{
    if (index < 0 || index >= GetMeasureCount())
        return nullptr;
    return m_measures[static_cast<std::size_t>(index)].get();
}

int CMidiTrack::IndexOfMeasure(const CMidiMeasure* measure) const
{
    // A track's measure mostly sits at the index of its system (always in an unlinked part): looked at first, so
    // that walking a long track measure by measure stays linear.
    if (const CMidiSystem* system = measure ? measure->GetSystem() : nullptr) {
        const int guess = system->GetIndex();
        if (guess >= 0 && guess < GetMeasureCount() && m_measures[static_cast<std::size_t>(guess)].get() == measure)
            return guess;
    }
    for (std::size_t i = 0; i < m_measures.size(); ++i) {
        if (m_measures[i].get() == measure)
            return static_cast<int>(i);
    }
    return -1;
}

int CMidiTrack::GetMeasurePositionFor(const CMidiSystem* system) const
{
    // A system appended behind every measure's system (a file growing) takes the end at once.
    if (const CMidiSystem* last = m_measures.empty() ? nullptr : m_measures.back()->GetSystem();
        system && (m_measures.empty() || (last && last->GetIndex() < system->GetIndex())))
        return GetMeasureCount();
    int position = 0;
    for (int i = 0; i < GetMeasureCount(); ++i) {
        const CMidiSystem* own = m_measures[static_cast<std::size_t>(i)]->GetSystem();
        if (own && system && own->GetIndex() < system->GetIndex())
            position = i + 1;
    }
    return position;
}

CMidiMeasure* CMidiTrack::FindMeasureById(std::int32_t id) const
{
    if (!m_measureIds.Contains(id))
        return nullptr;
    // From the end: the measure looked up most is the one just appended.
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        if ((*it)->GetId() == id)
            return it->get();
    }
    return nullptr;
}

CMidiMeasure* CMidiTrack::GetNextMeasure(const CMidiMeasure* measure) const
{
    const int index = IndexOfMeasure(measure);
    return index < 0 ? nullptr : GetMeasureByIndex(index + 1);
}

CMidiMeasure* CMidiTrack::GetPreviousMeasure(const CMidiMeasure* measure) const
{
    const int index = IndexOfMeasure(measure);
    return index < 0 ? nullptr : GetMeasureByIndex(index - 1);
}

CMidiMeasure* CMidiTrack::GetMeasureAt(std::int32_t tick, bool atEnd) const
{
    const CMidiSystem* system = m_part ? m_part->FindSystemAt(tick, atEnd) : nullptr;
    return system ? system->GetMeasureOfTrack(this) : nullptr;
}

CMidiMeasure* CMidiTrack::GetOrCreateMeasureAt(COperationTransaction& transaction, std::int32_t tick, bool atEnd)
{
    const CMidiSystem* system = m_part ? m_part->GetOrCreateSystemAt(transaction, tick, atEnd) : nullptr;
    return system ? system->GetMeasureOfTrack(this) : nullptr;
}

void CMidiTrack::SortAllMeasures(int kind)
{
    for (const auto& measure : m_measures)
        measure->SortEventsBy(kind);
}

// ---- Events across measures ----

CMidiTrackEvent* CMidiTrack::GetNextEvent(const CMidiTrackEvent* after) const
{
    CMidiMeasure* measure = after ? after->GetMeasure() : GetFirstMeasure();
    if (after && (!measure || measure->GetTrack() != this))
        return nullptr;
    CMidiTrackEvent* event = measure ? measure->GetNextEvent(after) : nullptr;
    while (measure && !event) {
        measure = GetNextMeasure(measure);
        event = measure ? measure->GetNextEvent(nullptr) : nullptr;
    }
    return event;
}

CMidiTrackEvent* CMidiTrack::GetPreviousEvent(const CMidiTrackEvent* before) const
{
    CMidiMeasure* measure = before ? before->GetMeasure() : GetMeasureByIndex(GetMeasureCount() - 1);
    if (before && (!measure || measure->GetTrack() != this))
        return nullptr;
    CMidiTrackEvent* event = measure ? measure->GetPreviousEvent(before) : nullptr;
    while (measure && !event) {
        measure = GetPreviousMeasure(measure);
        event = measure ? measure->GetPreviousEvent(nullptr) : nullptr;
    }
    return event;
}

CMidiTrackEvent* CMidiTrack::FindControlEventAt(std::int32_t tick, int status, int key) const
{
    CMidiMeasure* measure = GetMeasureAt(tick, false);
    if (!measure)
        measure = GetMeasureByIndex(GetMeasureCount() - 1);
    if (!measure)
        return nullptr;
    const std::int32_t base = measure->GetSystem() ? measure->GetSystem()->GetStart() : 0;
    if (CMidiTrackEvent* found = measure->FindLastControlEventBefore(tick - base, status, key))
        return found;
    // Back measure by measure, by index: a key or tempo far back is found in one pass over the track.
    for (int i = IndexOfMeasure(measure) - 1; i >= 0; --i) {
        const CMidiMeasure* before = GetMeasureByIndex(i);
        if (!before)
            break;
        if (CMidiTrackEvent* found = before->FindEventBackward(nullptr, status, key))
            return found;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::FindEventAtTime(std::int32_t tick, int status, int key) const
{
    const CMidiMeasure* measure = GetMeasureAt(tick, false);
    if (!measure || !measure->GetSystem())
        return nullptr;
    const std::int32_t offset = tick - measure->GetSystem()->GetStart();
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        if (event->GetStart() == offset && event->GetStatusKind() == status && event->GetSubKind() == key)
            return event;
    }
    return nullptr;
}

bool CMidiTrack::PlaceEvent(CMidiTrackEvent* event, std::int32_t tick, bool atEnd)
{
    if (!event || !m_part)
        return false;
    if (event->HasDuration())
        return PlaceNote(static_cast<CMidiDurationEvent*>(event), tick, -1);
    CMidiMeasure* current = event->GetMeasure();
    if (current && current->GetTrack() == this && event->GetAbsoluteTime() == tick)
        return true;
    if (current && current->GetTrack() == this && current->GetSystem() &&
        current->GetSystem()->Contains(tick, atEnd)) {
        const std::int32_t offset = tick - current->GetSystem()->GetStart();
        if (offset == event->GetStart())
            return false;
        event->SetTimes(offset, offset);
        current->InsertEventSorted(event, nullptr);
        return true;
    }
    // Find the target before the event leaves its measure, so an event without a place stays where it was.
    CMidiSystem* system = m_part->GetOrAppendSystemAt(tick, atEnd);
    CMidiMeasure* target = system ? system->GetMeasureOfTrack(this) : nullptr;
    if (!target)
        return false;
    if (current)
        event->Detach(current, false);
    const std::int32_t offset = tick - system->GetStart();
    event->SetTimes(offset, offset);
    target->AddEvent(event);
    return true;
}

bool CMidiTrack::PlaceNote(CMidiDurationEvent* note, std::int32_t tick, std::int32_t length)
{
    if (!note || !m_part)
        return false;
    if (length < 0)
        length = note->GetChainLength(0);
    CMidiMeasure* current = note->GetMeasure();
    const bool here = current && current->GetTrack() == this;
    if (here && note->GetAbsoluteTime() == tick && note->GetChainLength(0) == length)
        return true;
    if (here && current->GetSystem() && current->GetSystem()->Contains(tick, false)) {
        const std::int32_t offset = tick - current->GetSystem()->GetStart();
        if (offset != note->GetStart() || offset != note->GetWrittenStart()) {
            note->SetTimes(offset, offset);
            current->InsertEventSorted(note, nullptr);
        }
    } else {
        CMidiSystem* system = m_part->GetOrAppendSystemAt(tick, false);
        CMidiMeasure* target = system ? system->GetMeasureOfTrack(this) : nullptr;
        if (!target)
            return false;
        if (current)
            note->Detach(current, false);
        const std::int32_t offset = tick - system->GetStart();
        note->SetTimes(offset, offset);
        target->AddEvent(note);
    }
    return SetNoteLength(note, length);
}

bool CMidiTrack::SetNoteLength(CMidiDurationEvent* note, std::int32_t length)
{
    if (!note || !m_part || !note->GetMeasure() || note->GetTrack() != this)
        return false;
    length = std::max(length, 0);
    m_part->GetOrAppendSystemAt(ClampTicks(std::int64_t{note->GetAbsoluteTime()} + length), true);

    // Unhook the note-off of the chain; it is hung on the last piece at the end.
    CMidiDurationEvent* oldLast = note->GetLastPiece();
    std::unique_ptr<CMidiDurationEndEvent> end(oldLast->GetEndEvent());
    if (end) {
        oldLast->SetEndEvent(nullptr);
        if (end->GetMeasure())
            end->Detach(end->GetMeasure(), false);
        end->m_event = nullptr;
    } else if (note->m_endDeferred) {
        // A note read before its note-off has no marker yet: it is made now, unplaced, with its reserved id.
        note->m_endDeferred = false;
        end = note->NewEndEvent();
        end->m_event = nullptr;
    }

    // The pieces leave the marker alone while they are laid out; it is hung on the last one below.
    CMidiDurationEvent* piece = note;
    piece->m_endHeld = true;
    std::int64_t remaining = length;
    std::int64_t room = std::max<std::int64_t>(0, std::int64_t{piece->GetMeasure()->GetLengthTicks()} - piece->GetStart());
    bool complete = true;
    std::size_t position = 0;  // of the next piece, among the later pieces of the chain
    while (remaining > room) {
        CMidiMeasure* nextMeasure = GetNextMeasure(piece->GetMeasure());
        if (!nextMeasure) {
            complete = false;
            break;
        }
        const auto roomTicks = static_cast<std::int32_t>(room);
        piece->SetLengths(roomTicks, roomTicks);
        CMidiDurationEvent* next = piece->GetNextPiece();
        if (!next) {
            std::unique_ptr<CMidiTrackEvent> copy = piece->Clone();
            // A copy of a piece is a duration event of the same class (asked of the class, not searched for).
            auto* copyPiece = copy && copy->HasDuration() ? static_cast<CMidiDurationEvent*>(copy.get()) : nullptr;
            if (!copyPiece) {
                complete = false;
                break;
            }
            copy.release();
            copyPiece->m_endHeld = true;
            if (position >= note->m_pieceIds.size()) {
                CMidi* midi = GetMidi();
                note->m_pieceIds.push_back(midi ? midi->NextObjectId() : 0);
            }
            copyPiece->SetId(note->m_pieceIds[position]);
            copyPiece->SetStartAndLength(0, 0);
            copyPiece->SetTimes(0, 0);
            // A new piece whose end is held does nothing on attaching but being listed.
            nextMeasure->AddNewEvent(copyPiece);
            piece->SetNextPiece(copyPiece);
            next = copyPiece;
        } else if (next->GetMeasure() != nextMeasure) {
            next->m_endHeld = true;
            if (next->GetMeasure())
                next->Detach(next->GetMeasure(), false);
            next->SetTimes(0, 0);
            nextMeasure->AddEvent(next);
        } else {
            next->m_endHeld = true;
            next->SetTimes(0, 0);
            nextMeasure->InsertEventSorted(next, nullptr);
        }
        if (position < note->m_pieceIds.size())
            note->m_pieceIds[position] = next->GetId();
        else
            note->m_pieceIds.push_back(next->GetId());
        ++position;
        remaining -= room;
        piece = next;
        room = nextMeasure->GetLengthTicks();
    }
    const auto rest = ClampTicks(remaining);
    piece->SetLengths(rest, rest);
    for (CMidiDurationEvent* held = note; held; held = held == piece ? nullptr : held->m_nextPiece)
        held->m_endHeld = false;

    // Pieces after the last one go: unhook them first so that none of them gains a marker while going.
    std::vector<CMidiDurationEvent*> surplus;
    for (CMidiDurationEvent* after = piece->GetNextPiece(); after; after = after->GetNextPiece())
        surplus.push_back(after);
    if (!surplus.empty()) {
        for (auto it = surplus.rbegin(); it != surplus.rend(); ++it)
            (*it)->m_previousPiece = nullptr, (*it)->m_nextPiece = nullptr;
        piece->m_nextPiece = nullptr;
        for (CMidiDurationEvent* gone : surplus) {
            gone->DropEndEvent();
            if (gone->GetMeasure())
                gone->Detach(gone->GetMeasure(), true);
            else
                delete gone;
        }
    }

    if (end) {
        if (piece->GetEndEvent())
            piece->DropEndEvent();
        CMidiDurationEndEvent* marker = end.release();
        piece->SetEndEvent(marker);
        if (piece != note) {
            marker->SetSourceNote(note);
            marker->CMidiTrackEvent::SetWrittenStart(0);
        }
    } else {
        piece->UpdateEndEvent();
    }
    return complete;
}

bool CMidiTrack::MoveEventToTime(CMidiTrackEvent* event, std::int32_t tick, bool atEnd)
{
    if (!event)
        return false;
    PlaceEvent(event, tick, atEnd);
    return event->GetTrack() == this && event->GetAbsoluteTime() == tick;
}

std::int32_t CMidiTrack::GetLastEventStart() const
{
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        const auto& events = (*it)->GetEvents();
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            if ((*e)->IsEndOfTrack())
                continue;  // the end of track follows the others; it never holds itself in place
            return std::max((*e)->GetAbsoluteTime(), (*e)->GetAbsoluteWrittenStart());
        }
    }
    return -1;
}

// ---- End of track ----

void CMidiTrack::AdoptEndOfTrack(CMidiMetaEOT* event)
{
    if (m_endOfTrack || !event)
        return;
    m_endOfTrack = event;
    event->SetOwnerTrack(this);
}

void CMidiTrack::ForgetEndOfTrack(const CMidiTrackEvent* event)
{
    if (m_endOfTrack == event)
        m_endOfTrack = nullptr;
}

void CMidiTrack::SetEndOfTrackTime(std::int32_t tick)
{
    if (!m_endOfTrack) {
        CMidi* midi = GetMidi();
        auto* end = new CMidiMetaEOT(midi ? midi->NextObjectId() : 0);
        AdoptEndOfTrack(end);
    }
    CMidiMetaEOT* end = m_endOfTrack;
    if (!PlaceEvent(end, tick, true) && !end->GetMeasure())
        delete end;  // no measure to hold it: its destructor clears the pointer
}

int CMidiTrack::PlaceEndOfTrackAtEnd()
{
    if (!IsScoreLinkedPart() || m_measures.empty())
        return 0;
    const CMidiSystem* system = m_measures.back()->GetSystem();
    if (!system)
        return 0;
    SetEndOfTrackTime(system->GetEndTick());
    return 1;
}

CMidiTrackEvent* CMidiTrack::UpdateEndOfTrack(COperationTransaction& transaction, bool toSystemEnd)
{
    if (m_part && m_part->IsLinked()) {
        PlaceEndOfTrackAtEnd();
        return m_endOfTrack;
    }
    const std::int32_t last = std::max(GetLastEventStart(), 0);
    CMidiMeasure* measure = GetMeasureAt(last, true);
    if (!measure || !measure->GetSystem())
        return m_endOfTrack;
    const std::int32_t tick = toSystemEnd ? measure->GetSystem()->GetEndTick() : last;
    if (m_endOfTrack && m_endOfTrack->GetMeasure()) {
        if (m_endOfTrack->GetAbsoluteTime() != tick)
            transaction.Add(std::make_unique<COpMidiEventTimeChg>(m_endOfTrack, tick, true));
        return m_endOfTrack;
    }
    if (m_endOfTrack) {
        delete m_endOfTrack;  // detached: a new one is inserted with undo
        m_endOfTrack = nullptr;
    }
    transaction.Begin(kInsertMidiEvent);
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    const std::int32_t offset = tick - measure->GetSystem()->GetStart();
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpMidiEventIns>(measure, id, offset, CMidiTrackEvent::kMeta,
                                                          CMidiTrackEvent::kMetaEndOfTrack));
    else
        CreateMidiEventInMeasure(measure, id, offset, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaEndOfTrack);
    transaction.End();
    return m_endOfTrack;
}

// ---- Names ----

std::string CMidiTrack::GetName() const
{
    // A staff's track is named as the staff is.
    if (const auto* staff = dynamic_cast<const CStaff*>(GetScorePartner()))
        return staff->GetName();
    return m_name;
}

std::string CMidiTrack::GetDisplayName(bool shortForm) const
{
    const std::string name = GetName();
    const auto n = static_cast<unsigned>(std::max(m_index, 0));
    const CMidi* midi = GetMidi();
    if (shortForm || !midi || midi->GetPartCount() < 2)
        return FormatNumbers(name.empty() ? kTrackShortNoName : kTrackShort, n, 0, name, 1);
    const auto p = static_cast<unsigned>(m_part->GetIndex() + 1);
    return FormatNumbers(name.empty() ? kTrackLongNoName : kTrackLong, p, n, name, 2);
}

// ---- Instruments ----

void CMidiTrack::AddChannelRecordRef(CMidiInstrument* instrument)
{
    if (!instrument)
        return;
    if (instrument == m_countedInstrument) {
        ++*m_countedUses;
        return;
    }
    std::int32_t& uses = m_instrumentCounts[instrument];
    // Cached before the first use makes its program change, which counts this instrument again.
    m_countedInstrument = instrument;
    m_countedUses = &uses;
    const auto notes = m_noteCounts.find(instrument);
    m_countedNotes = notes == m_noteCounts.end() ? nullptr : &notes->second;
    if (++uses == 1)
        EnsureProgramChange(instrument);
}

void CMidiTrack::ReleaseChannelRecordRef(CMidiInstrument* instrument)
{
    const auto found = m_instrumentCounts.find(instrument);
    if (found == m_instrumentCounts.end())
        return;
    if (instrument == m_countedInstrument)
        m_countedInstrument = nullptr;  // its count may drop to 0 and its entry go
    if (found->second > 0)
        --found->second;
    const std::int32_t left = found->second;
    if (left == 0)
        m_instrumentCounts.erase(found);
    if (left <= 1)
        RemoveProgramChange(instrument);
}

namespace {

bool IsAutomaticProgramChange(const CMidiTrackEvent* event, const CMidiInstrument* instrument)
{
    const auto* change = dynamic_cast<const CMidiProgramChange*>(event);
    return change && change->FollowsInstrument() && change->GetInstrument() == instrument;
}

}  // namespace

void CMidiTrack::EnsureProgramChange(CMidiInstrument* instrument)
{
    if (m_programChangesSuspended > 0 || !instrument || m_measures.empty() || (!GetScorePartner() && !IsDrumTrack()))
        return;
    for (const auto& measure : m_measures)
        for (const CMidiTrackEvent* event : measure->GetEvents())
            if (IsAutomaticProgramChange(event, instrument))
                return;
    CMidi* midi = GetMidi();
    auto change = std::make_unique<CMidiProgramChange>(midi ? midi->NextObjectId() : 0);
    change->SetTimes(0, 0);
    change->SetFollowInstrument(true);
    change->SetInstrument(instrument);
    m_measures.front()->AddEvent(change.release());
}

void CMidiTrack::RemoveProgramChange(CMidiInstrument* instrument)
{
    if (m_programChangesSuspended > 0 || !instrument || m_measures.empty() || (!GetScorePartner() && !IsDrumTrack()))
        return;
    for (const auto& measure : m_measures)
        for (CMidiTrackEvent* event : measure->GetEvents())
            if (IsAutomaticProgramChange(event, instrument)) {
                event->Detach(measure.get(), true);
                return;
            }
}

CMidiTrackEvent* CMidiTrack::FindLastProgramChange(std::int32_t tick, int channel, int port) const
{
    for (auto measure = m_measures.rbegin(); measure != m_measures.rend(); ++measure) {
        const auto& events = (*measure)->GetEvents();
        for (auto event = events.rbegin(); event != events.rend(); ++event) {
            const auto* change = dynamic_cast<const CMidiProgramChange*>(*event);
            const CMidiInstrument* instrument = change ? change->GetInstrument() : nullptr;
            if (instrument && instrument->GetChannel() == channel && instrument->GetPort() == port &&
                change->GetAbsoluteTime() <= tick)
                return *event;
        }
    }
    return nullptr;
}

CMidiInstrument* CMidiTrack::GetLastProgramChangeInstrument(std::int32_t tick, int channel, int port) const
{
    const CMidiTrackEvent* found = FindLastProgramChange(tick, channel, port);
    return found ? found->GetChannelInstrument() : nullptr;
}

CMidiInstrument* CMidiTrack::GetMainInstrument() const
{
    for (int status : {CMidiTrackEvent::kProgramChange, CMidiTrackEvent::kNoteOn})
        for (const auto& measure : m_measures)
            for (const CMidiTrackEvent* event : measure->GetEvents())
                if (event->GetStatusKind() == status && event->GetChannelInstrument())
                    return event->GetChannelInstrument();
    return m_instrumentCounts.empty() ? nullptr : m_instrumentCounts.begin()->first;
}

void CMidiTrack::AddNoteChannelRecordRef(CMidiInstrument* instrument)
{
    if (!instrument)
        return;
    if (instrument == m_countedInstrument && m_countedNotes) {
        ++*m_countedUses;
        ++*m_countedNotes;
        return;
    }
    AddChannelRecordRef(instrument);
    std::int32_t& notes = m_noteCounts[instrument];
    if (instrument == m_countedInstrument)
        m_countedNotes = &notes;
    if (++notes == 1)
        SendHint(CHint::kChannelUseChanged);
}

void CMidiTrack::ReleaseNoteChannelRecordRef(CMidiInstrument* instrument)
{
    ReleaseChannelRecordRef(instrument);  // forgets the cached counts of the instrument
    const auto found = m_noteCounts.find(instrument);
    if (found == m_noteCounts.end())
        return;
    if (--found->second <= 0) {
        m_noteCounts.erase(found);
        SendHint(CHint::kChannelUseChanged);
    }
}

int CMidiTrack::GetChannelRecordRefCount(CMidiInstrument* instrument) const
{
    const auto found = m_instrumentCounts.find(instrument);
    return found == m_instrumentCounts.end() ? 0 : found->second;
}

int CMidiTrack::GetNoteRefCount(CMidiInstrument* instrument) const
{
    const auto found = m_noteCounts.find(instrument);
    return found == m_noteCounts.end() ? 0 : found->second;
}

bool CMidiTrack::IsMarkedDeep() const
{
    return IsMarked() || std::any_of(m_measures.begin(), m_measures.end(),
                                     [](const auto& measure) { return measure->IsMarkedDeep(); });
}

void CMidiTrack::UpdateKeyRange()
{
    m_lowestKey = m_highestKey = -1;
    for (const auto& measure : m_measures) {
        measure->UpdateKeyRange();
        if (measure->GetLowestKey() < 0)
            continue;
        m_lowestKey = m_lowestKey < 0 ? measure->GetLowestKey() : std::min(m_lowestKey, measure->GetLowestKey());
        m_highestKey = std::max(m_highestKey, measure->GetHighestKey());
    }
}

void CMidiTrack::MoveEventsToChannelTracks(const std::vector<CMidiTrack*>& tracksByChannel, CMidiTrack* defaultTrack)
{
    // One target track at a time, its chains' note-off markers held: a note tied over many measures arrives piece
    // by piece, and settling its marker at each piece would walk the chain each time.
    std::vector<CMidiTrack*> targets(tracksByChannel);
    targets.push_back(defaultTrack);
    if (m_part)
        targets.push_back(m_part->GetFirstTrack());
    std::vector<CMidiTrack*> distinct;
    for (CMidiTrack* target : targets) {
        if (target && target != this && std::find(distinct.begin(), distinct.end(), target) == distinct.end())
            distinct.push_back(target);
    }
    for (CMidiTrack* target : distinct) {
        CHeldChainEnds held(*target);
        for (const auto& measure : m_measures)
            measure->MoveEventsToChannelTracks(tracksByChannel, defaultTrack, target);
    }
}

// ---- Division change ----

void CMidiTrack::RetimeForDivision(std::int32_t oldDivision)
{
    if (!m_part || oldDivision < 1)
        return;
    // Linked tracks are rebuilt from the score by their part's regeneration.
    if (GetScorePartner() || (m_part->IsLinked() && (IsMaster() || IsDrumTrack()))) {
        for (const auto& measure : m_measures)
            measure->MarkForRebuild(false);
        return;
    }

    // System starts at the old division, by system index.
    std::vector<std::int64_t> oldStarts(static_cast<std::size_t>(m_part->GetSystemCount()) + 1, 0);
    for (int i = 0; i < m_part->GetSystemCount(); ++i)
        oldStarts[static_cast<std::size_t>(i) + 1] =
            oldStarts[static_cast<std::size_t>(i)] + m_part->GetSystem(i)->GetLengthAtDivision(oldDivision);

    struct Entry {
        CMidiTrackEvent* event;
        std::int32_t tick;
        std::int32_t length;
    };
    std::vector<Entry> entries;
    for (const auto& measure : m_measures) {
        const CMidiSystem* system = measure->GetSystem();
        const std::int64_t base = system && system->GetIndex() >= 0
                                      ? oldStarts[static_cast<std::size_t>(system->GetIndex())]
                                      : 0;
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            if (event->AsDurationEnd())
                continue;
            std::int32_t length = -1;
            if (event->HasDuration()) {
                auto* note = static_cast<CMidiDurationEvent*>(event);
                if (note->GetPreviousPiece())
                    continue;
                length = note->GetChainLength(0);
            }
            // A metre or key at the start of a bar belongs to the bar: it moves with the bar's new start, so the
            // bar keeps it (it stays in the file where the bar is) while the other events keep their ticks.
            const bool barSign = system && event->GetStart() == 0 && event->GetStatusKind() == CMidiTrackEvent::kMeta &&
                                 (event->GetSubKind() == CMidiTrackEvent::kMetaTimeSignature ||
                                  event->GetSubKind() == CMidiTrackEvent::kMetaKeySignature);
            entries.push_back({event, barSign ? system->GetStart() : ClampTicks(base + event->GetStart()), length});
        }
    }
    for (const Entry& entry : entries) {
        // One tick off first, so that the placement below always sets both starts anew.
        entry.event->SetStart(ClampTicks(std::int64_t{entry.tick} - entry.event->GetAbsoluteTime() +
                                         entry.event->GetStart() + 1));
        if (entry.event->HasDuration())
            PlaceNote(static_cast<CMidiDurationEvent*>(entry.event), entry.tick, entry.length);
        else
            PlaceEvent(entry.event, entry.tick, entry.event->IsEndOfTrack());
    }
}

// ---- Undoable steps ----

CMidiMeasure* CMidiTrack::InsertMeasureOp(COperationTransaction& transaction, CMidiSystem* system)
{
    transaction.Begin(kAddMidiMeasure);
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    const bool added = transaction.Add(std::make_unique<COpMidiMeasureIns>(this, system, id));
    if (added)
        UpdateEndOfTrack(transaction, false);
    transaction.End();
    return added ? FindMeasureById(id) : nullptr;
}

bool CMidiTrack::RemoveTrackOp(COperationTransaction& transaction)
{
    if (!m_part || !m_part->CanRemoveTrack(this))
        return false;
    if (m_part->IsLinked()) {
        // A track of a score goes with its staff, in the staff's own step; the score drops the track then, so
        // nothing of this track is touched after the staff went.
        auto* staff = dynamic_cast<CStaff*>(GetScorePartner());
        if (!staff)
            return false;
        CScore* score = staff->GetPart() ? staff->GetPart()->GetScore() : nullptr;
        staff->DeleteWithUndo(transaction);
        if (score)
            score->Repaginate();
        return true;
    }
    transaction.Begin(kRemoveMidiTrack);
    while (CMidiMeasure* last = GetMeasureByIndex(GetMeasureCount() - 1)) {
        const int before = GetMeasureCount();
        last->RemoveMeasureOp(transaction);
        if (GetMeasureCount() >= before)
            break;  // the removal was refused: stop instead of trying again
    }
    const bool removed = transaction.Add(std::make_unique<COpMidiTrackDel>(this));  // deletes this track
    transaction.End();
    return removed;
}
