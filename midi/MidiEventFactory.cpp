/*
 * Maps a status, and for meta events a kind, to a new event object that belongs to no measure yet.
 * The first switch settles the channel and system statuses; only 0xFF goes on to the second, which
 * chooses by meta type. The insert functions also use it to test which class a status and kind
 * would give.
 */
#include "midi/MidiEventFactory.h"

#include "midi/MidiEvent.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"

std::unique_ptr<CMidiTrackEvent> NewMidiEvent(std::int32_t id, int status, int kind)
{
    switch (status) {
    case CMidiTrackEvent::kNoteOff:
    // Both statuses share one class, so the status is passed on to tell them apart.
    case CMidiTrackEvent::kNoteOn: return std::make_unique<CMidiNote>(id, status);
    case CMidiTrackEvent::kKeyPressure: return std::make_unique<CMidiKeyPressure>(id);
    case CMidiTrackEvent::kController: return std::make_unique<CMidiControlEvent>(id);
    case CMidiTrackEvent::kProgramChange: return std::make_unique<CMidiProgramChange>(id);
    case CMidiTrackEvent::kChannelPressure: return std::make_unique<CMidiChannelPressure>(id);
    case CMidiTrackEvent::kPitchBend: return std::make_unique<CMidiPitchBend>(id);
    case CMidiTrackEvent::kSysEx: return std::make_unique<CMidiSysExEvent>(id);
    case CMidiTrackEvent::kSysExContinuation: return std::make_unique<CMidiSysCommon>(id, kind);
    case CMidiTrackEvent::kMeta: break;
    default: return nullptr;
    }
    switch (kind) {
    // The second argument is the number of data bytes: two for a sequence number, one for the
    // prefixes below.
    case 0x00: return std::make_unique<CMidiMetaNumber>(id, 2, kind);
    case 0x01:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09: return std::make_unique<CMidiMetaText>(id, kind);
    case 0x02: return std::make_unique<CMidiCopyrightText>(id);
    case CMidiTrackEvent::kMetaTrackName: return std::make_unique<CMidiTrackNameText>(id);
    case 0x04: return std::make_unique<CMidiInstrumentNameText>(id);
    case 0x05: return std::make_unique<CMidiLyricText>(id);
    case 0x20:
    case 0x21: return std::make_unique<CMidiMetaNumber>(id, 1, kind);
    case CMidiTrackEvent::kMetaEndOfTrack: return std::make_unique<CMidiMetaEOT>(id);
    case CMidiTrackEvent::kMetaTempo: return std::make_unique<CMidiTempo>(id);
    case 0x54: return std::make_unique<CMidiMetaSMPTE>(id);
    case CMidiTrackEvent::kMetaTimeSignature: return std::make_unique<CMidiTimeSignature>(id);
    case CMidiTrackEvent::kMetaKeySignature: return std::make_unique<CMidiMetaKeySignature>(id);
    // Unlisted kinds become raw data, so a meta status never yields null. Kinds are not
    // range-checked here; InsertMetaData does that itself.
    default: return std::make_unique<CMidiMetaData>(id, kind);
    }
}
