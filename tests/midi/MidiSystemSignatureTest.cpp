// The time signatures of the systems of a MIDI-only part around edits of the system list and of the signatures
// themselves: an edit gives each system what the edit means for it and leaves the others theirs, and its undo
// gives every system back its own values.

#include <gtest/gtest.h>

#include <string>

#include "midi/MidiEventChange.h"
#include "midi/MidiEventInsert.h"
#include "tests/midi/MidiFixture.h"
#include "undo/MidiStructureOps.h"

namespace {

using namespace miditest;

constexpr std::int32_t kStep = 44069;

// Every system's four signature values, start and length, and whether it holds a time-signature event.
std::string Signatures(const CMidiPart& part)
{
    std::string text;
    for (int i = 0; i < part.GetSystemCount(); ++i) {
        const CMidiSystem* system = part.GetSystem(i);
        const CMidiSystem::TimeSignatureValues v = system->GetTimeSignatureValues();
        text += std::to_string(v[0]) + "/" + std::to_string(v[1]) + "/" + std::to_string(v[2]) + "/" +
                std::to_string(v[3]) + (system->GetTimeSignatureEvent() ? "(event)" : "") + " @" +
                std::to_string(system->GetStart()) + "+" + std::to_string(system->GetLengthTicks()) + "\n";
    }
    return text;
}

// A MIDI-only part of four one-measure systems, one track besides the master track, division 120, brought by the
// user's own edits to: 4/4, 3/4 whose event was erased, 3/4 following it, 2/4 with its event.
struct CSignatureDoc : CMidiDoc {
    CSignatureDoc()
    {
        part = MakePart(1, 4);
        ChangeSignature(1, 3, 4);
        EraseSignatureEvent(1);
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

    CMidiPart* part = nullptr;
};

constexpr const char* kStart = "4/4/120/8 @0+480\n"
                               "3/4/120/8 @480+360\n"
                               "3/4/120/8 @840+360\n"
                               "2/4/120/8(event) @1200+240\n";

TEST(MidiSystemSignature, ASystemWhoseEventIsErasedKeepsItsMetre)
{
    CSignatureDoc d;
    EXPECT_EQ(Signatures(*d.part), kStart);
    // Undoing the erasure brings the event back and changes no system's values.
    d.EraseSignatureEvent(3);
    d.ExpectUndoRedo(kStart, "4/4/120/8 @0+480\n"
                             "3/4/120/8 @480+360\n"
                             "3/4/120/8 @840+360\n"
                             "2/4/120/8 @1200+240\n");
}

TEST(MidiSystemSignature, AnAddedSystemTakesThePreviousSignatureAndChangesNoOther)
{
    const struct {
        int index;
        const char* after;
    } cases[] = {
        {1,
         "4/4/120/8 @0+480\n4/4/120/8 @480+480\n3/4/120/8 @960+360\n3/4/120/8 @1320+360\n"
         "2/4/120/8(event) @1680+240\n"},
        {3,
         "4/4/120/8 @0+480\n3/4/120/8 @480+360\n3/4/120/8 @840+360\n3/4/120/8 @1200+360\n"
         "2/4/120/8(event) @1560+240\n"},
        {4,
         "4/4/120/8 @0+480\n3/4/120/8 @480+360\n3/4/120/8 @840+360\n2/4/120/8(event) @1200+240\n"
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
    d.ChangeSignature(0, 6, 8);
    d.ExpectUndoRedo(kStart, "6/8/120/8(event) @0+360\n"
                             "6/8/120/8 @360+360\n"
                             "6/8/120/8 @720+360\n"
                             "2/4/120/8(event) @1080+240\n");
}

TEST(MidiSystemSignature, ARemovedSystemComesBackWithItsOwnValues)
{
    const struct {
        int index;
        const char* after;
    } cases[] = {
        {1, "4/4/120/8 @0+480\n3/4/120/8 @480+360\n2/4/120/8(event) @840+240\n"},
        {3, "4/4/120/8 @0+480\n3/4/120/8 @480+360\n3/4/120/8 @840+360\n"},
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
