// Guitar chords: names, the "guch" record with its version gate, the layout rectangle and the edits with undo.

#include <gtest/gtest.h>

#include "notation/GuitarChordChunk.h"
#include "score/LoadedIndex.h"
#include "score/EnfRecordFactory.h"
#include "tests/notation/MeasureChunkStates.h"
#include "undo/GuitarChordOperations.h"

namespace {

using namespace notationtest;

CGuitarChordInfo Chord(std::uint8_t root, const char* kind, const char* extension, const char* added,
                       std::uint8_t bass)
{
    CGuitarChordInfo info = CGuitarChordInfo::NewChord();
    info.root = root;
    info.bass = bass;
    CGuitarChordInfo::SetText(info.kind.data(), info.kind.size(), kind);
    CGuitarChordInfo::SetText(info.extension.data(), info.extension.size(), extension);
    CGuitarChordInfo::SetText(info.added.data(), info.added.size(), added);
    return info;
}

TEST(GuitarChordName, RootKindExtensionAddedAndBass)
{
    struct Case {
        std::uint8_t root;
        const char* kind;
        const char* extension;
        const char* added;
        std::uint8_t bass;
        bool longNames;
        const char* name;
    };
    for (const Case& c : {Case{0x41, "mi", "7", "", 0x85, false, "C#m7/Gb"},
                          Case{0x41, "mi", "7", "", 0x85, true, "C#min7/Gb"},
                          Case{0x03, "ma", "7", "", 0, false, "EM7"}, Case{0x03, "M", "", "", 0, true, "Emaj"},
                          Case{0x86, "sus", "4", "b9", 0, true, "Absus4b9"},
                          // a full four-byte kind without a terminating zero, and letters outside the table
                          Case{0x07, "dim7", "", "", 0x08, false, "Bdim7/"}, Case{0x00, "", "", "", 0, false, ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildChordName(Chord(c.root, c.kind, c.extension, c.added, c.bass), c.longNames), c.name);
    }
}

class GuitarChords : public ::testing::Test {
protected:
    GuitarChords() : doc(1, 2) {}

    CGuitarChordChunk* AddChord(int column, std::int32_t position, const CGuitarChordInfo& info,
                                std::uint8_t mode = 0)
    {
        auto* chord = new CGuitarChordChunk(doc.NewId());
        chord->SetPosition(position);
        chord->SetChord(info, mode);
        doc.At(column).AddChunk(chord);
        return chord;
    }

    NotationDocument doc;
};

TEST_F(GuitarChords, TheRecordRoundTripsWithItsDisplayByte)
{
    CGuitarChordInfo info = Chord(0x41, "mi", "7", "add9", 0x85);
    info.diagram.stringsAndFrets = 0x45;  // four strings
    info.diagram.firstFret = 3;
    info.diagram.strings = {0x11, 0x22, 0x8312, 0x0044};
    CGuitarChordChunk* chord = AddChord(0, 12000, info, 3);
    chord->SetWord(0x8801400);
    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    EXPECT_EQ(ChunkState(*loaded.GetScore()->GetPart(0), false), ChunkState(*doc.part, false));
    const auto* back = dynamic_cast<const CGuitarChordChunk*>(
        loaded.GetScore()->GetPart(0)->GetSystemManager()->GetSystem(0)->GetMeasure(0)->GetChunks().front());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetInfo() == info);
    EXPECT_EQ(back->GetDisplayMode(), 3);
}

TEST_F(GuitarChords, AVersion514RecordHasNoDisplayByte)
{
    CGuitarChordChunk* chord = AddChord(0, 500, Chord(0x05, "m", "", "", 0), 2);
    // The record of an older file: the same fields without the display byte.
    CEnfWriter old;
    old.BeginRecord(MakeTag("guch"), chord->GetId());
    old.WriteU32(doc.At(0).GetId());
    old.WriteU32(500);
    old.WriteU32(chord->GetWord());
    chord->GetInfo().Write(old);
    ASSERT_TRUE(old.EndRecord());
    CLoadedList list;
    ASSERT_TRUE(ReadRecordsAs(old, 514, list));
    ASSERT_EQ(list.size(), 1u);
    const auto& back = dynamic_cast<const CGuitarChordChunk&>(*list.front());
    EXPECT_EQ(back.GetDisplayMode(), 0);  // follows the document
    EXPECT_TRUE(back.GetInfo() == chord->GetInfo());
    EXPECT_EQ(back.GetPosition(), 500);

    // Read as a current file, the record lacks its last byte and counts as damaged.
    CLoadedList current;
    EXPECT_FALSE(ReadRecordsAs(old, 530, current));
}

TEST_F(GuitarChords, TheRectangleFollowsStringsFirstFretAndName)
{
    // At scale step 2 (100 percent) a diagram unit is 28.35 score units; six strings are 18 units each.
    CGuitarChordChunk* chord = AddChord(0, 0, CGuitarChordInfo::NewChord(), 2);  // fretboard only
    ASSERT_EQ(chord->GetDocumentProperties().GetScalePercent(), 100);
    const std::int32_t w = 64;
    const auto plain = chord->ComputeExtent(0, w);
    const std::int32_t shift = static_cast<std::int32_t>(-9 * 5 * 28.346456692913385);
    EXPECT_EQ(plain.right - shift, static_cast<std::int32_t>(18 * 6 * 28.346456692913385));
    EXPECT_EQ(plain.left - shift, -static_cast<std::int32_t>(18 * 28.346456692913385));
    // Five frets, 20 units each, in steps of half a note head, plus one; above the two steps over the word.
    const std::int32_t frets = static_cast<std::int32_t>(20 * 5 * 28.346456692913385 / (w / 2)) + 1;
    EXPECT_EQ(plain.top, static_cast<std::int32_t>(chord->GetWord()) + (2 + frets) * 256);

    struct Case {
        std::uint8_t firstFret;
        std::int32_t widening;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 40}, Case{9, 40}, Case{12, 60}}) {
        SCOPED_TRACE(int(c.firstFret));
        CGuitarChordInfo info = CGuitarChordInfo::NewChord();
        info.diagram.firstFret = c.firstFret;
        chord->SetChord(info, 2);
        const auto extent = chord->ComputeExtent(0, w);
        EXPECT_EQ(extent.right - extent.left, plain.right - plain.left + c.widening);
    }

    // Name only: no first-fret allowance, height from the font alone.
    CGuitarChordInfo named = Chord(0x41, "m", "", "", 0);
    named.diagram.firstFret = 12;
    chord->SetChord(named, 3);
    const double h = std::abs(chord->GetDocumentProperties().font.height);
    const auto nameOnly = chord->ComputeExtent(0, w);
    EXPECT_EQ(nameOnly.top, static_cast<std::int32_t>(chord->GetWord()) +
                                (2 + static_cast<std::int32_t>(2.7 * h / (w / 2))) * 256);
    const std::int32_t half = static_cast<std::int32_t>(1.9 * h * 3 * 28.346456692913385) / 2;  // "C#m"
    const std::int32_t width = static_cast<std::int32_t>(18 * 6 * 28.346456692913385);
    const std::int32_t strings = static_cast<std::int32_t>(18 * 5 * 28.346456692913385);
    EXPECT_EQ(nameOnly.right, shift + half + width / 2);
    EXPECT_EQ(nameOnly.left, shift - (half - strings / 2 + 20));
}

TEST_F(GuitarChords, EditsWithUndo)
{
    CGuitarChordChunk* chord = AddChord(0, 2000, Chord(0x41, "mi", "7", "", 0x85), 1);
    chord->SetWord(0x8801000);
    CheckChunkSteps(doc, [&] { chord->ChangeWithUndo(doc.Transaction(), Chord(0x02, "", "9", "", 0), 3); });
    CPasteMap map;
    CPasteOptions options;
    options.offset = 100;
    CheckChunkSteps(doc, [&] { EXPECT_NE(chord->PasteCopy(&doc.At(1), doc.Transaction(), map, options), 0u); });
    // Deleting and undoing brings back the description, the display byte and the word under the same id.
    const std::string after = CheckChunkSteps(doc, [&] { chord->DeleteWithUndo(doc.Transaction()); }, 44067);
    EXPECT_EQ(after.find("m0.0 guch"), std::string::npos);
}

}  // namespace
