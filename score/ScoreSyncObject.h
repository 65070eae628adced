#pragma once

class CMidiSyncObject;

// The score half of the twin link between a score object and its MIDI twin: one pointer to the partner, which
// the link never owns. Destroying either side clears the partner's pointer back to it.
class CScoreSyncObject {
public:
    CScoreSyncObject() = default;
    CScoreSyncObject(const CScoreSyncObject&) = delete;
    CScoreSyncObject& operator=(const CScoreSyncObject&) = delete;
    virtual ~CScoreSyncObject();

    // Clears the partner's pointer back to this object and this object's pointer; answers the former partner.
    virtual CMidiSyncObject* Unlink();

    // Makes `midi` the twin of this object, unlinking a previous partner; null clears only this side.
    void LinkMidiPartner(CMidiSyncObject* midi);
    CMidiSyncObject* GetMidiPartner() const { return m_midiPartner; }

private:
    friend class CMidiSyncObject;
    CMidiSyncObject* m_midiPartner = nullptr;  // not owned
};
