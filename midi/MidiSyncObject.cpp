/*
 * Keeps the MIDI side of a two-way link consistent: when this object lets go of its partner, the
 * partner's pointer back to it is cleared as well.
 */
#include "midi/MidiSyncObject.h"

#include "score/ScoreSyncObject.h"

CMidiSyncObject::~CMidiSyncObject()
{
    if (m_scorePartner && m_scorePartner->m_midiPartner == this)
        m_scorePartner->m_midiPartner = nullptr;
    m_scorePartner = nullptr;
}

CScoreSyncObject* CMidiSyncObject::Unlink()
{
    CScoreSyncObject* former = m_scorePartner;
    if (former)
        former->m_midiPartner = nullptr;
    m_scorePartner = nullptr;
    return former;
}

void CMidiSyncObject::SetScorePartnerPointer(CScoreSyncObject* score)
{
    // Setting the same partner again leaves its back pointer alone.
    if (m_scorePartner && m_scorePartner != score && m_scorePartner->m_midiPartner == this)
        m_scorePartner->m_midiPartner = nullptr;
    m_scorePartner = score;
}
