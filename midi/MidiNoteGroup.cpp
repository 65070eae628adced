/*
 * Keeps a group's note list and its registrations with measures in step as notes are added,
 * removed or moved. The first note in a measure registers the group there, and removing the last
 * one takes it out again. Both links are two-sided: events and measures point back at the group,
 * so a change is made at both ends. After listed notes have moved, RegisterWithMeasures has to run
 * to restore the sort order and the registrations.
 */
#include "midi/MidiNoteGroup.h"

#include <algorithm>

#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiTrackEvent.h"

CMidiNoteGroup::CMidiNoteGroup(std::int32_t id, int kind) : CMidiObject(id), m_kind(kind) {}

CMidiNoteGroup::~CMidiNoteGroup()
{
    // Goes through RemoveNote and RemoveMeasure instead of clearing the lists, because those also
    // take the group out of the events and measures that point to it. The second loop takes
    // measures registered without a note.
    while (!m_notes.empty())
        RemoveNote(m_notes.front());
    while (!m_measures.empty())
        RemoveMeasure(m_measures.front());
    LinkScorePartner(nullptr);
}

CScoreSyncObject* CMidiNoteGroup::Unlink()
{
    CScoreSyncObject* former = GetScorePartner();
    LinkScorePartner(nullptr);
    return former;
}

bool CMidiNoteGroup::AnyNoteIn(const CMidiMeasure* measure) const
{
    return std::any_of(m_notes.begin(), m_notes.end(),
                       [measure](const CMidiTrackEvent* note) { return note->GetMeasure() == measure; });
}

void CMidiNoteGroup::GetMeasures(std::vector<CMidiMeasure*>& measures) const
{
    measures.clear();
    // Only neighbours are compared: notes in measures A, B, A give A twice, and so does a detached
    // event between two notes of A.
    const CMidiMeasure* previous = nullptr;
    for (const CMidiTrackEvent* note : m_notes) {
        CMidiMeasure* measure = note->GetMeasure();
        if (measure && measure != previous)
            measures.push_back(measure);
        previous = measure;
    }
}

void CMidiNoteGroup::RegisterWithMeasures()
{
    StableMergeSort(m_notes, EventBeforeInTrack);  // a listed event may have moved
    std::vector<CMidiMeasure*> wanted;
    GetMeasures(wanted);
    // A copy, because RemoveMeasure erases from m_measures during the walk.
    const std::vector<CMidiMeasure*> registered = m_measures;
    for (CMidiMeasure* measure : registered) {
        if (std::find(wanted.begin(), wanted.end(), measure) == wanted.end())
            RemoveMeasure(measure);
    }
    for (CMidiMeasure* measure : wanted)
        AddMeasure(measure);
}

bool CMidiNoteGroup::AddNote(CMidiTrackEvent* event)
{
    if (!event || !event->GetMeasure() || std::find(m_notes.begin(), m_notes.end(), event) != m_notes.end())
        return false;
    // Asked before the event is listed, since afterwards the event itself would answer yes.
    const bool measureKnown = AnyNoteIn(event->GetMeasure());
    m_notes.push_back(event);
    StableMergeSort(m_notes, EventBeforeInTrack);
    if (!measureKnown)
        AddMeasure(event->GetMeasure());
    event->Links().groups.push_back(this);
    return true;
}

bool CMidiNoteGroup::RemoveNote(CMidiTrackEvent* event)
{
    const auto found = std::find(m_notes.begin(), m_notes.end(), event);
    if (found == m_notes.end())
        return false;
    m_notes.erase(found);
    // A detached event cannot tell which measure it was in, so every registered one is checked for
    // remaining notes.
    if (!event->GetMeasure()) {
        const std::vector<CMidiMeasure*> registered = m_measures;
        for (CMidiMeasure* measure : registered) {
            if (!AnyNoteIn(measure))
                RemoveMeasure(measure);
        }
    } else if (!AnyNoteIn(event->GetMeasure())) {
        RemoveMeasure(event->GetMeasure());
    }
    if (event->m_links) {
        std::erase(event->m_links->groups, this);
        event->DropEmptyLinks();
    }
    return true;
}

int CMidiNoteGroup::RemoveAllNotes()
{
    while (!m_notes.empty())
        RemoveNote(m_notes.front());
    return 0;
}

void CMidiNoteGroup::OnEventDeleted(CMidiTrackEvent* /*event*/) {}

void CMidiNoteGroup::MarkMeasures()
{
    // Taken from the notes, not from m_measures, so a moved note's new measure is marked even
    // before the group registers there.
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->MarkForRebuild(false);
}

void CMidiNoteGroup::OnMeasureChanged(CMidiMeasure* measure)
{
    if (measure)
        measure->MarkForRebuild(false);
}

std::int32_t CMidiNoteGroup::GetStartTime() const
{
    return m_notes.empty() ? 0 : m_notes.front()->GetAbsoluteTime();
}

bool CMidiNoteGroup::AddMeasure(CMidiMeasure* measure)
{
    if (!measure || std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end())
        return false;
    // The own list changes first, so a call back from the measure would find it registered and
    // return false.
    m_measures.push_back(measure);
    StableMergeSort(m_measures, [](const CMidiMeasure* a, const CMidiMeasure* b) { return MeasureBeforeInQueue(a, b); });
    measure->AddNoteGroup(this);
    return true;
}

bool CMidiNoteGroup::RemoveMeasure(CMidiMeasure* measure)
{
    const auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    if (found == m_measures.end())
        return false;
    m_measures.erase(found);
    measure->RemoveNoteGroup(this);
    return true;
}
