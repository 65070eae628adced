#include "midi/MidiUpdateQueue.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/Measure.h"

bool CMidiUpdateQueue::IsQueued(const CMidiMeasure* measure) const
{
    return m_queuedSet.contains(measure);
}

void CMidiUpdateQueue::Add(CMidiMeasure* measure)
{
    if (!measure || IsQueued(measure))
        return;
    m_work.push_back(measure);
    m_queuedSet.insert(measure);
    // In front of the first queued measure that does not come before it. The list is in queue order (a column
    // inserted or taken out moves every later column alike), so a binary search finds the place: an edit of every
    // measure of a score queues thousands, staff after staff, and each would otherwise pass most of the others.
    const auto at = std::lower_bound(m_queued.begin(), m_queued.end(), measure, MeasureBeforeInQueue);
    m_queued.insert(at, measure);
}

void CMidiUpdateQueue::Remove(const CMidiMeasure* measure)
{
    if (m_queuedSet.erase(measure) == 0)
        return;  // neither list holds a measure that is not queued
    std::erase(m_queued, measure);
    std::erase(m_work, measure);
}

void CMidiUpdateQueue::Process(bool renderGroups)
{
    // A rebuild may queue further measures (a column that changed its length): they follow in later passes.
    for (int pass = 0; pass < 4 && !m_queued.empty() && !m_processing; ++pass)
        ProcessOnce(renderGroups);
}

void CMidiUpdateQueue::ProcessOnce(bool renderGroups)
{
    m_processing = true;
    // Expansion: groups add the other measures they cover, and every column rebuilds its master-track measure.
    while (!m_work.empty()) {
        std::vector<CMidiMeasure*> pass;
        pass.swap(m_work);
        for (CMidiMeasure* measure : pass) {
            if (!IsQueued(measure))
                continue;  // taken out meanwhile
            if (renderGroups)
                measure->MarkForRebuild(true);
            if (CMidiSystem* system = measure->GetSystem())
                Add(system->GetFirstMeasure());
        }
    }
    if (CMidi* midi = m_queued.front()->GetTrack() ? m_queued.front()->GetTrack()->GetMidi() : nullptr)
        midi->EnsureTempo();
    // Rebuilding may queue again (a refreshed note marks its measure): that waits for the next pass.
    const std::vector<CMidiMeasure*> queued = m_queued;
    m_queued.clear();
    m_queuedSet.clear();
    m_work.clear();
    // A note sounds the pitch its staff place and the accidentals in force give it: those are threaded through
    // every score measure about to be rendered first (all of them, before any renders: a tied note takes the pitch
    // of its chain's first note, which may stand in another of them).
    for (CMidiMeasure* measure : queued)
        if (auto* score = dynamic_cast<CMeasure*>(measure->GetScorePartner()))
            score->UpdateAccidentals();
    bool lengthChecked = false;
    for (CMidiMeasure* measure : queued) {
        CMidiSystem* system = measure->GetSystem();
        // The first column whose length follows its content may have changed length: the starts follow it.
        if (!lengthChecked && system && !system->FollowsTimeSignature()) {
            system->UpdateStartTicks();
            lengthChecked = true;
        }
        measure->ClearRebuildPending();
        measure->Rebuild(false);
    }
    if (renderGroups) {
        for (CMidiMeasure* measure : queued)
            measure->RenderGroups();
    }
    m_processing = false;
}
