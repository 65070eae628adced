/*
 * Implements the MIDI channel events: notes, pressures, pitch bend, controllers and program
 * changes, each of which can be packed into a short message, written to or read from a byte
 * buffer, and cloned. An event points to an instrument record that supplies its channel, port and
 * transposition. That pointer is counted on the record and, while the event stands in a track, on
 * the track too, so it is changed through SetInstrument or the helpers here and not by a bare
 * assignment. Reading takes the data bytes alone; the status has already decided which object
 * reads them. Notes can also be linked as pieces of a tie and in a performance chain, and an
 * instrument change follows both kinds of link.
 */
#include "midi/MidiEvent.h"

#include <algorithm>
#include <cstdio>

#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"

namespace {

int Clamp7(int value)
{
    return std::clamp(value, 0, 127);
}

// A key or velocity as a note keeps it.
std::uint8_t Byte7(int value)
{
    return static_cast<std::uint8_t>(Clamp7(value));
}

// The status byte lies lowest, then the two data bytes, each cut to 7 bits: 0x90, 60, 100 gives
// 0x643C90.
std::uint32_t Pack(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status & 0xFF) | static_cast<std::uint32_t>(data1 & 0x7F) << 8 |
           static_cast<std::uint32_t>(data2 & 0x7F) << 16;
}

bool WriteThree(CMidiByteBuffer& buffer, int status, int data1, int data2)
{
    return buffer.WriteByte(static_cast<std::uint32_t>(status)) && buffer.WriteByte(static_cast<std::uint32_t>(data1)) &&
           buffer.WriteByte(static_cast<std::uint32_t>(data2));
}

// On failure the output bytes are left untouched, so callers return before they change any field.
bool ReadData(CMidiByteBuffer& buffer, int count, std::uint8_t* bytes)
{
    const std::uint8_t* data = buffer.ReadInPlace(count);
    if (!data)
        return false;
    std::copy_n(data, count, bytes);
    return true;
}

// Moves one counted reference of a channel event between records, on the records and on the track.
void MoveRecordReference(CMidiTrackEvent& event, CMidiInstrument* from, CMidiInstrument* to, bool note)
{
    // Notes and other channel events have separate counters, and `note` picks which pair moves. An
    // event in no track counts on the record alone. Either record may be null, which makes this a
    // plain add or release.
    CMidiTrack* track = event.GetTrack();
    if (from) {
        from->ReleaseUse(note);
        if (track)
            note ? track->ReleaseNoteChannelRecordRef(from) : track->ReleaseChannelRecordRef(from);
    }
    if (to) {
        to->AddUse(note);
        if (track)
            note ? track->AddNoteChannelRecordRef(to) : track->AddChannelRecordRef(to);
    }
}

}  // namespace

std::string FormatPitchName(int key)
{
    key = Clamp7(key);
    // There is no black key between E and F, so steps from F upward move on by one. After that n /
    // 2 is the letter and an odd n means a sharp: key 61 gives "C#-5", and key 65 has n = 5,
    // raised to 6, which gives "F-5".
    int n = key % 12;
    if (n >= 5)
        ++n;
    char text[16];
    std::snprintf(text, sizeof text, "%c%s-%d", "CDEFGAB"[n / 2], n % 2 ? "#" : "", key / 12);
    return text;
}

// ---- Channel events ----

CMidiEvent::CMidiEvent(std::int32_t id, std::int32_t status) : CMidiTrackEvent(id)
{
    SetStatusKind(status);
}

CMidiEvent::~CMidiEvent()
{
    // Leave the measure while the record is still known, so that the track's counts stay right.
    if (CMidiMeasure* measure = GetMeasure())
        Detach(measure, false);
    MoveRecordReference(*this, m_instrument, nullptr, false);
}

void CMidiEvent::MoveReference(CMidiInstrument* from, CMidiInstrument* to, bool note)
{
    MoveRecordReference(*this, from, to, note);
}

void CMidiEvent::SetInstrument(CMidiInstrument* instrument)
{
    if (instrument == m_instrument)
        return;
    // The new pointer is stored before the counts move, and the old one is kept aside so that its
    // reference can still be released.
    CMidiInstrument* old = m_instrument;
    m_instrument = instrument;
    MoveReference(old, instrument, false);
}

int CMidiEvent::GetChannel() const
{
    return m_instrument ? m_instrument->GetChannel() : -1;
}

// Without an instrument the message falls back to channel 0, so that a valid status byte can still
// be written, while GetChannel reports -1 for the same case.
int CMidiEvent::StatusByte(int status) const
{
    return (status & 0xF0) | (m_instrument ? m_instrument->GetChannel() : 0);
}

int CMidiEvent::Transposition() const
{
    return m_instrument ? m_instrument->GetTransposition() : 0;
}

// The channel fills the low four bits and the port the top byte: kind 0xB0 on channel 3 and port 1
// gives 0x010000B3.
std::uint32_t CMidiEvent::GetStatus(int /*index*/) const
{
    std::uint32_t status = static_cast<std::uint32_t>(GetStatusKind());
    if (m_instrument)
        status |= static_cast<std::uint32_t>(m_instrument->GetChannel()) |
                  static_cast<std::uint32_t>(m_instrument->GetPort() & 0xFF) << 24;
    return status;
}

bool CMidiEvent::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    // Messages are numbered from 1. The time before the first one is the caller's to write; each
    // further message needs its own delta time, which is 0 because it sounds at the same moment.
    for (int i = 1; i <= MessageCount(); ++i) {
        if (i > 1 && !buffer.WriteVarLen(0))
            return false;
        const std::uint32_t message = PackMessage(i);
        if (!WriteThree(buffer, static_cast<int>(message & 0xFF), static_cast<int>(message >> 8 & 0xFF),
                        static_cast<int>(message >> 16 & 0xFF)))
            return false;
    }
    return true;
}

// ---- Notes ----

CMidiNote::CMidiNote(std::int32_t id, std::int32_t status) : CMidiDurationEvent(id, kNoteOff)
{
    SetStatusKind(status);
}

// Takes over the pitch, velocities, voice and times but no instrument, and passes 0 as the second
// length. Clone, in contrast, keeps the instrument and both lengths.
CMidiNote::CMidiNote(std::int32_t id, const CMidiNote& source) : CMidiDurationEvent(id, source.GetEndStatus())
{
    SetStatusKind(source.GetStatusKind());
    m_pitch = source.m_pitch;
    m_velocity = source.m_velocity;
    m_writtenVelocity = source.m_writtenVelocity;
    m_offVelocity = source.m_offVelocity;
    m_writtenOffVelocity = source.m_writtenOffVelocity;
    m_voice = source.m_voice;
    SetTimes(source.GetStart(), source.GetWrittenStart());
    SetLengths(source.GetLength(), 0);
}

// Played and written values start out equal, and the release velocity is the same as the attack
// velocity. The note has no instrument until SetInstrument is called.
CMidiNote::CMidiNote(std::int32_t id, int pitch, int velocity, std::int32_t start, std::int32_t length)
    : CMidiDurationEvent(id, kNoteOff)
{
    SetStatusKind(kNoteOn);
    SetPitch(pitch);
    SetVelocities(velocity, velocity, false);
    SetOffVelocities(velocity, velocity, false);
    SetTimes(start, start);
    SetLengths(length, length);
}

// Builds a note whose length is not known yet: the end event is deferred, and the lengths and
// release velocities are not set here. The times go straight into the fields because the note is
// in no measure.
CMidiNote::CMidiNote(std::int32_t id, CMidiInstrument* instrument, int key, int velocity, std::int32_t start)
    : CMidiDurationEvent(id, kNoteOff)
{
    SetStatusKind(kNoteOn);
    SetStartField(start);
    SetWrittenStartField(start);
    m_pitch = Byte7(key);
    m_velocity = Byte7(velocity);
    m_writtenVelocity = m_velocity;
    TakeUnplacedInstrument(instrument);
    DeferEndEvent();
}

CMidiNote::~CMidiNote()
{
    // Both neighbours must drop their pointers to this note before it is gone. It then leaves its
    // measure while the instrument is still known, as in ~CMidiEvent, and gives back its count as
    // a note.
    LeavePerformanceChain();
    if (CMidiMeasure* measure = GetMeasure())
        Detach(measure, false);
    MoveRecordReference(*this, m_instrument, nullptr, true);
    m_instrument = nullptr;
}

template <typename Fn> void CMidiNote::ForEachLinked(Fn fn)
{
    // Backwards (previous piece, else performance previous), then forwards, this note included once.
    CMidiNote* first = this;
    // Tie pieces take precedence over performance links on the way back and on the way forward.
    // The comparison with `this` stops a closed ring here, and the one with `first` stops it in
    // the loop below.
    for (;;) {
        auto* previous = static_cast<CMidiNote*>(first->GetPreviousPiece());
        CMidiNote* next = previous ? previous : first->m_performancePrevious;
        if (!next || next == this)
            break;
        first = next;
    }
    for (CMidiNote* note = first; note;) {
        fn(*note);
        // The next link is read after `fn` has run, so `fn` must neither unlink nor delete the
        // note it is given.
        auto* following = static_cast<CMidiNote*>(note->GetNextPiece());
        note = following ? following : note->m_performanceNext;
        if (note == first)
            break;
    }
}

void CMidiNote::SetInstrument(CMidiInstrument* instrument)
{
    // Notes that already have the instrument are skipped, so that no count is moved twice.
    const auto take = [instrument](CMidiNote& note) {
        if (note.m_instrument == instrument)
            return;
        CMidiInstrument* old = note.m_instrument;
        note.m_instrument = instrument;
        MoveRecordReference(note, old, instrument, true);
    };
    // One link of either kind is enough to make the whole connected set change instrument
    // together, whichever of its notes the call was made on.
    if (GetPreviousPiece() || GetNextPiece() || m_performancePrevious || m_performanceNext) {
        ForEachLinked(take);
    } else if (!IsPlaced() && instrument != m_instrument) {
        // A new note of no measure and no links (each note a file reads) counts on the records alone.
        if (m_instrument)
            m_instrument->ReleaseUse(true);
        TakeUnplacedInstrument(instrument);
    } else {
        take(*this);
    }
}

int CMidiNote::GetChannel() const
{
    return m_instrument ? m_instrument->GetChannel() : -1;
}

bool CMidiNote::Read(CMidiByteBuffer& buffer)
{
    const std::uint8_t* bytes = buffer.ReadInPlace(2);
    if (!bytes)
        return false;
    SetMessageData(bytes[0], bytes[1]);
    return true;
}

// In MIDI a note-on with velocity 0 means a release. Key 60 with velocity 0 therefore turns the
// object into a note-off with velocity 64, the standard's value for a release without a velocity
// of its own.
void CMidiNote::SetMessageData(int key, int velocity)
{
    SetPitch(key);
    velocity = Clamp7(velocity);
    if (GetStatusKind() == kNoteOn && velocity == 0) {
        SetStatusKind(kNoteOff);
        SetVelocities(64, 64, false);
    } else {
        SetVelocities(velocity, velocity, false);
    }
}

// The note must be in no track, since no track count is touched, and a previous instrument must
// have been released by the caller, since the pointer is simply overwritten.
void CMidiNote::TakeUnplacedInstrument(CMidiInstrument* instrument)
{
    m_instrument = instrument;
    if (instrument)
        instrument->AddUse(true);
}

// The copy carries the same id as this note.
std::unique_ptr<CMidiTrackEvent> CMidiNote::Clone() const
{
    // What CopyFrom and SetLengths come to for a new note (no measure, no end marker, no links): the fields are
    // copied and the note counts on its record. A tie chain laid out across measures makes a piece this way.
    auto copy = std::make_unique<CMidiNote>(GetId(), kNoteOn);
    copy->m_pitch = m_pitch;
    copy->m_velocity = m_velocity;
    copy->m_writtenVelocity = m_writtenVelocity;
    copy->m_offVelocity = m_offVelocity;
    copy->m_writtenOffVelocity = m_writtenOffVelocity;
    copy->m_voice = m_voice;
    copy->SetStartField(GetStart());
    copy->SetWrittenStartField(GetWrittenStart());
    copy->SetLengthFields(GetLength(), GetWrittenLength());
    copy->TakeUnplacedInstrument(m_instrument);
    return copy;
}

std::uint32_t CMidiNote::GetStatus(int index) const
{
    std::uint32_t status = static_cast<std::uint32_t>(GetStatusKind());
    if (m_instrument)
        status |= static_cast<std::uint32_t>(m_instrument->GetChannel()) |
                  static_cast<std::uint32_t>(m_instrument->GetPort() & 0xFF) << 24;
    // Index 0 or below asks for the status of the release. Clearing bit 0x10 and setting 0x80
    // turns 0x93 into 0x83, with channel and port kept.
    if (index <= 0)
        status = (status & ~0x10u) | 0x80u;
    return status;
}

// The pitch goes in as stored; the instrument's transposition is applied by Write and WriteEnd
// instead.
std::uint32_t CMidiNote::PackMessage(int index) const
{
    const int channel = m_instrument ? m_instrument->GetChannel() : 0;
    if (index <= 0)
        return Pack(kNoteOff | channel, m_pitch, m_offVelocity);
    return Pack(kNoteOn | channel, m_pitch, m_velocity);
}

std::string CMidiNote::GetDescription() const
{
    return FormatPitchName(m_pitch);
}

bool CMidiNote::Write(CMidiByteBuffer& buffer, int variant) const
{
    const int channel = m_instrument ? m_instrument->GetChannel() : 0;
    // The key is held in range after transposing: pitch 125 raised by 12 is written as 127.
    // WriteEnd has to compute the key in the same way, or the note-off would not match its
    // note-on.
    const int key = Clamp7(m_pitch + (m_instrument ? m_instrument->GetTransposition() : 0));
    return WriteThree(buffer, kNoteOn | channel, key, variant == 1 ? m_writtenVelocity : m_velocity);
}

bool CMidiNote::WriteEnd(CMidiByteBuffer& buffer, int variant) const
{
    // The note-off carries the note's own release velocity, so that it survives a round trip through a file.
    const int channel = m_instrument ? m_instrument->GetChannel() : 0;
    const int key = Clamp7(m_pitch + (m_instrument ? m_instrument->GetTransposition() : 0));
    return WriteThree(buffer, kNoteOff | channel, key, variant == 1 ? m_writtenOffVelocity : m_offVelocity);
}

bool CMidiNote::IsWritten(int variant) const
{
    const CMidiMeasure* measure = GetMeasure();
    // A note of length 0 that starts exactly at the end of its measure, such as tick 1920 of 1920,
    // is not written. Zero-length notes elsewhere are, and so are those in no measure.
    const bool sounding = GetLength() != 0 || !measure || GetStart() != measure->GetLengthTicks();
    if (variant == 0)
        return sounding;
    // Variants other than 0 also leave out the notes that a group owns.
    return sounding && GetOwnerGroup() == nullptr;
}

void CMidiNote::SetPitch(int key)
{
    m_pitch = Byte7(key);
}

void CMidiNote::SetPlayedVelocity(int v, bool chain)
{
    // The chain flag is not passed on, because SetVelocities would spread the written velocity as
    // well. The loop copies the played one alone, so each tied piece keeps its own written
    // velocity.
    SetVelocities(v, m_writtenVelocity, false);
    if (chain)
        for (CMidiDurationEvent* piece = GetFirstPiece(); piece; piece = piece->GetNextPiece())
            static_cast<CMidiNote*>(piece)->m_velocity = m_velocity;
}

void CMidiNote::SetWrittenVelocity(int v, bool chain)
{
    m_writtenVelocity = Byte7(v);
    if (chain)
        for (CMidiDurationEvent* piece = GetFirstPiece(); piece; piece = piece->GetNextPiece())
            static_cast<CMidiNote*>(piece)->m_writtenVelocity = m_writtenVelocity;
}

void CMidiNote::SetVelocities(int played, int written, bool chain)
{
    m_velocity = Byte7(played);
    m_writtenVelocity = Byte7(written);
    // The walk starts at the first piece and not at this note, so that earlier pieces of the tie
    // are reached too.
    if (chain)
        for (CMidiDurationEvent* piece = GetFirstPiece(); piece; piece = piece->GetNextPiece()) {
            static_cast<CMidiNote*>(piece)->m_velocity = m_velocity;
            static_cast<CMidiNote*>(piece)->m_writtenVelocity = m_writtenVelocity;
        }
}

void CMidiNote::SetOffVelocity(int v, bool chain)
{
    // The other value is passed through unchanged for this note, but with `chain` it is spread to
    // all tied pieces along with the new one.
    SetOffVelocities(v, m_writtenOffVelocity, chain);
}

void CMidiNote::SetWrittenOffVelocity(int v, bool chain)
{
    SetOffVelocities(m_offVelocity, v, chain);
}

void CMidiNote::SetOffVelocities(int played, int written, bool chain)
{
    m_offVelocity = Byte7(played);
    m_writtenOffVelocity = Byte7(written);
    if (chain)
        for (CMidiDurationEvent* piece = GetFirstPiece(); piece; piece = piece->GetNextPiece()) {
            static_cast<CMidiNote*>(piece)->m_offVelocity = m_offVelocity;
            static_cast<CMidiNote*>(piece)->m_writtenOffVelocity = m_writtenOffVelocity;
        }
}

void CMidiNote::CopyFrom(const CMidiNote& note)
{
    m_pitch = Byte7(note.m_pitch);
    m_velocity = Byte7(note.m_velocity);
    m_writtenVelocity = Byte7(note.m_writtenVelocity);
    m_offVelocity = Byte7(note.m_offVelocity);
    m_writtenOffVelocity = Byte7(note.m_writtenOffVelocity);
    SetTimes(note.GetStart(), note.GetWrittenStart());
    SetLength(note.GetLength());
    m_voice = note.m_voice;
    // The performance links go before the instrument is set, since SetInstrument would otherwise
    // change the instrument of the old performance neighbours as well. Tied pieces stay linked and
    // do follow.
    LeavePerformanceChain();
    SetInstrument(note.m_instrument);
}

CMidiNote* CMidiNote::GetFirstTiedNote()
{
    return static_cast<CMidiNote*>(GetFirstPiece());
}

CMidiNote* CMidiNote::GetLastTiedNote()
{
    return static_cast<CMidiNote*>(GetLastPiece());
}

// A tied note stops sounding where its last piece ends, so that piece's end event stands for the
// whole chain.
CMidiDurationEndEvent* CMidiNote::GetChainEndEvent()
{
    return GetLastPiece()->GetEndEvent();
}

void CMidiNote::SetPerformanceNext(CMidiNote* note)
{
    if (m_performanceNext == note)
        return;
    // Both old partners are released first, so that every link stays mutual. With A→B and C→D,
    // linking A to D leaves B without a previous note and C without a next one.
    if (m_performanceNext)
        m_performanceNext->m_performancePrevious = nullptr;
    if (note && note->m_performancePrevious)
        note->m_performancePrevious->m_performanceNext = nullptr;
    m_performanceNext = note;
    if (note)
        note->m_performancePrevious = this;
}

void CMidiNote::SetPerformancePrevious(CMidiNote* note)
{
    if (m_performancePrevious == note)
        return;
    // SetPerformanceNext(nullptr) on the old neighbour clears both ends of that link, this note's
    // pointer included.
    if (m_performancePrevious)
        m_performancePrevious->SetPerformanceNext(nullptr);
    if (note)
        note->SetPerformanceNext(this);
}

// The two neighbours are not joined to each other: when B leaves A→B→C, A and C end up unlinked.
void CMidiNote::LeavePerformanceChain()
{
    if (m_performancePrevious)
        m_performancePrevious->m_performanceNext = nullptr;
    if (m_performanceNext)
        m_performanceNext->m_performancePrevious = nullptr;
    m_performancePrevious = nullptr;
    m_performanceNext = nullptr;
}

// ---- Pressure ----

CMidiChannelPressure::CMidiChannelPressure(std::int32_t id, std::int32_t status) : CMidiEvent(id, status) {}

std::unique_ptr<CMidiTrackEvent> CMidiChannelPressure::Clone() const
{
    auto copy = std::make_unique<CMidiChannelPressure>(GetId());
    copy->SetTimes(GetStart(), GetWrittenStart());
    // The clone goes through SetInstrument so that it counts on the record as a user in its own
    // right.
    copy->SetInstrument(GetInstrument());
    copy->m_pressure = m_pressure;
    return copy;
}

std::uint32_t CMidiChannelPressure::PackMessage(int /*index*/) const
{
    return Pack(StatusByte(kChannelPressure), m_pressure, 0);
}

// This message has a single data byte, so the three-byte form of CMidiEvent::Write cannot be used.
bool CMidiChannelPressure::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    return buffer.WriteByte(static_cast<std::uint32_t>(StatusByte(kChannelPressure))) &&
           buffer.WriteByte(static_cast<std::uint32_t>(m_pressure & 0x7F));
}

bool CMidiChannelPressure::Read(CMidiByteBuffer& buffer)
{
    std::uint8_t byte = 0;
    if (!ReadData(buffer, 1, &byte))
        return false;
    m_pressure = byte & 0x7F;
    return true;
}

bool CMidiChannelPressure::SetValue(int value)
{
    m_pressure = value;
    return true;
}

CMidiKeyPressure::CMidiKeyPressure(std::int32_t id) : CMidiChannelPressure(id, kKeyPressure) {}

std::unique_ptr<CMidiTrackEvent> CMidiKeyPressure::Clone() const
{
    auto copy = std::make_unique<CMidiKeyPressure>(GetId());
    copy->SetTimes(GetStart(), GetWrittenStart());
    copy->SetInstrument(GetInstrument());
    copy->m_pressure = m_pressure;
    copy->SetKey(m_key);
    return copy;
}

std::uint32_t CMidiKeyPressure::PackMessage(int /*index*/) const
{
    return Pack(StatusByte(kKeyPressure), m_key, m_pressure);
}

bool CMidiKeyPressure::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    // The key is transposed and clamped just as CMidiNote::Write does it, so that the pressure
    // reaches the key its note was written with.
    return WriteThree(buffer, StatusByte(kKeyPressure), Clamp7(m_key + Transposition()), m_pressure & 0x7F);
}

bool CMidiKeyPressure::Read(CMidiByteBuffer& buffer)
{
    std::uint8_t bytes[2];
    if (!ReadData(buffer, 2, bytes))
        return false;
    SetKey(bytes[0]);
    m_pressure = bytes[1] & 0x7F;
    return true;
}

void CMidiKeyPressure::SetKey(int key)
{
    m_key = Clamp7(key);
}

// ---- Pitch bend ----

CMidiPitchBend::CMidiPitchBend(std::int32_t id) : CMidiEvent(id, kPitchBend) {}

std::unique_ptr<CMidiTrackEvent> CMidiPitchBend::Clone() const
{
    auto copy = std::make_unique<CMidiPitchBend>(GetId());
    copy->SetTimes(GetStart(), GetWrittenStart());
    copy->SetInstrument(GetInstrument());
    copy->m_bend = m_bend;
    return copy;
}

std::uint32_t CMidiPitchBend::PackMessage(int /*index*/) const
{
    // The bend is stored around 0 but sent as 14 bits around 8192, low seven bits first: a bend of
    // 0 becomes the data bytes 0 and 64.
    const int raw = m_bend + 8192;
    return Pack(StatusByte(kPitchBend), raw & 0x7F, raw >> 7 & 0x7F);
}

bool CMidiPitchBend::Read(CMidiByteBuffer& buffer)
{
    std::uint8_t bytes[2];
    if (!ReadData(buffer, 2, bytes))
        return false;
    // The reverse of PackMessage: bytes 0 and 64 give 0, and 127 and 127 give 8191, the upper
    // limit.
    m_bend = (bytes[1] & 0x7F) * 128 + (bytes[0] & 0x7F) - 8192;
    return true;
}

bool CMidiPitchBend::SetValue(int value)
{
    m_bend = std::clamp(value, -8192, 8191);
    return true;
}

// ---- Controllers ----

CMidiControlEvent::CMidiControlEvent(std::int32_t id) : CMidiEvent(id, kController) {}

std::unique_ptr<CMidiTrackEvent> CMidiControlEvent::Clone() const
{
    auto copy = std::make_unique<CMidiControlEvent>(GetId());
    copy->SetTimes(GetStart(), GetWrittenStart());
    copy->SetInstrument(GetInstrument());
    copy->m_controller = m_controller;
    copy->SetControllerValue(m_value);
    return copy;
}

std::uint32_t CMidiControlEvent::PackMessage(int index) const
{
    if (index < 0)
        return 0;
    const int status = StatusByte(kController);
    // A coarse controller has a 14-bit value sent in two halves, the fine one under the controller
    // number plus 32. If controller 7 is coarse and holds 12870, the first message carries 100 and
    // the second carries 70 on controller 39.
    if (index >= 2 && IsCoarse())
        return Pack(status, m_controller + 32, m_value & 0x7F);
    return Pack(status, m_controller, IsCoarse() ? m_value >> 7 & 0x7F : m_value & 0x7F);
}

bool CMidiControlEvent::Write(CMidiByteBuffer& buffer, int variant) const
{
    if (!CMidiEvent::Write(buffer, variant))
        return false;
    // The fine half is left out when it is 0. Otherwise it follows as an event of its own and
    // needs a delta time of 0 in front.
    if (!IsCoarse() || (m_value & 0x7F) == 0)
        return true;
    const std::uint32_t fine = PackMessage(2);
    return buffer.WriteVarLen(0) && WriteThree(buffer, static_cast<int>(fine & 0xFF), static_cast<int>(fine >> 8 & 0xFF),
                                               static_cast<int>(fine >> 16 & 0xFF));
}

bool CMidiControlEvent::Read(CMidiByteBuffer& buffer)
{
    std::uint8_t bytes[2];
    if (!ReadData(buffer, 2, bytes))
        return false;
    // The controller number is stored first, because it determines whether the value is coarse. A
    // coarse 100 is kept as 12800, with the fine half at 0 until something sets it.
    m_controller = bytes[0];
    m_value = IsCoarse() ? (bytes[1] & 0x7F) * 128 : bytes[1] & 0x7F;
    return true;
}

// The generic value of a controller event is its controller number; the controller's value is set
// with SetControllerValue.
bool CMidiControlEvent::SetValue(int value)
{
    m_controller = value;
    return true;
}

void CMidiControlEvent::SetControllerValue(int value)
{
    // Values beyond the range wrap and are not clamped: 128 on a controller that is not coarse
    // becomes 0.
    m_value = IsCoarse() ? value & 0x3FFF : value & 0x7F;
}

void CMidiControlEvent::SetLowValueFromMsb(int value)
{
    m_value = IsCoarse() ? (value & 0x7F) * 128 : 0;
}

void CMidiControlEvent::SetFineValue(int value)
{
    // The mask 0x3F80 keeps the upper seven bits, so a coarse 12870 with a fine value of 5 becomes
    // 12805.
    m_value = IsCoarse() ? (m_value & 0x3F80) | (value & 0x7F) : value & 0x7F;
}

// ---- Program changes ----

CMidiProgramChange::CMidiProgramChange(std::int32_t id) : CMidiEvent(id, kProgramChange) {}

std::unique_ptr<CMidiTrackEvent> CMidiProgramChange::Clone() const
{
    auto copy = std::make_unique<CMidiProgramChange>(GetId());
    copy->SetTimes(GetStart(), GetWrittenStart());
    copy->SetInstrument(GetInstrument());
    // The copy stores the program in force, which for a following event is the instrument's and
    // not the event's own byte. The follow flag itself is not copied.
    copy->m_program = static_cast<std::uint8_t>(GetProgram());
    return copy;
}

int CMidiProgramChange::GetProgram() const
{
    if (m_follow)
        return GetInstrument() ? GetInstrument()->GetProgram() : 0;
    return m_program;
}

void CMidiProgramChange::SetProgram(int program)
{
    m_program = static_cast<std::uint8_t>(program);
    // A following event passes the change on to the instrument record, so it also shows in other
    // following events that use the same record.
    if (m_follow && GetInstrument())
        GetInstrument()->SetProgram(program);
}

int CMidiProgramChange::GetChannel() const
{
    const CMidiInstrument* instrument = GetInstrument();
    if (!instrument)
        return -1;
    // An instrument voice of 0 or more takes the place of the channel in this answer. The status
    // byte of the written message still uses the instrument's channel.
    return instrument->GetVoice() >= 0 ? instrument->GetVoice() : instrument->GetChannel();
}

std::uint32_t CMidiProgramChange::PackMessage(int /*index*/) const
{
    return Pack(StatusByte(kProgramChange), GetProgram(), 0);
}

bool CMidiProgramChange::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    return buffer.WriteByte(static_cast<std::uint32_t>(StatusByte(kProgramChange))) &&
           buffer.WriteByte(static_cast<std::uint32_t>(GetProgram() & 0x7F));
}

bool CMidiProgramChange::Read(CMidiByteBuffer& buffer)
{
    std::uint8_t byte = 0;
    if (!ReadData(buffer, 1, &byte))
        return false;
    // Just the event's own byte is set. While the event follows its instrument, GetProgram goes on
    // answering the instrument's program.
    m_program = byte & 0x7F;
    return true;
}
