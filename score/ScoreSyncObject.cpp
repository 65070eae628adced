#include "score/ScoreSyncObject.h"

#include "midi/MidiSyncObject.h"

CScoreSyncObject::~CScoreSyncObject()
{
    if (m_midiPartner && m_midiPartner->m_scorePartner == this)
        m_midiPartner->m_scorePartner = nullptr;
    m_midiPartner = nullptr;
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
