#pragma once

class CScoreSyncObject;

// The MIDI half of the twin link between a MIDI object and its score object: one pointer to the partner, which
// the link never owns. Destroying either side clears the partner's pointer back to it.
class CMidiSyncObject {
public:
    CMidiSyncObject() = default;
    CMidiSyncObject(const CMidiSyncObject&) = delete;
    CMidiSyncObject& operator=(const CMidiSyncObject&) = delete;
    virtual ~CMidiSyncObject();

    // Clears the partner's pointer back to this object and this object's pointer; answers the former partner.
    virtual CScoreSyncObject* Unlink();

    CScoreSyncObject* GetScorePartner() const { return m_scorePartner; }

protected:
    // Points this object at `score` (null: at nothing) without telling `score`; a former partner whose pointer
    // still designates this object loses that pointer, so that no score object is left pointing at a MIDI object
    // that no longer points back.
    void SetScorePartnerPointer(CScoreSyncObject* score);

private:
    friend class CScoreSyncObject;
    CScoreSyncObject* m_scorePartner = nullptr;  // not owned
};
