/*
 * Exercises a MIDI document model as a grid: tracks run one way, systems the other, and a measure
 * sits where they cross. Every test builds its own document on the stack, changes it, and reads
 * the result back through indexes, ids, slots and tick positions. The first group calls the model
 * directly; the later one goes through undoable operations and compares text snapshots of the
 * whole model before and after. ExpectSlotsMatchTracks is the consistency check shared by both
 * groups. The player factory and g_madePlayer are the state that outlives a test, so the test that
 * sets the factory also clears it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi/MidiMetaEOT.h"
#include "midi/ScoreTwins.h"
#include "score/ScoreSyncObject.h"
#include "tests/midi/MidiFixture.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationStack.h"

namespace {

using namespace miditest;

// Every system has exactly one slot per track, and each slot holds that track's measure of the system (or none).
void ExpectSlotsMatchTracks(const CMidiPart& part)
{
    // The walk goes from slots to measures, and an empty slot passes. A test that needs a slot
    // filled or empty has to check that itself.
    for (int s = 0; s < part.GetSystemCount(); ++s) {
        const CMidiSystem* system = part.GetSystem(s);
        // A failing ASSERT leaves this helper but not the test that called it. It has to come
        // before the inner loop, which reads slots by track index and relies on the two counts
        // being equal.
        ASSERT_EQ(system->GetSlotCount(), part.GetTrackCount()) << "system " << s;
        EXPECT_EQ(system->GetIndex(), s);
        for (int t = 0; t < part.GetTrackCount(); ++t) {
            const CMidiMeasure* measure = system->GetMeasure(t);
            if (!measure)
                continue;
            EXPECT_EQ(measure->GetTrack(), part.GetTrack(t)) << "system " << s << " slot " << t;
            // Checks the link back from the measure: a measure moved to another slot or system
            // must have its own pointers updated too, not just the slot.
            EXPECT_EQ(measure->GetSystem(), system);
        }
    }
    for (int t = 0; t < part.GetTrackCount(); ++t)
        EXPECT_EQ(part.GetTrack(t)->GetIndex(), t);
}

// MakePart(2, 3) asks for two tracks besides the master, so the part has three tracks and three
// systems. GetTrackCount(true) leaves the master out and gives 2.
TEST(MidiModel, ANewPartHasItsMasterTrackAndSystemsGetAMeasurePerTrack)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(2, 3);
    ASSERT_EQ(part->GetTrackCount(), 3);
    EXPECT_TRUE(part->GetTrack(0)->IsMaster());
    EXPECT_FALSE(part->GetTrack(1)->IsMaster());
    EXPECT_EQ(part->GetTrackCount(true), 2);
    ASSERT_EQ(part->GetSystemCount(), 3);
    ExpectSlotsMatchTracks(*part);
    for (int s = 0; s < 3; ++s) {
        // A system is 480 ticks long here, four quarters at the default division of 120. The
        // starts are therefore 0, 480 and 960, and the part ends at 3 * 480 = 1440.
        EXPECT_EQ(part->GetSystem(s)->GetStart(), s * 480);
        for (int t = 0; t < 3; ++t)
            EXPECT_NE(part->GetSystem(s)->GetMeasure(t), nullptr);
    }
    EXPECT_EQ(part->GetEndTicks(), 1440);
    EXPECT_EQ(d.midi->GetEndTicks(), 1440);
    EXPECT_FALSE(part->CanRemoveTrack(part->GetTrack(0))) << "the master track stays";
    EXPECT_TRUE(part->CanRemoveTrack(part->GetTrack(1)));
}

TEST(MidiModel, SlotsFollowTrackAndSystemInsertsAndRemoves)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 2);
    // A track inserted in the middle gets a slot in every system at its index.
    auto middle = std::make_unique<CMidiTrack>(d.midi->NextObjectId(), part, false);
    // The raw pointer is taken before the move, because the unique_ptr is empty once InsertTrack
    // has been given the track.
    CMidiTrack* inserted = middle.get();
    ASSERT_TRUE(part->InsertTrack(1, std::move(middle)));
    ExpectSlotsMatchTracks(*part);
    EXPECT_EQ(part->GetSystem(0)->GetMeasure(1), nullptr) << "a track without measures leaves its slots empty";
    EXPECT_NE(part->GetSystem(0)->GetMeasure(2), nullptr) << "the following track's measure moved one slot on";

    // A system inserted before the first gets slots for all three tracks and moves the starts.
    CMidiSystem* first = part->AppendSystem(d.midi->NextObjectId(), 0, true);
    // Index 0 puts the new system in front, so the old first system becomes number 1 and its start
    // moves from 0 to 480. The `true` asks for measures, which is why the inserted track, empty
    // until now, has one below.
    EXPECT_EQ(first->GetIndex(), 0);
    EXPECT_EQ(part->GetSystem(1)->GetStart(), 480);
    ExpectSlotsMatchTracks(*part);
    EXPECT_EQ(inserted->GetMeasureCount(), 1);
    EXPECT_EQ(part->GetTrack(2)->GetMeasureByIndex(0)->GetSystem(), first) << "the new measure comes first";

    ASSERT_TRUE(part->RemoveTrack(inserted, true));
    ExpectSlotsMatchTracks(*part);
    // With the inserted track gone, index 1 is the original track again. It holds three measures
    // here, two from MakePart and one from the new system, and must be back at two once that
    // system is removed.
    auto removed = part->RemoveSystem(first, false);
    ASSERT_TRUE(removed);
    ExpectSlotsMatchTracks(*part);
    EXPECT_EQ(part->GetSystemCount(), 2);
    EXPECT_EQ(part->GetSystem(0)->GetStart(), 0);
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 2) << "the measures of an unlinked part go with their system";
}

// Systems grow to fit the longest track: five measures against three systems append systems 3 and
// 4. The other tracks are not filled up, so the master has empty slots there.
TEST(MidiModel, ATrackWithMoreMeasuresThanSystemsAppendsSystems)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 3);
    auto track = std::make_unique<CMidiTrack>(d.midi->NextObjectId(), part, false);
    // The measures are appended with no system, since the track is not in the part yet.
    // InsertTrack pairs them with the systems in order, measure 0 with system 0 and so on.
    for (int i = 0; i < 5; ++i)
        track->AppendMeasure(std::make_unique<CMidiMeasure>(d.midi->NextObjectId()), nullptr);
    ASSERT_TRUE(part->InsertTrack(1, std::move(track)));
    EXPECT_EQ(part->GetSystemCount(), 5);
    ExpectSlotsMatchTracks(*part);
    for (int s = 0; s < 5; ++s)
        EXPECT_NE(part->GetSystem(s)->GetMeasure(1), nullptr);
    EXPECT_EQ(part->GetSystem(4)->GetMeasure(0), nullptr) << "appended systems get no measures for other tracks";
}

TEST(MidiModel, HintsArriveInOrderWithTheirIds)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 1);
    // The id is copied now because the part is removed before the hints are compared.
    const std::int32_t partId = part->GetId();
    // A fixed id instead of one from NextObjectId lets the expected hints below name this track
    // outright.
    auto track = std::make_unique<CMidiTrack>(77, part, false);
    CMidiTrack* added = track.get();
    part->InsertTrack(1, std::move(track));
    part->RemoveTrack(added, true);
    d.midi->RemovePart(part, true);
    // Seven is two from MakePart (part and master track), one for the inserted track, two for its
    // removal and two for the part's. Removing the part sends no separate hints for the master
    // track it still holds. The ASSERT also protects the indexing below.
    ASSERT_EQ(d.hints.size(), 7u);
    EXPECT_EQ(d.hints[0], (CSeenHint{CHint::kPartInserted, partId, true}));
    EXPECT_EQ(d.hints[1].code, CHint::kTrackInserted) << "the master track of the new part";
    EXPECT_EQ(d.hints[2], (CSeenHint{CHint::kTrackInserted, 77, true}));
    EXPECT_EQ(d.hints[3], (CSeenHint{CHint::kTrackRemoving, 77, true})) << "sent while the track is still there";
    EXPECT_EQ(d.hints[4], (CSeenHint{CHint::kTrackRemoved, 77, false}));
    EXPECT_EQ(d.hints[5], (CSeenHint{CHint::kPartRemoving, partId, true})) << "sent while the part is still there";
    EXPECT_EQ(d.hints[6], (CSeenHint{CHint::kPartRemoved, partId, false}));
}

// The first part holds two tracks and the second three, so global track numbers run from 0 to 4
// and the second part starts at 2. Its track 2 is then 2 + 2 = 4. A null argument means "start
// from outside": next gives the first item, previous the last.
TEST(MidiModel, PartsAndTracksAreFoundAcrossPartBoundaries)
{
    CMidiDoc d;
    CMidiPart* a = d.MakePart(1, 1);
    CMidiPart* b = d.MakePart(2, 1);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(b->GetFirstGlobalTrack(), 2);
    EXPECT_EQ(b->GetTrack(2)->GetGlobalNumber(), 4);
    EXPECT_EQ(d.midi->GetNextTrack(a->GetTrack(1)), b->GetTrack(0));
    EXPECT_EQ(d.midi->GetPreviousTrack(b->GetTrack(0)), a->GetTrack(1));
    EXPECT_EQ(d.midi->GetPreviousTrack(nullptr), b->GetTrack(2));
    EXPECT_EQ(d.midi->GetNextTrack(nullptr), a->GetTrack(0));
    EXPECT_EQ(d.midi->GetNextPart(nullptr), a);
    EXPECT_EQ(d.midi->GetPreviousPart(nullptr), b);
    EXPECT_EQ(d.midi->GetNextPart(b), nullptr);
    EXPECT_EQ(d.midi->FindPartById(b->GetId()), b);
    // Removing a track of the first part renumbers the global numbers of the second.
    a->RemoveTrack(a->GetTrack(1), true);
    EXPECT_EQ(b->GetFirstGlobalTrack(), 1);
}

// Numbers are padded to two places in the long form and not in the short one. A part shows its
// index plus one, while a track shows its plain index, because the master takes 0.
TEST(MidiModel, DisplayNamesPadTheirNumbers)
{
    CMidiDoc d;
    CMidiPart* a = d.MakePart(0, 1);
    EXPECT_EQ(a->GetDisplayName(false), "Score Part  1");
    EXPECT_EQ(a->GetDisplayName(true), "1");
    a->SetName("Strings");
    EXPECT_EQ(a->GetDisplayName(false), "Score Part  1: Strings");
    CMidiPart* b = d.MakePart(3, 1);
    CMidiTrack* track = b->GetTrack(3);
    track->SetOwnName("Viola");
    EXPECT_EQ(track->GetDisplayName(false), "Part  2, Track  3: Viola");
    EXPECT_EQ(track->GetDisplayName(true), "3: Viola");
    // This removal changes the track's name without touching the track: its part is now the sole
    // one, so the long form gives way to the short.
    d.midi->RemovePart(a, true);
    EXPECT_EQ(track->GetDisplayName(false), "3: Viola") << "a document of one part shows the short form";
    track->SetOwnName("");
    EXPECT_EQ(track->GetDisplayName(false), "3");
}

TEST(MidiModel, StructuralEditsStopAPlaybackThatDoesNotRecord)
{
    CMidiDoc d;
    auto player = std::make_unique<CFakePlayer>();
    CFakePlayer* fake = player.get();
    d.midi->SetPlayer(std::move(player));
    CMidiPart* part = d.MakePart(1, 1);
    fake->playing = true;
    part->AppendNewSystem(true);
    EXPECT_FALSE(fake->playing);
    // Lower bounds, because a structural edit may stop and rewind more than once; what counts is
    // that playback has ended.
    EXPECT_GE(fake->stops, 1);
    EXPECT_GE(fake->rewinds, 1);

    // The count so far is kept so that the next edit, made while recording, can be shown to add no
    // stop at all.
    const int stops = fake->stops;
    fake->playing = fake->recording = true;
    part->AppendNewSystem(true);
    EXPECT_EQ(fake->stops, stops) << "recording goes on";
    EXPECT_TRUE(fake->playing);

    fake->playing = fake->recording = false;
    auto track = std::make_unique<CMidiTrack>(d.midi->NextObjectId(), part, false);
    CMidiTrack* added = track.get();
    part->AppendTrack(std::move(track));
    // Only the last entry is compared, so tracks reported earlier do not matter.
    EXPECT_EQ(fake->inserted.back(), added);
    part->RemoveTrack(added, true);
    EXPECT_EQ(fake->removed.back(), added);
}

TEST(MidiModel, SystemsReportTheirMarkedTracksAndMergeTheirFirstMeasures)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(3, 2);
    CMidiSystem* system = part->GetSystem(0);
    int first = -1, last = -1;
    EXPECT_FALSE(system->GetSelectedTrackRange(&first, &last));
    // SetState(1) marks an event. Marks in slots 2 and 3 give the range 2..3, and the marked tempo
    // event in the master's slot does not widen it to 0.
    d.AddEvent(system->GetMeasure(2), 0x90, 0)->SetState(1);
    d.AddEvent(system->GetMeasure(3), 0x90, 0)->SetState(1);
    d.AddEvent(system->GetMeasure(0), 0xFF, 0, 0x51)->SetState(1);
    EXPECT_TRUE(system->GetSelectedTrackRange(&first, &last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    // Both outputs may be null, for a caller that just wants to know whether a track is marked.
    EXPECT_TRUE(system->GetSelectedTrackRange(nullptr, nullptr));

    // Moves the events of slot 0, here the single tempo event, into slot 0 of the given system.
    // The counts go from 1 and 0 to 0 and 1.
    system->MoveFirstMeasureEvents(part->GetSystem(1));
    EXPECT_EQ(system->GetMeasure(0)->GetEventCount(), 0);
    EXPECT_EQ(part->GetSystem(1)->GetMeasure(0)->GetEventCount(), 1);
    EXPECT_EQ(system->GetMeasureOfTrack(part->GetTrack(2)), system->GetMeasure(2));
    EXPECT_EQ(system->GetMeasureAfter(system->GetMeasure(2)), system->GetMeasure(3));
    EXPECT_EQ(system->GetMeasureBefore(system->GetMeasure(0)), nullptr);
    EXPECT_EQ(system->FindMeasureById(system->GetMeasure(1)->GetId()), system->GetMeasure(1));
}

TEST(MidiModel, TempoAndKeySignaturesInForce)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(2, 3);
    EXPECT_EQ(d.midi->FindTempoEvent(1000), nullptr);
    // Offset 0 in system 1 is tick 480. The search takes events strictly before the given time, so
    // 480 finds nothing and 481 finds this one.
    CMidiTrackEvent* tempo = d.AddEvent(part->GetSystem(1)->GetMeasure(0), 0xFF, 0, CMidiTrackEvent::kMetaTempo);
    EXPECT_EQ(d.midi->FindTempoEvent(480), nullptr) << "starts at, not before, 480";
    EXPECT_EQ(d.midi->FindTempoEvent(481), tempo);
    EXPECT_EQ(d.midi->FindTempoEvent(5000), tempo);

    CMidiTrackEvent* key = d.AddEvent(part->GetSystem(0)->GetMeasure(2), 0xFF, 0, CMidiTrackEvent::kMetaKeySignature);
    // The lookup goes back through earlier systems on the same track, so a key set in system 0
    // holds in system 2 for track 2 but not for track 1. FindKeySignatureEvent takes no track and
    // finds it from system 1 as well.
    EXPECT_EQ(part->GetSystem(2)->GetKeySignatureForTrack(2), key) << "in force from an earlier system";
    EXPECT_EQ(part->GetSystem(2)->GetKeySignatureForTrack(1), nullptr);
    EXPECT_EQ(part->GetSystem(2)->GetKeySignatureForTrack(7), nullptr) << "no such track";
    EXPECT_EQ(part->GetSystem(1)->FindKeySignatureEvent(), key);
    // Removal, unlike the lookup, stays within the system it is called on. System 2 shows the key
    // in force but does not own the event, so the event survives until system 0 is asked.
    part->GetSystem(2)->RemoveKeySignatureForTrack(2);
    EXPECT_EQ(part->GetSystem(0)->GetMeasure(2)->GetEventCount(), 1) << "it lies in another system: it stays";
    part->GetSystem(0)->RemoveKeySignatureForTrack(2);
    EXPECT_EQ(part->GetSystem(0)->GetMeasure(2)->GetEventCount(), 0);
}

// A format-0 file: everything on the master track of one part.
struct CFormat0 : CMidiDoc {
    CFormat0()
    {
        part = MakePart(0, 2);
        midi->SetFileFormat(0);
        CMidiTrack* master = part->GetTrack(0);
        // The channel 9 note comes before the channel 0 note on purpose: the split must order its
        // tracks by channel number, not by the order in which channels appear.
        nine = AddNote(master->GetMeasureByIndex(0), 0, 100, 36, 9);
        // Starts at 480 + 10 = 490 and lasts 600 ticks, so it ends at 1090, beyond the 960 ticks
        // of the two systems MakePart made. The split therefore has a note of several pieces to
        // move.
        zero = AddNote(master->GetMeasureByIndex(1), 10, 600, 60, 0);  // crosses into a third system
        tempo = AddEvent(master->GetMeasureByIndex(0), 0xFF, 0, CMidiTrackEvent::kMetaTempo);
        text = AddEvent(master->GetMeasureByIndex(0), 0xFF, 5, 0x01);
        master->SetEndOfTrackTime(part->GetEndTicks());
        part->GetTrack(0)->SetNoteLength(zero, 600);
    }
    CMidiPart* part;
    CTestNote* nine;
    CTestNote* zero;
    CMidiTrackEvent* tempo;
    CMidiTrackEvent* text;
};

TEST(MidiModel, AFormat0TrackSplitsByChannel)
{
    CFormat0 f;
    ASSERT_EQ(f.part->GetSystemCount(), 3);
    // With `true` each channel in use gets its own track. Channels 0 and 9 plus the master make
    // three, placed by channel order at 1 and 2, not at the channel numbers.
    f.midi->SplitFormat0Tracks(true);
    EXPECT_EQ(f.midi->GetFileFormat(), 1);
    ASSERT_EQ(f.part->GetTrackCount(), 3);
    ExpectSlotsMatchTracks(*f.part);
    CMidiTrack* channel0 = f.part->GetTrack(1);
    CMidiTrack* channel9 = f.part->GetTrack(2);
    EXPECT_EQ(f.zero->GetTrack(), channel0) << "channel 0 at index 1, whatever order the channels came in";
    EXPECT_EQ(f.zero->GetNextPiece()->GetTrack(), channel0) << "every piece of the note moves";
    // The end event is a separate event lying in the last piece's measure, so it has to change
    // track along with the pieces.
    EXPECT_EQ(f.zero->GetLastPiece()->GetEndEvent()->GetTrack(), channel0);
    EXPECT_EQ(f.nine->GetTrack(), channel9);
    EXPECT_EQ(f.tempo->GetTrack(), f.part->GetTrack(0)) << "the master track keeps the tempo";
    EXPECT_EQ(f.text->GetTrack(), channel0) << "other events go to the first channel track";
    ASSERT_NE(f.part->GetTrack(0)->GetEndOfTrack(), nullptr);
    // Both new tracks get a measure in every system and an end of track at the master's time, even
    // channel 9, whose note does not leave the first system.
    for (CMidiTrack* track : {channel0, channel9}) {
        ASSERT_NE(track->GetEndOfTrack(), nullptr);
        EXPECT_EQ(track->GetEndOfTrack()->GetAbsoluteTime(), f.part->GetTrack(0)->GetEndOfTrack()->GetAbsoluteTime());
        EXPECT_EQ(track->GetMeasureCount(), 3);
    }
    // The first split changed the file format to 1, and that is what makes the second call leave
    // the model alone.
    f.midi->SplitFormat0Tracks(true);
    EXPECT_EQ(f.part->GetTrackCount(), 3) << "only a format-0 model splits";
}

TEST(MidiModel, AFormat0TrackSplitsIntoOneTrack)
{
    CFormat0 f;
    // With `false` all channels share a single new track. The tempo still stays on the master.
    f.midi->SplitFormat0Tracks(false);
    ASSERT_EQ(f.part->GetTrackCount(), 2);
    EXPECT_EQ(f.zero->GetTrack(), f.part->GetTrack(1));
    EXPECT_EQ(f.nine->GetTrack(), f.part->GetTrack(1));
    EXPECT_EQ(f.text->GetTrack(), f.part->GetTrack(1));
    EXPECT_EQ(f.tempo->GetTrack(), f.part->GetTrack(0));
}

// Gives the test access to the fake after the model has taken ownership. It does not own the
// player, so it is valid only as long as the model keeps that player.
CFakePlayer* g_madePlayer = nullptr;

std::unique_ptr<IMidiPlayer> MakeFakePlayer(CMidi&)
{
    auto player = std::make_unique<CFakePlayer>();
    g_madePlayer = player.get();
    return player;
}

TEST(MidiModel, PlayAndRecordGoThroughTheModelsPlayer)
{
    CMidiDoc d;
    // Has to run before a factory is set: without one Play cannot create a player and leaves the
    // model without any.
    d.midi->Play();
    EXPECT_EQ(d.midi->GetPlayer(), nullptr) << "no engine, no player";
    CMidi::SetPlayerFactory(&MakeFakePlayer);
    d.midi->PlayShuttle();
    // The factory belongs to the class, not to this document, so it would otherwise reach the
    // tests that follow. The player already created stays with the model.
    CMidi::SetPlayerFactory(nullptr);
    ASSERT_EQ(d.midi->GetPlayer(), g_madePlayer);
    EXPECT_TRUE(d.midi->IsPlaying());
    EXPECT_TRUE(d.midi->IsShuttleMode());
    EXPECT_FALSE(d.midi->IsPlayerIdle());
    EXPECT_FALSE(g_madePlayer->hasRecorder);
    d.midi->StopPlaying();
    EXPECT_TRUE(d.midi->IsPlayerIdle());
    EXPECT_FALSE(d.midi->IsShuttleMode());
    // Idle takes more than not playing: a stopped player that reports itself busy is not idle
    // either.
    g_madePlayer->busy = true;
    EXPECT_FALSE(d.midi->IsPlayerIdle());
    d.midi->Record(2);
    EXPECT_TRUE(g_madePlayer->hasRecorder);
    EXPECT_EQ(g_madePlayer->recordedType, 2);
    EXPECT_TRUE(d.midi->IsRecording());
    EXPECT_EQ(d.midi->StopPlayback(), 1) << "stops and answers the rewind";
    d.midi->DetachPlayer();
    EXPECT_EQ(d.midi->GetPlayer(), nullptr);
}

// A score part with some staves, and a plain score object for the other twins.
class CFakeScorePart : public CScoreSyncObject, public IScorePartTwin {
public:
    bool HasSystemManager() const override { return true; }
    int GetNonOssiaStaffCount() const override { return staves; }
    // Open to the test, which lowers it from 2 to 1 to reach the point where a track may no longer
    // be removed.
    int staves = 2;
};
// Adds nothing to its base; the test needs distinct objects to link a track and a measure to.
class CFakeScoreObject : public CScoreSyncObject {};

TEST(MidiModel, ALinkedPartKeepsTheLinkedMeasuresOfARemovedSystemForTheScoreSide)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 2);
    CFakeScorePart scorePart;
    CFakeScoreObject staffTwin, measureTwin;
    part->LinkScorePartner(&scorePart);
    part->GetTrack(1)->LinkScorePartner(&staffTwin);
    CMidiSystem* system = part->GetSystem(1);
    CMidiMeasure* linked = system->GetMeasure(1);
    linked->LinkScorePartner(&measureTwin);
    // The master's measure goes with the system, so its id is kept to show afterwards that it is
    // gone.
    const std::int32_t masterMeasure = system->GetMeasure(0)->GetId();

    EXPECT_TRUE(part->CanRemoveTrack(part->GetTrack(1)));
    scorePart.staves = 1;
    EXPECT_FALSE(part->CanRemoveTrack(part->GetTrack(1))) << "the last staff of a score part stays";

    // In a linked part the two measures of this system fare differently. The unlinked one on the
    // master track is removed, while the linked one stays in its track with a null system until it
    // is taken out by itself further down. Track 1 thus holds two measures although one system is
    // left.
    auto removed = part->RemoveSystem(system, false);
    ASSERT_TRUE(removed);
    EXPECT_EQ(part->GetTrack(0)->FindMeasureById(masterMeasure), nullptr) << "the master track's measure goes";
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 2) << "the linked measure waits for the score side";
    EXPECT_EQ(linked->GetSystem(), nullptr) << "and no longer points at the removed system";
    EXPECT_EQ(linked->GetTrack(), part->GetTrack(1));

    CMidiTrackEvent* event = d.AddEvent(linked, 0xB0, 0, 7);
    EXPECT_EQ(event->GetColumnName(1), "Voice") << "the channel column of a measure linked to the score";
    EXPECT_EQ(d.AddEvent(part->GetTrack(0)->GetMeasureByIndex(0), 0xB0, 0)->GetColumnName(1), "Channel");
    // The twins are declared after the document and so are destroyed before it. The waiting
    // measure is removed and the links are undone while both sides still exist.
    part->GetTrack(1)->RemoveMeasure(linked, true);
    part->GetTrack(1)->LinkScorePartner(nullptr);
    part->LinkScorePartner(nullptr);
}

TEST(MidiModel, SettingsClampAndDefault)
{
    CMidiDoc d;
    EXPECT_EQ(d.midi->GetDivision(), 120);
    EXPECT_EQ(d.midi->GetPortVolumeLeft(0), 0xCCCC);
    EXPECT_EQ(d.midi->GetPortVolumeRight(31), 0xCCCC);
    EXPECT_EQ(d.midi->GetPortVolumeRight(32), 0) << "ports outside 0..31 read 0";
    // Values out of range are pulled to the nearest limit, not refused: 30 becomes 24 and -30
    // becomes -24.
    d.midi->SetGlobalTransposition(30);
    EXPECT_EQ(d.midi->GetTransposition(), 24);
    d.midi->SetGlobalTransposition(-30);
    EXPECT_EQ(d.midi->GetTransposition(), -24);
    EXPECT_EQ(d.midi->GetSnapCommand(), CMidi::kSnapEighth);
    EXPECT_EQ(d.midi->GetSnapTicks(), 1);
}

// ---- Undo and redo of the structural steps ----

struct CUndoCase : CMidiDoc {
    // Builds the part directly, not through operations, so a test starts with an empty undo stack.
    CUndoCase() { part = MakePart(1, 2); }
    // After the step: `after` holds; undo brings back `before`; redo brings back `after`.
    void ExpectUndoRedo(const std::string& before, const std::string& after, std::size_t steps = 1)
    {
        // `steps` is the number of undo entries expected on entry, the newest being the step under
        // test. Just that one is undone and redone: with steps = 2 the undo count goes 2, 1, 2 and
        // the redo count 0, 1, 0. The model ends in the `after` state, but objects may have been
        // created anew, so callers should fetch their pointers again.
        EXPECT_EQ(Stack().GetUndoCount(), steps);
        EXPECT_EQ(Stack().GetRedoCount(), 0u);
        ASSERT_TRUE(Stack().Undo());
        EXPECT_EQ(Picture(*midi), before);
        EXPECT_EQ(Stack().GetUndoCount(), steps - 1);
        EXPECT_EQ(Stack().GetRedoCount(), 1u);
        ExpectSlotsMatchTracks(*part);
        ASSERT_TRUE(Stack().Redo());
        EXPECT_EQ(Picture(*midi), after);
        EXPECT_EQ(Stack().GetUndoCount(), steps);
        EXPECT_EQ(Stack().GetRedoCount(), 0u);
        ExpectSlotsMatchTracks(*part);
    }
    CMidiPart* part = nullptr;
};

TEST(MidiModelUndo, AddingATrackGivesItAMeasureInEverySystem)
{
    CUndoCase c;
    const std::string before = Picture(*c.midi);
    CMidiTrack* track = CMidiPart::AddTrack(c.T(), c.part, 1, "Flute");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetIndex(), 1);
    EXPECT_EQ(track->GetName(), "Flute");
    EXPECT_EQ(track->GetMeasureCount(), 2);
    ExpectSlotsMatchTracks(*c.part);
    // One entry, although the step inserts a track and two measures: they are undone together.
    EXPECT_EQ(c.Stack().FillListBox(COperationStack::kUndoCommand), (std::vector<std::string>{"Add midi track"}));
    EXPECT_TRUE(c.document.IsModified());
    const std::string after = Picture(*c.midi);
    c.ExpectUndoRedo(before, after);
}

TEST(MidiModelUndo, RemovingATrackComesBackWithItsIdIndexAndName)
{
    CUndoCase c;
    CMidiTrack* track = CMidiPart::AddTrack(c.T(), c.part, 1, "Oboe");
    ASSERT_NE(track, nullptr);
    const std::int32_t id = track->GetId();
    // Taken after the track was added, so it includes "Oboe". The undo below takes back the
    // removal alone, not the addition.
    const std::string before = Picture(*c.midi);
    ASSERT_TRUE(track->RemoveTrackOp(c.T()));
    EXPECT_EQ(c.part->GetTrackCount(), 2);
    EXPECT_EQ(c.part->FindTrackById(id), nullptr);
    const std::string after = Picture(*c.midi);
    ASSERT_TRUE(c.Stack().Undo());
    // The track is looked up by id, because the earlier pointer cannot be relied on after a
    // removal and an undo.
    CMidiTrack* back = c.part->FindTrackById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetIndex(), 1);
    EXPECT_EQ(back->GetName(), "Oboe");
    EXPECT_EQ(back->GetMeasureCount(), 2);
    ExpectSlotsMatchTracks(*c.part);
    ASSERT_TRUE(c.Stack().Redo());
    EXPECT_EQ(Picture(*c.midi), after);
    ASSERT_TRUE(c.Stack().Undo());
    EXPECT_EQ(Picture(*c.midi), before);
}

// A refused operation must leave no trace: no undo entry and the same tracks.
TEST(MidiModelUndo, TheMasterTrackCannotBeRemoved)
{
    CUndoCase c;
    EXPECT_FALSE(c.part->GetTrack(0)->RemoveTrackOp(c.T()));
    EXPECT_EQ(c.Stack().GetUndoCount(), 0u);
    EXPECT_EQ(c.part->GetTrackCount(), 2);
}

TEST(MidiModelUndo, AddingASystemCopiesTheTimeSignatureAndAddsMeasures)
{
    CUndoCase c;
    // Set directly and before the snapshot, so it is no undo step of its own and ExpectUndoRedo
    // still finds a single entry.
    c.part->GetSystem(1)->SetTimeSignatureValues(3, 4, 24, 8);
    const std::string before = Picture(*c.midi);
    CMidiSystem* system = CMidiPart::AddSystem(c.T(), c.part, 2);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetNumerator(), 3);
    EXPECT_EQ(system->GetClocksPerClick(), 24);
    // The system before it is now 3/4, 3 * 120 = 360 ticks, so the new one starts at 480 + 360 =
    // 840.
    EXPECT_EQ(system->GetStart(), 480 + 360);
    EXPECT_NE(system->GetMeasure(0), nullptr);
    EXPECT_NE(system->GetMeasure(1), nullptr);
    EXPECT_EQ(c.Stack().FillListBox(COperationStack::kUndoCommand), (std::vector<std::string>{"Add midi system"}));
    c.ExpectUndoRedo(before, Picture(*c.midi));
}

TEST(MidiModelUndo, AddingAndRemovingAMeasure)
{
    CUndoCase c;
    CMidiTrack* track = c.part->GetTrack(1);
    CMidiSystem* system = c.part->GetSystem(1);
    CMidiMeasure* old = system->GetMeasure(1);
    ASSERT_TRUE(track->RemoveMeasure(old, true));
    // The removal above makes room for InsertMeasureOp and is not part of the test. Clearing the
    // stack makes the counts start at zero.
    c.Stack().Clear();
    const std::string before = Picture(*c.midi);

    CMidiMeasure* measure = track->InsertMeasureOp(c.T(), system);
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(system->GetMeasure(1), measure);
    EXPECT_EQ(track->GetMeasureByIndex(1), measure);
    const std::string afterInsert = Picture(*c.midi);
    c.ExpectUndoRedo(before, afterInsert);

    // Fetched again because ExpectUndoRedo has undone and redone the insertion, so the measure may
    // be a different object from the one returned above.
    measure = system->GetMeasure(1);
    measure->RemoveMeasureOp(c.T());
    EXPECT_EQ(system->GetMeasure(1), nullptr);
    // The list has the newest step first.
    EXPECT_EQ(c.Stack().FillListBox(COperationStack::kUndoCommand),
              (std::vector<std::string>{"Remove midi measure", "Add midi measure"}));
    c.ExpectUndoRedo(afterInsert, Picture(*c.midi), 2);
}

TEST(MidiModelUndo, ThousandsOfSystemsAddedInOneStepAreFoundByIdAndTheirIdsAreFreeAfterUndo)
{
    // Each system and measure inserted checks that its id is free; the check must stay right at every size.
    constexpr int kAdded = 3000;
    CUndoCase c;
    CMidiTrack* track = c.part->GetTrack(1);
    // The outer Begin and End join all 3000 additions into one step, which lets a single Undo
    // further down take the part back to its two systems.
    c.T().Begin(44180);
    for (int k = 0; k < kAdded; ++k)
        ASSERT_NE(CMidiPart::AddSystem(c.T(), c.part, c.part->GetSystemCount()), nullptr) << k;
    c.T().End();
    ASSERT_EQ(c.part->GetSystemCount(), kAdded + 2);
    std::vector<std::int32_t> systemIds;
    std::vector<std::int32_t> measureIds;
    // Ids are collected in system order, so entry k of both lists belongs to system k. The checks
    // after undo and redo depend on this.
    for (int k = 0; k < c.part->GetSystemCount(); ++k) {
        CMidiSystem* system = c.part->GetSystem(k);
        CMidiMeasure* measure = system->GetMeasureOfTrack(track);
        ASSERT_NE(measure, nullptr) << k;
        EXPECT_EQ(c.part->FindSystemById(system->GetId()), system) << k;
        EXPECT_EQ(track->FindMeasureById(measure->GetId()), measure) << k;
        systemIds.push_back(system->GetId());
        measureIds.push_back(measure->GetId());
    }
    const std::string after = Picture(*c.midi);

    // An id held already is refused, for a system and for a measure, and nothing changes.
    c.T().Begin(44181);
    EXPECT_FALSE(c.T().Add(std::make_unique<COpMidiSystemIns>(c.part, systemIds[kAdded / 2], 1)));
    EXPECT_FALSE(c.T().Add(std::make_unique<COpMidiMeasureIns>(track, c.part->GetSystem(7), measureIds[9])));
    c.T().End();
    EXPECT_EQ(Picture(*c.midi), after);

    // The step with the two refused operations left nothing to undo, so this call reaches the step
    // with the 3000 additions.
    ASSERT_TRUE(c.Stack().Undo());
    ASSERT_EQ(c.part->GetSystemCount(), 2);
    // Starts at 2 because the first two systems come from CUndoCase and are still there after the
    // undo.
    for (std::size_t k = 2; k < systemIds.size(); ++k) {
        EXPECT_EQ(c.part->FindSystemById(systemIds[k]), nullptr) << k;
        EXPECT_EQ(track->FindMeasureById(measureIds[k]), nullptr) << k;
    }
    ASSERT_TRUE(c.Stack().Redo());
    EXPECT_EQ(Picture(*c.midi), after) << "the same ids come back";
    for (std::size_t k = 0; k < systemIds.size(); ++k)
        EXPECT_EQ(c.part->FindSystemById(systemIds[k]), c.part->GetSystem(static_cast<int>(k))) << k;
}

TEST(MidiModelUndo, AMeasureIsNotInsertedTwiceForOneSystem)
{
    CUndoCase c;
    // System 0 already has a measure of this track, so the operation returns null and adds no undo
    // entry.
    EXPECT_EQ(c.part->GetTrack(1)->InsertMeasureOp(c.T(), c.part->GetSystem(0)), nullptr);
    EXPECT_EQ(c.part->GetTrack(1)->GetMeasureCount(), 2);
    EXPECT_EQ(c.Stack().GetUndoCount(), 0u);
}

TEST(MidiModelUndo, RemovingTheMeasureThatHoldsTheEndOfTrackDeletesIt)
{
    CUndoCase c;
    CMidiTrack* track = c.part->GetTrack(1);
    c.AddNote(track->GetMeasureByIndex(1), 100, 60);
    c.T().Begin(44181);
    track->UpdateEndOfTrack(c.T(), false);
    c.T().End();
    ASSERT_NE(track->GetEndOfTrack(), nullptr);
    EXPECT_EQ(track->GetEndOfTrack()->GetMeasure(), track->GetMeasureByIndex(1));
    // The note starts 100 ticks into system 1 and lasts 60, so it ends at 480 + 100 + 60 = 640.
    EXPECT_EQ(track->GetEndOfTrack()->GetAbsoluteTime(), 480 + 160) << "at the last note-off";

    // The end of track lies in this measure and goes with it, so the operation has to make another
    // in what remains. No note is left, so the new one lies at 0, not at the end of the first
    // measure.
    track->GetMeasureByIndex(1)->RemoveMeasureOp(c.T());
    ASSERT_EQ(track->GetMeasureCount(), 1);
    ASSERT_NE(track->GetEndOfTrack(), nullptr) << "the update made a new one";
    EXPECT_EQ(track->GetEndOfTrack()->GetMeasure(), track->GetMeasureByIndex(0));
    EXPECT_EQ(track->GetEndOfTrack()->GetAbsoluteTime(), 0);
}

}  // namespace
