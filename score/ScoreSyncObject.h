#pragma once

class CMidiSyncObject;
class CScoreObject;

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
    // The object as an object of the score tree (every score half of a twin link is one); as dynamic_cast answers,
    // at the cost of one virtual call: every rebuild of a MIDI measure asks it of each event's partner.
    virtual CScoreObject* AsScoreObject() { return nullptr; }

    // Makes `midi` the twin of this object, unlinking a previous partner; null clears only this side.
    void LinkMidiPartner(CMidiSyncObject* midi);
    CMidiSyncObject* GetMidiPartner() const { return m_midiPartner; }
    // Unlinks the MIDI twin and lets the MIDI model drop it (a part, system, track, measure or placed event goes
    // with its score object). Runs when the object is destroyed; owners whose twins use what they own call it
    // earlier in their destructors.
    void DropMidiTwin();

private:
    friend class CMidiSyncObject;
    CMidiSyncObject* m_midiPartner = nullptr;  // not owned
};
