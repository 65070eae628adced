// The recorder: MIDI input taken into the model as one step (type 0), the PC keyboard's drums (type 1) and step
// time (type 2), through the timer over devices without hardware on a manual clock, or word by word.
#include <tuple>

#include <QSettings>

#include "PlayerFixture.h"
#include "core/SettingsOwners.h"
#include "tests/support/TestFolders.h"
#include "midi/MidiEvent.h"
#include "midi/MidiSystem.h"
#include "playback/MidiKeyboardMap.h"
#include "playback/PlaybackNotePreview.h"
#include "playback/MidiRecorder.h"
#include "undo/OperationStack.h"

namespace {

using namespace playbacktest;

constexpr unsigned kUndoCommand = 57643;

// One recorded event of a track: absolute tick, status, key or controller, value (velocity, controller value,
// bend), length of a note (0 for the others).
using TSeen = std::tuple<std::int32_t, int, int, int, std::int32_t>;

std::uint32_t Word(int status, int data1, int data2, int device = 0)
{
    return static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(data1) << 8 |
           static_cast<std::uint32_t>(data2) << 16 | static_cast<std::uint32_t>(device) << 24;
}

class RecorderTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        CMidiRecorder::Install();
        GetMidiPortManager()->SetInputPortMask(2);  // device 0 ("In 0")
    }
    void TearDown() override
    {
        CMidiPlayer::SetRecorderFactory(nullptr);
        CMidiRecorder::SetStepWindowFactory({});
        PlayerTest::TearDown();
        DeleteMidiKeyboardMap();
    }

    CMidiRecorder& Recorder()
    {
        auto* recorder = dynamic_cast<CMidiRecorder*>(static_cast<CMidiPlayer*>(Midi()->EnsurePlayer(true))->GetRecorder());
        EXPECT_NE(recorder, nullptr);
        return *recorder;
    }
    CMidiTrack* Track(int index) const { return doc->part->GetTrack(index); }

    // The channel events of a track (end markers and the end of track left out).
    static std::vector<TSeen> Events(const CMidiTrack* track)
    {
        std::vector<TSeen> seen;
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            const CMidiMeasure* measure = track->GetMeasureByIndex(m);
            for (int e = 0; e < measure->GetEventCount(); ++e) {
                const CMidiTrackEvent* event = measure->GetEvent(e);
                if (event->IsEndOfTrack() || dynamic_cast<const CMidiDurationEndEvent*>(event))
                    continue;
                const auto* note = dynamic_cast<const CMidiNote*>(event);
                if (note && note->GetPreviousPiece())
                    continue;  // a later piece of a tied note
                const int sub = note ? note->GetKey() : event->GetSubKind();
                seen.emplace_back(measure->GetSystem()->GetStart() + event->GetStart(), event->GetStatusKind(), sub,
                                  event->GetValue(), note ? note->GetTiedChainDuration(0) : 0);
            }
        }
        return seen;
    }
    std::vector<std::string> UndoNames() const { return doc->Stack().FillListBox(kUndoCommand); }
    // Records a quarter of `key` from tick 0 (type 0) and gives the channel of the instrument the note took on
    // `track`; -1 when the track did not get exactly that note.
    int RecordQuarter(CMidiRecorder& recorder, int key, const CMidiTrack* track) const
    {
        recorder.Begin(CMidiRecorder::kRecordMidi);
        recorder.RecordEvent(0, Word(0x90, key, 80));
        recorder.RecordEvent(120, Word(0x80, key, 0));
        recorder.End();
        const CMidiMeasure* first = track->GetMeasureCount() > 0 ? track->GetMeasureByIndex(0) : nullptr;
        const auto* note = Events(track).size() == 1 && first && first->GetEventCount() > 0
                               ? dynamic_cast<const CMidiNote*>(first->GetEvent(0))
                               : nullptr;
        return note && note->GetKey() == key && note->GetInstrument() ? note->GetInstrument()->GetChannel() : -1;
    }
};

TEST_F(RecorderTest, NotesOfOneRecordingAreOneStepThatUndoTakesBackWhole)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTrack(Track(1));
    const int instruments = Midi()->GetInstrumentList().GetCount();
    recorder.Begin(CMidiRecorder::kRecordMidi);
    recorder.RecordEvent(0, Word(0x90, 60, 100));
    recorder.RecordEvent(60, Word(0x90, 64, 90));
    recorder.RecordEvent(120, Word(0x80, 60, 0));
    recorder.RecordEvent(600, Word(0x90, 64, 0));  // a note-on of velocity 0 ends the note, across a barline
    recorder.RecordEvent(700, Word(0x80, 70, 0));  // a note-off without its note-on does nothing
    recorder.End();

    EXPECT_EQ(Events(Track(1)), (std::vector<TSeen>{{0, 0x90, 60, 100, 120}, {60, 0x90, 64, 90, 540}}));
    EXPECT_EQ(recorder.GetRecordedTracks(), std::vector<CMidiTrack*>{Track(1)});
    ASSERT_EQ(UndoNames().size(), 1u);
    EXPECT_EQ(UndoNames().front(), "Record midi");
    ASSERT_TRUE(doc->Stack().Undo());
    EXPECT_EQ(Midi()->GetInstrumentList().GetCount(), instruments);
    EXPECT_TRUE(Events(Track(1)).empty());
}

TEST_F(RecorderTest, ControllersBendPressureAndProgramChanges)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTrack(Track(1));
    recorder.Begin(CMidiRecorder::kRecordMidi);
    recorder.RecordEvent(10, Word(0xB0, 7, 100));
    recorder.RecordEvent(10, Word(0xB0, 39, 5));   // the fine part of volume at the same tick: one event
    recorder.RecordEvent(20, Word(0xB0, 39, 5));   // alone: a seven-bit value
    recorder.RecordEvent(30, Word(0xB0, 64, 127)); // other controllers keep seven bits
    recorder.RecordEvent(40, Word(0xE0, 0x10, 0x40));
    recorder.RecordEvent(50, Word(0xD0, 33, 0));
    recorder.RecordEvent(60, Word(0xA0, 61, 44));
    recorder.RecordEvent(70, Word(0xC0, 19, 0));
    recorder.End();

    const std::vector<TSeen> events = Events(Track(1));
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0], TSeen(10, 0xB0, 7, 12805, 0));
    EXPECT_EQ(events[1], TSeen(20, 0xB0, 39, 5, 0));
    EXPECT_EQ(events[2], TSeen(30, 0xB0, 64, 127, 0));
    // Bends are kept centred on 0.
    EXPECT_EQ(events[3], TSeen(40, 0xE0, 0, 0x10 + 0x40 * 128 - 8192, 0));
    EXPECT_EQ(std::get<1>(events[4]), 0xD0);
    EXPECT_EQ(std::get<3>(events[4]), 33);
    EXPECT_EQ(std::get<1>(events[5]), 0xA0);
    EXPECT_EQ(std::get<1>(events[6]), 0xC0);
    // The program change changed the instrument, and a track without staff got the event.
    const auto* change = dynamic_cast<const CMidiProgramChange*>(Track(1)->GetMeasureByIndex(0)->GetEvent(
        Track(1)->GetMeasureByIndex(0)->GetEventCount() - 2));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetChannelInstrument()->GetProgram(), 19);
    EXPECT_EQ(UndoNames().size(), 1u);
}

TEST_F(RecorderTest, SplitValueSendsKeysToTheirTracksOnUnusedChannels)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTracks({Track(1), Track(2)}, {60, 128, 5});
    ASSERT_EQ(recorder.GetRecordTracks().size(), 2u);
    // Tracks without staff record into the first unused channel.
    EXPECT_EQ(recorder.GetTrackKeys(), (std::vector<int>{0, 0}));
    recorder.SetTrackValue(Track(2), 3);
    recorder.Begin(CMidiRecorder::kRecordMidi);
    for (int key : {60, 61}) {
        recorder.RecordEvent(0, Word(0x90, key, 80));
        recorder.RecordEvent(120, Word(0x80, key, 0));
    }
    const int instruments = Midi()->GetInstrumentList().GetCount();
    recorder.End();
    ASSERT_EQ(Events(Track(1)).size(), 1u);
    ASSERT_EQ(Events(Track(2)).size(), 1u);
    EXPECT_EQ(std::get<2>(Events(Track(1))[0]), 60);
    EXPECT_EQ(std::get<2>(Events(Track(2))[0]), 61);
    const auto* first = dynamic_cast<const CMidiNote*>(Track(1)->GetMeasureByIndex(0)->GetEvent(0));
    const auto* second = dynamic_cast<const CMidiNote*>(Track(2)->GetMeasureByIndex(0)->GetEvent(0));
    ASSERT_TRUE(first && second);
    // Each track made its instrument on its key channel; the cache is per input channel and device, so the
    // second track's note played on the instrument the first key made.
    EXPECT_EQ(first->GetInstrument()->GetChannel(), 0);
    EXPECT_EQ(first->GetInstrument(), second->GetInstrument());
    EXPECT_EQ(Midi()->GetInstrumentList().GetCount(), instruments);
}

TEST_F(RecorderTest, TracksWithoutStaffRecordOnTheFirstChannelNoInstrumentHasButNinePercussion)
{
    CMidiInstrumentList& list = Midi()->GetInstrumentList();
    for (int i = 0; i < list.GetCount(); ++i)
        list.GetAt(i)->SetChannel(15);
    for (int channel = 0; channel < 9; ++channel)
        list.CreateInstrument()->SetChannel(channel);
    CMidiRecorder& recorder = Recorder();
    EXPECT_EQ(recorder.FirstUnusedChannel(), 10) << "channel 9 is the percussion's";
    recorder.SetRecordTracks({Track(1), Track(2)}, {60, 128});
    EXPECT_EQ(recorder.GetTrackKeys(), (std::vector<int>{10, 10}));
    // The input's instrument is made on that channel, in the recording's step.
    EXPECT_EQ(RecordQuarter(recorder, 62, Track(2)), 10);
    EXPECT_EQ(UndoNames(), std::vector<std::string>{"Record midi"});
}

TEST_F(RecorderTest, ATrackValueChoosesTheChannelItsInputRecordsOn)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTrack(Track(1));
    ASSERT_EQ(recorder.GetTrackKeys(), std::vector<int>{0});
    // Values outside the channels, and tracks that do not record, change nothing.
    for (const auto& [track, value] : {std::pair{Track(1), -1}, {Track(1), 16}, {Track(2), 7}, {nullptr, 7}}) {
        recorder.SetTrackValue(track, value);
        EXPECT_EQ(recorder.GetTrackKeys(), std::vector<int>{0}) << value;
    }
    recorder.SetTrackValue(Track(1), 5);
    EXPECT_EQ(recorder.GetTrackKeys(), std::vector<int>{5});
    EXPECT_EQ(RecordQuarter(recorder, 60, Track(1)), 5) << "the note's new instrument is on the track's channel";
}

TEST_F(RecorderTest, EndDeletesInstrumentsLeftWithoutEventsButNotTheDefaultPercussion)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTrack(Track(1));
    CMidiInstrument* percussion = Midi()->GetInstrumentList().GetDefaultPercussion();
    const int before = Midi()->GetInstrumentList().GetCount();
    recorder.Begin(CMidiRecorder::kRecordMidi);
    recorder.RecordEvent(0, Word(0x91, 60, 80));  // makes the instrument of input channel 1; never ends
    EXPECT_EQ(Midi()->GetInstrumentList().GetCount(), before + 1);
    recorder.End();
    EXPECT_EQ(Midi()->GetInstrumentList().GetCount(), before);
    EXPECT_EQ(Midi()->GetInstrumentList().GetDefaultPercussion(), percussion);
    EXPECT_TRUE(Events(Track(1)).empty());
}

TEST_F(RecorderTest, InputOfAnUnlistedDeviceIsDroppedOutsideDrumRecording)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTrack(Track(1));
    recorder.Begin(CMidiRecorder::kRecordMidi);
    recorder.RecordEvent(0, Word(0x99, 35, 85, 0xFF));  // the PC keyboard's device number
    recorder.RecordEvent(60, Word(0x89, 35, 0, 0xFF));
    recorder.RecordEvent(0, Word(0x90, 60, 85, 7));      // a device the port manager does not list
    recorder.RecordEvent(60, Word(0x80, 60, 0, 7));
    recorder.End();
    EXPECT_TRUE(Events(Track(1)).empty());

    recorder.Begin(CMidiRecorder::kDrumKeyboard);
    recorder.RecordEvent(0, Word(0x99, 35, 85, 0xFF));
    recorder.RecordEvent(60, Word(0x89, 35, 0, 0xFF));
    recorder.RecordEvent(60, Word(0xB9, 7, 10, 0xFF));  // only notes are taken from the drum keyboard
    recorder.End();
    const auto* note = dynamic_cast<const CMidiNote*>(Track(1)->GetMeasureByIndex(0)->GetEvent(0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Events(Track(1)), (std::vector<TSeen>{{0, 0x90, 35, 85, 60}}));
    EXPECT_EQ(note->GetInstrument(), Midi()->GetInstrumentList().GetDefaultPercussion());
    EXPECT_EQ(note->GetInstrument()->GetChannel(), 9) << "where the keyboard sounds it";
    EXPECT_EQ(UndoNames().front(), "Record virtual drum kit");
}

TEST_F(RecorderTest, TimedRecordingDropsTheCountInAndStopsOnMidiStop)
{
    CMidiRecorder& recorder = Recorder();
    recorder.SetRecordTrack(Track(1));
    Midi()->Record(CMidiRecorder::kRecordMidi);
    ASSERT_TRUE(Window()->IsRecording());
    EXPECT_EQ(Player()->GetTimeOffset(), -2 * 480);  // two measures of count-in
    AdvanceTicks(100);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 50, 70}));  // inside the count-in: dropped
    AdvanceTicks(860 + 120);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 60, 70}));
    AdvanceTicks(240);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 60, 0}));
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 50, 0}));
    AdvanceTicks(10);
    ASSERT_TRUE(m_devices->InjectInput(0, {0xFC}));
    AdvanceTicks(10);
    EXPECT_FALSE(Window()->IsRecording());
    const std::vector<TSeen> events = Events(Track(1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(std::get<0>(events[0]), 120, 2);
    EXPECT_EQ(std::get<2>(events[0]), 60);
    EXPECT_NEAR(std::get<4>(events[0]), 240, 2);
    EXPECT_EQ(UndoNames().size(), 1u);
}

class StepRecorderTest : public RecorderTest {
protected:
    // Starts step time on track 1 and returns its recorder.
    CMidiRecorder& StartStepTime()
    {
        CMidiRecorder& recorder = Recorder();
        recorder.SetRecordTrack(Track(1));
        Midi()->Record(CMidiRecorder::kStepTime);
        EXPECT_TRUE(Window()->IsRecording());
        return recorder;
    }
    void Key(int key, bool down)
    {
        ASSERT_TRUE(m_devices->InjectInput(0, {static_cast<std::uint8_t>(down ? 0x90 : 0x80),
                                               static_cast<std::uint8_t>(key), 90}));
        AdvanceTicks(1);
    }
};

TEST_F(StepRecorderTest, AKeyMakesOneStepAndAChordAdvancesOnItsLastRelease)
{
    CMidiRecorder& recorder = StartStepTime();
    EXPECT_EQ(Player()->GetCurrentTime(), 0);
    Key(60, true);
    Key(60, false);
    EXPECT_EQ(Player()->GetCurrentTime(), 120);
    Key(64, true);
    Key(67, true);
    Key(64, false);
    EXPECT_EQ(Player()->GetCurrentTime(), 120);  // a key of the chord is still down
    Key(67, false);
    EXPECT_EQ(Player()->GetCurrentTime(), 240);
    EXPECT_EQ(Events(Track(1)),
              (std::vector<TSeen>{{0, 0x90, 60, 90, 120}, {120, 0x90, 64, 90, 120}, {120, 0x90, 67, 90, 120}}));
    // One "Record step" per note, and the instrument made for the first note joined its step.
    EXPECT_EQ(recorder.GetStepsDone(), 3);
    EXPECT_EQ(UndoNames().size(), 3u);
    EXPECT_EQ(UndoNames().front(), "Record step");
}

TEST_F(StepRecorderTest, LengthCommandsSetTheStep)
{
    CMidiRecorder& recorder = StartStepTime();
    recorder.OnStepCommand(314);
    EXPECT_EQ(recorder.GetStepTicks(), 180);
    Key(60, true);
    Key(60, false);
    EXPECT_EQ(Player()->GetCurrentTime(), 180);
    recorder.OnStepCommand(310);
    EXPECT_EQ(recorder.GetStepTicks(), 80);
    recorder.OnStepCommand(322);
    EXPECT_EQ(recorder.GetStepTicks(), 7);
}

TEST_F(StepRecorderTest, StepBackRollsBackAnOpenStepElseUndoesTheLast)
{
    CMidiRecorder& recorder = StartStepTime();
    const int instruments = Midi()->GetInstrumentList().GetCount();
    Key(60, true);  // the instrument made for the key opened the step
    ASSERT_TRUE(recorder.IsStepOpen());
    recorder.OnStepCommand(CMidiRecorder::kStepBack);
    EXPECT_FALSE(recorder.IsStepOpen());
    EXPECT_EQ(Midi()->GetInstrumentList().GetCount(), instruments);
    EXPECT_TRUE(UndoNames().empty());
    Key(60, false);  // its note-on was forgotten with the step? it is still held: a note at the position
    const std::size_t after = Events(Track(1)).size();
    Key(62, true);
    Key(62, false);
    ASSERT_EQ(Events(Track(1)).size(), after + 1);
    const std::int32_t position = Player()->GetCurrentTime();
    recorder.OnStepCommand(CMidiRecorder::kStepBack);
    EXPECT_EQ(Events(Track(1)).size(), after);
    EXPECT_EQ(Player()->GetCurrentTime(), position - 120);
}

TEST_F(StepRecorderTest, BeatCommandsMoveAcrossSystems)
{
    CMidiRecorder& recorder = StartStepTime();
    recorder.OnStepCommand(CMidiRecorder::kPreviousBeat);
    EXPECT_EQ(Player()->GetCurrentTime(), 0);  // nothing before the start
    recorder.OnStepCommand(CMidiRecorder::kNextSystem);
    EXPECT_EQ(Player()->GetCurrentTime(), 480);
    recorder.OnStepCommand(CMidiRecorder::kPreviousBeat);
    EXPECT_EQ(Player()->GetCurrentTime(), 360);  // the last beat of the previous system
    for (int i = 0; i < 2; ++i)
        recorder.OnStepCommand(CMidiRecorder::kNextBeat);
    EXPECT_EQ(Player()->GetCurrentTime(), 600);
    recorder.OnStepCommand(CMidiRecorder::kPreviousSystem);
    EXPECT_EQ(Player()->GetCurrentTime(), 0);  // the start of the system before this one
}

TEST_F(RecorderTest, DrumKeyboardMapSendsTheNotesOfMappedKeys)
{
    const auto folder = testsupport::FreshOutputFolder("profile/DrumKeyboardMap");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
    CAppSettingsOwner settings;
    settings.DefineSets();
    SetAppProperties(&settings);
    CMidiKeyboardMap map;
    SetAppProperties(nullptr);
    EXPECT_FALSE(map.OnKey(true, Qt::Key_Z, false));  // off outside drum recording
    map.Enable(CMidiKeyboardMap::kDrumMode);
    m_devices->Forget();
    EXPECT_TRUE(map.OnKey(true, Qt::Key_Z, false));
    EXPECT_TRUE(map.OnKey(true, Qt::Key_Z, true));  // auto-repeat: taken, silent
    EXPECT_TRUE(map.OnKey(false, Qt::Key_Z, false));
    EXPECT_TRUE(map.OnKey(true, static_cast<std::uint32_t>((Qt::Key_Z | Qt::ShiftModifier).toCombined()), false));  // Shift+Z is another key: not mapped
    EXPECT_TRUE(map.OnKey(true, Qt::Key_Q, false));                     // unmapped: swallowed silently
    EXPECT_FALSE(map.OnKey(true, Qt::Key_Space, false));
    const std::vector<TSentMidiMessage> sent = m_devices->GetSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x99, 35, 85}));
    EXPECT_EQ(sent[1].bytes[0] & 0xF0, 0x80);
    EXPECT_EQ(sent[1].bytes[1], 35);
    map.Disable();
    EXPECT_FALSE(map.OnKey(true, Qt::Key_Z, false));
}

TEST_F(RecorderTest, PreviewHoldsUntilTheNextAndALengthEndsOnTheTimer)
{
    m_devices->Forget();
    EXPECT_FALSE(PreviewMidiNote(60, 0, nullptr, false));  // no length, no hold: silent
    EXPECT_EQ(m_devices->GetSentCount(), 0u);
    ASSERT_TRUE(PreviewMidiNote(60, 0, nullptr, true));
    ASSERT_TRUE(PreviewMidiNote(62, 120, nullptr, false));  // ends the held one
    EXPECT_TRUE(Window()->IsPreviewTimerActive());
    Window()->OnPreviewTimer();
    StopMidiNotePreview();
    const std::vector<TSentMidiMessage> sent = m_devices->GetSent();
    ASSERT_EQ(sent.size(), 4u);
    // Without an instrument: port 0, channel 0.
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x90, 60, 85}));
    EXPECT_EQ(sent[1].bytes[1], 60);
    EXPECT_EQ(sent[2].bytes, (std::vector<std::uint8_t>{0x90, 62, 85}));
    EXPECT_EQ(sent[3].bytes[1], 62);
    EXPECT_EQ(sent[3].port, 0);
}

TEST_F(RecorderTest, APreviewGivesItsInstrumentBackWhenItStopsSounding)
{
    CMidiInstrument lone;  // an instrument of no model: the port manager counts references to it
    CMidiInstrument* instrument = &lone;
    CMidiPortManager& ports = *GetMidiPortManager();
    // A timed preview: the instrument is the port manager's while the note sounds and is given back when the
    // window's timer ends it, not only at the next preview.
    ASSERT_TRUE(PreviewMidiNote(60, 120, instrument, false));
    EXPECT_TRUE(ports.IsRegistered(instrument));
    ASSERT_TRUE(Window()->IsPreviewTimerActive());
    Window()->OnPreviewTimer();
    EXPECT_EQ(Window()->GetPreviewNote(), nullptr);
    EXPECT_FALSE(ports.IsRegistered(instrument)) << "the time of the note ran out";

    // A held preview keeps it until Stop; another note's end (a dialog's own preview) does not release it.
    ASSERT_TRUE(PreviewMidiNote(62, 0, instrument, true));
    EXPECT_FALSE(Window()->IsPreviewTimerActive());
    CMidiNote other(0, 64, 85, 0, 120);
    Window()->EndNotePreview(&other);
    EXPECT_TRUE(ports.IsRegistered(instrument));
    StopMidiNotePreview();
    EXPECT_FALSE(ports.IsRegistered(instrument));

    // Whatever ends the note (Play ends a preview this way) gives the instrument back.
    ASSERT_TRUE(PreviewMidiNote(62, 0, instrument, true));
    Window()->EndNotePreview(Window()->GetPreviewNote());
    EXPECT_FALSE(ports.IsRegistered(instrument));
}

TEST_F(RecorderTest, APreviewEndsWithItsModel)
{
    CMidiInstrument* instrument = Midi()->GetInstrumentList().CreateInstrument();
    Player();  // the model has its player, which hears of the model's end
    ASSERT_TRUE(PreviewMidiNote(60, 0, instrument, true));
    doc.reset();
    EXPECT_EQ(Window()->GetPreviewNote(), nullptr);
}

// A note entered in a score is auditioned on the MIDI output through the preview: its note-on at velocity 85, its
// note-off when the window's timer runs out. Silent while no output device is open and while the score plays.
TEST_F(RecorderTest, TheScoresNotePreviewSoundsOnTheOutputUnlessNoneIsOpen)
{
    CPlaybackNotePreview preview;
    m_devices->Forget();
    preview.PreviewNote(67, 85, 172032 / 8);  // an eighth
    ASSERT_TRUE(Window()->IsPreviewTimerActive());
    Window()->OnPreviewTimer();
    std::vector<TSentMidiMessage> sent = m_devices->GetSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x90, 67, 85}));
    EXPECT_EQ(sent[1].bytes[1], 67);
    EXPECT_TRUE((sent[1].bytes[0] & 0xF0) == 0x80 || sent[1].bytes[2] == 0) << "a note-off";

    m_devices->Forget();
    CMidiPortManager& ports = *GetMidiPortManager();
    const std::uint32_t outputs = ports.GetOutputPortMask();
    ports.SetOutputPortMask(0);
    preview.PreviewNote(67, 85, 172032 / 8);
    ports.SetOutputPortMask(outputs);
    EXPECT_EQ(m_devices->GetSentCount(), 0u) << "no output open: silent";
    EXPECT_EQ(Window()->GetPreviewNote(), nullptr);
}

TEST(PlaybackNotePreview, ScoreLengthsBecomeTicksOfTheDivision)
{
    struct TCase {
        std::int32_t length, division, ticks;
    };
    const TCase cases[] = {
        {43008, 120, 120},     // a quarter
        {172032, 480, 1920},   // a whole note
        {21504, 96, 48},       // an eighth
        {1, 120, 1},           // shorter than a tick: still one
        {0, 120, 0},           // nothing to sound
        {-43008, 120, 0},
        {43008, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CPlaybackNotePreview::ToTicks(c.length, c.division), c.ticks) << c.length << " " << c.division;
}

}  // namespace
