/*
 * Keeps the notes and events that performance groups add to a model, and holds the steps with
 * which such groups change played times while the written ones stay. A pass opens a run in
 * CGeneratedEvents, takes the events already there one by one, inserts new ones when they run out,
 * and closes the run, which deletes those left over. NextGeneratedNote does the taking or
 * inserting for one note. Deletions made elsewhere must reach the list through the group's
 * OnEventDeleted, or it would keep dead pointers.
 */
#include "midi/MidiGroupBases.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceTwins.h"

// ---- Generated events ----

CGeneratedEvents::~CGeneratedEvents()
{
    DeleteAll();
}

// The run is the first unbroken stretch of events in this measure: with measures A A B B B C, a
// run for B is [2, 5). Without such events, or for null, it is empty at the end of the list, where
// Insert then appends.
void CGeneratedEvents::BeginRun(const CMidiMeasure* measure)
{
    m_runBegin = m_events.size();
    for (std::size_t i = 0; measure && i < m_events.size(); ++i) {
        if (m_events[i]->GetMeasure() == measure) {
            m_runBegin = i;
            break;
        }
    }
    m_runEnd = m_runBegin;
    while (m_runEnd < m_events.size() && m_events[m_runEnd]->GetMeasure() == measure && measure)
        ++m_runEnd;
    m_runNext = m_runBegin;
}

void CGeneratedEvents::BeginRunAll()
{
    m_runBegin = 0;
    m_runEnd = m_events.size();
    m_runNext = 0;
}

CMidiTrackEvent* CGeneratedEvents::TakeNext()
{
    // Pieces tied behind a reused note stand in the run too; only events that start a chain are handed out.
    while (m_runNext < m_runEnd) {
        CMidiTrackEvent* event = m_events[m_runNext++];
        auto* duration = dynamic_cast<CMidiDurationEvent*>(event);
        // A piece passed over here counts as used, so EndRun does not delete it from under its
        // note.
        if (duration && duration->GetPreviousPiece() && duration->GetPreviousPiece()->GetOwnerGroup() == &m_group)
            continue;
        return event;
    }
    return nullptr;
}

void CGeneratedEvents::Insert(CMidiTrackEvent* event)
{
    event->SetOwnerGroup(&m_group);
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(m_runEnd), event);
    ++m_runEnd;
    // The new event is neither handed out again nor deleted by EndRun. Events not yet taken would
    // count as used too, so insert only once TakeNext has returned null.
    m_runNext = m_runEnd;
}

void CGeneratedEvents::Adopt(CMidiTrackEvent* event)
{
    if (!event || std::find(m_events.begin(), m_events.end(), event) != m_events.end())
        return;
    event->SetOwnerGroup(&m_group);
    // Goes behind the run, not into it, so EndRun judges it by its measure and not by whether it
    // was reused.
    m_events.push_back(event);
}

void CGeneratedEvents::AdoptContinuations(CMidiNote& note)
{
    for (CMidiDurationEvent* piece = note.GetNextPiece(); piece && piece != &note; piece = piece->GetNextPiece()) {
        if (piece->GetScorePartner() || (piece->GetOwnerGroup() && piece->GetOwnerGroup() != &m_group))
            break;
        Adopt(piece);
    }
}

// Called with m_deleting set, so that Forget, reached from the group while the events go, leaves
// the list alone. One call can remove several entries, so indices taken before it may no longer
// hold.
void CGeneratedEvents::DeleteIndex(std::size_t index)
{
    CMidiTrackEvent* event = m_events[index];
    m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(index));
    // The pieces tied after a note go with it.
    std::vector<CMidiTrackEvent*> chain{event};
    if (auto* duration = dynamic_cast<CMidiDurationEvent*>(event)) {
        for (CMidiDurationEvent* piece = duration->GetNextPiece(); piece && piece != duration;
             piece = piece->GetNextPiece()) {
            if (piece->GetScorePartner())
                break;
            chain.push_back(piece);
        }
    }
    for (std::size_t k = 1; k < chain.size(); ++k)
        std::erase(m_events, chain[k]);
    // Last piece first, so that no piece is left hanging on a deleted one.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        CMidiTrackEvent* gone = *it;
        if (CMidiMeasure* home = gone->GetMeasure())
            gone->Detach(home, true);
        else
            delete gone;
    }
}

void CGeneratedEvents::Delete(CMidiTrackEvent* event)
{
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    if (found == m_events.end())
        return;
    const bool wasDeleting = m_deleting;
    m_deleting = true;
    DeleteIndex(static_cast<std::size_t>(found - m_events.begin()));
    m_deleting = wasDeleting;
}

void CGeneratedEvents::EndRun()
{
    const bool wasDeleting = m_deleting;
    m_deleting = true;
    // Copied first and looked up again one by one, since deleting a note also takes its tied
    // pieces out of the list, and these may be among the unused.
    std::vector<CMidiTrackEvent*> unused;
    for (std::size_t i = m_runNext; i < m_runEnd && i < m_events.size(); ++i)
        unused.push_back(m_events[i]);
    for (CMidiTrackEvent* event : unused) {
        const auto found = std::find(m_events.begin(), m_events.end(), event);
        if (found != m_events.end())
            DeleteIndex(static_cast<std::size_t>(found - m_events.begin()));
    }
    std::vector<CMidiMeasure*> measures;
    // The second step drops events outside the measures the group still covers. If it covers 4 and
    // 5, a generated note in 6 goes, but a piece in 6 tied to one of this group in 5 stays.
    m_group.GetMeasures(measures);
    for (std::size_t i = 0; i < m_events.size();) {
        CMidiMeasure* home = m_events[i]->GetMeasure();
        if (home && std::find(measures.begin(), measures.end(), home) != measures.end()) {
            ++i;
            continue;
        }
        // A continuation piece follows its note; it goes only with it.
        auto* duration = dynamic_cast<CMidiDurationEvent*>(m_events[i]);
        CMidiDurationEvent* previous = duration ? duration->GetPreviousPiece() : nullptr;
        if (previous && previous->GetOwnerGroup() == &m_group && previous->GetMeasure() &&
            std::find(measures.begin(), measures.end(), previous->GetMeasure()) != measures.end()) {
            ++i;
            continue;
        }
        if (previous && !previous->GetScorePartner() && previous->GetOwnerGroup() == &m_group) {
            ++i;  // deleted with the note it continues
            continue;
        }
        DeleteIndex(i);
    }
    m_runBegin = m_runEnd = m_runNext = m_events.size();
    m_deleting = wasDeleting;
}

void CGeneratedEvents::DeleteAll()
{
    const bool wasDeleting = m_deleting;
    m_deleting = true;
    while (!m_events.empty())
        DeleteIndex(m_events.size() - 1);
    m_runBegin = m_runEnd = m_runNext = 0;
    m_deleting = wasDeleting;
}

void CGeneratedEvents::Sort()
{
    // BeginRun needs the events of a measure side by side, and adopted ones were put at the back.
    // The run's bounds are not moved along, so sort only between runs. Events that rank equal keep
    // their order.
    std::stable_sort(m_events.begin(), m_events.end(), EventBeforeInTrack);
}

void CGeneratedEvents::DeleteIn(const CMidiMeasure* measure)
{
    std::vector<CMidiTrackEvent*> there;
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetMeasure() == measure)
            there.push_back(event);
    }
    for (CMidiTrackEvent* event : there)
        Delete(event);
}

void CGeneratedEvents::ForgetNote(const CMidiTrackEvent* event)
{
    if (event && event->GetStatusKind() == CMidiTrackEvent::kNoteOn)
        Forget(event);
}

// Takes the event off the list without deleting it. The bounds follow: with a run [2, 5) and next
// 3, forgetting index 2 gives [2, 4) and next 2, so the same event is still handed out next.
void CGeneratedEvents::Forget(const CMidiTrackEvent* event)
{
    if (m_deleting)
        return;
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    if (found == m_events.end())
        return;
    const auto index = static_cast<std::size_t>(found - m_events.begin());
    m_events.erase(found);
    if (index < m_runBegin)
        --m_runBegin;
    if (index < m_runEnd)
        --m_runEnd;
    if (index < m_runNext)
        --m_runNext;
}

// ---- Articulation groups ----

CMidiArticulationGroup::CMidiArticulationGroup(std::int32_t id, int kind) : CMidiNoteGroup(id, kind) {}

CMidiArticulationGroup::~CMidiArticulationGroup()
{
    SetStem(nullptr);
}

void CMidiArticulationGroup::SetStem(IPerformanceStem* stem)
{
    // Only a change of stem touches the measures, but the notes are read anew in any case. The old
    // stem is asked for its measure, so it must exist until this call.
    if (stem != m_stem) {
        if (m_stem) {
            if (CMidiMeasure* old = m_stem->GetStemMidiMeasure())
                RemoveMeasure(old);
        }
        m_stem = stem;
        if (m_stem) {
            if (CMidiMeasure* measure = m_stem->GetStemMidiMeasure())
                AddMeasure(measure);
        }
    }
    RemoveAllNotes();
    if (!m_stem)
        return;
    for (int n = 0; n < m_stem->GetHeadCount(); ++n) {
        if (CMidiNote* note = m_stem->GetHeadMidiNote(n))
            AddNote(note);
    }
}

void CMidiArticulationGroup::GetMeasures(std::vector<CMidiMeasure*>& measures) const
{
    measures.clear();
    if (!m_stem || GetNotes().empty())
        return;
    if (CMidiMeasure* measure = m_stem->GetStemMidiMeasure())
        measures.push_back(measure);
}

std::int32_t CMidiArticulationGroup::GetStartTime() const
{
    // The first head with a placed note decides; 0 also stands for none, and so cannot be told
    // from a start at tick 0.
    if (!m_stem)
        return 0;
    for (int n = 0; n < m_stem->GetHeadCount(); ++n) {
        if (const CMidiNote* note = m_stem->GetHeadMidiNote(n); note && note->IsPlaced())
            return note->GetAbsoluteTime();
    }
    return 0;
}

CMidiArticulationNoteAddingGroup::CMidiArticulationNoteAddingGroup(std::int32_t id, int kind, int variant)
    : CMidiArticulationGroup(id, kind), m_generated(*this), m_variant(variant)
{
}

CMidiArticulationNoteAddingGroup::~CMidiArticulationNoteAddingGroup()
{
    m_generated.DeleteAll();
}

void CMidiArticulationNoteAddingGroup::OnEventDeleted(CMidiTrackEvent* event)
{
    m_generated.ForgetNote(event);
}

CMidiNormalNoteAddingGroup::CMidiNormalNoteAddingGroup(std::int32_t id, int kind)
    : CMidiNoteGroup(id, kind), m_generated(*this)
{
}

CMidiNormalNoteAddingGroup::~CMidiNormalNoteAddingGroup()
{
    m_generated.DeleteAll();
}

void CMidiNormalNoteAddingGroup::OnEventDeleted(CMidiTrackEvent* event)
{
    m_generated.ForgetNote(event);
}

CMidiNormalEventAddingGroup::CMidiNormalEventAddingGroup(std::int32_t id, int kind)
    : CMidiNoteGroup(id, kind), m_generated(*this)
{
}

CMidiNormalEventAddingGroup::~CMidiNormalEventAddingGroup()
{
    m_generated.DeleteAll();
}

void CMidiNormalEventAddingGroup::OnEventDeleted(CMidiTrackEvent* event)
{
    m_generated.Forget(event);
}

// ---- Shared steps ----

bool IsGroupActive(const CMidiTrackEvent& note, const CMidiNoteGroup& group)
{
    const int kind = group.GetKind();
    // Kinds 11 to 17 compete by their order in the note's list; the others are active at all
    // times. Kind 11 gives way to an earlier group of 18 or more, 12 to 17 to an earlier one of 11
    // or more: in the order 12, 14, 11 only 14 is inactive.
    if (kind < 11 || kind >= 18)
        return true;
    const auto& groups = note.GetGroups();
    const auto self = std::find(groups.begin(), groups.end(), &group);
    if (self == groups.end())
        return false;
    for (auto it = groups.begin(); it != self; ++it) {
        const int other = (*it)->GetKind();
        if (kind == 11 ? other >= 18 : other >= 11)
            return false;
    }
    return true;
}

std::int32_t NearestTick(double x)
{
    // Meant for x from 0 up, as the cast cuts toward zero: 10.4 gives 10 and 10.5 gives 11.
    return static_cast<std::int32_t>(x + 0.5);
}

std::int32_t TrackEndTick(const CMidiNote& note)
{
    const CMidiTrack* track = note.GetTrack();
    const int count = track ? track->GetMeasureCount() : 0;
    const CMidiMeasure* last = count > 0 ? track->GetMeasureByIndex(count - 1) : nullptr;
    // -1 means that the end is unknown, and callers then limit nothing.
    return last && last->GetSystem() ? last->GetSystem()->GetEndTick() : -1;
}

void SetPlayedLength(CMidiNote& note, std::int32_t length, CGeneratedEvents* generated)
{
    length = std::max(length, 0);
    CMidiTrack* track = note.GetTrack();
    // Read before the track changes the note and set again after it, so that only the played form
    // moves.
    const std::int32_t writtenStart = note.GetWrittenStart();
    const std::int32_t writtenLength = note.GetWrittenLength();
    if (!track) {
        note.SetLength(length);
        return;
    }
    // Never past the end of the track: the track would append systems to the part.
    const std::int32_t end = TrackEndTick(note);
    // The sum is taken in 64 bits so that a huge length cannot overflow it. With the end at 1920,
    // a note at 1900 asked to last 100 gets 20.
    if (end >= 0 && std::int64_t{note.GetAbsoluteTime()} + length > end)
        length = std::max(end - note.GetAbsoluteTime(), 0);
    track->SetNoteLength(&note, length);
    note.SetWrittenStart(writtenStart);
    note.SetWrittenLength(writtenLength);
    if (generated)
        generated->AdoptContinuations(note);
}

void PlacePlayed(CMidiNote& note, std::int32_t absoluteStart, std::int32_t length, CGeneratedEvents* generated)
{
    length = std::max(length, 0);
    CMidiTrack* track = note.GetTrack();
    const std::int32_t writtenStart = note.GetWrittenStart();
    const std::int32_t writtenLength = note.GetWrittenLength();
    if (!track) {
        note.SetLength(length);
        return;
    }
    const std::int32_t end = TrackEndTick(note);
    if (end >= 0) {
        // Keeps the start at least one tick before the end: with the end at 1920, a start of 2000
        // and a length of 240 become 1919 and 1.
        absoluteStart = std::min(absoluteStart, std::max(end - 1, 0));
        if (std::int64_t{absoluteStart} + length > end)
            length = std::max(end - absoluteStart, 0);
    }
    track->PlaceNote(&note, absoluteStart, length);
    note.SetWrittenStart(writtenStart);
    note.SetWrittenLength(writtenLength);
    if (generated)
        generated->AdoptContinuations(note);
}

void MovePlayedInMeasure(CMidiNote& note, std::int32_t offset, std::int32_t length)
{
    const std::int32_t writtenStart = note.GetWrittenStart();
    // Nothing is limited to the track's end and no tied pieces are adopted, so offset and length
    // should stay within the measure.
    note.SetStartAndLength(offset, std::max(length, 0));
    note.SetWrittenStart(writtenStart);
    if (CMidiMeasure* measure = note.GetMeasure())
        measure->InsertEventSorted(&note, nullptr);
}

CMidiNote* NextGeneratedNote(CGeneratedEvents& generated, const CMidiNote& model, int pitch,
                             std::int32_t absoluteStart, std::int32_t length, CMidiNote* previous)
{
    CMidiMeasure* home = model.GetMeasure();
    if (!home)
        return nullptr;
    auto* note = dynamic_cast<CMidiNote*>(generated.TakeNext());
    if (note) {
        // A reused note may still be tied to the note that followed its source: that tie goes first.
        if (CMidiDurationEvent* next = note->GetNextPiece(); next && next->GetOwnerGroup() != note->GetOwnerGroup())
            note->SetNextPiece(nullptr);
        note->CopyFrom(model);
    } else {
        CMidi* midi = model.GetMidi();
        note = new CMidiNote(midi ? midi->NextObjectId() : 0, model);
        note->SetInstrument(model.GetInstrument());
        // The note must be in a track before PlacePlayed, which otherwise sets only its length;
        // from the model's measure it is then moved to its own time.
        home->AddEvent(note);
        generated.Insert(note);
    }
    note->SetPitch(pitch);
    PlacePlayed(*note, absoluteStart, length, &generated);
    if (previous)
        previous->SetPerformanceNext(note);
    return note;
}
