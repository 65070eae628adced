// The time signatures of the systems of a MIDI-only part around edits of the system list and of the signatures
// themselves: an edit gives each system what the edit means for it and leaves the others theirs, and its undo
// gives every system back its own values.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "midi/MidiClipboard.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "tests/midi/MidiFixture.h"
#include "undo/MidiStructureOps.h"

namespace {

using namespace miditest;

constexpr std::int32_t kStep = 44069;

// Every system's four signature values, start and length, and whether it holds a time-signature event; only the
// first `count` systems when that is not negative.
std::string Signatures(const CMidiPart& part, int count = -1)
{
    std::string text;
    const int shown = count < 0 ? part.GetSystemCount() : std::min(count, part.GetSystemCount());
    for (int i = 0; i < shown; ++i) {
        const CMidiSystem* system = part.GetSystem(i);
        const CMidiSystem::TimeSignatureValues v = system->GetTimeSignatureValues();
        text += std::to_string(v[0]) + "/" + std::to_string(v[1]) + "/" + std::to_string(v[2]) + "/" +
                std::to_string(v[3]) + (system->GetTimeSignatureEvent() ? "(event)" : "") + " @" +
                std::to_string(system->GetStart()) + "+" + std::to_string(system->GetLengthTicks()) + "\n";
    }
    return text;
}

// A MIDI-only part of four one-measure systems, one track besides the master track, division 120, brought by the
// user's own edits to: 4/4, 3/4 with its event, 3/4 following it, 2/4 with its event.
struct CSignatureDoc : CMidiDoc {
    CSignatureDoc()
    {
        part = MakePart(1, 4);
        ChangeSignature(1, 3, 4);
        ChangeSignature(3, 2, 4);
        Stack().Clear();
    }

    // What the column settings do for a MIDI-only column: the new metre, kept in a file by an event of its own.
    void ChangeSignature(int index, int numerator, int denominator)
    {
        CMidiSystem* system = part->GetSystem(index);
        T().Begin(kStep);
        system->SetTimeSignature(T(), numerator, denominator);
        if (!system->GetTimeSignatureEvent()) {
            ASSERT_NE(CreateEventWithUndo(T(), system->GetFirstMeasure(), 0, CMidiTrackEvent::kMeta,
                                          CMidiTrackEvent::kMetaTimeSignature),
                      nullptr);
        }
        T().End();
    }

    // What erasing the marked time-signature event does.
    void EraseSignatureEvent(int index)
    {
        T().Begin(kStep);
        ASSERT_TRUE(DeleteEventWithValues(T(), part->GetSystem(index)->GetTimeSignatureEvent()));
        T().End();
    }

    // After the step: `after` holds; undo brings back `before`, redo `after`.
    void ExpectUndoRedo(const std::string& before, const std::string& after)
    {
        EXPECT_EQ(Signatures(*part), after);
        ASSERT_TRUE(Stack().Undo());
        EXPECT_EQ(Signatures(*part), before) << "undo";
        ASSERT_TRUE(Stack().Redo());
        EXPECT_EQ(Signatures(*part), after) << "redo";
    }

    // The first `systems` systems as a standard MIDI file written now and read back gives them (a file ends with
    // its last event: the empty systems after it are not in it).
    std::string Reopened(int systems)
    {
        const std::filesystem::path path =
            std::filesystem::path(::testing::TempDir()) /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mid");
        CMidiFileWriter writer(midi);
        EXPECT_TRUE(writer.Write(false, path.string()));
        CMidiDoc reopened;
        CMidiFileReader reader(path.string());
        const bool read = reader.Read(reopened.midi);
        std::filesystem::remove(path);
        EXPECT_TRUE(read) << reader.GetMessage();
        if (!read || reopened.midi->GetPartCount() != 1)
            return "not read";
        EXPECT_GE(reopened.midi->GetPart(0)->GetSystemCount(), systems);
        return Signatures(*reopened.midi->GetPart(0), systems);
    }

    // A note of track 1 at the start of a system, so that a file written holds the systems up to it.
    CMidiNote* AddTrackNote(int system, std::int32_t start, bool selected = false)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), 60, 64, start, 60);
        part->GetTrack(1)->GetMeasureByIndex(system)->AddEvent(note);
        part->GetTrack(1)->SetNoteLength(note, 60);
        note->SetState(selected ? 1 : 0);
        return note;
    }

    CMidiPart* part = nullptr;
};

constexpr const char* kStart = "4/4/120/8 @0+480\n"
                               "3/4/120/8(event) @480+360\n"
                               "3/4/120/8 @840+360\n"
                               "2/4/120/8(event) @1200+240\n";

TEST(MidiSystemSignature, AnErasedSignatureEventLeavesItsSystemsTheSignatureBefore)
{
    const struct {
        const char* name;
        bool ownFirst;  // the first system has a 6/8 event of its own
        int erased;
        const char* before;
        const char* after;
    } cases[] = {
        {"the change to 3/4", false, 1, kStart,
         "4/4/120/8 @0+480\n4/4/120/8 @480+480\n4/4/120/8 @960+480\n2/4/120/8(event) @1440+240\n"},
        {"the last change", false, 3, kStart,
         "4/4/120/8 @0+480\n3/4/120/8(event) @480+360\n3/4/120/8 @840+360\n3/4/120/8 @1200+360\n"},
        {"the first system's", true, 0,
         "6/8/120/8(event) @0+360\n3/4/120/8(event) @360+360\n3/4/120/8 @720+360\n2/4/120/8(event) @1080+240\n",
         "4/4/120/8 @0+480\n3/4/120/8(event) @480+360\n3/4/120/8 @840+360\n2/4/120/8(event) @1200+240\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSignatureDoc d;
        if (c.ownFirst) {
            d.ChangeSignature(0, 6, 8);
            d.Stack().Clear();
        }
        d.AddTrackNote(3, 0);
        ASSERT_EQ(Signatures(*d.part), c.before);
        d.EraseSignatureEvent(c.erased);
        // The bars the user sees are the ones the saved file gives back.
        EXPECT_EQ(d.Reopened(4), c.after);
        // Undo brings the event back with its own values, and the systems that followed it theirs.
        d.ExpectUndoRedo(c.before, c.after);
    }
}

TEST(MidiSystemSignature, AnInsertPasteMovesTheSignatureChangesWithTheirEvents)
{
    CSignatureDoc d;
    // Two notes of the first (4/4) system copied: the paste opens a gap of 360 ticks at the start of system 1.
    d.AddTrackNote(0, 0, true);
    d.AddTrackNote(0, 360, true);
    d.AddTrackNote(3, 0);  // goes on to system 4, which the file then holds
    CMidiClipboard clipboard;
    ASSERT_TRUE(clipboard.CopySelection(d.part));
    d.part->SetStateAll(0, true);
    d.Stack().Clear();
    const std::string before = Signatures(*d.part);

    d.T().Begin(kStep);
    ASSERT_TRUE(clipboard.Paste(d.part, 1, 480, 1, CMidiClipboard::kInsert, false, false));
    d.T().End();
    // The 3/4 change moved to system 2 and the 2/4 change to system 4, each with its event; the gap follows the
    // 4/4 before it, and the systems after each change keep it.
    const std::string after = "4/4/120/8 @0+480\n"
                              "4/4/120/8 @480+480\n"
                              "3/4/120/8(event) @960+360\n"
                              "3/4/120/8 @1320+360\n"
                              "2/4/120/8(event) @1680+240\n"
                              "2/4/120/8 @1920+240\n";
    EXPECT_EQ(Signatures(*d.part), after);
    EXPECT_EQ(d.Reopened(5), Signatures(*d.part, 5));
    d.ExpectUndoRedo(before, after);
}

TEST(MidiSystemSignature, AnAddedSystemTakesThePreviousSignatureAndChangesNoOther)
{
    const struct {
        int index;
        const char* after;
    } cases[] = {
        {1,
         "4/4/120/8 @0+480\n4/4/120/8 @480+480\n3/4/120/8(event) @960+360\n3/4/120/8 @1320+360\n"
         "2/4/120/8(event) @1680+240\n"},
        {3,
         "4/4/120/8 @0+480\n3/4/120/8(event) @480+360\n3/4/120/8 @840+360\n3/4/120/8 @1200+360\n"
         "2/4/120/8(event) @1560+240\n"},
        {4,
         "4/4/120/8 @0+480\n3/4/120/8(event) @480+360\n3/4/120/8 @840+360\n2/4/120/8(event) @1200+240\n"
         "2/4/120/8 @1440+240\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CSignatureDoc d;
        d.T().Begin(kStep);
        CMidiSystem* added = CMidiPart::AddSystem(d.T(), d.part, c.index);
        d.T().End();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetIndex(), c.index);
        d.ExpectUndoRedo(kStart, c.after);
    }
}

TEST(MidiSystemSignature, UndoingASignatureChangeGivesEverySystemItReachedItsOwnValues)
{
    // The change runs on over the systems without an event of their own, up to the one with its event.
    CSignatureDoc d;
    d.ChangeSignature(1, 5, 4);
    d.ExpectUndoRedo(kStart, "4/4/120/8 @0+480\n"
                             "5/4/120/8(event) @480+600\n"
                             "5/4/120/8 @1080+600\n"
                             "2/4/120/8(event) @1680+240\n");
}

TEST(MidiSystemSignature, ARemovedSystemComesBackWithItsOwnValues)
{
    const struct {
        int index;
        const char* after;
    } cases[] = {
        {1, "4/4/120/8 @0+480\n3/4/120/8 @480+360\n2/4/120/8(event) @840+240\n"},
        {3, "4/4/120/8 @0+480\n3/4/120/8(event) @480+360\n3/4/120/8 @840+360\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CSignatureDoc d;
        CMidiSystem* system = d.part->GetSystem(c.index);
        // The undone insertion of a system does the same: its measures go, then the system.
        d.T().Begin(kStep);
        for (int t = 0; t < d.part->GetTrackCount(); ++t)
            system->GetMeasure(t)->RemoveMeasureOp(d.T());
        ASSERT_TRUE(d.T().Add(std::make_unique<COpMidiSystemDel>(system)));
        d.T().End();
        d.ExpectUndoRedo(kStart, c.after);
    }
}

}  // namespace
