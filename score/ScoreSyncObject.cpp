/*
 * Makes, clears and drops the twin link by writing the partner pointers of the two halves
 * directly.
 */
#include "score/ScoreSyncObject.h"

#include "midi/MidiSyncObject.h"
#include "midi/ScoreTwinDrop.h"

CScoreSyncObject::~CScoreSyncObject()
{
    DropMidiTwin();
}

void CScoreSyncObject::DropMidiTwin()
{
    CMidiSyncObject* twin = m_midiPartner;
    if (!twin)
        return;
    // A twin that names another score object by now only loses this side's pointer and is not
    // dropped.
    const bool mutual = twin->m_scorePartner == this;
    if (mutual)
        twin->m_scorePartner = nullptr;
    // Cleared before the drop, so that this object no longer leads to the twin while it is taken
    // down.
    m_midiPartner = nullptr;
    if (mutual)
        DropOrphanedMidiTwin(twin);
}

CMidiSyncObject* CScoreSyncObject::Unlink()
{
    CMidiSyncObject* former = m_midiPartner;
    if (former)
        former->m_scorePartner = nullptr;
    m_midiPartner = nullptr;
    return former;
}

void CScoreSyncObject::LinkMidiPartner(CMidiSyncObject* midi)
{
    while (m_midiPartner != midi) {
        if (m_midiPartner && midi)
            m_midiPartner->Unlink();
        if (m_midiPartner == midi)
            return;
        m_midiPartner = midi;
        if (!midi)
            return;
        if (midi->m_scorePartner == this)
            return;
        midi->m_scorePartner = this;
    }
}
