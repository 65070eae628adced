// Edit parameters of the event list: texts, lists and bounds, and the undoable steps in which events apply them.

#include <gtest/gtest.h>

#include <functional>

#include "MidiFixture.h"
#include "score/ScoreSyncObject.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiParam.h"
#include "midi/MidiParamKinds.h"
#include "midi/MidiSignatureEvents.h"
#include "core/SettingsOwners.h"
#include "core/instruments/InstrumentNames.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "score/Score.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace miditest;

namespace {

// An application settings store holding only the velocity display setting, published while it lives.
class CVelocityDisplay : public IPropertiesOwner {
public:
    // A value of 0 selects percentages and 1 plain numbers. The set must exist before a setting is
    // added, and the store is published last, when it is complete.
    explicit CVelocityDisplay(int value)
    {
        CreateSettingSet();
        AddInt(kVelocityDisplaySetting, false, value);
        SetAppProperties(this);
    }
    // Leaves no store published instead of bringing back an earlier one, so when two of these are
    // nested, the outer one is no longer in effect once the inner one is gone.
    ~CVelocityDisplay() override { SetAppProperties(nullptr); }
};

// An application settings store whose time display (setting 1282) is plain ticks, published while it lives.
class CTickDisplay : public IPropertiesOwner {
public:
    CTickDisplay()
    {
        CreateSettingSet();
        AddInt(1282, false, 1);
        SetAppProperties(this);
    }
    ~CTickDisplay() override { SetAppProperties(nullptr); }
};

// A document with an instrument, plus helpers that build an event, hand it to a measure and return
// it for further setup.
struct CParamDoc : CInstrumentDoc {
    // The note goes into the first measure, so its start is the same number in the measure and in
    // the piece.
    CMidiNote* AddNote(std::int32_t start, std::int32_t length, int pitch = 60, int velocity = 64)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), pitch, velocity, start, length);
        M(0)->AddEvent(note);
        note->SetInstrument(first);
        return note;
    }
    // Returns the event with its own type, so a caller can go on to call setters of that type.
    // Without a measure the event goes into the first one of M.
    template <class E>
    E* Add(E* event, CMidiMeasure* measure = nullptr)
    {
        (measure ? measure : M(0))->AddEvent(event);
        return event;
    }
    // Measures of the part's track 0, where these tests put tempo and time signature events.
    CMidiMeasure* Master(int i) const { return part->GetTrack(0)->GetMeasureByIndex(i); }
};

}  // namespace

TEST(MidiParam, NumericTextsTakeTheLeadingNumber)
{
    CMidiNumericParam param(5, {}, nullptr, 7);
    EXPECT_EQ(param.GetValidChars(), "+-0123456789");
    struct Case {
        const char* text;
        bool accepted;
        int value;
    } cases[] = {{"12-3", true, 12}, {"0-3", false, 7}, {"0", true, 0}, {"-5", true, -5}, {"x", false, 7},
                 {"0 ", true, 0},    {"99999999999", true, 2147483647}};
    for (const Case& c : cases) {
        // Restoring 7 before each text makes a refusal visible: a refused text has to leave 7 in
        // place, and no case parses to 7. The number too large for an int is accepted and held at
        // the largest one.
        param.SetValue(7);
        EXPECT_EQ(param.ParseText(c.text), c.accepted) << c.text;
        EXPECT_EQ(param.GetValue(), c.value) << c.text;
    }
    EXPECT_TRUE(param.IsValidText("12-3"));
    EXPECT_FALSE(param.IsValidText("0-3"));
    EXPECT_TRUE(param.IsValidText("0"));
    // The last argument is the number base; 16 adds the letters a to f in both cases to the
    // characters that may be typed.
    CMidiNumericParam hex(5, {}, nullptr, 0, 16);
    EXPECT_EQ(hex.GetValidChars(), "+-0123456789aAbBcCdDeEfF");
}

TEST(MidiParam, VelocityInPercentModeShowsAndTakesPercentages)
{
    CVelocityDisplay percent(0);
    // 64 is shown as 64 * 100 / 127 = 50 percent, but typing 50 gives 127 * 50 / 100 = 63. The
    // integer divisions round down, so a percentage read from the display and typed back need not
    // restore the same velocity.
    CMidiNumericBoundParam velocity(5, {}, nullptr, 64, 0, 127, kVelocityDisplaySetting);
    ASSERT_TRUE(velocity.IsPercentMode());
    EXPECT_EQ(velocity.Format(), "50 %");
    ASSERT_TRUE(velocity.ParseText("50"));
    EXPECT_EQ(velocity.GetValue(), 63) << "127 * 50 / 100 in integers";
    ASSERT_TRUE(velocity.ParseText("150 %"));
    EXPECT_EQ(velocity.GetValue(), 127) << "clamped, not refused";

    // The parameter was created under the other store and still changes its display, so it looks
    // up the setting at each use and keeps no copy. Its value of 127 is not touched by the switch.
    CVelocityDisplay numbers(1);
    EXPECT_FALSE(velocity.IsPercentMode());
    EXPECT_EQ(velocity.Format(), "127");
    ASSERT_TRUE(velocity.ParseText("-4"));
    EXPECT_EQ(velocity.GetValue(), 0);
    velocity.ReadFromControl({CMidiParamControl::kList, {}, 20});
    EXPECT_EQ(velocity.GetValue(), 20) << "a list gives minimum + selection";
    EXPECT_FALSE(velocity.ReadFromControl({CMidiParamControl::kOther, "5", 5}));
}

TEST(MidiParam, ListsOfKeysDenominatorsPitchesAndChannels)
{
    // The list runs from seven flats to seven sharps, so an index is the key plus 7: -3 is
    // selected at 4, and choosing 9 gives 2, two sharps.
    CMidiKeySignatureParam key(5, nullptr, -3);
    const auto keys = key.GetListItems();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), "7 b");
    EXPECT_EQ(keys[7], "C");
    EXPECT_EQ(keys.back(), "7 #");
    EXPECT_EQ(key.GetListSelection(), 4);
    EXPECT_EQ(keys[4], "3 b");
    EXPECT_EQ(key.Format(), "3 b");
    ASSERT_TRUE(key.ReadFromControl({CMidiParamControl::kList, {}, 9}));
    EXPECT_EQ(key.GetValue(), 2);

    // The items are powers of two and the index is the exponent: 4 is found at index 2, and
    // choosing index 3 gives 8.
    CMidiMetrumDenominator denominator(6, nullptr, 4);
    const auto denominators = denominator.GetListItems();
    EXPECT_EQ(denominators, (std::vector<std::string>{"1", "2", "4", "8", "16", "32", "64"}));
    EXPECT_EQ(denominator.GetListSelection(), 2);
    ASSERT_TRUE(denominator.ReadFromControl({CMidiParamControl::kList, {}, 3}));
    EXPECT_EQ(denominator.GetValue(), 8);

    // Pitches are listed from the highest down, so the index is 127 minus the pitch: 60 is
    // selected at 67, and index 0 gives 127.
    CMidiPitchParam pitch(4, nullptr, 60);
    const auto pitches = pitch.GetListItems();
    ASSERT_EQ(pitches.size(), 128u);
    EXPECT_EQ(pitches.front(), "G-10");
    EXPECT_EQ(pitch.GetListSelection(), 67);
    EXPECT_EQ(pitches[67], "C-5");
    ASSERT_TRUE(pitch.ReadFromControl({CMidiParamControl::kList, {}, 0}));
    EXPECT_EQ(pitch.GetValue(), 127);

    // Channels are stored from 0 but listed from 1, padded to three characters. With no owner
    // there is no score to ask, so all 16 channels are offered instead of voices.
    CMidiChannelParam channel(1, nullptr, 3);
    EXPECT_FALSE(channel.IsVoiceMode());
    const auto channels = channel.GetListItems();
    ASSERT_EQ(channels.size(), 16u);
    EXPECT_EQ(channels.front(), "  1");
    EXPECT_EQ(channels.back(), " 16");

    CMidiTonalityParam mode(6, nullptr, 1);
    EXPECT_EQ(mode.GetListItems(), (std::vector<std::string>{"major", "minor"}));
    EXPECT_EQ(mode.Format(), "minor");
}

TEST(MidiParam, HexDataTexts)
{
    CMidiHexDataParam data(5, {}, nullptr, {0x01});
    ASSERT_TRUE(data.ParseText("F0 7E  7F"));
    EXPECT_EQ(data.GetData(), (std::vector<std::uint8_t>{0xF0, 0x7E, 0x7F}));
    EXPECT_EQ(data.Format(), "F0 7E 7F ");
    EXPECT_TRUE(data.IsChanged());
    // The first byte of this text is fine, but a text is taken as a whole or not at all, so F0
    // alone must not replace the data.
    EXPECT_FALSE(data.ParseText("F0 G1"));
    EXPECT_EQ(data.GetData().size(), 3u) << "a refused text leaves the data";
    EXPECT_FALSE(data.IsValidText("f0")) << "lower-case digits are not offered";
    // Digits are paired from the left, so five of them give two full bytes and a last one from the
    // single digit: F0, 7E, 01.
    ASSERT_TRUE(data.ParseText("F07E1"));
    EXPECT_EQ(data.GetData(), (std::vector<std::uint8_t>{0xF0, 0x7E, 0x01})) << "never more than two digits a byte";
    ASSERT_TRUE(data.ParseText(""));
    EXPECT_TRUE(data.GetData().empty());
    EXPECT_FALSE(data.ReadFromControl({CMidiParamControl::kList, {}, 0}));
}

TEST(MidiParam, TimeAndDurationTexts)
{
    CParamDoc f;
    CMidiNote* note = f.AddNote(30, 60);
    auto time = note->CreateParam(2);
    ASSERT_TRUE(time);
    auto* start = dynamic_cast<CMidiTimeParam*>(time.get());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->GetValue(), 30);
    // Positions count measures and beats from 1, ticks from 0. The text 3:2 is therefore (3 - 1) *
    // 480 + (2 - 1) * 120 = 1080, and a measure 0 does not exist.
    EXPECT_EQ(start->Format(), "1:1:0030");
    EXPECT_EQ(start->GetValidChars(), "0123456789:");
    EXPECT_TRUE(start->IsValidText("3:2"));
    ASSERT_TRUE(start->ParseText("3:2"));
    EXPECT_EQ(start->GetValue(), 2 * 480 + 120) << "measure 3, beat 2, tick 0";
    EXPECT_FALSE(start->IsValidText("0:1"));
    EXPECT_FALSE(start->ParseText("0:1"));
    EXPECT_EQ(start->GetValue(), 2 * 480 + 120);
    start->SetValue(-5);
    EXPECT_EQ(start->GetValue(), 0) << "negative times are stored as 0";

    auto length = note->CreateParam(3);
    auto* duration = dynamic_cast<CMidiDurationParam*>(length.get());
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->GetValue(), 60);
    // Durations count whole measures and beats, so they start at 0 where positions start at 1.
    EXPECT_EQ(duration->Format(), "0:0:0060");
    ASSERT_TRUE(duration->ParseText("0:0:60"));
    EXPECT_EQ(duration->GetValue(), 60);
    // The missing beat field takes 1 and the missing tick field 0, as for a position. In a
    // duration that 1 is a full beat, so the text means 480 + 120 = 600 ticks.
    ASSERT_TRUE(duration->ParseText("1"));
    EXPECT_EQ(duration->GetValue(), 480 + 120) << "missing fields take 1 and 0";
    EXPECT_FALSE(duration->ParseText("-1:0:0"));

    // Both parameters exist already and must follow the new setting at once. The duration still
    // holds the 600 from above, now shown as plain ticks.
    CTickDisplay ticks;
    EXPECT_EQ(start->GetValidChars(), "0123456789") << "no colon in tick mode";
    ASSERT_TRUE(start->ParseText("250"));
    EXPECT_EQ(start->GetValue(), 250);
    EXPECT_EQ(start->Format(), "250");
    EXPECT_EQ(duration->Format(), "600");

    // The note was never added to a measure, so there is no measure grid from which a position
    // could be worked out or read.
    auto detached = std::make_unique<CMidiNote>(1, 60, 64, 0, 10);
    CMidiTimeParam loose(2, detached.get());
    EXPECT_EQ(loose.Format(), "") << "an owner outside the model has no time text";
    EXPECT_FALSE(loose.ParseText("5"));
}

TEST(MidiParam, ApplyWithoutOwnerOrChangeDoesNothing)
{
    CParamDoc f;
    // Its value does change, so the refusal comes from the missing owner alone. The velocity below
    // is the opposite case, with an owner but no change.
    CMidiNumericParam orphan(5, {}, nullptr, 3);
    orphan.SetValue(4);
    EXPECT_FALSE(orphan.Apply(f.T()));

    CMidiNote* note = f.AddNote(0, 60);
    auto velocity = note->CreateParam(5);
    ASSERT_TRUE(velocity);
    EXPECT_FALSE(velocity->IsChanged());
    EXPECT_FALSE(velocity->Apply(f.T()));
    // A refused edit must not leave an empty step behind, or the user's next undo would seem to do
    // nothing.
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_FALSE(note->ApplyParam(f.T(), nullptr));
    CMidiStringParam text(5, {}, note, "x");
    EXPECT_FALSE(note->ApplyParam(f.T(), &text)) << "a note's velocity needs a number";
}

namespace {

// One edit of one cell: the event, the column, the text typed in, and the cell's text afterwards.
struct CApplyCase {
    const char* name;
    std::function<CMidiTrackEvent*(CParamDoc&)> make;
    int column;
    const char* text;
    const char* expected;
};

}  // namespace

TEST(MidiParam, EveryApplyIsOneUndoStepUndoneAndRedone)
{
    CVelocityDisplay numbers(1);
    // The typed texts include some that come back different. The channel is entered from 0 and
    // shown from 1, so 2 reads as 3; a pitch bend of -9000 stops at -8192, and 75 minutes at 59.
    // The long note reaches 480 + 120 = 600 ticks, past the barline, and must still be a single
    // step.
    const CApplyCase cases[] = {
        {"note velocity", [](CParamDoc& f) { return f.AddNote(0, 60); }, 5, "100", "100"},
        {"note pitch", [](CParamDoc& f) { return f.AddNote(0, 60); }, 4, "62", "D-5"},
        {"note duration across a barline", [](CParamDoc& f) { return f.AddNote(0, 60); }, 3, "1:1:0", "1:1:0000"},
        {"note time", [](CParamDoc& f) { return f.AddNote(0, 60); }, 2, "2:1", "2:1:0000"},
        {"note channel", [](CParamDoc& f) { return f.AddNote(0, 60); }, 1, "2", "3"},
        {"channel pressure", [](CParamDoc& f) { return f.Add(new CMidiChannelPressure(f.midi->NextObjectId())); },
         5, "90", "90"},
        {"key pressure key",
         [](CParamDoc& f) {
             auto* event = f.Add(new CMidiKeyPressure(f.midi->NextObjectId()));
             event->SetKey(60);
             return event;
         },
         4, "61", "C#-5"},
        {"pitch bend", [](CParamDoc& f) { return f.Add(new CMidiPitchBend(f.midi->NextObjectId())); }, 5, "-9000",
         "-8192"},
        {"controller MSB",
         [](CParamDoc& f) {
             auto* control = f.Add(new CMidiControlEvent(f.midi->NextObjectId()));
             control->SetController(7);
             // A controller value joins two halves of seven bits: 12803 is 100 * 128 + 3, so the
             // MSB column starts at 100 and the LSB one at 3.
             control->SetControllerValue(12800 + 3);
             return control;
         },
         5, "5", "5"},
        {"controller LSB",
         [](CParamDoc& f) {
             auto* control = f.Add(new CMidiControlEvent(f.midi->NextObjectId()));
             control->SetController(7);
             control->SetControllerValue(12800);
             return control;
         },
         6, "5", "5"},
        {"program", [](CParamDoc& f) { return f.Add(new CMidiProgramChange(f.midi->NextObjectId())); }, 5, "40",
         nullptr},
        {"text",
         [](CParamDoc& f) {
             auto* text = f.Add(new CMidiMetaText(f.midi->NextObjectId(), 0x01));
             text->SetText("old");
             return text;
         },
         5, "new", "new"},
        {"sequence number", [](CParamDoc& f) { return f.Add(new CMidiMetaNumber(f.midi->NextObjectId(), 2, 0)); },
         5, "12", "12"},
        {"raw meta data", [](CParamDoc& f) { return f.Add(new CMidiMetaData(f.midi->NextObjectId(), 0x7F)); }, 5,
         "01 02", "01 02 "},
        {"SMPTE minutes", [](CParamDoc& f) { return f.Add(new CMidiMetaSMPTE(f.midi->NextObjectId())); }, 6, "75",
         "59"},
        {"system exclusive", [](CParamDoc& f) { return f.Add(new CMidiSysExEvent(f.midi->NextObjectId())); }, 5,
         "F0 7E  7F", "F0 7E 7F "},
        {"tempo", [](CParamDoc& f) { return f.Add(new CMidiTempo(f.midi->NextObjectId()), f.Master(0)); }, 5, "60",
         "60"},
        {"time signature denominator",
         [](CParamDoc& f) { return f.Add(new CMidiTimeSignature(f.midi->NextObjectId()), f.Master(1)); }, 6, "8",
         "8"},
        {"key signature", [](CParamDoc& f) { return f.Add(new CMidiMetaKeySignature(f.midi->NextObjectId())); }, 5,
         "-3", "3 b"},
        {"key signature mode",
         [](CParamDoc& f) { return f.Add(new CMidiMetaKeySignature(f.midi->NextObjectId())); }, 6, "1", "minor"},
    };
    for (const CApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CParamDoc f;
        CMidiTrackEvent* event = c.make(f);
        // Channel events made through Add have no instrument yet. It is set before the table is
        // recorded, so that the undo check sees only the effect of the edit. Other kinds of event,
        // such as the meta ones, fail the cast and are left as they are.
        if (auto* channelEvent = dynamic_cast<CMidiEvent*>(event))
            channelEvent->SetInstrument(f.first);
        const std::string before = EventTable(*f.midi);
        std::unique_ptr<CMidiParam> param = event->CreateParam(c.column);
        ASSERT_TRUE(param);
        // Variant 0 selects the played timing; Refresh then reads the event's value again for it,
        // so that IsChanged compares with the right starting point.
        param->SetVariant(0);
        param->Refresh();
        ASSERT_TRUE(param->ReadFromControl({CMidiParamControl::kEdit, c.text, -1}));
        ASSERT_TRUE(param->IsChanged());
        ASSERT_TRUE(param->Apply(f.T()));
        // Once applied, the parameter should hold the event's own value again and count as
        // unchanged. Column 4, the pitch or key, is left out of this check.
        EXPECT_FALSE(param->IsChanged() && c.column != 4) << "refreshed from the event";
        // Apply has to close the transaction it worked in, since only a finished one counts as a
        // step on the stack.
        EXPECT_FALSE(f.T().IsOpen());
        EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
        // A program is shown by its instrument name, which depends on the name set, so that case
        // compares the number 40.
        if (c.expected)
            EXPECT_EQ(event->GetColumnText(c.column, 0), c.expected);
        else
            EXPECT_EQ(event->GetValue(), 40);
        // The table lists the whole model, so comparing it before and after also catches side
        // effects of undo and redo on other events.
        const std::string after = EventTable(*f.midi);
        EXPECT_NE(after, before);
        ASSERT_TRUE(f.Stack().Undo());
        EXPECT_EQ(EventTable(*f.midi), before);
        EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
        EXPECT_EQ(f.Stack().GetRedoCount(), 1u);
        ASSERT_TRUE(f.Stack().Redo());
        EXPECT_EQ(EventTable(*f.midi), after);
    }
}

TEST(MidiParam, NoteOffTimeSetsTheLengthOfTheNote)
{
    CParamDoc f;
    CMidiNote* note = f.AddNote(100, 60);
    // The time of the note-off row, entered in the played timing.
    auto applyTime = [&](std::int32_t t) {
        CMidiDurationEndEvent* off = note->GetChainEndEvent();
        CMidiTimeParam end(2, off);
        end.SetVariant(0);
        end.SetValue(t);
        return off->ApplyParam(f.T(), &end);
    };
    // The note starts at 100. An end at 40 would make a length of -60, which is held at 0, while
    // an end at 400 gives 300.
    ASSERT_TRUE(applyTime(40));
    EXPECT_EQ(note->GetTiedChainDuration(0), 0) << "a time before the start gives length 0";
    ASSERT_TRUE(applyTime(400));
    EXPECT_EQ(note->GetTiedChainDuration(0), 300);
    // The note-off row has no velocity of its own in this list; its edit arrives at the note that
    // it ends.
    CMidiNumericBoundParam velocity(5, {}, note->GetChainEndEvent(), 90, 0, 127);
    ASSERT_TRUE(note->GetChainEndEvent()->ApplyParam(f.T(), &velocity));
    EXPECT_EQ(note->GetVelocity(), 90) << "other columns go to the note";
}

TEST(MidiParam, ColumnNamesAndTexts)
{
    CVelocityDisplay percent(0);
    CParamDoc f;
    CMidiNote* note = f.AddNote(0, 60, 60, 64);
    EXPECT_EQ(note->GetColumnName(5), "Velocity");
    EXPECT_EQ(note->GetColumnText(5, 0), "50 %");
    EXPECT_EQ(note->GetColumnText(1, 0), "2") << "channel 1 shows as 2";
    auto* control = f.Add(new CMidiControlEvent(f.midi->NextObjectId()));
    // The controller number decides the layout: 64 has a single value column, while 7 splits its
    // value into an MSB and an LSB column.
    control->SetController(64);
    EXPECT_EQ(control->GetColumnCount(), 6);
    EXPECT_EQ(control->GetColumnName(5), "Value");
    control->SetController(7);
    EXPECT_EQ(control->GetColumnName(5), "MSB");
    EXPECT_EQ(control->GetColumnName(6), "LSB");
    auto* tempo = f.Add(new CMidiTempo(f.midi->NextObjectId()), f.Master(0));
    EXPECT_EQ(tempo->GetColumnName(5), "Tempo");
    EXPECT_EQ(tempo->GetColumnText(5, 0), "120");
    auto velocity = note->CreateParam(5);
    velocity->SetVariant(0);
    velocity->Refresh();
    EXPECT_EQ(velocity->Format(), "50 %");
    EXPECT_EQ(tempo->CreateParam(5)->Format(), "120");
    // The parameter is given 0 although its lower bound is 1, so that the tempo event itself has
    // to turn the value down.
    CMidiNumericBoundParam zero(5, {}, tempo, 0, 1, 16777215);
    EXPECT_FALSE(tempo->ApplyParam(f.T(), &zero)) << "0 beats per minute is refused";
}

namespace {
class CScoreTwin : public CScoreSyncObject {};
}  // namespace

TEST(MidiParam, ScoreTwinsOfferVoicesAndTakeNoEditsHere)
{
    CParamDoc f;
    CMidiNote* note = f.AddNote(0, 60);
    // Both are declared after f and so are destroyed before it, which is why each link is undone
    // by hand once its checks are done.
    CScoreTwin staff, chunk;
    // It is the link of the track that turns the channel column into a choice of voices. The list
    // offers four, stored as 0 to 3, so 9 is held at 3.
    f.track->LinkScorePartner(&staff);
    auto channel = note->CreateParam(1);
    auto* voice = dynamic_cast<CMidiChannelParam*>(channel.get());
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->IsVoiceMode());
    EXPECT_EQ(voice->GetListItems(), (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
    voice->SetValue(9);
    EXPECT_EQ(voice->GetValue(), 3);
    f.track->LinkScorePartner(nullptr);

    // An event twinned with a score object is edited through the score.
    note->LinkScorePartner(&chunk);
    auto velocity = note->CreateParam(5);
    // The parameter takes the text as usual; the refusal comes only when it is applied, and it
    // must leave both the model and the undo stack as they were.
    ASSERT_TRUE(velocity->ParseText("100"));
    const std::string before = EventTable(*f.midi);
    EXPECT_FALSE(velocity->Apply(f.T()));
    EXPECT_EQ(EventTable(*f.midi), before);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    note->LinkScorePartner(nullptr);
}

TEST(MidiParam, ProgramsAreNamedInTheScoresNameSet)
{
    CParamDoc f;
    auto* change = f.Add(new CMidiProgramChange(f.midi->NextObjectId()));
    change->SetInstrument(f.first);
    change->SetProgram(40);
    // If both sets had the same name for program 40, the checks below could not tell which set was
    // used.
    ASSERT_NE(GetInstrumentName(40, 1), GetInstrumentName(40, 0)) << "the fixture needs two sets that differ";
    // A model without a score names programs in the General MIDI set.
    EXPECT_EQ(change->GetColumnText(5, 0), GetInstrumentName(40, 0));

    // With a score, in the set that File Settings chose for it: the event list and its drop-down alike.
    CScore score;
    // Set 0 is the General MIDI one used without a score. Choosing set 1 in the score takes effect
    // through the link to the system, with no change to the event.
    score.GetInstrumentTemplates().SetInstrumentNameSet(1);
    f.midi->LinkScorePartner(&score);
    EXPECT_EQ(change->GetColumnText(5, 0), GetInstrumentName(40, 1));
    auto param = change->CreateParam(5);
    auto* instrument = dynamic_cast<CMidiInstrumentParam*>(param.get());
    ASSERT_NE(instrument, nullptr);
    // The list has one item per program, so item 40 must be the same name that the event shows in
    // its column.
    const std::vector<std::string> items = instrument->GetListItems();
    ASSERT_EQ(items.size(), 128u);
    EXPECT_EQ(items[40], GetInstrumentName(40, 1));
    // The score is destroyed before the document, so the link is taken away first.
    f.midi->LinkScorePartner(nullptr);
}
