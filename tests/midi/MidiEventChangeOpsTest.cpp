// Undoable changes of event values: after the edit, after undo and after redo the event holds exactly the
// values of those states, and the undo stack counts the step once.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "undo/MidiEventChangeOps.h"

using namespace miditest;

namespace {

// Runs one edit scheme over a table of event kinds, then checks situations the table does not
// express: tied notes, programs shared with an instrument, and refused operations. EditCases
// supplies the rows; for a row the parameterised test builds an event, adds the operation between
// Begin and End, and compares the text of the row's show function after the edit, after undo and
// after redo. Text serves as the common form because the value types differ between kinds. Bytes
// gives data bytes as decimal numbers with a comma after each, since a uint8_t put into a stream
// would come out as a character.
std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    std::ostringstream out;
    for (std::uint8_t byte : bytes)
        out << static_cast<int>(byte) << ",";
    return out.str();
}

// One edit: the event it is made on, the operation, and what the event shows of its values.
struct CEditCase {
    // Doubles as the test's name once other characters have become underscores, so two rows must
    // still differ after that replacement.
    const char* name;
    // Has to put the event into the document as well as create it: the test takes a picture of the
    // document right after this call and expects undo and redo to reproduce it.
    std::function<CMidiTrackEvent*(CTrackDoc&)> make;
    std::function<std::unique_ptr<CAtomOperation>(CMidiTrackEvent*)> edit;
    // Must print each value that the operation is meant to change. A value left out here could be
    // lost on undo without the test noticing.
    std::function<std::string(const CMidiTrackEvent*)> show;
    std::string expectedAfter;
};

// The cast to a reference throws std::bad_cast when the event is of another class, so a wrong row
// fails at once instead of reading through a null pointer.
template <class E>
const E& As(const CMidiTrackEvent* event)
{
    return dynamic_cast<const E&>(*event);
}

// Builds an event of class E in measure 1. The extra arguments follow the new id into the
// constructor, and the times are set before AddEvent so that the event is listed at its final
// place.
template <class E, class... Args>
E* Put(CTrackDoc& f, std::int32_t start, Args... args)
{
    auto* event = new E(f.midi->NextObjectId(), args...);
    event->SetTimes(start, start);
    f.M(1)->AddEvent(event);
    return event;
}

// The starting values differ from the expected ones on purpose, because the test also demands that
// the edit changed the shown text. A row whose edit repeats the old values would fail.
std::vector<CEditCase> EditCases()
{
    return {
        {"note key and velocity",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 10, 100);
             f.M(1)->AddEvent(note);
             return note;
         },
         [](CMidiTrackEvent* e) { return std::make_unique<COpMidiNoteChg>(static_cast<CMidiNote*>(e), 64, 100); },
         [](const CMidiTrackEvent* e) {
             // Both velocities are shown because the operation takes a single velocity and has to
             // bring it to both: 100 is expected twice.
             const auto& n = As<CMidiNote>(e);
             return std::to_string(n.GetPitch()) + " " + std::to_string(n.GetVelocity()) + " " +
                    std::to_string(n.GetWrittenVelocity());
         },
         "64 100 100"},
        {"note values out of range are clamped",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 10, 100);
             f.M(1)->AddEvent(note);
             return note;
         },
         [](CMidiTrackEvent* e) { return std::make_unique<COpMidiNoteChg>(static_cast<CMidiNote*>(e), 300, -5); },
         [](const CMidiTrackEvent* e) {
             const auto& n = As<CMidiNote>(e);
             return std::to_string(n.GetPitch()) + " " + std::to_string(n.GetVelocity());
         },
         "127 0"},
        {"coarse controller gets 14 bits",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* c = Put<CMidiControlEvent>(f, 20);
             c->SetController(10);
             // 64 * 128 is 8192, a value that needs 14 bits; controller 10 is a coarse one as
             // well, so the old state also has to come back in full.
             c->SetControllerValue(64 * 128);
             return c;
         },
         [](CMidiTrackEvent* e) {
             // 12345 is 96 * 128 + 57. If the operation kept 7 bits for controller 7, the fine
             // part of 57 or the coarse part of 96 would be lost.
             return std::make_unique<COpMidiControlChg>(static_cast<CMidiControlEvent*>(e), 7, 12345);
         },
         [](const CMidiTrackEvent* e) {
             const auto& c = As<CMidiControlEvent>(e);
             return std::to_string(c.GetController()) + " " + std::to_string(c.GetValue());
         },
         "7 12345"},
        {"other controllers keep 7 bits",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* c = Put<CMidiControlEvent>(f, 20);
             c->SetController(7);
             c->SetControllerValue(1000);
             return c;
         },
         [](CMidiTrackEvent* e) {
             // The value is cut to its low seven bits and not clamped: 200 - 128 gives 72, where
             // clamping would give 127. The edit also crosses from a coarse controller to one with
             // 7 bits, so undo must restore 1000 together with controller 7.
             return std::make_unique<COpMidiControlChg>(static_cast<CMidiControlEvent*>(e), 64, 200);
         },
         [](const CMidiTrackEvent* e) {
             const auto& c = As<CMidiControlEvent>(e);
             return std::to_string(c.GetController()) + " " + std::to_string(c.GetValue());
         },
         "64 72"},
        {"channel pressure",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* p = Put<CMidiChannelPressure>(f, 30);
             p->SetValue(20);
             return p;
         },
         [](CMidiTrackEvent* e) {
             return std::make_unique<COpMidiChannelPressureChg>(static_cast<CMidiChannelPressure*>(e), 90);
         },
         [](const CMidiTrackEvent* e) { return std::to_string(e->GetValue()); }, "90"},
        {"key pressure and key",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* p = Put<CMidiKeyPressure>(f, 30);
             p->SetValue(20);
             p->SetKey(50);
             return p;
         },
         [](CMidiTrackEvent* e) {
             // The pressure comes first and the key second. The key 200 is clamped to 127, unlike
             // the controller value above, which wraps.
             return std::make_unique<COpMidiKeyPressureChg>(static_cast<CMidiKeyPressure*>(e), 70, 200);
         },
         [](const CMidiTrackEvent* e) { return std::to_string(e->GetValue()) + " " + std::to_string(e->GetKey()); },
         "70 127"},
        {"pitch bend",
         [](CTrackDoc& f) -> CMidiTrackEvent* { return Put<CMidiPitchBend>(f, 40); },
         [](CMidiTrackEvent* e) {
             // The value is signed around the centre, so half of the downward range of -8192 is
             // -4096.
             return std::make_unique<COpMidiPitchBendChg>(static_cast<CMidiPitchBend*>(e), -4096);
         },
         [](const CMidiTrackEvent* e) { return std::to_string(e->GetValue()); }, "-4096"},
        {"tempo",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* t = Put<CMidiTempo>(f, 0);
             t->SetValue(500000);
             return t;
         },
         [](CMidiTrackEvent* e) { return std::make_unique<COpMidiTempoChg>(static_cast<CMidiTempo*>(e), 400000); },
         [](const CMidiTrackEvent* e) { return std::to_string(e->GetValue()); }, "400000"},
        {"key signature",
         [](CTrackDoc& f) -> CMidiTrackEvent* { return Put<CMidiMetaKeySignature>(f, 0); },
         [](CMidiTrackEvent* e) {
             // The key is held within seven flats and seven sharps, so -9 becomes -7, while the
             // mode 1 passes unchanged.
             return std::make_unique<COpMidiKeySignatureChg>(static_cast<CMidiMetaKeySignature*>(e), -9, 1);
         },
         [](const CMidiTrackEvent* e) {
             return std::to_string(e->GetValue()) + " " + std::to_string(As<CMidiMetaKeySignature>(e).GetMode());
         },
         "-7 1"},
        {"SMPTE offset",
         [](CTrackDoc& f) -> CMidiTrackEvent* { return Put<CMidiMetaSMPTE>(f, 0); },
         [](CMidiTrackEvent* e) {
             // The first four data bytes come packed in one number, highest byte first: 0x01020304
             // gives 1, 2, 3, 4. The 55 is handed over apart and becomes the fifth byte.
             return std::make_unique<COpMidiSMPTEChg>(static_cast<CMidiMetaSMPTE*>(e), 0x01020304u, 55);
         },
         [](const CMidiTrackEvent* e) { return Bytes(As<CMidiMetaSMPTE>(e).GetDataBytes()); }, "1,2,3,4,55,"},
        {"text",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* t = Put<CMidiMetaText>(f, 0, 0x01);
             t->SetText("Allegro");
             return t;
         },
         [](CMidiTrackEvent* e) { return std::make_unique<COpMidiTextChg>(static_cast<CMidiMetaText*>(e), "Adagio"); },
         [](const CMidiTrackEvent* e) { return As<CMidiMetaText>(e).GetText(); }, "Adagio"},
        {"raw meta data",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* d = Put<CMidiMetaData>(f, 0, 0x7F);
             d->SetDataBytes({1, 2});
             return d;
         },
         [](CMidiTrackEvent* e) {
             // The new data is longer than the old two bytes, so undo must restore the length as
             // well as the contents. In decimal the bytes read 67, 16, 76.
             return std::make_unique<COpMidiMetaDataChg>(static_cast<CMidiMetaEvent*>(e),
                                                         std::vector<std::uint8_t>{0x43, 0x10, 0x4C});
         },
         [](const CMidiTrackEvent* e) { return Bytes(As<CMidiMetaData>(e).GetDataBytes()); }, "67,16,76,"},
        {"system exclusive",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* s = Put<CMidiSysExEvent>(f, 0);
             s->SetDataBytes({0x7E, 0xF7});
             return s;
         },
         [](CMidiTrackEvent* e) {
             // The closing 0xF7 belongs to the stored data, so it shows up as 247 at the end of
             // the expected text.
             return std::make_unique<COpMidiSysExChg>(static_cast<CMidiSysExEvent*>(e),
                                                      std::vector<std::uint8_t>{0x41, 0x10, 0xF7});
         },
         [](const CMidiTrackEvent* e) { return Bytes(As<CMidiSysExEvent>(e).GetDataBytes()); }, "65,16,247,"},
        {"meta number",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* n = Put<CMidiMetaNumber>(f, 0, 1, 0x21);
             return n;
         },
         [](CMidiTrackEvent* e) {
             return std::make_unique<COpMidiMetaNumberChg>(static_cast<CMidiMetaNumber*>(e), 2);
         },
         [](const CMidiTrackEvent* e) { return std::to_string(e->GetValue()); }, "2"},
        {"own program",
         [](CTrackDoc& f) -> CMidiTrackEvent* {
             auto* p = Put<CMidiProgramChange>(f, 0);
             p->SetProgram(10);
             return p;
         },
         [](CMidiTrackEvent* e) {
             // With false the number goes to the event itself; the case with true, where the
             // instrument takes it, has a test of its own below.
             return std::make_unique<COpMidiPChChg>(static_cast<CMidiProgramChange*>(e), 41, false);
         },
         [](const CMidiTrackEvent* e) { return std::to_string(As<CMidiProgramChange>(e).GetProgram()); }, "41"},
    };
}

// GoogleTest finds this overload through the namespace of CEditCase, so it has to stay beside the
// type. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const CEditCase& c, std::ostream* out)
{
    *out << c.name;
}

class MidiEventChange : public ::testing::TestWithParam<CEditCase> {};

TEST_P(MidiEventChange, EditUndoRedo)
{
    const CEditCase& c = GetParam();
    CTrackDoc f(1, 3);
    CMidiTrackEvent* event = c.make(f);
    // Taken after the event was made, so the later comparisons cover the edit alone and not the
    // insertion.
    const std::string structure = Picture(*f.midi);
    const std::string before = c.show(event);

    f.T().Begin(44149);
    // A fatal check: if the operation is refused there is no step on the stack, and the undo
    // checks below would mean nothing.
    ASSERT_TRUE(f.T().Add(c.edit(event)));
    f.T().End();
    const std::string after = c.show(event);
    EXPECT_EQ(after, c.expectedAfter);
    // Guards against a row that changes nothing, for which the undo checks would pass without
    // proving anything.
    EXPECT_NE(after, before);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(f.Stack().GetRedoCount(), 0u);

    ASSERT_TRUE(f.Stack().Undo());
    // The pointer from before the edit is used again after undo and redo, which relies on the
    // operation changing the event in place instead of replacing it.
    EXPECT_EQ(c.show(event), before);
    EXPECT_EQ(Picture(*f.midi), structure);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_EQ(f.Stack().GetRedoCount(), 1u);

    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(c.show(event), after);
    EXPECT_EQ(Picture(*f.midi), structure);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(f.Stack().GetRedoCount(), 0u);
}

// Names the tests after their rows; GoogleTest accepts letters, digits and underscores there, so
// "note key and velocity" becomes note_key_and_velocity.
INSTANTIATE_TEST_SUITE_P(Values, MidiEventChange, ::testing::ValuesIn(EditCases()),
                         [](const ::testing::TestParamInfo<CEditCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace

TEST(MidiEventChangeOps, AVelocityChangeReachesEveryTiedPiece)
{
    CTrackDoc f(1, 4);
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 400, 10);
    f.M(0)->AddEvent(note);
    // From tick 400, 960 ticks run to 1360. With measures of 480 ticks that makes pieces of 80,
    // 480 and 400, hence the three pointers fetched below.
    ASSERT_TRUE(f.track->SetNoteLength(note, 480 * 2));
    auto* middle = dynamic_cast<CMidiNote*>(note->GetNextPiece());
    ASSERT_NE(middle, nullptr);
    auto* last = dynamic_cast<CMidiNote*>(middle->GetNextPiece());
    ASSERT_NE(last, nullptr);

    f.T().Begin(44143);
    // The edit is made on the middle piece, so the change has to travel both back to the first
    // piece and on to the last.
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiNoteChg>(middle, 62, 30)));
    f.T().End();
    for (CMidiNote* piece : {note, middle, last}) {
        EXPECT_EQ(piece->GetVelocity(), 30);
        EXPECT_EQ(piece->GetWrittenVelocity(), 30);
        EXPECT_EQ(piece->GetPitch(), 62) << "a note without a score twin moves its whole chain";
    }
    ASSERT_TRUE(f.Stack().Undo());
    // The written velocity is checked after the edit; after undo the sounding velocity and the
    // pitch stand for the restored state.
    for (CMidiNote* piece : {note, middle, last}) {
        EXPECT_EQ(piece->GetVelocity(), 80);
        EXPECT_EQ(piece->GetPitch(), 60);
    }
}

TEST(MidiEventChangeOps, AProgramThatFollowsItsInstrumentChangesTheInstrument)
{
    CTrackDoc f(1, 2);
    CMidiInstrument* instrument = f.midi->GetInstrumentList().CreateInstrument();
    ASSERT_NE(instrument, nullptr);
    instrument->SetProgram(5);
    auto* change = new CMidiProgramChange(f.midi->NextObjectId());
    // With an instrument attached and following switched on, the event's program is read from the
    // instrument, which is why the operation has to change the instrument.
    change->SetInstrument(instrument);
    change->SetFollowInstrument(true);
    f.M(0)->AddEvent(change);

    f.T().Begin(44144);
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiPChChg>(change, 19, true)));
    f.T().End();
    EXPECT_EQ(instrument->GetProgram(), 19);
    EXPECT_EQ(change->GetProgram(), 19);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(instrument->GetProgram(), 5);
    // The event followed before the edit, so undo must put back the number 5 without switching
    // following off.
    EXPECT_TRUE(change->FollowsInstrument());

    // Starting to follow the instrument sets its program; undo gives it back, "follow the staff" included.
    CMidiInstrument* plain = f.midi->GetInstrumentList().CreateInstrument();
    // This instrument has no program of its own yet. That differs from having some number, and
    // undo must bring back exactly that state.
    ASSERT_FALSE(plain->HasProgramOverride());
    auto* own = new CMidiProgramChange(f.midi->NextObjectId());
    own->SetInstrument(plain);
    own->SetProgram(12);
    f.M(1)->AddEvent(own);
    f.T().Begin(44144);
    // One operation changes two objects here: the event starts to follow, and its instrument takes
    // 70. The checks after undo look at both.
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiPChChg>(own, 70, true)));
    f.T().End();
    EXPECT_EQ(plain->GetProgram(), 70);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_FALSE(plain->HasProgramOverride());
    EXPECT_FALSE(own->FollowsInstrument());
    EXPECT_EQ(own->GetProgram(), 12);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(plain->GetProgram(), 70);
    EXPECT_EQ(own->GetProgram(), 70);
}

TEST(MidiEventChangeOps, FailuresChangeNothingAndRecordNoStep)
{
    CTrackDoc f(1, 2);
    auto* tempo = new CMidiTempo(f.midi->NextObjectId());
    tempo->SetValue(500000);
    f.M(0)->AddEvent(tempo);
    auto* change = new CMidiProgramChange(f.midi->NextObjectId());
    f.M(0)->AddEvent(change);
    auto* control = new CMidiControlEvent(f.midi->NextObjectId());
    control->SetController(7);
    f.M(0)->AddEvent(control);

    // The three refusals share one step. Since none of them leaves an operation, End has nothing
    // to keep and the undo count stays 0.
    f.T().Begin(44149);
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiTempoChg>(tempo, 0))) << "a tempo without speed";
    // 128 is the first number past the 7-bit range, for the program here and for the controller in
    // the next check.
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiPChChg>(change, 128, false)));
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiControlChg>(control, 128, 0)));
    f.T().End();
    EXPECT_EQ(tempo->GetValue(), 500000);
    EXPECT_EQ(control->GetController(), 7);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);

    // An operation whose event was deleted meanwhile finds nothing and fails.
    const std::int32_t tempoId = tempo->GetId();
    auto op = std::make_unique<COpMidiTempoChg>(tempo, 600000);
    // Executed directly instead of through a transaction, the operation has to be given its
    // document by hand.
    op->SetDocument(&f.document);
    CMidiMeasure* home = tempo->GetMeasure();  // tempo events live on the master track
    ASSERT_TRUE(home->RemoveEvent(tempo, true));
    ASSERT_EQ(home->FindEventById(tempoId), nullptr);
    EXPECT_FALSE(op->Execute());
}
