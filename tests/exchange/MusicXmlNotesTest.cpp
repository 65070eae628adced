/*
 * Checks how the MusicXML export writes single notes and rests: chords, voices, grace notes,
 * durations, pitches, beams, lyrics, ties, slurs, ornaments and other notations. Each test sets up
 * stems and rests through ScoreBuilder, adds beams and spanning objects inside a transaction, then
 * finishes the part, exports it and reads the parsed XML back. ExportFirstMeasure does the last
 * steps for tests that need one measure; the others call Finish and Export themselves. Positions
 * are horizontal coordinates, and spanning objects are placed so that they enclose the positions
 * of the notes they cover.
 */
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "exchange/MusicXmlWriter.h"
#include "notation/ArpeggioChunk.h"
#include "notation/ClefChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/All8ChunkData.h"
#include "notation/LyricEntry.h"
#include "notation/StemChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "tests/exchange/MusicXmlFixture.h"

using namespace musicxmltest;

namespace {

using Names = std::vector<std::string>;

// The notes of the first measure of part P1.
struct FirstMeasure {
    // Owns the parsed tree that the two members below point into. A copy of the struct would still
    // point into the document of the original, so the pointers are usable only while that one
    // lives.
    XmlNode document;
    std::vector<const XmlNode*> notes;
    const XmlNode* measure = nullptr;
};

// Finishes the part itself, so callers do their editing beforehand and do not call Finish again.
// The tree is stored in the result before any pointer is taken, because the pointers must lead
// into that stored document and not into a temporary. At least one measure has to be present,
// since the first is taken without a check.
FirstMeasure ExportFirstMeasure(ScoreBuilder& builder, CPart& part)
{
    builder.Finish(part);
    FirstMeasure result;
    result.document = ParseXml(builder.Export());
    result.measure = MeasuresOf(result.document).front();
    result.notes = result.measure->Children("note");
    return result;
}

std::string PitchOf(const XmlNode& note)
{
    // Gives a compact form such as "E/4", or "F1/4" for an F sharp, where the 1 is the alter
    // value. A natural note has no alter text and so shows nothing between the step and the slash.
    const XmlNode& pitch = note.Child("pitch");
    return pitch.ChildText("step") + pitch.ChildText("alter") + "/" + pitch.ChildText("octave");
}

}  // namespace

TEST(MusicXmlNotesTest, ChordNotesShareEverythingButPitchAndLyrics)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    // The numbers are staff steps counted from the bottom line: in the treble clef 0 is E4, 2 is
    // G4 and 4 is B4, as the pitches below confirm.
    CStemChunk* chord = builder.AddChord(measure, 2000, 5, 0, {OwnStaffWord(0), OwnStaffWord(2), OwnStaffWord(4)});
    CStemChunk* next = builder.AddChord(measure, 6000, 5, 0, {OwnStaffWord(1)});
    chord->GetOwnerEvent()->SetLyric(CLyricEntry("la", ' ', 0), 0);
    // The events are updated first, and then the beam is joined from both sides, the first stem to
    // its next and the second to its previous. The export turns this pair into "begin" and "end".
    builder.WithTransaction([&](COperationTransaction& transaction) {
        measure.UpdateVerticalEvents();
        chord->JoinBeamWithNext(transaction);
        next->JoinBeamWithPrevious(transaction);
    });
    const FirstMeasure result = ExportFirstMeasure(builder, *part);
    // Three notes of the chord plus the single one; the index 3 used at the end depends on this
    // count.
    ASSERT_EQ(result.notes.size(), 4u);
    for (int n = 0; n < 3; ++n) {
        const XmlNode& note = *result.notes[static_cast<std::size_t>(n)];
        EXPECT_EQ(note.Has("chord"), n > 0) << n;
        EXPECT_EQ(note.ChildText("duration"), "1");
        EXPECT_EQ(note.ChildText("type"), "eighth");
        EXPECT_EQ(note.ChildText("voice"), "1");
        EXPECT_EQ(note.ChildText("stem"), result.notes[0]->ChildText("stem"));
        EXPECT_EQ(note.Child("beam").text, "begin");
        // The lyric belongs to the event, not to a note, so it is written once, on the first note
        // of the chord. Repeating it would give the syllable three times.
        EXPECT_EQ(note.Has("lyric"), n == 0) << n;
        EXPECT_FALSE(note.Has("staff"));  // a part of one staff
    }
    // MusicXML fixes the order of the children of a note. The chord mark comes before the pitch,
    // which is why the second list is compared separately instead of being the first one with an
    // extra name.
    EXPECT_EQ(result.notes[0]->ChildNames(),
              (Names{"pitch", "duration", "voice", "type", "stem", "beam", "lyric"}));
    EXPECT_EQ(result.notes[1]->ChildNames(), (Names{"chord", "pitch", "duration", "voice", "type", "stem", "beam"}));
    EXPECT_EQ(PitchOf(*result.notes[0]), "E/4");
    EXPECT_EQ(PitchOf(*result.notes[1]), "G/4");
    EXPECT_EQ(PitchOf(*result.notes[2]), "B/4");
    EXPECT_EQ(result.notes[3]->Child("beam").text, "end");
}

TEST(MusicXmlNotesTest, VoicesThePageDrawsAsOneStemAreOneChord)
{
    // A second voice in the same event as a first quarter note on E4 (stem up); the voice's note is on G4.
    struct Case {
        const char* what;
        int code;
        int dots;
        bool down;
        bool beamed;
        bool chord;  // written as a chord note of the first voice
    };
    // Each case after the first changes one property that keeps two stems from being drawn as one:
    // direction, length, dots or beam. The voice joins the first chord only when all of them
    // agree.
    const Case cases[] = {
        {"the same quarter, stem up: one chord", 4, 0, false, false, true},
        {"stem down: a voice of its own", 4, 0, true, false, false},
        {"a half note: a voice of its own", 3, 0, false, false, false},
        {"dotted: a voice of its own", 4, 1, false, false, false},
        {"beamed to the next: a voice of its own", 5, 0, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 1);
        CMeasure& measure = builder.Measure(*part, 0, 0);
        // The beamed case uses eighths for all three stems, because quarters take no beam. The
        // second voice then has the same length as the first, so that the beam is what tells them
        // apart.
        CStemChunk* first = builder.AddChord(measure, 2000, test.beamed ? 5 : 4, 0, {OwnStaffWord(0)});
        CStemChunk* second = builder.AddVoice(*first->GetOwnerEvent(), 1, test.code, test.dots, {OwnStaffWord(2)});
        CStemChunk* next = builder.AddChord(measure, 12000, test.beamed ? 5 : 4, 0, {OwnStaffWord(1)});
        builder.WithTransaction([&](COperationTransaction& transaction) {
            measure.UpdateVerticalEvents();
            // A negative length turns the stem down. Taking the absolute value first makes the
            // result negative whatever sign the stored length had.
            if (test.down)
                second->SetStemLengthWithUndo(transaction, -std::abs(second->GetStoredLength()));
            // Only the first voice is joined to the next event. The second voice stays without a
            // beam, which is the difference this case is about.
            if (test.beamed) {
                first->JoinBeamWithNext(transaction);
                next->JoinBeamWithPrevious(transaction);
            }
        });
        const FirstMeasure result = ExportFirstMeasure(builder, *part);
        ASSERT_EQ(result.notes.size(), 3u);
        EXPECT_EQ(PitchOf(*result.notes[0]), "E/4");
        EXPECT_EQ(PitchOf(*result.notes[1]), "G/4");
        EXPECT_FALSE(result.notes[0]->Has("chord"));
        EXPECT_EQ(result.notes[1]->Has("chord"), test.chord);
        EXPECT_EQ(result.notes[1]->ChildText("voice"), test.chord ? "1" : "2");
        // A chord note follows its first note at once; a voice of its own comes after a backup.
        const std::vector<std::string> names = result.measure->ChildNames();
        const auto firstNote = std::find(names.begin(), names.end(), "note");
        // Guards the step to the following child. Going one further is covered as well, because
        // three notes were counted above and the first of them cannot be the last child.
        ASSERT_NE(firstNote, names.end());
        EXPECT_EQ(*(firstNote + 1), test.chord ? "note" : "backup");
    }
}

TEST(MusicXmlNotesTest, GraceNotesHaveNoDurationAndASlashUnlessBeamed)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    CStemChunk* single = builder.AddChord(measure, 1000, 5, 0, {OwnStaffWord(3), OwnStaffWord(5)});
    // Being a grace note is a property of the event, so both notes of this chord become grace
    // notes with one call.
    single->GetOwnerEvent()->SetGrace(true);
    builder.AddChord(measure, 3000, 4, 0, {OwnStaffWord(2)});
    CStemChunk* first = builder.AddChord(measure, 5000, 6, 0, {OwnStaffWord(3)});
    CStemChunk* second = builder.AddChord(measure, 6000, 6, 0, {OwnStaffWord(4)});
    first->GetOwnerEvent()->SetGrace(true);
    second->GetOwnerEvent()->SetGrace(true);
    // A dotted half after the quarter makes up a full 4/4 measure, so no forward is expected at
    // the end. Any time given to the grace notes by mistake would show in the durations.
    builder.AddChord(measure, 8000, 3, 1, {OwnStaffWord(2)});
    builder.WithTransaction([&](COperationTransaction& transaction) {
        measure.UpdateVerticalEvents();
        first->JoinBeamWithNext(transaction);
        second->JoinBeamWithPrevious(transaction);
    });
    const FirstMeasure result = ExportFirstMeasure(builder, *part);
    ASSERT_EQ(result.notes.size(), 6u);
    // An unbeamed grace note is drawn with a slash, while the beamed pair further down has
    // slash="no". The list of children below has no duration, which MusicXML does not allow on a
    // grace note.
    EXPECT_EQ(result.notes[0]->Child("grace").Attr("slash"), "yes");
    EXPECT_EQ(result.notes[0]->ChildNames(), (Names{"grace", "pitch", "voice", "type", "stem"}));
    EXPECT_EQ(result.notes[1]->ChildNames(), (Names{"grace", "chord", "pitch", "voice", "type", "stem"}));
    EXPECT_FALSE(result.notes[2]->Has("grace"));
    EXPECT_EQ(result.measure->Child("attributes").ChildText("divisions"), "4");  // the grace 16ths need 4
    // One quarter at 4 divisions per quarter; the 16ths count for the divisions although they take
    // no time themselves.
    EXPECT_EQ(result.notes[2]->ChildText("duration"), "4");
    EXPECT_EQ(result.notes[3]->Child("grace").Attr("slash"), "no");
    EXPECT_EQ(result.notes[4]->Child("grace").Attr("slash"), "no");
    EXPECT_EQ(result.notes[3]->Child("beam").text, "begin");
    // The grace notes take no time: quarter, then the dotted half fills the measure.
    std::vector<std::string> durations;
    for (const XmlNode& child : result.measure->children) {
        if (child.name == "note" || child.name == "forward" || child.name == "backup")
            durations.push_back(child.name + ":" + child.ChildText("duration"));
    }
    // Grace notes show an empty duration. The remaining 4 + 12 = 16 fill the four quarters of 4
    // divisions each.
    EXPECT_EQ(durations, (Names{"note:", "note:", "note:4", "note:", "note:", "note:12"}));
}

TEST(MusicXmlNotesTest, DurationsDotsAndTuplets)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 2);
    CMeasure& dotted = builder.Measure(*part, 0, 0);
    builder.AddChord(dotted, 2000, 5, 1, {OwnStaffWord(2)});
    builder.AddChord(dotted, 6000, 6, 0, {OwnStaffWord(2)});
    CMeasure& triplets = builder.Measure(*part, 0, 1);
    // The events stand at 2000, 5000 and 8000, so the tuplet created from 1500 to 8500 takes in
    // all three.
    for (int e = 0; e < 3; ++e)
        builder.AddChord(triplets, 2000 + 3000 * e, 5, 0, {OwnStaffWord(e)});
    builder.WithTransaction([&](COperationTransaction& transaction) {
        triplets.UpdateVerticalEvents();
        // Three notes are to sound in the time of two. If no tuplet is created, the block is
        // skipped without a crash and the checks for 3 and 2 below report it.
        if (CTupletChunkData* tuplet = CreateTupletWithUndo(transaction, &triplets, 1500, &triplets, 8500))
            tuplet->SetDataWithUndo(transaction, 3, 2, "3");
    });
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 2u);
    // Divisions 12: a dotted eighth needs 4, a triplet eighth 6.
    EXPECT_EQ(measures[0]->Child("attributes").ChildText("divisions"), "12");
    const auto first = measures[0]->Children("note");
    ASSERT_EQ(first.size(), 2u);
    // An eighth is 6 of the 12 divisions, and the dot adds half of that: 6 + 3 = 9. The 16th after
    // it is 3, which completes the quarter.
    EXPECT_EQ(first[0]->ChildText("duration"), "9");
    EXPECT_EQ(first[0]->Children("dot").size(), 1u);
    EXPECT_EQ(first[1]->ChildText("duration"), "3");
    EXPECT_EQ(first[1]->ChildText("type"), "16th");
    const auto second = measures[1]->Children("note");
    ASSERT_EQ(second.size(), 3u);
    for (const XmlNode* note : second) {
        // A plain eighth would last 6; as a triplet member it lasts 6 * 2 / 3 = 4, so the three
        // together fill one quarter of 12.
        EXPECT_EQ(note->ChildText("duration"), "4");
        EXPECT_EQ(note->Child("time-modification").ChildText("actual-notes"), "3");
        EXPECT_EQ(note->Child("time-modification").ChildText("normal-notes"), "2");
    }
    const XmlNode& start = second[0]->Child("notations").Child("tuplet");
    EXPECT_EQ(start.Attr("type"), "start");
    EXPECT_EQ(start.Attr("number"), "1");
    // A member inside the tuplet writes its (empty) notations, as every member of a tuplet does.
    EXPECT_TRUE(second[1]->Has("notations"));
    EXPECT_TRUE(second[1]->Child("notations").children.empty());
    EXPECT_EQ(second[2]->Child("notations").Child("tuplet").Attr("type"), "stop");
    EXPECT_EQ(second[2]->Child("notations").Child("tuplet").Attr("number"), "1");
}

TEST(MusicXmlNotesTest, DivisionsOfADottedEighthAlone)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    builder.AddChord(builder.Measure(*part, 0, 0), 2000, 5, 1, {OwnStaffWord(2)});
    const FirstMeasure result = ExportFirstMeasure(builder, *part);
    // Without the triplets of the previous test the divisions fall back to what the dotted eighth
    // needs: three quarters of a quarter note, 3 of 4.
    EXPECT_EQ(result.measure->Child("attributes").ChildText("divisions"), "4");
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0]->ChildText("duration"), "3");
}

TEST(MusicXmlNotesTest, PitchFromClefKeyAccidentalsAndOctaveLines)
{
    ScoreBuilder builder;
    // The two staves are not connected, so they are exported as two parts and looked up below as
    // "P1" and "P2".
    CPart* part = builder.AddPart(2, 1);
    builder.SetKey(*part, 0, 0, 1, 0x80);  // G major
    CMeasure& treble = builder.Measure(*part, 0, 0);
    builder.AddChord(treble, 1000, 4, 0, {OwnStaffWord(-2)});  // middle C
    builder.AddChord(treble, 3000, 4, 0, {OwnStaffWord(1)});   // F sharp by the key
    CStemChunk* sharp = builder.AddChord(treble, 5000, 4, 0, {OwnStaffWord(0)});
    // The accidental flags are combined into one value: the sharp raises the pitch, the
    // parenthesis only changes how the sign is shown. The key of one sharp affects F, so this E is
    // raised by its own accidental alone.
    sharp->GetNote(0)->SetAccidental(CNoteChunk::kSharp | CNoteChunk::kParenthesis);  // E sharp, in parentheses
    CStemChunk* high = builder.AddChord(treble, 7000, 4, 0, {OwnStaffWord(5)});  // C5 under an ottava alta
    CMeasure& bass = builder.Measure(*part, 1, 0);
    auto* bassClef = new CClefChunk(builder.NewId(), CClefChunk::kBass);
    bassClef->SetPosition(0);
    // The built score already has a clef in this measure, which is removed so that the bass clef
    // is the only one. The loop ends right after the removal and does not go on over a list that
    // has just lost an element.
    for (CMeasureChunk* chunk : bass.GetChunks()) {
        if (chunk->GetTag() == MakeTag("clef")) {
            bass.RemoveChunk(chunk, true, nullptr);
            break;
        }
    }
    bass.AddChunk(bassClef);
    builder.AddChord(bass, 1000, 2, 0, {OwnStaffWord(0)});  // G2
    builder.WithTransaction([&](COperationTransaction& transaction) {
        treble.UpdateVerticalEvents();
        // The line runs from 6500 to 7500 and so covers the chord at 7000 alone; the three earlier
        // notes must keep their octave.
        CreateOctaveLineWithUndo(transaction, &treble, 6500, &treble, 7500, 5);
    });
    builder.Finish(*part);
    // Confirms that the octave line has reached the stem before the exported pitch is judged. If
    // this fails, the fault is in the setup and not in the writer.
    ASSERT_EQ(high->GetOctaveShift(), 1);
    const XmlNode document = ParseXml(builder.Export());
    const auto upper = MeasuresOf(document, "P1").front()->Children("note");
    ASSERT_EQ(upper.size(), 4u);
    EXPECT_EQ(PitchOf(*upper[0]), "C/4");
    // The same step raised in two ways gives different output: the F sharp comes from the key and
    // has an alter but no accidental element, while the E sharp is written with both.
    EXPECT_EQ(PitchOf(*upper[1]), "F1/4");
    EXPECT_EQ(PitchOf(*upper[2]), "E1/4");
    EXPECT_EQ(upper[2]->ChildText("accidental"), "sharp");
    EXPECT_EQ(upper[2]->Child("accidental").Attr("parentheses"), "yes");
    EXPECT_FALSE(upper[1]->Has("accidental"));
    // Staff step 5 is C5; the shift of one octave makes it sound as C6, and the pitch element
    // takes the sounding octave.
    EXPECT_EQ(PitchOf(*upper[3]), "C/6");
    const auto lower = MeasuresOf(document, "P2").front()->Children("note");
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(PitchOf(*lower[0]), "G/2");
    // A whole note has no stem to point up or down.
    EXPECT_EQ(lower[0]->ChildText("stem"), "none");
}

TEST(MusicXmlNotesTest, CrossStaffNotesAndVoicesOfTheSecondStaff)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(2, 1);
    // The flags join both staves into one part, as in the measures file. Without that there would
    // be no second staff inside the part for a note to cross to.
    part->GetSystemManager()->GetStaff(0)->SetConnectionFlags(0x307);
    part->GetSystemManager()->GetStaff(1)->SetConnectionFlags(0x507);
    // Upper staff: a chord whose lower note is drawn on the staff below.
    builder.AddChord(builder.Measure(*part, 0, 0), 2000, 2, 0, {0x10000 | (32768 + 4), OwnStaffWord(4)});
    CMeasure& lower = builder.Measure(*part, 1, 0);
    CStemChunk* stem = builder.AddChord(lower, 2000, 3, 0, {OwnStaffWord(2)}, 0);
    // This voice goes into the second slot of the same event, so it starts together with the first
    // and gets the next voice number of the lower staff, 6 after 5.
    CStemChunk* second = builder.AddVoice(*stem->GetOwnerEvent(), 1, 3, 0, {OwnStaffWord(-3)});
    // The second voice's stem points down: drawn on one stem with the first, it would be a chord note of it.
    builder.WithTransaction([&](COperationTransaction& transaction) {
        second->SetStemLengthWithUndo(transaction, -std::abs(second->GetStoredLength()));
    });
    // A note of the lower staff marked for the staff below has no staff below it in the part: it stays.
    builder.AddChord(lower, 9000, 3, 0, {0x10000 | (32768 + 4)}, 0);
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto notes = MeasuresOf(document).front()->Children("note");
    // Two notes of the upper chord, one for each voice of the lower staff's first event, and the
    // last note marked for a staff below: 2 + 2 + 1.
    ASSERT_EQ(notes.size(), 5u);
    // The lower chord note is entered on the upper staff, but its word carries the extra 0x10000
    // that sends it to the staff below. Both its staff and its voice follow the staff it is drawn
    // on, so one chord has voices 5 and 1.
    EXPECT_EQ(notes[0]->ChildText("staff"), "2");
    EXPECT_EQ(notes[0]->ChildText("voice"), "5");
    EXPECT_EQ(notes[1]->ChildText("staff"), "1");
    EXPECT_EQ(notes[1]->ChildText("voice"), "1");
    EXPECT_EQ(notes[2]->ChildText("staff"), "2");
    EXPECT_EQ(notes[2]->ChildText("voice"), "5");
    EXPECT_EQ(notes[3]->ChildText("voice"), "6");
    // The part ends with this staff, so the mark for a lower one has no effect and the number
    // stays 2 instead of becoming 3.
    EXPECT_EQ(notes[4]->ChildText("staff"), "2");
}

TEST(MusicXmlNotesTest, BeamsWithHooks)
{
    struct Case {
        int hookSide;
        Names eighth;
        Names sixteenth;
    };
    // The eighth has one beam and the 16th two. The second beam has no partner at the same level,
    // so it becomes a hook, whose side comes from the parameter: 0 points back, 1 points forward.
    const Case cases[] = {
        {0, {"1 begin"}, {"1 end", "2 backward hook"}},
        {1, {"1 begin"}, {"1 end", "2 forward hook"}},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 1);
        CMeasure& measure = builder.Measure(*part, 0, 0);
        CStemChunk* eighth = builder.AddChord(measure, 2000, 5, 0, {OwnStaffWord(3)});
        CStemChunk* sixteenth = builder.AddChord(measure, 6000, 6, 0, {OwnStaffWord(4)});
        sixteenth->SetParam(CStemChunk::kParamHalfBeam, c.hookSide);
        builder.WithTransaction([&](COperationTransaction& transaction) {
            measure.UpdateVerticalEvents();
            eighth->JoinBeamWithNext(transaction);
            sixteenth->JoinBeamWithPrevious(transaction);
        });
        const FirstMeasure result = ExportFirstMeasure(builder, *part);
        ASSERT_EQ(result.notes.size(), 2u);
        // Joins the level and the text of every beam element of a note, as in "2 forward hook", so
        // that a missing or surplus level fails the comparison as well.
        auto beams = [](const XmlNode& note) {
            Names found;
            for (const XmlNode* beam : note.Children("beam"))
                found.push_back(beam->Attr("number") + " " + beam->text);
            return found;
        };
        EXPECT_EQ(beams(*result.notes[0]), c.eighth) << c.hookSide;
        EXPECT_EQ(beams(*result.notes[1]), c.sixteenth) << c.hookSide;
    }
}

TEST(MusicXmlNotesTest, LyricSyllables)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 2);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    // The character says what follows a syllable: '-' continues the word, a blank ends it. The
    // syllabic value depends on this and on the syllable before: "Hal" begins, "le" has a hyphen
    // on both sides and is in the middle, "lu" ends, and "jah", with a blank on both sides, is
    // single.
    const std::vector<std::pair<std::string, char>> syllables = {{"Hal", '-'}, {"le", '-'}, {"lu", ' '}, {"jah", ' '}};
    for (std::size_t e = 0; e < syllables.size(); ++e) {
        CStemChunk* stem = builder.AddChord(measure, 2000 + 7000 * static_cast<int>(e), 4, 0, {OwnStaffWord(2)});
        stem->GetOwnerEvent()->SetLyric(CLyricEntry(syllables[e].first, syllables[e].second, 0), 0);
    }
    // A second line on the first event of the next measure, and a rest that carries a syllable.
    CRestChunk* rest = builder.AddRest(builder.Measure(*part, 0, 1), 2000, 4, 0);
    // The verse index counts from 0 while the lyric number in the file counts from 1, so index 1
    // comes out as "2". The first verse is left empty here and must not produce a lyric.
    rest->GetOwnerEvent()->SetLyric(CLyricEntry("oh", '-', 1), 1);
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    Names found;
    for (const XmlNode* lyric : measures[0]->Find("lyric"))
        found.push_back(lyric->Attr("number") + " " + lyric->ChildText("syllabic") + " " + lyric->ChildText("text"));
    EXPECT_EQ(found, (Names{"1 begin Hal", "1 middle le", "1 end lu", "1 single jah"}));
    const auto restLyrics = measures[1]->Find("lyric");
    ASSERT_EQ(restLyrics.size(), 1u);
    EXPECT_EQ(restLyrics[0]->Attr("number"), "2");
    EXPECT_EQ(restLyrics[0]->ChildText("syllabic"), "begin");
}

TEST(MusicXmlNotesTest, TiesSlursAndTheirNumbers)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    CStemChunk* chord = builder.AddChord(measure, 2000, 4, 0, {OwnStaffWord(0), OwnStaffWord(2), OwnStaffWord(4)});
    CStemChunk* single = builder.AddChord(measure, 9000, 4, 0, {OwnStaffWord(0)});
    builder.AddChord(measure, 16000, 4, 0, {OwnStaffWord(1)});
    builder.AddChord(measure, 23000, 4, 0, {OwnStaffWord(2)});
    // Spanning objects take the events from their begin marker up to their end marker: the markers stand just
    // before the first and just after the last event.
    builder.WithTransaction([&](COperationTransaction& transaction) {
        measure.UpdateVerticalEvents();
        // Only the lowest note of the chord is tied, so the tie is expected on the first note of
        // the chord and on the single note.
        chord->GetNote(0)->TieTo(transaction, single->GetNote(0), false);
        // Seven slurs from the chord to the single note: six numbers, the seventh is left out.
        for (int s = 0; s < 7; ++s)
            CreateSlurData(transaction, &measure, 1500, &measure, 9500);
        // Starts after the earlier slurs have ended, to show that their numbers are used again.
        CreateSlurData(transaction, &measure, 15500, &measure, 23500);
    });
    const FirstMeasure result = ExportFirstMeasure(builder, *part);
    ASSERT_EQ(result.notes.size(), 6u);
    const XmlNode& first = result.notes[0]->Child("notations");
    EXPECT_EQ(first.Child("tied").Attr("type"), "start");
    EXPECT_EQ(first.Child("tied").Attr("number"), "1");
    // Lists type and number of each slur in document order, so both the numbering and the order of
    // the starts and stops are compared.
    auto slurs = [](const XmlNode& note) {
        Names found;
        for (const XmlNode* slur : note.Find("slur"))
            found.push_back(slur->Attr("type") + " " + slur->Attr("number"));
        return found;
    };
    // The chord starts each slur once, on its first note; its other notes take no numbers.
    EXPECT_EQ(slurs(*result.notes[0]),
              (Names{"start 1", "start 2", "start 3", "start 4", "start 5", "start 6"}));
    EXPECT_TRUE(slurs(*result.notes[1]).empty());
    EXPECT_TRUE(slurs(*result.notes[2]).empty());
    // Each stop repeats the number of its start, and the seventh slur leaves no stop either. A
    // stop without a start would be as wrong as the reverse.
    EXPECT_EQ(slurs(*result.notes[3]), (Names{"stop 1", "stop 2", "stop 3", "stop 4", "stop 5", "stop 6"}));
    EXPECT_EQ(result.notes[3]->Child("notations").Child("tied").Attr("type"), "stop");
    EXPECT_EQ(result.notes[3]->Child("notations").Child("tied").Attr("number"), "1");
    // MusicXML keeps two records of a tie: "tie" directly in the note is for the sound, and "tied"
    // in the notations is for the drawn curve. Both have to be present at either end.
    EXPECT_EQ(result.notes[3]->Child("tie").Attr("type"), "stop");
    EXPECT_EQ(result.notes[0]->Child("tie").Attr("type"), "start");
    // The numbers are free again for the next slur.
    EXPECT_EQ(slurs(*result.notes[4]), (Names{"start 1"}));
    EXPECT_EQ(slurs(*result.notes[5]), (Names{"stop 1"}));
}

TEST(MusicXmlNotesTest, TrillsOrnamentsArticulationsFermatasAndArpeggios)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 2);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    CStemChunk* marked = builder.AddChord(measure, 2000, 4, 0, {OwnStaffWord(2), OwnStaffWord(4)});
    builder.AddChord(measure, 9000, 4, 0, {OwnStaffWord(3)});
    builder.AddChord(measure, 16000, 4, 0, {OwnStaffWord(4)});
    builder.AddChord(measure, 23000, 4, 0, {OwnStaffWord(5)});
    CMeasure& alone = builder.Measure(*part, 0, 1);
    builder.AddChord(alone, 2000, 2, 0, {OwnStaffWord(2)});
    // The record is read, changed and set back as a whole. For most marks the sign gives the side,
    // negative above and positive below; byte 7 holds a number of strokes instead, and byte 8
    // tells the two bow directions apart.
    CStemArticulations marks = marked->GetArticulations();
    marks.bytes[0] = -1;  // staccato above
    marks.bytes[1] = -1;  // accent above
    marks.bytes[3] = -1;  // turn above
    marks.bytes[4] = 1;   // tenuto below
    marks.bytes[5] = 1;   // inverted mordent below
    marks.bytes[7] = 3;   // tremolo strokes
    marks.bytes[8] = -2;  // up bow
    marks.bytes[2] = 1;   // strong accent below
    marks.bytes[9] = 1;   // sforzato: a dynamic, no articulation element
    marks.bytes[13] = static_cast<std::int8_t>(CNoteChunk::kFlat);   // upper auxiliary note
    marks.bytes[14] = static_cast<std::int8_t>(CNoteChunk::kSharp);  // lower auxiliary note
    marked->SetArticulations(marks);
    // As a signed byte 0x81 is negative, and the fermata is expected upright. The rest in the last
    // test has the value 1 and gets an inverted one.
    marked->SetFermata(static_cast<std::int8_t>(0x81));
    builder.WithTransaction([&](COperationTransaction& transaction) {
        measure.UpdateVerticalEvents();
        alone.UpdateVerticalEvents();
        // From 8500 to 23500 the trill takes in the notes at 9000, 16000 and 23000 but not the
        // marked chord at 2000. The one in the second measure encloses a single note.
        CreateTrillWithUndo(transaction, &measure, 8500, &measure, 23500);
        CreateTrillWithUndo(transaction, &alone, 1500, &alone, 2500);
        CreateArpeggioWithUndo(transaction, marked->GetOwnerEvent(), 1);
    });
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    const auto notes = measures[0]->Children("note");
    // The marked chord counts twice, so the three trilled notes have the indices 2, 3 and 4.
    ASSERT_EQ(notes.size(), 5u);

    const XmlNode& notations = notes[0]->Child("notations");
    // Group names are compared as a full list, so an extra group, for example one made from the
    // sforzato in byte 9, would fail here.
    EXPECT_EQ(notations.ChildNames(), (Names{"ornaments", "technical", "articulations", "fermata", "arpeggiate"}));
    EXPECT_EQ(notations.Child("ornaments").ChildNames(),
              (Names{"turn", "accidental-mark", "accidental-mark", "inverted-mordent", "accidental-mark", "tremolo"}));
    // The two auxiliary accidentals yield three marks: the turn uses both, the upper one above and
    // the lower one below, and the inverted mordent uses the upper one again, without a placement.
    // Each mark follows the ornament it belongs to.
    const auto accidentalMarks = notations.Child("ornaments").Children("accidental-mark");
    ASSERT_EQ(accidentalMarks.size(), 3u);
    EXPECT_EQ(notations.Child("ornaments").Child("turn").Attr("placement"), "above");
    EXPECT_EQ(accidentalMarks[0]->text + " " + accidentalMarks[0]->Attr("placement"), "flat above");
    EXPECT_EQ(accidentalMarks[1]->text + " " + accidentalMarks[1]->Attr("placement"), "sharp below");
    EXPECT_EQ(notations.Child("ornaments").Child("inverted-mordent").Attr("placement"), "below");
    EXPECT_EQ(accidentalMarks[2]->text, "flat");
    EXPECT_FALSE(accidentalMarks[2]->HasAttr("placement"));
    EXPECT_EQ(notations.Child("ornaments").ChildText("tremolo"), "3");
    EXPECT_TRUE(notations.Child("technical").Has("up-bow"));
    // The order of the elements is fixed by the writer and is not the order of the bytes, where
    // staccato comes before accent.
    EXPECT_EQ(notations.Child("articulations").ChildNames(), (Names{"accent", "strong-accent", "staccato", "tenuto"}));
    EXPECT_EQ(notations.Child("articulations").Child("accent").Attr("placement"), "above");
    EXPECT_EQ(notations.Child("articulations").Child("strong-accent").Attr("placement"), "below");
    EXPECT_EQ(notations.Child("articulations").Child("staccato").Attr("placement"), "above");
    EXPECT_EQ(notations.Child("articulations").Child("tenuto").Attr("placement"), "below");
    EXPECT_EQ(notations.Child("fermata").Attr("type"), "upright");
    EXPECT_EQ(notations.Child("arpeggiate").Attr("direction"), "down");
    // The chord's second note has the marks and the arpeggio as well.
    EXPECT_TRUE(notes[1]->Child("notations").Has("arpeggiate"));
    EXPECT_TRUE(notes[1]->Child("notations").Has("articulations"));

    // A trill over three notes: a mark and a wavy line that starts, continues and stops with one number.
    auto wavy = [](const XmlNode& note) {
        const auto lines = note.Find("wavy-line");
        return lines.empty() ? std::string() : lines[0]->Attr("type") + " " + lines[0]->Attr("number");
    };
    EXPECT_TRUE(notes[2]->Child("notations").Child("ornaments").Has("trill-mark"));
    EXPECT_EQ(wavy(*notes[2]), "start 1");
    EXPECT_EQ(wavy(*notes[3]), "continue 1");
    EXPECT_EQ(wavy(*notes[4]), "stop 1");
    // The trill sign stands at the beginning only; the notes after it have just the line.
    EXPECT_FALSE(notes[3]->Child("notations").Child("ornaments").Has("trill-mark"));
    // Over one note only the mark.
    const auto single = measures[1]->Children("note");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0]->Child("notations").Child("ornaments").ChildNames(), (Names{"trill-mark"}));
}

// Each mark of a stem's record alone, above and below: the element it becomes, its placement and the accidental
// marks of its auxiliary notes. Bytes 13 and 14 hold the upper and lower accidentals; the cases with both set show
// that each ornament takes its own.
TEST(MusicXmlNotesTest, EachStemMarkAloneBecomesItsOwnElement)
{
    constexpr std::int8_t kAbove = -1;
    constexpr std::int8_t kBelow = 1;
    constexpr auto kFlat = static_cast<std::int8_t>(CNoteChunk::kFlat);
    constexpr auto kSharp = static_cast<std::int8_t>(CNoteChunk::kSharp);
    constexpr auto kNatural = static_cast<std::int8_t>(CNoteChunk::kNatural);
    struct Case {
        // Printed with every failed check, because the loop would otherwise not show which of the
        // many cases went wrong.
        const char* what;
        std::size_t byte;
        std::int8_t value;
        std::int8_t upper;  // byte 13
        std::int8_t lower;  // byte 14
        const char* group;  // the child of "notations", "" for none
        Names content;      // the group's children: name, placement and text
    };
    // Besides the element itself the cases show which accidental each ornament uses: a turn takes
    // both, an inverted mordent the upper one, a mordent the lower one. An accidental on the side
    // that is not used leaves no trace. The two sforzato values have an empty group, since they
    // are dynamics and no notation.
    const Case cases[] = {
        {"staccato above", 0, kAbove, 0, 0, "articulations", {"staccato above"}},
        {"staccato below", 0, kBelow, 0, 0, "articulations", {"staccato below"}},
        {"accent above", 1, kAbove, 0, 0, "articulations", {"accent above"}},
        {"accent below", 1, kBelow, 0, 0, "articulations", {"accent below"}},
        {"strong accent above", 2, kAbove, 0, 0, "articulations", {"strong-accent above"}},
        {"strong accent below", 2, kBelow, 0, 0, "articulations", {"strong-accent below"}},
        {"tenuto above", 4, kAbove, 0, 0, "articulations", {"tenuto above"}},
        {"tenuto below", 4, kBelow, 0, 0, "articulations", {"tenuto below"}},
        {"turn above", 3, kAbove, kFlat, kSharp, "ornaments",
         {"turn above", "accidental-mark above flat", "accidental-mark below sharp"}},
        {"turn below", 3, kBelow, 0, kNatural, "ornaments", {"turn below", "accidental-mark below natural"}},
        {"turn without accidentals", 3, kAbove, 0, 0, "ornaments", {"turn above"}},
        {"inverted mordent above", 5, kAbove, kSharp, kFlat, "ornaments",
         {"inverted-mordent above", "accidental-mark sharp"}},
        {"inverted mordent below", 5, kBelow, kNatural, 0, "ornaments",
         {"inverted-mordent below", "accidental-mark natural"}},
        {"inverted mordent, lower accidental only", 5, kAbove, 0, kFlat, "ornaments", {"inverted-mordent above"}},
        {"mordent above", 6, kAbove, kSharp, kFlat, "ornaments", {"mordent above", "accidental-mark flat"}},
        {"mordent below", 6, kBelow, 0, kNatural, "ornaments", {"mordent below", "accidental-mark natural"}},
        {"mordent, upper accidental only", 6, kBelow, kSharp, 0, "ornaments", {"mordent below"}},
        {"tremolo", 7, 2, 0, 0, "ornaments", {"tremolo 2"}},
        {"down bow", 8, -1, 0, 0, "technical", {"down-bow above"}},
        {"up bow", 8, -2, 0, 0, "technical", {"up-bow above"}},
        {"sforzato", 9, 1, 0, 0, "", {}},
        {"sforzando", 9, 2, 0, 0, "", {}},
    };
    // Builds the text form used in the table, such as "accidental-mark above flat". Placement and
    // text are left out when missing, so a mark without a placement differs visibly from one with
    // it.
    auto describe = [](const XmlNode& element) {
        std::string text = element.name;
        if (element.HasAttr("placement"))
            text += " " + element.Attr("placement");
        if (!element.text.empty())
            text += " " + element.text;
        return text;
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 1);
        CMeasure& measure = builder.Measure(*part, 0, 0);
        CStemChunk* stem = builder.AddChord(measure, 2000, 3, 0, {OwnStaffWord(4)});
        CStemArticulations marks = stem->GetArticulations();
        // Only the tested byte and the two accidentals are set; the rest of the record stays as a
        // new stem has it. That makes it possible to demand exactly one group below.
        marks.bytes[c.byte] = c.value;
        marks.bytes[13] = c.upper;
        marks.bytes[14] = c.lower;
        stem->SetArticulations(marks);
        const FirstMeasure result = ExportFirstMeasure(builder, *part);
        ASSERT_EQ(result.notes.size(), 1u) << c.what;
        const XmlNode& note = *result.notes[0];
        // Not even an empty notations element may be written for a mark that has no notation. In
        // the tuplet test, by contrast, an inner member does write an empty one.
        if (*c.group == '\0') {
            EXPECT_FALSE(note.Has("notations")) << c.what;
            continue;
        }
        // Records the failure and goes on with the next case, where a fatal check would end the
        // whole test and hide the results of the remaining marks.
        if (!note.Has("notations")) {
            ADD_FAILURE() << c.what << ": no notations";
            continue;
        }
        EXPECT_EQ(note.Child("notations").ChildNames(), (Names{c.group})) << c.what;
        Names content;
        for (const XmlNode& element : note.Child("notations").Child(c.group).children)
            content.push_back(describe(element));
        EXPECT_EQ(content, c.content) << c.what;
    }
}

TEST(MusicXmlNotesTest, GlissandoAndFermataOfARest)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    CStemChunk* from = builder.AddChord(measure, 2000, 4, 0, {OwnStaffWord(0)});
    CStemChunk* to = builder.AddChord(measure, 9000, 4, 0, {OwnStaffWord(6)});
    CRestChunk* rest = builder.AddRest(measure, 16000, 3, 0);
    rest->SetFermata(1);
    builder.WithTransaction([&](COperationTransaction& transaction) {
        measure.UpdateVerticalEvents();
        // Creation may yield null; the notes then stay without a glissando and the checks below
        // report it. The notes are associated in playing order, and the first comes out as the
        // start and the second as the stop.
        if (CLongChunkData* gliss = CreateLongChunkDataWithUndo(transaction, measure.GetStaff(), MakeTag("gli-"), 0)) {
            gliss->AssociateWithUndo(transaction, from->GetNote(0));
            gliss->AssociateWithUndo(transaction, to->GetNote(0));
        }
    });
    const FirstMeasure result = ExportFirstMeasure(builder, *part);
    // Quarter, quarter and half rest fill the measure; the rest counts among the notes because it
    // is written as a note element.
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_EQ(result.notes[0]->Child("notations").Child("glissando").Attr("type"), "start");
    EXPECT_EQ(result.notes[0]->Child("notations").Child("glissando").Attr("number"), "1");
    EXPECT_EQ(result.notes[1]->Child("notations").Child("glissando").Attr("type"), "stop");
    EXPECT_TRUE(result.notes[2]->Has("rest"));
    // A half rest names its type, unlike the undotted whole rest that stands for a full measure.
    // It has no stem, and its fermata sits in the notations just as for a note.
    EXPECT_EQ(result.notes[2]->ChildNames(), (Names{"rest", "duration", "voice", "type", "notations"}));
    EXPECT_EQ(result.notes[2]->Child("notations").Child("fermata").Attr("type"), "inverted");
}
