// The play scheduler: what it puts into the timer's output buffer, and playback through the clock to its end,
// to the range end and round a loop.

#include "PlayerFixture.h"

#include <algorithm>
#include <set>

#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiSignatureEvents.h"

using namespace playbacktest;

namespace {

// The two fields a test can state in advance. A record's reference is a number known only after
// the fill, so it is left out here and checked on the TTimerEvent itself.
struct TRecord {
    std::int32_t time;
    std::uint32_t word;
    bool operator==(const TRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRecord& record)
{
    return out << record.time << ":" << std::hex << record.word << std::dec;
}

std::vector<TRecord> Words(const std::vector<TTimerEvent>& records)
{
    std::vector<TRecord> words;
    for (const TTimerEvent& record : records)
        words.push_back({record.time, record.word});
    return words;
}

// Packs a message as the timer's word: status in the low byte, key in the second, velocity 64 in
// the third. On(60) is 0x90 | 0x3C00 | 0x400000 = 0x403C90.
constexpr std::uint32_t On(int key)
{
    return 0x90u | static_cast<std::uint32_t>(key) << 8 | 64u << 16;
}
// Keeps the same velocity as On, so the two words for one key differ by 0x10 alone; the shuttle
// test relies on that when it checks reverse words.
constexpr std::uint32_t Off(int key)
{
    return 0x80u | static_cast<std::uint32_t>(key) << 8 | 64u << 16;
}

// An event of four messages, each telling its index and the event.
class CFourMessages : public CMidiTrackEvent {
public:
    CFourMessages(std::int32_t id, std::int32_t start) : CMidiTrackEvent(id)
    {
        SetStatusKind(kController);
        SetTimes(start, start);
    }
    int MessageCount() const override { return 4; }
    // The index counts from 1, as the full-buffer test shows with 3 for a third message. The low
    // seven bits of the id fill the third byte, so ids 128 apart would look alike.
    std::uint32_t PackMessage(int index) const override
    {
        return 0xB0u | static_cast<std::uint32_t>(index) << 8 | (static_cast<std::uint32_t>(GetId()) & 0x7F) << 16;
    }
    bool Write(CMidiByteBuffer&, int) const override { return false; }
};

}  // namespace

TEST_F(PlayerTest, RecordsFollowTheModelInTimeOrderAfterAStartRecord)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    // Measure 1 starts at tick 480, four quarters of 120 ticks, so this note gives records at 480
    // and 600.
    doc->AddNote(doc->M(1), 0, 120, 62);
    Player()->BeginPlay();
    const std::vector<TTimerEvent> records = Drain(Player()->GetScheduler()->GetOutputBuffer());
    EXPECT_EQ(Words(records), (std::vector<TRecord>{{0, 0}, {0, On(60)}, {120, Off(60)}, {480, On(62)}, {600, Off(62)}}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].reference, 0u) << "the start record has no entry";
    std::vector<std::uintptr_t> references;
    for (std::size_t i = 1; i < records.size(); ++i)
        references.push_back(records[i].reference);
    EXPECT_TRUE(std::ranges::none_of(references, [](std::uintptr_t r) { return r == 0; }));
    EXPECT_EQ(std::set<std::uintptr_t>(references.begin(), references.end()).size(), references.size());
    // One queue entry for each of the four note messages. Taking the records out of the buffer
    // leaves the queue as it was; entries go when OnEventsTaken reports them.
    EXPECT_EQ(Player()->GetScheduler()->GetQueueLength(), 4u);
}

TEST_F(PlayerTest, ANoteOnAtTheRangeEndIsNotPutItsNeighboursNoteOffIs)
{
    Midi()->SetPlayAll(false);
    // Both measure numbers are inclusive: 0 to 1 covers two measures of 480 ticks, which is why
    // the range end below is 960 and not 480.
    Midi()->SetPlayRange(0, 1);
    doc->AddNote(doc->M(1), 360, 120, 60);  // 840 to 960
    doc->AddNote(doc->M(2), 0, 120, 62);    // 960
    Player()->Rewind();
    EXPECT_EQ(Player()->GetLinearRangeEnd(), 960);
    Player()->BeginPlay();
    // Two messages fall on tick 960. Without the note-off key 60 would go on sounding; the note-on
    // of 62 already belongs to measure 2.
    EXPECT_EQ(Words(Drain(Player()->GetScheduler()->GetOutputBuffer())),
              (std::vector<TRecord>{{0, 0}, {840, On(60)}, {960, Off(60)}}));
}

TEST_F(PlayerTest, WithTheLoopOnTheJumpAtTheRangeEndIsTheLastRecordBeforePlayingResumesAtTheStart)
{
    Midi()->SetPlayAll(false);
    Midi()->SetPlayRange(0, 1);
    Midi()->SetLoop(true);
    doc->AddNote(doc->M(0), 0, 120, 60);
    doc->AddNote(doc->M(2), 0, 120, 62);
    Player()->Rewind();
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    const std::uint32_t jump = MakeTimerWord(TimerCommand::kJump, 0);
    const std::vector<TTimerEvent> first = Drain(scheduler->GetOutputBuffer());
    EXPECT_EQ(Words(first), (std::vector<TRecord>{{0, 0}, {0, On(60)}, {120, Off(60)}, {960, jump}}));
    // The reverse word is the jump itself, unlike a note's, whose reverse word is the opposite
    // message.
    EXPECT_EQ(first.back().reverse, jump);
    EXPECT_TRUE(scheduler->FillMore());
    // The second pass has no start record. A fill may go on over further passes, so a minimum size
    // is asserted and just the first three records are compared.
    const std::vector<TRecord> again = Words(Drain(scheduler->GetOutputBuffer()));
    ASSERT_GE(again.size(), 3u);
    EXPECT_EQ((std::vector<TRecord>(again.begin(), again.begin() + 3)),
              (std::vector<TRecord>{{0, On(60)}, {120, Off(60)}, {960, jump}}));
}

TEST_F(PlayerTest, ALoopOfNoLengthStopsInsteadOfJumpingForEver)
{
    // The document has no notes, so the loop's start and end coincide and a jump would never move
    // time on. FillMore must answer false, and do so again on a second request.
    Midi()->SetLoop(true);
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    EXPECT_FALSE(scheduler->FillMore());
    EXPECT_FALSE(scheduler->FillMore());
    EXPECT_EQ(Words(Drain(scheduler->GetOutputBuffer())), (std::vector<TRecord>{{0, 0}})) << "no jump record";
}

TEST_F(PlayerTest, AFullBufferKeepsTheMessageIndexAndTheNextRequestContinuesMidEvent)
{
    // 1 start record + 1023 events of 4 messages = 4093 records; the 1024th event fits three of its messages.
    for (int i = 0; i < 1030; ++i) {
        // The starts run from 0 to 399 and then move to the next measure, so none reaches the
        // measure's 480 ticks: event 1029 lands in measure 2 at tick 229.
        auto* event = new CFourMessages(Midi()->NextObjectId(), i % 400);
        doc->M(i / 400)->AddEvent(event);
    }
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    EXPECT_TRUE(IsBufFull(scheduler->GetOutputBuffer()));
    const std::vector<TTimerEvent> first = Drain(scheduler->GetOutputBuffer());
    ASSERT_EQ(first.size(), 4096u);
    EXPECT_EQ(first.back().word >> 8 & 0xFF, 3u) << "the last record is the third message of its event";
    EXPECT_TRUE(scheduler->FillMore());
    const std::vector<TTimerEvent> next = Drain(scheduler->GetOutputBuffer());
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front().word >> 8 & 0xFF, 4u) << "the same event continues with its fourth message";
    // The bits from 16 up hold the id, so equality here means the same event and not just one at
    // the same tick.
    EXPECT_EQ(next.front().word >> 16, first.back().word >> 16);
    EXPECT_EQ(next.front().time, first.back().time);
    // Nothing is lost or put twice across the break: 1 + 4 * 1030 = 4121 records, of which 4096
    // went first and 25 follow, the fourth message and six whole events.
    EXPECT_EQ(first.size() + next.size(), 1u + 4u * 1030u);
}

TEST_F(PlayerTest, OnlyTheFirstTrackOfTheFirstPartPutsTempoEvents)
{
    CMidiPart* second = doc->MakePart(1, 4);
    auto* tempo = new CMidiTempo(Midi()->NextObjectId());
    tempo->SetTimes(10, 10);
    tempo->SetMicroseconds(600000);
    doc->part->GetTrack(0)->GetMeasureByIndex(0)->AddEvent(tempo);
    doc->AddEvent(doc->M(0), CMidiTrackEvent::kMeta, 20, CMidiTrackEvent::kMetaTempo, 400000);
    doc->AddEvent(second->GetTrack(0)->GetMeasureByIndex(0), CMidiTrackEvent::kMeta, 30, CMidiTrackEvent::kMetaTempo,
                  300000);
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    const std::vector<TTimerEvent> records = Drain(scheduler->GetOutputBuffer());
    ASSERT_EQ(Words(records), (std::vector<TRecord>{{0, 0}, {10, MakeTimerWord(TimerCommand::kTempo, 600000)}}));

    // Played, the tempo event does not override a tempo set by hand; back to the document, it is taken.
    ASSERT_TRUE(Player()->SetTempo(150));
    scheduler->OnEventsTaken(records[1].reference);
    // 150 beats a minute are 60000000 / 150 = 400000 microseconds a quarter. The event's 600000 is
    // reported as played and still leaves that value in force.
    EXPECT_EQ(Player()->GetTempo(), 400000);
    EXPECT_EQ(Player()->GetCurrentTime(), 10) << "the played entry moved the position";
    // The position must already be at 10 for this: the reset looks up the tempo in force there,
    // and the event at 10 gives 600000.
    Player()->ResetTempo();
    EXPECT_FALSE(Player()->IsTempoSetByHand());
    EXPECT_EQ(Player()->GetTempo(), 600000) << "the tempo event at the current time";
}

TEST_F(PlayerTest, PlayingTheWholePieceStopsOnlyWhenNothingIsLeft)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    doc->AddNote(doc->M(1), 0, 120, 62);
    Player()->StartPlaying(false);
    // Minus one means no range end, so playing is bounded by the last message still to come and
    // not by a tick.
    EXPECT_EQ(Player()->GetLinearRangeEnd(), -1);
    AdvanceTicks(560);
    EXPECT_TRUE(Window()->IsPlaying()) << "the last note-off is still to come";
    AdvanceTicks(100);
    EXPECT_FALSE(Window()->IsPlaying());
    EXPECT_TRUE(Player()->IsAtStart());
    EXPECT_EQ(Player()->GetCurrentTime(), 0) << "rewound";
    EXPECT_EQ(Notes(), (std::vector<TNote>{{0, 0x90, 60}, {120, 0x80, 60}, {480, 0x90, 62}, {600, 0x80, 62}}));
}

TEST_F(PlayerTest, PassingTheRangeEndStopsAndRewinds)
{
    Midi()->SetPlayAll(false);
    Midi()->SetPlayRange(1, 1);
    doc->AddNote(doc->M(1), 0, 120, 60);
    doc->AddNote(doc->M(2), 0, 120, 62);
    Player()->Rewind();
    EXPECT_EQ(Player()->GetCurrentTime(), 480);
    Player()->StartPlaying(false);
    AdvanceTicks(700);
    EXPECT_FALSE(Window()->IsPlaying());
    EXPECT_EQ(Player()->GetCurrentTime(), 480);
    EXPECT_TRUE(Player()->IsAtStart());
    for (const TNote& note : Notes())
        EXPECT_NE(note.key, 62) << "nothing after the range end sounds";
}

TEST_F(PlayerTest, AReportForAnEntryDroppedByAResetFindsNothing)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    const std::vector<TTimerEvent> records = Drain(scheduler->GetOutputBuffer());
    ASSERT_EQ(records.size(), 3u);
    // The note-off's reference, kept beyond the reset. Reporting an entry also takes out those
    // before it, so a false match would empty the queue.
    const std::uintptr_t stale = records[2].reference;

    Player()->Rewind();
    EXPECT_EQ(scheduler->GetQueueLength(), 0u);
    doc->hints.clear();
    scheduler->OnEventsTaken(stale);
    EXPECT_TRUE(doc->hints.empty());

    Player()->BeginPlay();
    EXPECT_EQ(scheduler->GetQueueLength(), 2u);
    // The new play has two entries for the same two messages. References are not given out again
    // after a reset, so the old number finds neither.
    scheduler->OnEventsTaken(stale);
    EXPECT_EQ(scheduler->GetQueueLength(), 2u) << "an old number matches no new entry";
    EXPECT_EQ(scheduler->GetHighlightCount(), 0u);
}

TEST_F(PlayerTest, RemovingAnEventDropsItsQueueEntries)
{
    auto* note = doc->AddNote(doc->M(0), 0, 120, 60);
    doc->AddNote(doc->M(0), 240, 120, 62);
    Player()->BeginPlay();
    EXPECT_EQ(Player()->GetScheduler()->GetQueueLength(), 4u);
    Player()->OnEventRemoved(note);
    // Three, not two: the note-off is an event of its own and keeps its entry when the note goes.
    EXPECT_EQ(Player()->GetScheduler()->GetQueueLength(), 3u);
}

TEST_F(PlayerTest, ShuttlingPutsTheSweptStretchAndReversingClearsTheBufferFirst)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    doc->AddNote(doc->M(1), 0, 120, 62);
    doc->AddNote(doc->M(2), 240, 120, 64);  // 1200: beyond both sweeps
    // Shuttle mode is set before BeginPlay, which then puts no start record and leaves the filling
    // to ShuttleTo.
    Player()->SetShuttleMode(true);
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    EXPECT_TRUE(Drain(scheduler->GetOutputBuffer()).empty()) << "nothing is put before the mouse moves";

    scheduler->ShuttleTo(600);
    std::vector<TTimerEvent> records = Drain(scheduler->GetOutputBuffer());
    EXPECT_EQ(Words(records), (std::vector<TRecord>{{0, On(60)}, {120, Off(60)}, {480, On(62)}, {600, Off(62)}}));
    for (const TTimerEvent& record : records) {
        EXPECT_EQ(record.reverse, (record.word & 0xF0) == 0x90 ? record.word - 0x10 : record.word + 0x10)
            << "a record's reverse word undoes it";
        EXPECT_EQ(record.reference, 0u);
    }

    scheduler->ShuttleTo(590);  // a few records left over going forward are dropped
    scheduler->ShuttleTo(650);
    Drain(scheduler->GetOutputBuffer());
    ASSERT_TRUE(scheduler->GetDirection());
    scheduler->ShuttleTo(100);
    EXPECT_FALSE(scheduler->GetDirection());
    records = Drain(scheduler->GetOutputBuffer());
    // The word stays the forward one; the reverse word is what sounds going back. The note-on at 0
    // lies before 100 and is left out.
    EXPECT_EQ(Words(records), (std::vector<TRecord>{{600, Off(62)}, {480, On(62)}, {120, Off(60)}}))
        << "backward from 650 to 100, later records first; nothing beyond the sweep";
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().reverse, On(62)) << "running backward the note-off's reverse word sounds the note";
}

TEST_F(PlayerTest, ATieContinuedIntoTheNextSystemDoesNotSoundAgainWhenPlayedStraightThrough)
{
    auto* note = new CMidiNote(Midi()->NextObjectId(), 60, 64, 360, 10);
    doc->M(0)->AddEvent(note);
    // At 240 ticks the note crosses the barline and becomes a chain of pieces. The piece after the
    // barline must add no note-off and note-on at 480, or the key would be struck twice.
    ASSERT_TRUE(doc->track->SetNoteLength(note, 240));  // 360 to 600, over the barline at 480
    ASSERT_NE(note->GetNextPiece(), nullptr) << "the note is laid out as a tie chain";
    Player()->BeginPlay();
    EXPECT_EQ(Words(Drain(Player()->GetScheduler()->GetOutputBuffer())),
              (std::vector<TRecord>{{0, 0}, {360, On(60)}, {600, Off(60)}}));
}

namespace {

std::vector<std::pair<int, CMidiInstrument*>> g_notified;

}  // namespace

TEST_F(PlayerTest, PlayedPanAndVolumeReachThePortManagerUnlessTheUserSetThem)
{
    CMidiInstrument* plain = Midi()->GetInstrumentList().CreateInstrument();
    CMidiInstrument* byUser = Midi()->GetInstrumentList().CreateInstrument();
    // Setting the volume by hand makes it the user's for this instrument, while its pan stays
    // unset. So the volume event at 10 is held back and the pan event at 20 goes through.
    byUser->SetChannelVolume(100);
    // Controller 10 is pan and 7 is channel volume. Values have 14 bits, so 64 << 7 leaves 64 in
    // the message's seven-bit data byte.
    doc->M(0)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 0, 10, 64 << 7, plain));
    doc->M(0)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 10, 7, 90 << 7, byUser));
    doc->M(0)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 20, 10, 30 << 7, byUser));
    Player()->BeginPlay();
    const std::vector<TTimerEvent> records = Drain(Player()->GetScheduler()->GetOutputBuffer());
    ASSERT_EQ(records.size(), 4u);

    g_notified.clear();
    CMidiPortManager::SetConsoleNotifier([](int code, CMidiInstrument* instrument) {
        g_notified.emplace_back(code, instrument);
    });
    // Reporting the last reference handles the entries before it too: one call works through all
    // three events, in order, and empties the queue.
    Player()->GetScheduler()->OnEventsTaken(records.back().reference);
    CMidiPortManager::SetConsoleNotifier(nullptr);
    EXPECT_EQ(g_notified, (std::vector<std::pair<int, CMidiInstrument*>>{{CMidiPortManager::kNotifyPan, plain},
                                                                         {CMidiPortManager::kNotifyPan, byUser}}));
    EXPECT_EQ(Player()->GetScheduler()->GetQueueLength(), 0u);
}

TEST_F(PlayerTest, APartRemovedUnderAStoppedPlayersWalkIsForgotten)
{
    CMidiPart* second = doc->MakePart(1, 4);
    doc->AddNote(second->GetTrack(1)->GetMeasureByIndex(0), 0, 120, 50);
    auto* kept = doc->AddNote(doc->M(1), 0, 120, 60);
    Player()->BeginPlay();
    CMidiPlayScheduler* scheduler = Player()->GetScheduler();
    ASSERT_EQ(scheduler->GetQueueLength(), 4u);
    Midi()->RemovePart(second, true);
    EXPECT_EQ(scheduler->GetQueueLength(), 2u) << "the removed part's entries are gone";
    // The walk goes on over what is left (a walk still holding the removed tracks would read freed memory).
    Player()->OnEventRemoved(kept);
    EXPECT_EQ(scheduler->GetQueueLength(), 1u) << "only the note-off of the kept note, an event of its own";
}

// A play begun on the scheduler without the playback window (as a benchmark drives it) has no stop: the model
// that goes must still take its instruments out of the port manager, which outlives it and would otherwise write
// to them when the next model's play sets its channels up.
TEST_F(PlayerTest, AModelThatGoesTakesItsInstrumentsOutOfThePortManager)
{
    // The second round plays a new model against the same port manager, where an instrument left
    // over from the first would be met.
    for (int round = 0; round < 2; ++round) {
        CMidiInstrument* instrument = Midi()->GetInstrumentList().CreateInstrument();
        instrument->SetChannel(3);
        auto* volume = new CMidiControlEvent(Midi()->NextObjectId());
        volume->SetController(7);
        volume->SetControllerValue(90);
        volume->SetInstrument(instrument);
        doc->M(0)->AddEvent(volume);
        Player()->BeginPlay();
        EXPECT_FALSE(Drain(Player()->GetScheduler()->GetOutputBuffer()).empty());
        ASSERT_TRUE(GetMidiPortManager()->IsRegistered(instrument));
        // Copied out now because the instrument goes with its model, and the check after that
        // needs both numbers.
        const int port = instrument->GetPort();
        const int channel = instrument->GetChannel();
        ASSERT_FALSE(GetMidiPortManager()->GetChannelOwners(port, channel).empty());
        // The new document is built before the assignment destroys the old one, so for a moment
        // both exist; the owners are checked once the old one is gone.
        doc = std::make_unique<miditest::CTrackDoc>(2, 4);
        EXPECT_TRUE(GetMidiPortManager()->GetChannelOwners(port, channel).empty()) << "round " << round;
    }
}
