#pragma once

#include "midi/MidiMetaEvent.h"

// The end-of-track meta event (FF 2F 00). A track keeps one and holds it at the end of its events; the event
// tells the track when it is destroyed.
class CMidiMetaEOT : public CMidiMetaEvent {
public:
    explicit CMidiMetaEOT(std::int32_t id);
    ~CMidiMetaEOT() override;

    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool ReadData(std::int32_t /*length*/, CMidiByteBuffer& /*buffer*/) override { return true; }
    std::vector<std::uint8_t> GetDataBytes() const override { return {}; }

    // The track whose end marker this is; it forgets the event when the event goes.
    CMidiTrack* GetOwnerTrack() const { return m_ownerTrack; }
    void SetOwnerTrack(CMidiTrack* track) { m_ownerTrack = track; }

private:
    CMidiTrack* m_ownerTrack = nullptr;  // not owned
};
