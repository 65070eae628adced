// Channel, meta and system events: message bytes written, packed and read; notes with tie chains; instruments
// counted, solo and mute; automatic program changes of a staff-linked track.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MidiFixture.h"
#include "midi/ControllerNames.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "score/ScoreSyncObject.h"

using namespace miditest;

namespace {

// Checks events on two levels. Single events are read from byte buffers or set directly, then
// written or packed and compared with the expected bytes; there a test-owned instrument list
// supplies channel and transposition. Other tests add events to the measures of a document, where
// ties, use counts and automatic program changes come into play. Events made with new are handed
// to a measure, which owns them from then on. Bytes turns a buffer into integers so that expected
// values can be written as plain numbers and failures print readably.
std::vector<int> Bytes(const CMidiByteBuffer& buffer)
{
    return {buffer.GetData(), buffer.GetData() + buffer.GetSize()};
}

// The variant selects which of a note's velocities is written; 0 is the sounding one. A failed
// write is reported without ending the test, because fatal checks cannot be used in a function
// that returns a value.
std::vector<int> Written(const CMidiTrackEvent& event, int variant = 0)
{
    CMidiByteBuffer buffer;
    EXPECT_TRUE(event.Write(buffer, variant));
    return Bytes(buffer);
}

// The note-off is written by the note itself through WriteEnd, so no separate end event is needed
// to check its bytes.
std::vector<int> WrittenEnd(const CMidiDurationEvent& event, int variant = 0)
{
    CMidiByteBuffer buffer;
    EXPECT_TRUE(event.WriteEnd(buffer, variant));
    return Bytes(buffer);
}

// A buffer holding the given bytes with the cursor at the start.
struct CBytes {
    explicit CBytes(std::vector<std::uint8_t> bytes) : data(std::move(bytes)), buffer(static_cast<int>(data.size()), data.data()) {}
    // Must stay declared before the buffer: members are initialised in this order, and the buffer
    // is built from the size and address of this vector.
    std::vector<std::uint8_t> data;
    CMidiByteBuffer buffer;
};

// Reads a meta or system event of a status and kind from its data bytes, then writes it again.
std::vector<int> RoundTrip(int status, int kind, const std::vector<std::uint8_t>& data)
{
    std::unique_ptr<CMidiTrackEvent> event = NewMidiEvent(1, status, kind);
    EXPECT_NE(event, nullptr);
    CBytes in(data);
    // Stays false when the event is neither a meta nor a system event, so such a case is reported
    // instead of being written unread.
    bool read = false;
    if (auto* meta = dynamic_cast<CMidiMetaEvent*>(event.get()))
        read = meta->ReadData(static_cast<int>(data.size()), in.buffer);
    else if (auto* sys = dynamic_cast<CMidiSysExEvent*>(event.get()))
        read = sys->ReadData(static_cast<int>(data.size()), in.buffer);
    EXPECT_TRUE(read);
    return Written(*event);
}

// A score partner without content. Linking one makes the track count as staff-linked, which
// switches the automatic program changes on.
class CStaffTwin : public CScoreSyncObject {};

}  // namespace

TEST(MidiNote, WrittenWithTranspositionAndPackedWithout)
{
    // The list is declared before the notes and thus destroyed after them. That order matters,
    // because an event lowers the use count of its instrument when it goes.
    CMidiInstrumentList list;
    CMidiInstrument* up = list.CreateInstrument();
    up->SetChannel(3);
    up->SetTransposition(5);
    CMidiNote note(1, 125, 90, 0, 10);
    note.SetInstrument(up);
    // Writing adds the transposition and clamps: 125 + 5 is 130 and becomes 127. The status 0x93
    // carries channel 3.
    EXPECT_EQ(Written(note), (std::vector<int>{0x93, 127, 90}));
    // The packed form has the status in the lowest byte, then the key, then the velocity. The key
    // is the untransposed 125.
    EXPECT_EQ(note.PackMessage(1), 0x93u | 125u << 8 | 90u << 16);

    CMidiInstrument* down = list.CreateInstrument();
    down->SetTransposition(-5);
    CMidiNote low(2, 2, 40, 0, 10);
    low.SetInstrument(down);
    // The other end of the range: 2 - 5 is -3 and is written as 0, while the packed key is still
    // 2.
    EXPECT_EQ(Written(low), (std::vector<int>{0x90, 0, 40}));
    EXPECT_EQ(low.PackMessage(1) >> 8 & 0x7F, 2u);
}

TEST(MidiNote, NoteOffCarriesTheReleaseVelocityOfTheVariant)
{
    CMidiNote note(1, 60, 100, 0, 10);
    // The two release velocities belong to variants 0 and 1, matching the pair of sounding
    // velocity 100 and written velocity 70.
    note.SetOffVelocities(33, 44, false);
    note.SetWrittenVelocity(70, false);
    EXPECT_EQ(WrittenEnd(note, 0), (std::vector<int>{0x80, 60, 33}));
    EXPECT_EQ(WrittenEnd(note, 1), (std::vector<int>{0x80, 60, 44}));
    EXPECT_EQ(Written(note, 1), (std::vector<int>{0x90, 60, 70}));
    // An argument of -1 packs the note-off where 1 packs the note-on. It uses the release velocity
    // of variant 0.
    EXPECT_EQ(note.PackMessage(-1), 0x80u | 60u << 8 | 33u << 16);
    EXPECT_EQ(note.GetStatus(0), 0x80u);
}

TEST(MidiNote, ReadingAndClamping)
{
    struct Case {
        int status;
        std::vector<std::uint8_t> data;
        int expectStatus, key, velocity;
    };
    // The second row is the special one: a note-on with velocity 0 counts as a note-off, and since
    // it carries no release velocity it gets 64. The other two keep what was read.
    for (const Case& c : std::vector<Case>{{0x90, {60, 100}, 0x90, 60, 100},
                                           {0x90, {61, 0}, 0x80, 61, 64},
                                           {0x80, {62, 20}, 0x80, 62, 20}}) {
        CMidiNote note(1, c.status);
        CBytes in(c.data);
        ASSERT_TRUE(note.Read(in.buffer));
        EXPECT_EQ(note.GetStatusKind(), c.expectStatus);
        EXPECT_EQ(note.GetPitch(), c.key);
        EXPECT_EQ(note.GetVelocity(), c.velocity);
        EXPECT_EQ(note.GetWrittenVelocity(), c.velocity);
    }
    CMidiNote shortNote(1, 0x90);
    CBytes one({60});
    EXPECT_FALSE(shortNote.Read(one.buffer)) << "a note needs two data bytes";

    CMidiNote note(1, 0, 0, 0, 0);
    // Out-of-range values are clamped separately: 200 becomes 127 for the sounding velocity and -4
    // becomes 0 for the written one.
    note.SetVelocities(200, -4, false);
    note.SetPitch(-3);
    EXPECT_EQ(note.GetVelocity(), 127);
    EXPECT_EQ(note.GetWrittenVelocity(), 0);
    EXPECT_EQ(note.GetPitch(), 0);
    // The number after the hyphen is the key divided by 12 and the letter comes from the
    // remainder: 60 is 5 * 12 + 0, so C-5, and 127 is 10 * 12 + 7, so G-10. The hyphen is no minus
    // sign.
    EXPECT_EQ(FormatPitchName(60), "C-5");
    EXPECT_EQ(FormatPitchName(61), "C#-5");
    EXPECT_EQ(FormatPitchName(0), "C-0");
    EXPECT_EQ(FormatPitchName(127), "G-10");
}

TEST(MidiNote, ATieChainHasOneNoteOffAtItsEnd)
{
    CTrackDoc f(1, 4);
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 400, 10);
    f.M(0)->AddEvent(note);
    ASSERT_TRUE(f.track->SetNoteLength(note, 480 * 2));  // from 400 over two barlines
    ASSERT_NE(note->GetNextPiece(), nullptr);
    ASSERT_NE(note->GetNextPiece()->GetNextPiece(), nullptr);
    // End events are counted over the whole track, since one left behind at a barline would cut
    // the held note short.
    int ends = 0;
    for (int m = 0; m < 4; ++m)
        for (const CMidiTrackEvent* event : f.M(m)->GetEvents())
            ends += dynamic_cast<const CMidiDurationEndEvent*>(event) ? 1 : 0;
    EXPECT_EQ(ends, 1);
    // The chain ends at 400 + 960 = 1360 ticks, which is 400 ticks into measure 2 when measures
    // last 480.
    EXPECT_EQ(note->GetChainEndEvent()->GetMeasure(), f.M(2));
    EXPECT_EQ(note->GetTiedChainDuration(0), 960);

    // Deleting the middle piece leaves two chains, each with its own note-off.
    CMidiDurationEvent* middle = note->GetNextPiece();
    // Fetched while the middle piece is still linked; after the removal there is no way from the
    // first chain to this one.
    CMidiDurationEvent* last = middle->GetNextPiece();
    middle->Detach(middle->GetMeasure(), true);
    EXPECT_NE(note->GetEndEvent(), nullptr);
    EXPECT_NE(last->GetEndEvent(), nullptr);
}

// The kind queries answer what dynamic_cast answers, for an event of every status and kind the factory makes and
// for the pieces and end marker of a note held over barlines.
TEST(MidiEventKinds, KindQueriesAnswerAsDynamicCast)
{
    // Compares pointers, not just whether they are null, so a query must return the same object as
    // the cast, and null for the other kinds.
    const auto check = [](const CMidiTrackEvent& event, const std::string& what) {
        EXPECT_EQ(event.AsNote(), dynamic_cast<const CMidiNote*>(&event)) << what;
        EXPECT_EQ(event.AsDurationEnd(), dynamic_cast<const CMidiDurationEndEvent*>(&event)) << what;
        EXPECT_EQ(event.AsControl(), dynamic_cast<const CMidiControlEvent*>(&event)) << what;
    };
    int made = 0;
    for (const int status : {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xF7, 0xFF}) {
        for (int kind = 0; kind < 128; ++kind) {
            const std::unique_ptr<CMidiTrackEvent> event = NewMidiEvent(1, status, kind);
            // The factory makes no event for some combinations, and these are passed over.
            if (!event)
                continue;
            ++made;
            check(*event, "status " + std::to_string(status) + " kind " + std::to_string(kind));
        }
    }
    // Keeps the loop from passing on nothing: of 10 * 128 = 1280 combinations more than 640 must
    // have given an event.
    EXPECT_GT(made, 10 * 128 / 2) << "the factory made fewer events than there are kinds to ask";

    // The pieces and the end marker come from lengthening a note and not from the factory, so they
    // need this second round.
    CTrackDoc f(1, 4);
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 400, 10);
    f.M(0)->AddEvent(note);
    ASSERT_TRUE(f.track->SetNoteLength(note, 480 * 2));
    int notes = 0;
    int ends = 0;
    for (int m = 0; m < 4; ++m) {
        for (const CMidiTrackEvent* event : f.M(m)->GetEvents()) {
            check(*event, "measure " + std::to_string(m));
            notes += event->AsNote() ? 1 : 0;
            ends += event->AsDurationEnd() ? 1 : 0;
        }
    }
    EXPECT_EQ(notes, 3) << "a piece in each measure the note sounds in";
    EXPECT_EQ(ends, 1);
}

TEST(MidiController, CoarseAndFineValues)
{
    CMidiControlEvent volume(1);
    CBytes in({7, 100});
    ASSERT_TRUE(volume.Read(in.buffer));
    // The coarse byte counts 128 units: 100 * 128 is 12800, and the fine value 5 brings it to
    // 12805.
    EXPECT_EQ(volume.GetValue(), 12800);
    EXPECT_EQ(volume.GetColumnCount(), 7);
    volume.SetFineValue(5);
    EXPECT_EQ(volume.GetValue(), 12805);
    EXPECT_EQ(volume.MessageCount(), 1) << "playback sends only the coarse message";
    // The fine part is a second message for controller 39, which is 7 + 32. The 0 between the two
    // messages is the delta time a file needs there.
    EXPECT_EQ(Written(volume), (std::vector<int>{0xB0, 7, 100, 0, 0xB0, 39, 5})) << "a file keeps the fine part";
    // The argument 2 asks for the fine message, though playback does not count it.
    EXPECT_EQ(volume.PackMessage(2), 0xB0u | 39u << 8 | 5u << 16);
    volume.SetFineValue(0);
    // With a fine part of 0 the second message is dropped, so the file is back to three bytes.
    EXPECT_EQ(Written(volume), (std::vector<int>{0xB0, 7, 100}));
    // A controller has no counterpart to the note-off, so -1 packs to 0.
    EXPECT_EQ(volume.PackMessage(-1), 0u);

    CMidiControlEvent damper(2);
    CBytes pedal({64, 127});
    ASSERT_TRUE(damper.Read(pedal.buffer));
    // A controller with 7 bits takes its byte as it is, without the factor 128, and shows one
    // column fewer than the volume.
    EXPECT_EQ(damper.GetValue(), 127);
    EXPECT_EQ(damper.GetColumnCount(), 6);
    EXPECT_FALSE(damper.IsCoarse());
    CMidiControlEvent lsb(3);
    CBytes fine({39, 5});
    ASSERT_TRUE(lsb.Read(fine.buffer));
    EXPECT_TRUE(lsb.IsNotCoarse() && lsb.HasPairNumber());
    // The fine controller leads back to its coarse partner: 39 - 32 is 7.
    EXPECT_EQ(lsb.GetPairIndex(), 7);
}

TEST(MidiPitchBend, Extremes)
{
    struct Case {
        std::vector<std::uint8_t> data;
        int bend;
    };
    // The low seven bits come first and 8192 is the centre: 0x40 * 128 + 0 - 8192 is 0, 127 * 128
    // + 127 - 8192 is 8191, and two zero bytes give -8192.
    for (const Case& c : std::vector<Case>{{{0x00, 0x40}, 0}, {{0x7F, 0x7F}, 8191}, {{0x00, 0x00}, -8192}}) {
        CMidiPitchBend bend(1);
        CBytes in(c.data);
        ASSERT_TRUE(bend.Read(in.buffer));
        EXPECT_EQ(bend.GetValue(), c.bend);
        EXPECT_EQ(Written(bend), (std::vector<int>{0xE0, c.data[0], c.data[1]}));
    }
    CMidiPitchBend clamped(1);
    // 9000 is above the highest bend, so the setter holds it at 8191.
    clamped.SetValue(9000);
    EXPECT_EQ(clamped.GetValue(), 8191);
}

TEST(MidiChannelEvents, PressureAndProgramBytes)
{
    CMidiInstrumentList list;
    CMidiInstrument* record = list.CreateInstrument();
    record->SetChannel(9);
    record->SetTransposition(2);
    CMidiKeyPressure key(1);
    key.SetInstrument(record);
    CBytes in({126, 50});
    ASSERT_TRUE(key.Read(in.buffer));
    // A key pressure is transposed like a note: 126 + 2 is 128 and is clamped to 127. The pressure
    // 50 stays, and channel 9 appears in the status.
    EXPECT_EQ(Written(key), (std::vector<int>{0xA9, 127, 50}));
    CMidiChannelPressure pressure(2);
    pressure.SetValue(77);
    // Without an instrument the event is written on channel 0, and the message has a single data
    // byte.
    EXPECT_EQ(Written(pressure), (std::vector<int>{0xD0, 77}));

    CMidiProgramChange change(3);
    change.SetInstrument(record);
    change.SetProgram(40);
    EXPECT_EQ(Written(change), (std::vector<int>{0xC9, 40}));
    // From here on the event's own 40 is no longer used; the program is taken from the instrument,
    // so a later change there shows at once.
    change.SetFollowInstrument(true);
    record->SetProgram(12);
    EXPECT_EQ(change.GetProgram(), 12);
    CMidiProgramChange orphan(4);
    orphan.SetFollowInstrument(true);
    // Following without an instrument has nothing to read from and gives program 0.
    EXPECT_EQ(orphan.GetProgram(), 0);
    CMidiProgramChange empty(5);
    CBytes none({});
    EXPECT_FALSE(empty.Read(none.buffer));
}

TEST(MidiMetaEvents, EveryKindRoundTrips)
{
    struct Case {
        // For meta events the expected bytes are 0xFF, the kind, the length and the data. The
        // system events in the last rows have no kind byte, so their kind is given as 0 and the
        // length follows the status directly.
        int status, kind;
        std::vector<std::uint8_t> data;
        std::vector<int> written;
    };
    const std::vector<Case> cases{
        {0xFF, 0x00, {0x01, 0x02}, {0xFF, 0x00, 2, 1, 2}},
        {0xFF, 0x01, {'h', 'i'}, {0xFF, 0x01, 2, 'h', 'i'}},
        {0xFF, 0x02, {'c'}, {0xFF, 0x02, 1, 'c'}},
        {0xFF, 0x03, {'n'}, {0xFF, 0x03, 1, 'n'}},
        {0xFF, 0x04, {'i'}, {0xFF, 0x04, 1, 'i'}},
        {0xFF, 0x05, {'l', 'a'}, {0xFF, 0x05, 2, 'l', 'a'}},
        {0xFF, 0x06, {'m'}, {0xFF, 0x06, 1, 'm'}},
        {0xFF, 0x07, {'q'}, {0xFF, 0x07, 1, 'q'}},
        {0xFF, 0x08, {'p'}, {0xFF, 0x08, 1, 'p'}},
        {0xFF, 0x09, {'d'}, {0xFF, 0x09, 1, 'd'}},
        {0xFF, 0x20, {3}, {0xFF, 0x20, 1, 3}},
        {0xFF, 0x21, {1}, {0xFF, 0x21, 1, 1}},
        {0xFF, 0x2F, {}, {0xFF, 0x2F, 0}},
        {0xFF, 0x51, {0xFF, 0xFF, 0xFF}, {0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF}},
        {0xFF, 0x54, {1, 2, 3, 4, 5}, {0xFF, 0x54, 5, 1, 2, 3, 4, 5}},
        {0xFF, 0x58, {6, 3, 36, 8}, {0xFF, 0x58, 4, 6, 3, 36, 8}},
        {0xFF, 0x59, {0xFD, 1}, {0xFF, 0x59, 2, 0xFD, 1}},
        {0xFF, 0x7F, {0x43, 0x10}, {0xFF, 0x7F, 2, 0x43, 0x10}},
        {0xFF, 0x0A, {}, {0xFF, 0x0A, 0}},
        {0xF0, 0, {0x7E, 0x7F, 0xF7}, {0xF0, 3, 0x7E, 0x7F, 0xF7}},
        {0xF7, 0, {0xF2, 0x10, 0x20}, {0xF7, 3, 0xF2, 0x10, 0x20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundTrip(c.status, c.kind, c.data), c.written) << std::hex << c.status << " " << c.kind;
}

TEST(MidiMetaEvents, RefusedAndCorrectedData)
{
    CMidiMetaNumber sequence(1, 0, 0x00);
    CBytes one({1});
    // The first read fails and the same object is read again below, so a refusal must leave the
    // event fit for another attempt.
    EXPECT_FALSE(sequence.ReadData(1, one.buffer)) << "a sequence number needs two bytes";
    CBytes three({0, 5, 9});
    EXPECT_TRUE(sequence.ReadData(3, three.buffer));
    EXPECT_EQ(sequence.GetValue(), 5);
    // Two of the three bytes are consumed, giving 0 * 256 + 5, and the cursor stops behind them.
    EXPECT_EQ(three.buffer.GetPosition(), 2) << "the rest is left for the reader to skip";

    CMidiTempo tempo(2);
    CBytes two({1, 2});
    EXPECT_FALSE(tempo.ReadData(2, two.buffer));
    // A file has room for three bytes of tempo, so the top digit of 0x1234567 is cut off and
    // 0x234567 is written.
    tempo.SetMicroseconds(0x1234567);
    EXPECT_EQ(Written(tempo), (std::vector<int>{0xFF, 0x51, 3, 0x23, 0x45, 0x67})) << "low three bytes";
    // 60000000 / 16777215 is about 3.58, and the fraction is dropped. At the ordinary speed below,
    // 60000000 / 500000 is 120.
    tempo.SetBpm(16777215);
    EXPECT_EQ(tempo.GetMicroseconds(), 3);
    tempo.SetMicroseconds(500000);
    EXPECT_EQ(tempo.GetBpm(), 120);

    CMidiTimeSignature zero(3);
    // A numerator of 0 is refused, and so is the exponent 8 in the next buffer. The valid one that
    // follows has exponent 3, which means a denominator of 8.
    CBytes noNumerator({0, 2, 24, 8});
    EXPECT_FALSE(zero.ReadData(4, noNumerator.buffer));
    CBytes bigExponent({4, 8, 24, 8});
    EXPECT_FALSE(zero.ReadData(4, bigExponent.buffer));
    CBytes eighths({6, 3, 24, 8});
    EXPECT_TRUE(zero.ReadData(4, eighths.buffer));
    int n = 0, d = 0, c = 0, b = 0;
    zero.GetValues(n, d, c, b);
    EXPECT_EQ(d, 8);
    // 6 is no power of two, so the exponent of the next lower one, 4, is given.
    EXPECT_EQ(CMidiTimeSignature::DenominatorExponent(6), 2);

    CMidiMetaKeySignature key(4);
    // Unlike the time signature, a key signature is corrected instead of refused: -9 flats become
    // -7 and the unknown mode 2 becomes 0.
    CBytes flats({static_cast<std::uint8_t>(-9), 2});
    ASSERT_TRUE(key.ReadData(2, flats.buffer));
    EXPECT_EQ(key.GetKey(), -7);
    EXPECT_EQ(key.GetMode(), 0);

    // The song position arrives behind the status 0xF7, and its own status 0xF2 is the first data
    // byte, from which the name is found.
    CMidiSysCommon song(5, 0xF7);
    CBytes position({0xF2, 0x10, 0x20});
    ASSERT_TRUE(song.ReadData(3, position.buffer));
    EXPECT_EQ(song.GetColumnText(0, 0), "Song Position");
    // The factory gives a null pointer for a status it has no event for.
    EXPECT_EQ(NewMidiEvent(1, 0xF1, 0), nullptr);
}

TEST(MidiMetaEvents, AnInstrumentNameWritesItsChannelPrefix)
{
    CMidiInstrumentList list;
    CMidiInstrument* record = list.CreateInstrument();
    record->SetChannel(3);
    CMidiInstrumentNameText name(1);
    // The instrument must be attached before the text is set, because setting the text also names
    // the instrument.
    name.SetInstrument(record);
    name.SetText("Oboe");
    EXPECT_EQ(record->GetName(), "Oboe");
    // A text message holds no channel, so a channel prefix with the value 3 goes first. The lone 0
    // after it is the delta time before the name itself.
    EXPECT_EQ(Written(name), (std::vector<int>{0xFF, 0x20, 1, 3, 0, 0xFF, 0x04, 4, 'O', 'b', 'o', 'e'}));
}

TEST(MidiMetaEvents, TempoAndTimeSignatureGoToTheMasterTrack)
{
    CTrackDoc f(1, 3);
    auto* tempo = new CMidiTempo(f.midi->NextObjectId());
    tempo->SetTimes(30, 30);
    // Added to a measure of the ordinary track, the event ends up on track 0 of the part.
    f.M(1)->AddEvent(tempo);
    EXPECT_EQ(tempo->GetTrack(), f.part->GetTrack(0));
    auto* signature = new CMidiTimeSignature(f.midi->NextObjectId());
    signature->SetTimes(50, 50);
    f.M(1)->AddEvent(signature);
    // A time signature holds for the whole measure, so its start of 50 is moved to 0.
    EXPECT_EQ(signature->GetStart(), 0);
    EXPECT_EQ(signature->GetTrack(), f.part->GetTrack(0));
    signature->SetValues(3, 4, 24, 8);
    // Three quarters of 120 ticks make 360. Measure 2 has no signature of its own and takes the
    // length over.
    EXPECT_EQ(f.part->GetSystem(1)->GetLengthTicks(), 360);
    EXPECT_EQ(f.part->GetSystem(2)->GetLengthTicks(), 360);
    EXPECT_EQ(Written(*signature), (std::vector<int>{0xFF, 0x58, 4, 3, 2, 24, 8}));
}

TEST(MidiInstrument, SoloAndMute)
{
    CMidiInstrumentList list;
    CMidiInstrument* a = list.CreateInstrument();
    CMidiInstrument* sameChannel = list.CreateInstrument();
    CMidiInstrument* other = list.CreateInstrument();
    other->SetChannel(1);
    CMidiInstrument* otherPort = list.CreateInstrument();
    // On the same channel number as the first instrument but on another port, so it counts as a
    // different channel for solo.
    otherPort->SetPort(1);

    // Muting acts on the port and channel rather than on the single record, so the second
    // instrument with the same pair is silent too.
    a->SetMute(true);
    EXPECT_TRUE(sameChannel->IsMuted());
    EXPECT_FALSE(other->IsMuted());
    a->SetMute(false);

    a->SetSolo(true);
    EXPECT_TRUE(a->IsSolo());
    EXPECT_TRUE(sameChannel->IsSolo());
    EXPECT_FALSE(sameChannel->IsMuted());
    EXPECT_TRUE(other->IsMuted());
    EXPECT_TRUE(otherPort->IsMuted());
    // Solo was set through the first instrument and is ended through the other one on its channel;
    // the list holds one solo for both.
    sameChannel->SetSolo(false);
    EXPECT_EQ(list.GetSolo(), nullptr);
    EXPECT_FALSE(other->IsMuted());

    CMidiInstrumentList foreign;
    // A list refuses an instrument that belongs to another list.
    EXPECT_FALSE(foreign.SetSolo(a));
    // Asking twice must return the same record, not create a second percussion instrument.
    EXPECT_EQ(list.GetDefaultPercussion(), list.GetDefaultPercussion());
    EXPECT_TRUE(list.GetDefaultPercussion()->IsPercussion());
    EXPECT_EQ(list.FindById(other->GetId()), other);
}

TEST(MidiInstrument, UsesAreCountedByEventsAndTracks)
{
    CTrackDoc f(1, 2);
    CMidiInstrument* record = f.midi->GetInstrumentList().CreateInstrument();
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 10);
    note->SetInstrument(record);
    // The instrument counts its uses as soon as it is set. The track's own counts come with
    // AddEvent further down.
    EXPECT_EQ(record->GetEventUses(), 1);
    EXPECT_EQ(record->GetNoteUses(), 1);
    EXPECT_TRUE(record->IsUsageChanged());
    f.M(0)->AddEvent(note);
    EXPECT_EQ(f.track->GetNoteRefCount(record), 1);
    auto* control = new CMidiControlEvent(f.midi->NextObjectId());
    control->SetInstrument(record);
    f.M(1)->AddEvent(control);
    // This count takes in the note and the controller, whereas the note count is separate and
    // stays at 1.
    EXPECT_EQ(f.track->GetChannelRecordRefCount(record), 2);
    EXPECT_EQ(record->GetEventUses(), 2);

    CMidiInstrument* second = f.midi->GetInstrumentList().CreateInstrument();
    // The event stays in its measure while its use moves: the track takes one off the old record
    // and adds one for the new.
    control->SetInstrument(second);
    EXPECT_EQ(f.track->GetChannelRecordRefCount(record), 1);
    EXPECT_EQ(f.track->GetChannelRecordRefCount(second), 1);
    // The note is deleted while still listed, so its destructor has to take it out of the counts
    // of both the instrument and the track.
    delete note;
    EXPECT_EQ(record->GetEventUses(), 0);
    EXPECT_EQ(f.track->GetChannelRecordRefCount(record), 0);
    EXPECT_EQ(f.track->GetNoteRefCount(record), 0);
}

// The track's counts against a count of the events lying in its measures, while uses of two records come and go
// in an order that has a record's count drop to none and come back, and a record counted for other events before
// its first note.
TEST(MidiInstrument, TrackCountsMatchTheEventsAsUsesComeAndGo)
{
    CTrackDoc f(1, 2);
    CStaffTwin staff;
    f.track->LinkScorePartner(&staff);
    CMidiInstrument* a = f.midi->GetInstrumentList().CreateInstrument();
    CMidiInstrument* b = f.midi->GetInstrumentList().CreateInstrument();
    // The reference count, made by walking the measures. It includes an automatic program change,
    // as that is a channel event on the record: after the first controller it finds two events,
    // not one.
    auto lying = [&](const CMidiInstrument* record, bool notesOnly) {
        int count = 0;
        for (int m = 0; m < 2; ++m)
            for (const CMidiTrackEvent* event : f.M(m)->GetEvents())
                if (event->GetChannelInstrument() == record &&
                    (!notesOnly || event->GetStatusKind() == CMidiTrackEvent::kNoteOn))
                    ++count;
        return count;
    };
    auto changes = [&](const CMidiInstrument* record) {
        int count = 0;
        for (int m = 0; m < 2; ++m)
            for (const CMidiTrackEvent* event : f.M(m)->GetEvents())
                if (event->GetStatusKind() == CMidiTrackEvent::kProgramChange && event->GetChannelInstrument() == record)
                    ++count;
        return count;
    };
    // The instrument is set before AddEvent, so the track meets the event with its use already
    // known.
    auto note = [&](CMidiInstrument* record, int m, std::int32_t start) {
        auto* made = new CMidiNote(f.midi->NextObjectId(), 60, 80, start, 10);
        made->SetInstrument(record);
        f.M(m)->AddEvent(made);
        return static_cast<CMidiTrackEvent*>(made);
    };
    auto control = [&](CMidiInstrument* record, int m, std::int32_t start) {
        auto* made = new CMidiControlEvent(f.midi->NextObjectId());
        made->SetTimes(start, start);
        made->SetInstrument(record);
        f.M(m)->AddEvent(made);
        return static_cast<CMidiTrackEvent*>(made);
    };
    // Called after the steps below, for both records, so that a change to one cannot disturb the
    // other unnoticed. The trace adds the step's name to a failure.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (CMidiInstrument* record : {a, b}) {
            EXPECT_EQ(f.track->GetChannelRecordRefCount(record), lying(record, false));
            EXPECT_EQ(f.track->GetNoteRefCount(record), lying(record, true));
            EXPECT_EQ(changes(record), lying(record, false) > 0 ? 1 : 0) << "an automatic change while in use";
        }
    };

    // The controller comes first on purpose: the record is then known to the track with a note
    // count of 0 before its first note arrives.
    CMidiTrackEvent* controlA = control(a, 0, 5);
    check("a controller of a");
    CMidiTrackEvent* noteA = note(a, 1, 10);
    check("then a note of a");
    CMidiTrackEvent* noteB = note(b, 1, 20);
    check("a note of b");
    CMidiTrackEvent* secondA = note(a, 0, 30);
    check("a second note of a");
    noteA->Detach(f.M(1), true);
    check("one note of a gone");
    // The last note goes before the controller, so for a moment the record is in use without
    // notes. The automatic change may leave only after the controller has gone too.
    secondA->Detach(f.M(0), true);
    controlA->Detach(f.M(0), true);
    check("every use of a gone");
    EXPECT_EQ(f.track->GetChannelRecordRefCount(a), 0);
    // The count rises from 0 again, which must make a new automatic change and not rely on the one
    // removed before.
    note(a, 0, 40);
    check("a in use again");
    EXPECT_EQ(f.track->GetNoteRefCount(a), 1);
    noteB->Detach(f.M(1), true);
    check("b gone");
    // The partner is declared after the document and so destroyed first; unlinking here keeps the
    // track from holding a pointer to it.
    f.track->LinkScorePartner(nullptr);
}

TEST(MidiInstrument, AutomaticProgramChangesComeWithTheFirstUseAndGoWithTheLast)
{
    CTrackDoc f(1, 2);
    CStaffTwin staff;
    f.track->LinkScorePartner(&staff);
    CMidiInstrument* record = f.midi->GetInstrumentList().CreateInstrument();
    record->SetProgram(40);
    // Counts program changes in both measures, whatever their instrument, so a surplus one would
    // be seen wherever it was put.
    auto countChanges = [&] {
        int count = 0;
        for (int m = 0; m < 2; ++m)
            for (const CMidiTrackEvent* event : f.M(m)->GetEvents())
                count += event->GetStatusKind() == CMidiTrackEvent::kProgramChange ? 1 : 0;
        return count;
    };
    auto* first = new CMidiNote(f.midi->NextObjectId(), 60, 80, 10, 10);
    first->SetInstrument(record);
    f.M(1)->AddEvent(first);
    ASSERT_EQ(countChanges(), 1);
    // The note lies in measure 1, but its change is expected as the first event of measure 0, so
    // that the program is set before anything plays.
    const auto* change = dynamic_cast<const CMidiProgramChange*>(f.M(0)->GetEvent(0));
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->FollowsInstrument());
    EXPECT_EQ(change->GetProgram(), 40);
    EXPECT_EQ(change->GetStart(), 0);
    EXPECT_EQ(f.track->GetMainInstrument(), record);
    EXPECT_EQ(f.track->FindLastProgramChange(1000, 0, 0), change);

    auto* second = new CMidiNote(f.midi->NextObjectId(), 62, 80, 20, 10);
    second->SetInstrument(record);
    f.M(1)->AddEvent(second);
    EXPECT_EQ(countChanges(), 1) << "a second use makes no new change";
    // One use is still left after this, so the change has to stay; the next removal is the one
    // that takes it away.
    second->Detach(f.M(1), true);
    EXPECT_EQ(countChanges(), 1);
    first->Detach(f.M(1), true);
    EXPECT_EQ(countChanges(), 0) << "the last use takes the change along";
    EXPECT_EQ(f.track->GetChannelRecordRefCount(record), 0);
    f.track->LinkScorePartner(nullptr);
}

TEST(MidiControllerNames, TheStatusColumnNamesTheControllerAndNumbersAreHeldInRange)
{
    struct Case {
        int number;
        const char* name;
    };
    // Numbers outside the range are clamped before the name is looked up: 130 is named as 127 and
    // -4 as 0. The mark in front changes from @ to ~ between 119 and 123.
    const Case cases[] = {{0, "@ Bank"},          {7, "@ Volume"},      {39, "@ Volume LSB"}, {3, "@ Undefined"},
                          {101, "@ Pegistered MSB"}, {119, "@ Undefined"}, {123, "~ All Notes Off"},
                          {130, "~ Poly Mode On"},  {-4, "@ Bank"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatControllerName(c.number), c.name) << c.number;
    CMidiControlEvent event(1);
    event.SetController(64);
    EXPECT_EQ(event.GetColumnText(0, 0), "@ Damper pedal");
    EXPECT_EQ(event.GetColumnName(0), "Status");
}

// A reader lists its new events (channel events, notes whose end marker waits) without the call back through the
// event: the list, the owners, the track's counts and the markers come out as AddEvent leaves them, events of one
// time in the tie order and an earlier one in front. An event that is listed elsewhere already is moved as AddEvent
// moves it.
TEST(MidiMeasure, ANewEventIsListedAsAddEventListsIt)
{
    struct Made {
        int kind;
        std::int32_t start;
    };
    // Covers three events at one time, a later arrival with an earlier start, and two more at a
    // shared time, so the order in the list differs from the order of adding.
    const Made sequence[] = {{CMidiTrackEvent::kController, 5}, {CMidiTrackEvent::kNoteOn, 5},
                             {CMidiTrackEvent::kProgramChange, 5}, {CMidiTrackEvent::kNoteOn, 0},
                             {CMidiTrackEvent::kPitchBend, 20}, {CMidiTrackEvent::kNoteOn, 20}};
    // Builds the same content by either way of adding and returns it as text. Ids are part of that
    // text and agree because both documents hand them out in the same sequence.
    auto fill = [&](CTrackDoc& f, bool asNew) {
        CMidiInstrument* record = f.midi->GetInstrumentList().CreateInstrument();
        std::vector<CMidiNote*> notes;
        for (const Made& made : sequence) {
            std::unique_ptr<CMidiTrackEvent> event;
            if (made.kind == CMidiTrackEvent::kNoteOn) {
                auto note = std::make_unique<CMidiNote>(f.midi->NextObjectId(), CMidiTrackEvent::kNoteOn);
                note->SetMessageData(60 + made.start, 90);
                note->SetInstrument(record);
                // The end marker is held back, as a reader does not know the length yet when the
                // note-on arrives. The loop further down sets the length first and then releases
                // the marker.
                note->DeferEndEvent();
                notes.push_back(note.get());
                event = std::move(note);
            } else {
                event = NewMidiEvent(f.midi->NextObjectId(), made.kind, 0);
                // The cast holds because the other kinds in the sequence are channel events, which
                // have an instrument.
                static_cast<CMidiEvent*>(event.get())->SetInstrument(record);
            }
            event->SetTimes(made.start, made.start);
            CMidiTrackEvent* added = event.release();
            // The false result is no failure: the check after it finds the event in the measure in
            // both branches.
            if (asNew)
                EXPECT_FALSE(f.M(0)->AddNewEvent(added));
            else
                EXPECT_TRUE(f.M(0)->AddEvent(added));
            EXPECT_EQ(added->GetMeasure(), f.M(0));
        }
        for (CMidiNote* note : notes) {
            note->SetLength(10);
            note->ReleaseEndEvent();
        }
        std::ostringstream listed;
        for (const CMidiTrackEvent* event : f.M(0)->GetEvents())
            listed << event->GetStatusKind() << "@" << event->GetStart() << "#" << event->GetId() << " ";
        listed << "| uses " << f.track->GetChannelRecordRefCount(record) << " notes " << f.track->GetNoteRefCount(record);
        return listed.str();
    };
    CTrackDoc added(1, 2);
    CTrackDoc listed(1, 2);
    const std::string expected = fill(added, false);
    EXPECT_EQ(fill(listed, true), expected);
    // 128 is the note-off status 0x80, and the note that starts at 0 with length 10 has its marker
    // at 10.
    EXPECT_NE(expected.find("128@10"), std::string::npos) << "each note's marker listed: " << expected;
    // Three notes, a controller, a program change and a pitch bend make six. No score partner is
    // linked, so no automatic change is added to them.
    EXPECT_NE(expected.find("| uses 6 notes 3"), std::string::npos) << "every channel event counted: " << expected;

    // Listed in the second measure already: it leaves that one, and the counts stay.
    const CMidiEventList& events = listed.M(0)->GetEvents();
    const auto control = std::find_if(events.begin(), events.end(), [](const CMidiTrackEvent* event) {
        return event->GetStatusKind() == CMidiTrackEvent::kController;
    });
    ASSERT_NE(control, events.end());
    // Copied out of the iterator before the move, because taking the event from the list can make
    // the iterator invalid.
    CMidiTrackEvent* moved = *control;
    const int uses = listed.track->GetChannelRecordRefCount(moved->GetChannelInstrument());
    const std::size_t before = listed.M(0)->GetEvents().size();
    // The event still belongs to measure 0, so it must be taken out there first. Otherwise it
    // would be listed twice and its use counted twice.
    listed.M(1)->AddNewEvent(moved);
    EXPECT_EQ(moved->GetMeasure(), listed.M(1));
    EXPECT_EQ(listed.M(0)->GetEvents().size(), before - 1);
    EXPECT_EQ(listed.M(1)->GetEvents(), CMidiEventList{moved});
    EXPECT_EQ(listed.track->GetChannelRecordRefCount(moved->GetChannelInstrument()), uses);
}
