// A key set on a column of a score's MIDI twin keeps its mode: the score's key signature says minor or major, the
// twin's key event rendered from it says the same, undo and redo give both back, and the score file keeps it.

#include "notation/KeySignatureChunk.h"
#include "tests/midi/MidiFixture.h"
#include "tests/midi/ScoreTwinFixture.h"

using namespace twintest;

namespace {

// The key and mode of the twin's key event in force for the staff's track in column `column`; key -100 when none
// is.
std::pair<int, int> TwinKey(TwinDocument& doc, int column)
{
    const int track = doc.Twin(column)->GetTrack()->GetIndex();
    const auto* key =
        dynamic_cast<const CMidiMetaKeySignature*>(doc.MidiPart().GetSystem(column)->GetKeySignatureForTrack(track));
    return key ? std::make_pair(key->GetKey(), key->GetMode()) : std::make_pair(-100, -1);
}

}  // namespace

TEST(ScoreTwinKeyMode, AKeySetOnTheTwinKeepsMinorOrMajor)
{
    struct Case {
        const char* name;
        int key;
        int mode;
    };
    const Case cases[] = {
        {"three flats, minor", -3, 1},
        {"two sharps, major", 2, 0},
        {"no accidentals, minor: only the mode of the key in force changes", 0, 1},
    };
    for (const Case& c : cases) {
        TwinDocument doc(1, 3);
        doc.Attach();
        const std::pair<int, int> before = TwinKey(doc, 0);
        doc.Transaction().Begin(44069);
        ASSERT_TRUE(doc.MidiPart().GetSystem(1)->SetKeySignatureOp(doc.Transaction(), c.key, c.mode)) << c.name;
        doc.Transaction().End();

        const CKeySignatureChunk* signature = doc.At(1, 0).GetKeySignature();
        ASSERT_NE(signature, nullptr) << c.name;
        EXPECT_EQ(signature->GetMidiKey(), c.key) << c.name;
        EXPECT_EQ(signature->IsMinor(), c.mode == 1) << c.name;
        EXPECT_EQ(TwinKey(doc, 1), std::make_pair(c.key, c.mode)) << c.name;
        EXPECT_EQ(TwinKey(doc, 2), std::make_pair(c.key, c.mode)) << c.name << ": the key goes on";
        EXPECT_EQ(TwinKey(doc, 0), before) << c.name << ": the column before keeps its key";
        doc.ExpectTwinInStep(c.name);

        // The file keeps the mode.
        CModelDocument loaded;
        ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded)) << c.name;
        const CMeasure* read = loaded.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
        ASSERT_NE(read->GetKeySignature(), nullptr) << c.name;
        EXPECT_EQ(read->GetKeySignature()->IsMinor(), c.mode == 1) << c.name;
        EXPECT_EQ(read->GetKeySignature()->GetMidiKey(), c.key) << c.name;

        ASSERT_TRUE(doc.Stack().Undo()) << c.name;
        EXPECT_EQ(TwinKey(doc, 1), before) << c.name << ": undone";
        const CKeySignatureChunk* undone = doc.At(1, 0).GetKeySignature();
        EXPECT_FALSE(undone && undone->IsMinor()) << c.name;
        ASSERT_TRUE(doc.Stack().Redo()) << c.name;
        EXPECT_EQ(TwinKey(doc, 1), std::make_pair(c.key, c.mode)) << c.name << ": redone";
        doc.ExpectTwinInStep(c.name);
    }
}

// A major key is written as it always was (a reader that does not know the mode reads every key); a minor key's
// record carries one byte more, which such a reader skips; a record without it reads as major.
TEST(ScoreTwinKeyMode, TheModeByteIsWrittenOnlyForAMinorKey)
{
    CKeySignatureChunk major(7);
    major.SetValues(3, CKeySignatureChunk::kFlats, 0);
    CEnfWriter majorBytes;
    major.SaveRecord(majorBytes, 0);
    CKeySignatureChunk minor(7);
    minor.SetValues(3, CKeySignatureChunk::kFlats, 0);
    minor.SetMinor(true);
    CEnfWriter minorBytes;
    minor.SaveRecord(minorBytes, 0);
    EXPECT_EQ(minorBytes.GetLength(), majorBytes.GetLength() + 1);
    for (std::size_t i = 10; i < majorBytes.GetLength(); ++i)
        EXPECT_EQ(minorBytes.GetBuffer()[i], majorBytes.GetBuffer()[i]) << "byte " << i;
}
