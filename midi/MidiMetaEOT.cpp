/*
 * Implements the end marker of a track: destroying it clears the track's link to it, and writing
 * it gives a fixed three-byte event.
 */
#include "midi/MidiMetaEOT.h"

#include "midi/MidiByteBuffer.h"
#include "midi/MidiTrack.h"

CMidiMetaEOT::CMidiMetaEOT(std::int32_t id) : CMidiMetaEvent(id, kMetaEndOfTrack) {}

CMidiMetaEOT::~CMidiMetaEOT()
{
    if (m_ownerTrack)
        m_ownerTrack->ForgetEndOfTrack(this);
}

std::unique_ptr<CMidiTrackEvent> CMidiMetaEOT::Clone() const
{
    // The copy gets no owner track, so destroying it leaves the track's marker alone.
    auto copy = std::make_unique<CMidiMetaEOT>(GetId());
    copy->SetTimes(GetStart(), GetWrittenStart());
    return copy;
}

std::uint32_t CMidiMetaEOT::PackMessage(int /*index*/) const
{
    // Status in the low byte, type above it: 0x2FFF.
    return 0xFFu | std::uint32_t{kMetaEndOfTrack} << 8;
}

bool CMidiMetaEOT::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    return buffer.WriteByte(0xFF) && buffer.WriteByte(kMetaEndOfTrack) && buffer.WriteVarLen(0);
}
