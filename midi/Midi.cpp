/*
 * Holds the MIDI model's parts in order, together with its division, snap grid, play range and
 * player. Parts enter through InsertPart and leave through TakePart; both stop playback, change
 * the list, renumber what follows and send hints to the document's views. Questions about measures
 * and formatted time go to the first part, whose systems stand for the whole model, while the end
 * tick is the latest of all parts. Ids come from the document's counter, or from the score's when
 * there is no document. The player is made on first use and has to be detached before the model
 * goes.
 */
#include "midi/Midi.h"

#include <algorithm>

#include "midi/Hint.h"
#include "core/ObjectArena.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiPlayerLink.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "score/Score.h"
#include "score/ModelDocument.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kDefaultPortVolume = 0xCCCC;
constexpr std::int32_t kMaxTransposition = 24;

// Shared by all models; while it is null, EnsurePlayer can make no player and the play and record
// commands do nothing.
CMidi::PlayerFactory g_playerFactory = nullptr;

}  // namespace

CMidi::CMidi() : CMidiRangeSelectionObject(-1), m_eventArena(CObjectArena::Create())
{
    m_volumeLeft.fill(kDefaultPortVolume);
    m_volumeRight.fill(kDefaultPortVolume);
}

CMidi::~CMidi()
{
    // The player lets go of the model while the parts still exist. It is destroyed only after they
    // are removed, because TakePart still reports each track to it.
    if (m_player)
        m_player->DetachDocument(this);
    m_closing = true;
    {
        // The model's events give their references to the arena back in one step.
        CObjectArena::CBulkRelease release(m_eventArena);
        RemoveAllParts();
    }
    m_player.reset();
    // Cleared only if the document still points to this model's root; another model may have
    // attached its own since.
    if (m_document && m_document->GetMidiPathRoot() == &m_pathRoot)
        m_document->AttachMidiPathRoot(nullptr);
    LinkScorePartner(nullptr);
    // Events still held elsewhere (by undo steps, say) keep the arena until they go.
    CObjectArena::ReleaseOwner(m_eventArena);
}

void CMidi::KeepEventsByTrack()
{
    // Events made in the model's arena so far keep it until they go.
    CObjectArena::ReleaseOwner(m_eventArena);
    // With the pointer null, the destructor cannot give up the same arena a second time.
    m_eventArena = nullptr;
    m_eventsByTrack = true;
}

// The index is not checked and must lie in 0 to the number of parts minus 1.
CMidiObject* CMidi::GetChild(int index) const
{
    return m_parts[static_cast<std::size_t>(index)].get();
}

void CMidi::MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask)
{
    // With an end at tick 1920, a start of 1919 still marks and 1920 does not. A model without
    // events ends at 0, so a start of 0 lands here too.
    if (start >= GetEndTicks()) {
        // Nothing lies there; an unbounded range would mark every event, and a following cut would delete all.
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    Mark();
    for (const auto& part : m_parts)
        part->MarkRange(start, end, channelMask);
}

// The new document is attached before the old parts are removed, so the removal hints go to its
// views. The model ends up empty, and the division can be set directly because no part is left to
// convert.
void CMidi::SetDocument(CModelDocument* document)
{
    StopPlaybackForEdit();
    if (m_document && m_document != document && m_document->GetMidiPathRoot() == &m_pathRoot)
        m_document->AttachMidiPathRoot(nullptr);
    m_document = document;
    if (document)
        document->AttachMidiPathRoot(&m_pathRoot);
    RemoveAllParts();
    m_division = kDefaultDivision;
}

// ---- Parts ----

void CMidi::RenumberParts(int from)
{
    // After the last part was removed, `from` equals the number of parts: the loop does nothing,
    // and the clamp below picks the new last part. With 3 parts left and `from` 3, that is part 2.
    for (int i = std::max(from, 0); i < GetPartCount(); ++i)
        m_parts[static_cast<std::size_t>(i)]->SetIndex(i);
    // The global track numbers change from the first renumbered part on.
    if (!m_parts.empty())
        m_parts[static_cast<std::size_t>(std::clamp(from, 0, GetPartCount() - 1))]->RenumberGlobalTracks();
}

bool CMidi::InsertPart(int index, std::unique_ptr<CMidiPart> part)
{
    if (!part)
        return false;
    StopPlaybackForEdit();
    // An index out of range goes to the nearer end: with 2 parts, 9 appends and -1 inserts at the
    // front.
    index = std::clamp(index, 0, GetPartCount());
    CMidiPart* inserted = part.get();
    m_parts.insert(m_parts.begin() + index, std::move(part));
    RenumberParts(index);
    // Sent after the renumbering, so a view that reads the hint finds the part in its place with
    // its final index.
    if (m_document) {
        CMidiPartInsertHint hint(CHint::kPartInserted, inserted, inserted->GetId());
        SendHint(CHint::kPartInserted, &hint);
    }
    return true;
}

// The part is reset only after it has joined the list, so the insert hint goes out before Reset
// has run.
CMidiPart* CMidi::AddPart(int index)
{
    auto part = std::make_unique<CMidiPart>(NextObjectId(), this);
    CMidiPart* added = part.get();
    if (!InsertPart(index, std::move(part)))
        return nullptr;
    added->Reset();
    return added;
}

// Hands the part over to the caller, or answers null without any side effect if it is not in this
// model.
std::unique_ptr<CMidiPart> CMidi::TakePart(CMidiPart* part)
{
    const int index = IndexOfPart(part);
    if (index < 0)
        return nullptr;
    StopPlaybackForEdit();
    // A player that is not playing may still walk the part (its iterator, queue and highlights): it forgets
    // every track of the part before the part leaves, so that nothing points into it afterwards.
    if (m_player)
        for (int t = 0; t < part->GetTrackCount(); ++t)
            m_player->OnTrackRemoved(part->GetTrack(t));
    const std::int32_t id = part->GetId();
    {
        CMidiPartRemoveHint hint(CHint::kPartRemoving, part, id);
        SendHint(CHint::kPartRemoving, &hint);
    }
    std::unique_ptr<CMidiPart> taken = std::move(m_parts[static_cast<std::size_t>(index)]);
    m_parts.erase(m_parts.begin() + index);
    RenumberParts(index);
    {
        // The pointer in this second hint is still valid, since `taken` holds the part until the
        // return; the list no longer contains it.
        CMidiPartRemoveHint hint(CHint::kPartRemoved, part, id);
        SendHint(CHint::kPartRemoved, &hint);
    }
    return taken;
}

// A part that is not in this model is left alone even with `del` set, because TakePart answers
// null for it.
void CMidi::RemovePart(CMidiPart* part, bool del)
{
    std::unique_ptr<CMidiPart> taken = TakePart(part);
    if (taken && !del)
        taken.release();  // the caller keeps the removed part
}

void CMidi::RemoveAllParts()
{
    // From the last, so that no remaining part needs renumbering.
    while (!m_parts.empty())
        RemovePart(m_parts.back().get(), true);
}

int CMidi::IndexOfPart(const CMidiPart* part) const
{
    // A part's own index is looked at first.
    if (const int index = part ? part->GetIndex() : -1; index >= 0 && index < GetPartCount() && GetPart(index) == part)
        return index;
    // The stored index is just a shortcut, believed only when its slot really holds the part. A
    // part of another model, or null, falls through to this search and gives -1.
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].get() == part)
            return static_cast<int>(i);
    }
    return -1;
}

CMidiPart* CMidi::FindPartById(std::int32_t id) const
{
    for (const auto& part : m_parts) {
        if (part->GetId() == id)
            return part.get();
    }
    return nullptr;
}

// Null stands for the position after the last part, so a backward walk can start with null and
// ends when null comes back. GetNextPart mirrors this from the front.
CMidiPart* CMidi::GetPreviousPart(const CMidiPart* part) const
{
    if (!part)
        return m_parts.empty() ? nullptr : m_parts.back().get();
    const int index = IndexOfPart(part);
    return index > 0 ? m_parts[static_cast<std::size_t>(index - 1)].get() : nullptr;
}

CMidiPart* CMidi::GetNextPart(const CMidiPart* part) const
{
    if (!part)
        return m_parts.empty() ? nullptr : m_parts.front().get();
    const int index = IndexOfPart(part);
    return index >= 0 && index + 1 < GetPartCount() ? m_parts[static_cast<std::size_t>(index + 1)].get() : nullptr;
}

CMidiTrack* CMidi::GetFirstTrack() const
{
    return m_parts.empty() ? nullptr : m_parts.front()->GetFirstTrack();
}

CMidiTrack* CMidi::GetPreviousTrack(const CMidiTrack* track) const
{
    if (!track) {
        const CMidiPart* last = GetPreviousPart(nullptr);
        return last && last->GetTrackCount() > 0 ? last->GetTrack(last->GetTrackCount() - 1) : nullptr;
    }
    const CMidiPart* part = track->GetPart();
    const int index = part ? part->GetTrackIndex(track) : -1;
    if (index < 0)
        return nullptr;
    if (index > 0)
        return part->GetTrack(index - 1);
    // Parts without tracks are skipped: from the first track of part 3, with part 2 empty, the
    // answer is the last track of part 1.
    for (const CMidiPart* previous = GetPreviousPart(part); previous; previous = GetPreviousPart(previous)) {
        if (previous->GetTrackCount() > 0)
            return previous->GetTrack(previous->GetTrackCount() - 1);
    }
    return nullptr;
}

CMidiTrack* CMidi::GetNextTrack(const CMidiTrack* track) const
{
    if (!track)
        return GetFirstTrack();
    const CMidiPart* part = track->GetPart();
    const int index = part ? part->GetTrackIndex(track) : -1;
    // A track that has no part, or that its part does not list, has no neighbours.
    if (index < 0)
        return nullptr;
    if (index + 1 < part->GetTrackCount())
        return part->GetTrack(index + 1);
    for (const CMidiPart* next = GetNextPart(part); next; next = GetNextPart(next)) {
        if (next->GetTrackCount() > 0)
            return next->GetTrack(0);
    }
    return nullptr;
}

void CMidi::SortAllEvents(int mode)
{
    for (const auto& part : m_parts)
        part->SortEvents(mode);
}

// Marking the model as format 1 afterwards makes a second call do nothing.
void CMidi::SplitFormat0Tracks(bool byChannel)
{
    if (m_fileFormat != 0)
        return;
    for (const auto& part : m_parts)
        part->SplitTrackByChannel(byChannel);
    m_fileFormat = 1;
}

// A null part, or one that is not in the model, is never met in the loop, and the answer is the
// number of all tracks.
int CMidi::CountTracksBefore(const CMidiPart* part) const
{
    int count = 0;
    for (const auto& each : m_parts) {
        if (each.get() == part)
            break;
        count += each->GetTrackCount();
    }
    return count;
}

// ---- Time ----

std::int32_t CMidi::GetEndTicks() const
{
    std::int32_t end = 0;
    for (const auto& part : m_parts)
        end = std::max(end, part->GetEndTicks());
    return end;
}

int CMidi::GetMeasureCount() const
{
    if (m_parts.empty())
        return 0;
    std::int32_t measure = 0, beat = 0, tick = 0;
    m_parts.front()->TimeToMeasureBeatTick(GetEndTicks(), measure, beat, tick);
    // Rounds a started measure up: an end at measure 4, beat 0, tick 0 gives 4 measures, while
    // measure 4, beat 1 gives 5.
    return measure + (beat != 0 || tick != 0 ? 1 : 0);
}

void CMidi::TicksToMeasureBeat(std::int32_t t, std::int32_t& measure, std::int32_t& beat, std::int32_t& tick) const
{
    measure = beat = 0;
    if (!m_parts.empty())
        m_parts.front()->TimeToMeasureBeatTick(t, measure, beat, tick);
}

std::int32_t CMidi::MeasureBeatTickToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const
{
    return m_parts.empty() ? 0 : m_parts.front()->MeasureBeatTickToTime(measure, beat, tick);
}

std::string CMidi::FormatTime(std::int32_t t) const
{
    return m_parts.empty() ? std::string() : m_parts.front()->FormatTime(t);
}

std::int32_t CMidi::ParseTime(const std::string& text) const
{
    return m_parts.empty() ? 0 : m_parts.front()->ParseTime(text);
}

std::int64_t CMidi::TicksToMillisecondsAt(std::int32_t division, std::int64_t ticks,
                                          std::int64_t microsecondsPerQuarter)
{
    if (division < 1)
        return 0;
    // Multiplying first in 64 bits keeps the fraction of a quarter: 240 ticks at division 480 and
    // 500000 microseconds give 250000 microseconds, so 250 ms. Dividing the ticks first would give
    // 0. The rest below a millisecond is cut off.
    return ticks * microsecondsPerQuarter / division / 1000;
}

// Code 1 is eight quarters, code 2 four, and each further code halves the value. At division 480,
// code 2 gives 1920, code 4 gives 480 and code 9 gives 15. Codes outside 1 to 31 give 0, which
// also keeps the shift below 30.
std::int32_t CMidi::GetNoteValueTicks(int code) const
{
    if (code == 1)
        return ClampTicks(std::int64_t{m_division} * 8);
    if (code < 2 || code > 31)
        return 0;
    return ClampTicks((std::int64_t{m_division} * 4) >> (code - 2));
}

void CMidi::SetSnapCommand(int command)
{
    m_snapCommand = command;
    std::int64_t ticks = 1;
    switch (command) {
    case kNoSnap: ticks = 1; break;
    case kSnapWhole: ticks = GetNoteValueTicks(2); break;
    case kSnapHalf: ticks = GetNoteValueTicks(3); break;
    case kSnapEighth: ticks = GetNoteValueTicks(5); break;
    // A triplet takes two thirds of the plain value, multiplied before dividing: at division 480
    // an eighth is 240 ticks and its triplet 160.
    case kSnapEighthTriplet: ticks = std::int64_t{GetNoteValueTicks(5)} * 2 / 3; break;
    case kSnapQuarter: ticks = GetNoteValueTicks(4); break;
    case kSnapSixteenth: ticks = GetNoteValueTicks(6); break;
    case kSnapSixteenthTriplet: ticks = std::int64_t{GetNoteValueTicks(6)} * 2 / 3; break;
    case kSnapThirtySecond: ticks = GetNoteValueTicks(7); break;
    case kSnapThirtySecondTriplet: ticks = std::int64_t{GetNoteValueTicks(7)} * 2 / 3; break;
    default: ticks = GetNoteValueTicks(9); break;
    }
    // A grid finer than one tick (a small division) snaps to single ticks; a grid of 0 would divide by zero.
    m_snapTicks = std::max<std::int32_t>(1, ClampTicks(ticks));
}

// Tempo is looked up in the first track of the first part alone; null if there is no such track.
CMidiTrackEvent* CMidi::FindTempoEvent(std::int32_t t) const
{
    const CMidiTrack* track = GetFirstTrack();
    return track ? track->FindControlEventAt(t, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaTempo) : nullptr;
}

std::int32_t CMidi::GetPlayRangeStart() const
{
    if (m_playAll || m_parts.empty())
        return 0;
    const int count = GetMeasureCount();
    if (count <= 0)
        return -1;
    const std::int32_t lower = std::min(m_playRangeLower, m_playRangeUpper);
    // The two bounds may come in either order and are held to the existing measures: bounds 5 and
    // 2 in a model of 4 measures start at measure 2, counted from 0.
    return m_parts.front()->MeasureBeatTickToTime(std::min(std::max(lower, 0), count - 1), 0, 0);
}

std::int32_t CMidi::GetPlayRangeEnd() const
{
    // One tick past the end, so that the last tick itself lies inside the range.
    if (m_playAll)
        return ClampTicks(std::int64_t{GetEndTicks()} + 1);
    const int count = GetMeasureCount();
    // Covers a model without parts too, whose count is 0, so front() below is valid.
    if (count <= 0)
        return -1;
    const std::int32_t upper = std::max(m_playRangeLower, m_playRangeUpper);
    // The range ends where the measure after the upper bound begins. With bounds 2 and 5 and 4
    // measures, 5 is held to 3, and the end is the start of measure 4.
    return m_parts.front()->MeasureBeatTickToTime(std::min(std::max(upper, 0), count - 1) + 1, 0, 0);
}

// ---- Division ----

bool CMidi::SetDivision(std::int32_t division)
{
    if (division < 1)
        return false;
    const std::int32_t old = m_division;
    // Set before the parts are told, so a part that asks the model during its conversion gets the
    // new value; the old one is passed along for the scaling.
    m_division = division;
    for (const auto& part : m_parts)
        part->OnDivisionChanged(old, division);
    return true;
}

bool CMidi::ChangeDivisionWithUndo(COperationTransaction& transaction, std::int32_t division)
{
    if (division < 1)
        return false;
    // Nothing to change counts as success, and the transaction gets no operation.
    if (division == m_division)
        return true;
    if (!GetScorePartner()) {
        // Room for the events at their tick numbers: the systems get shorter with a smaller division.
        for (const auto& part : m_parts) {
            if (!part->GetLastSystem())
                continue;
            std::int64_t lengths = 0;
            for (int i = 0; i < part->GetSystemCount(); ++i)
                lengths += part->GetSystem(i)->GetLengthAtDivision(division);
            // If the events end at tick 4000 and the systems come to 1920 ticks at the new
            // division, 2080 ticks lack room. With a step of 960 the loop adds three systems,
            // leaving 1120, 160 and then -800.
            std::int64_t room = std::int64_t{part->GetEndTicks()} - lengths;
            const std::int32_t step = part->GetLastSystem()->GetLengthAtDivision(division);
            // A step of 0 or less would never bring the room down, and the loop would not end.
            if (step <= 0)
                continue;
            while (room > 0) {
                const CMidiSystem* last = part->GetLastSystem();
                if (!part->GetOrCreateSystemAt(transaction, ClampTicks(std::int64_t{last->GetEndTick()} + 1), true) ||
                    part->GetLastSystem() == last)
                    break;  // no system could be added: stop rather than loop
                room -= step;
            }
        }
    }
    // The division changes through this operation, which is added after the systems it needs.
    return transaction.Add(std::make_unique<COpMidiDivisionChg>(this, division));
}

// ---- Document services ----

COperationTransaction* CMidi::GetTransaction() const
{
    return m_document ? m_document->GetTransaction() : nullptr;
}

// The document's list takes precedence; a model without a document makes its own on first use and
// keeps it.
CMidiInstrumentList& CMidi::GetInstrumentList()
{
    if (m_document)
        return m_document->GetInstrumentList();
    if (!m_instruments)
        m_instruments = std::make_unique<CMidiInstrumentList>(this);
    return *m_instruments;
}

std::int32_t CMidi::NextObjectId()
{
    if (!m_document) {
        // A score without a document (a test or clipboard score) counts its own ids; the twin counts with it.
        if (CScore* score = GetScore())
            return static_cast<std::int32_t>(score->GetIdCounter().fetch_add(1) + 1);
        return 0;
    }
    // fetch_add answers the value before the addition, so 1 is added again to get the new count: a
    // counter at 0 gives id 1.
    return static_cast<std::int32_t>(m_document->GetObjectIdCounter().fetch_add(1) + 1);
}

void CMidi::SendHint(std::uint32_t code, CHint* hint)
{
    if (m_document)
        m_document->UpdateMidiViews(nullptr, code, hint);
}

std::int32_t CMidi::GetPortVolumeRight(int port) const
{
    return port >= 0 && port < kPortCount ? m_volumeRight[static_cast<std::size_t>(port)] : 0;
}

void CMidi::RefreshInstruments()
{
    GetInstrumentList().RefreshAssignments();
}

void CMidi::SetGlobalTransposition(std::int32_t semitones)
{
    m_transposition = std::clamp(semitones, -kMaxTransposition, kMaxTransposition);
}

// ---- Player ----

void CMidi::SetPlayerFactory(PlayerFactory factory)
{
    g_playerFactory = factory;
}

void CMidi::SetPlayer(std::unique_ptr<IMidiPlayer> player)
{
    m_player = std::move(player);
}

// An existing player is kept, and a recorder can be added to it by a later call. Null comes back
// when there is neither a player nor a factory.
IMidiPlayer* CMidi::EnsurePlayer(bool withRecorder)
{
    if (!m_player && g_playerFactory)
        m_player = g_playerFactory(*this);
    if (m_player && withRecorder)
        m_player->EnsureRecorder();
    return m_player.get();
}

void CMidi::Play()
{
    if (IMidiPlayer* player = EnsurePlayer(false))
        player->StartPlaying(false);
}

void CMidi::PlayShuttle()
{
    if (IMidiPlayer* player = EnsurePlayer(false))
        player->StartPlaying(true);
}

void CMidi::Record(int recordType)
{
    if (IMidiPlayer* player = EnsurePlayer(true))
        player->StartRecording(recordType);
}

// Not the opposite of IsPlaying: without a player both answer false.
bool CMidi::IsPlayerIdle() const
{
    return m_player && !m_player->IsPlaying() && !m_player->IsBusy();
}

bool CMidi::IsShuttleMode() const
{
    return m_player && m_player->IsPlaying() && m_player->IsShuttleMode();
}

bool CMidi::IsPlaying() const
{
    return m_player && m_player->IsPlaying();
}

bool CMidi::IsRecordArmed() const
{
    return m_document && m_document->HasTrackFocus();
}

bool CMidi::IsRecording() const
{
    return m_player && m_player->IsRecording();
}

void CMidi::StopPlaying()
{
    if (IsPlaying())
        m_player->StopPlaying();
}

// Rewinds even if nothing was playing and passes on the player's answer; 0 without a player.
int CMidi::StopPlayback()
{
    if (!m_player)
        return 0;
    StopPlaying();
    return m_player->Rewind();
}

// A running recording is left alone, so parts can be inserted or removed without ending it.
void CMidi::StopPlaybackForEdit()
{
    if (m_player && m_player->IsPlaying() && !m_player->IsRecording()) {
        m_player->StopPlaying();
        m_player->Rewind();
    }
}

void CMidi::DetachPlayer()
{
    if (m_player)
        m_player->DetachDocument(this);
    m_player.reset();
}

// ---- Id look-ups ----

CMidiSyncObject* CMidi::CPathRoot::FindPartById(std::uint32_t id) const
{
    return m_midi.FindPartById(static_cast<std::int32_t>(id));
}

CMidiSyncObject* CMidi::CPathRoot::FindSystemById(CMidiSyncObject* part, std::uint32_t id) const
{
    // The cast gives null for a null object or one of another kind, so a look-up that failed one
    // level up carries through as null. The other look-ups below work the same way.
    auto* midiPart = dynamic_cast<CMidiPart*>(part);
    return midiPart ? midiPart->FindSystemById(static_cast<std::int32_t>(id)) : nullptr;
}

CMidiSyncObject* CMidi::CPathRoot::FindTrackByStaff(CMidiSyncObject* part, std::uint32_t id) const
{
    auto* midiPart = dynamic_cast<CMidiPart*>(part);
    return midiPart ? midiPart->FindTrackById(static_cast<std::int32_t>(id)) : nullptr;
}

CMidiSyncObject* CMidi::CPathRoot::FindMeasureInSystem(CMidiSyncObject* system, std::uint32_t id) const
{
    auto* midiSystem = dynamic_cast<CMidiSystem*>(system);
    return midiSystem ? midiSystem->FindMeasureById(static_cast<std::int32_t>(id)) : nullptr;
}

CMidiSyncObject* CMidi::CPathRoot::FindMeasureInTrack(CMidiSyncObject* track, std::uint32_t id) const
{
    auto* midiTrack = dynamic_cast<CMidiTrack*>(track);
    return midiTrack ? midiTrack->FindMeasureById(static_cast<std::int32_t>(id)) : nullptr;
}

CMidiSyncObject* CMidi::CPathRoot::FindEventByOwner(CMidiSyncObject* measure, std::uint32_t id) const
{
    auto* midiMeasure = dynamic_cast<CMidiMeasure*>(measure);
    return midiMeasure ? midiMeasure->FindEventById(static_cast<std::int32_t>(id)) : nullptr;
}
