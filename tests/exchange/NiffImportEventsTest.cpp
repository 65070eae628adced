// The events of a NIFF staff: stems, notes, chords, rests, beams, grace notes, dots, accidentals, marks and
// tuplets.
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BeamChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Staff.h"
#include "tests/exchange/NiffImportFixture.h"

using namespace niffimport_test;

namespace {

// Filters a measure's chunk list down to its vertical events, keeping the list's order. The tests
// write chunks into a small file through Staff, import it into a new document, then read the
// result back through this list and through Voices, which gives the filled slots of one event. An
// index such as events[0] therefore counts events in the measure, not time slices in the file, and
// a slice that made nothing has no entry.
std::vector<CVerticalEventChunk*> Events(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    return events;
}

std::vector<CDurationChunk*> Voices(const CVerticalEventChunk& event)
{
    // Empty slots are skipped, so an index into the result is not a slot number: a lone chunk in
    // slot 2 is voices[0]. A test that cares about the slot asks the chunk's GetVoice instead.
    std::vector<CDurationChunk*> voices;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (CDurationChunk* chunk = event.GetVoiceChunk(slot))
            voices.push_back(chunk);
    }
    return voices;
}

// A file of one staff whose first measure holds what `write` puts after an event time slice at 100.
std::string Staff(const std::function<void(NiffFile&)>& write)
{
    NiffFile file;
    file.OneSystem();
    file.MeasureStart(0);
    // The fixture appends chunks in call order, so what `write` adds first belongs to this slice;
    // a later Event call in `write` opens the next one.
    file.Event(100);
    write(file);
    return file.Bytes();
}

// The only stem of the first event.
CStemChunk* OnlyStem(Imported& imported)
{
    const auto events = Events(imported.At(0));
    // Checked before indexing, since either list may be empty. The null result makes the callers
    // stop at their ASSERT_NE; a rest in the slot gives null too, through the cast.
    if (events.size() != 1 || Voices(*events[0]).size() != 1) {
        ADD_FAILURE() << "events: " << events.size();
        return nullptr;
    }
    return dynamic_cast<CStemChunk*>(Voices(*events[0])[0]);
}

TEST(NiffImportEvents, AChordBecomesOneStemWithItsNotesAtItsPlace)
{
    // Chord writes the stem and its first note; the two notes after it have no stem of their own
    // and so join that one, which makes three notes at steps 2, 4 and -1.
    Imported imported(Staff([](NiffFile& f) {
        f.Chord(3, 2);
        f.Note(3, 4);
        f.Note(3, -1);
    }),
                      "chord");
    ASSERT_EQ(imported.result, 1);
    CStemChunk* stem = OnlyStem(imported);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetDurationCode(), 3);
    ASSERT_EQ(stem->GetNoteCount(), 3);
    // Notes are ordered by position, not by their order in the file: step -1 was written last and
    // comes first, step 4 comes last. Step 0 corresponds to 0x88000.
    EXPECT_EQ(stem->GetNote(0)->GetPosition(), 0x88000 - 1);
    EXPECT_EQ(stem->GetNote(2)->GetPosition(), 0x88000 + 4);
    // Positions run in 32768ths of the column width: 100 * 30 * 32768 / 59970 gives 1639 after
    // truncation.
    EXPECT_EQ(stem->GetEventPosition(), 100 * 30 * 32768 / kStaffWidth);
    // Page units from the left edge of the staff; the staff's own offset of 200 is not added.
    EXPECT_EQ(stem->GetSourceRect().left, 100 * 30);
    EXPECT_GT(stem->GetStemLength(), 0); // the first stem of a slice points up
}

TEST(NiffImportEvents, AStemWithoutANoteMakesNothing)
{
    Imported imported(Staff([](NiffFile& f) {
        // This stem is followed directly by the next slice, so it never receives a note and the
        // slice at 100 must leave no event behind.
        f.Stem();
        f.Event(300);
        f.Chord(4, 0);
    }),
                      "bare");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 1u);
    // The remaining event is the one at 300, at position 4917, which shows that the bare stem's
    // slice was not merely emptied but is absent.
    EXPECT_EQ(events[0]->GetPosition(), 300 * 30 * 32768 / kStaffWidth);
}

TEST(NiffImportEvents, TwoStemsOfOneSliceShareTheEventAndTheSecondPointsDown)
{
    Imported imported(Staff([](NiffFile& f) {
        f.Chord(4, 6);
        f.Chord(4, 0);
    }),
                      "two");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 1u);
    const auto voices = Voices(*events[0]);
    // Both stems were written without a voice id, and the second still gets a slot of its own
    // instead of replacing the first.
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_GT(dynamic_cast<CStemChunk*>(voices[0])->GetStemLength(), 0);
    EXPECT_LT(dynamic_cast<CStemChunk*>(voices[1])->GetStemLength(), 0);
}

TEST(NiffImportEvents, DurationCodesComeFromShapesFlagsAndBeams)
{
    struct Case {
        const char* name;
        std::uint8_t shape;
        int flags;    // NumFlags, -1 none
        int beamLeft; // -1: no beam chunk
        int beamRight;
        std::int32_t code;
    };
    // Where there are flags or beams, they count up from the quarter's 4: three flags give 7, and
    // a beam of 0/2 gives 6 although the single flag alone would give 5. Nine flags would reach 13
    // and are held at 9.
    const Case cases[] = {
        { "quarter", 4, -1, -1, 0, 4 },
        { "half", 3, -1, -1, 0, 3 },
        { "shape 0 as a quarter", 0, -1, -1, 0, 4 },
        { "shape 7 as a quarter", 7, 1, -1, 0, 5 },
        { "three flags", 4, 3, -1, 0, 7 },
        { "beam 0/2 over one flag", 4, 1, 0, 2, 6 },
        { "empty beam takes the flags", 4, 1, 0, 0, 5 },
        { "at most 9", 4, 9, -1, 0, 9 },
    };
    for (const Case& c : cases) {
        Imported imported(Staff([&](NiffFile& f) {
            chk_Stem* stem = f.Stem();
            if (c.flags >= 0)
                f.Byte<tag_NumFlags>(stem, static_cast<std::uint8_t>(c.flags));
            // Zero still writes a beam chunk, so the 0/0 case tests a chunk without beam parts,
            // while -1 tests a stem with no beam chunk at all.
            if (c.beamLeft >= 0) {
                chk_Beam* beam = f.Add<chk_Beam>();
                beam->SetByte(0, static_cast<std::uint8_t>(c.beamLeft));
                beam->SetByte(1, static_cast<std::uint8_t>(c.beamRight));
            }
            // The note comes last, after the stem's flags and beam chunk, as in the other tests
            // that describe a stem before its first note.
            f.Note(c.shape, 0);
        }),
                          "codes");
        ASSERT_EQ(imported.result, 1) << c.name;
        CStemChunk* stem = OnlyStem(imported);
        ASSERT_NE(stem, nullptr) << c.name;
        EXPECT_EQ(stem->GetDurationCode(), c.code) << c.name;
    }
}

TEST(NiffImportEvents, ABeamPartToTheLeftJoinsTheStemToThePreviousShortStemOfItsVoice)
{
    Imported imported(Staff([](NiffFile& f) {
        chk_Stem* first = f.Stem();
        f.Byte<tag_NumFlags>(first, 1);
        chk_Beam* right = f.Add<chk_Beam>();
        // Byte 1 is the part to the right and byte 0 the part to the left. The first stem has only
        // a right part, the second only a left part, and it is the left part that asks for the
        // join.
        right->SetByte(1, 2);
        f.Note(4, 0);
        f.Event(400);
        f.Stem();
        chk_Beam* left = f.Add<chk_Beam>();
        left->SetByte(0, 2);
        f.Note(4, 2);
    }),
                      "beam");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 2u);
    auto* first = dynamic_cast<CStemChunk*>(Voices(*events[0]).at(0));
    auto* second = dynamic_cast<CStemChunk*>(Voices(*events[1]).at(0));
    // Without this check the comparison below would also hold for two stems with no beam, since
    // both pointers would be null.
    ASSERT_NE(first->GetBeam(), nullptr);
    EXPECT_EQ(first->GetBeam(), second->GetBeam());
    EXPECT_EQ(first->GetBeam()->GetStemCount(), 2);
    EXPECT_EQ(first->GetBeam()->GetStaff(), imported.Grid().GetStaff(0));
}

TEST(NiffImportEvents, VoiceIdsChooseTheSlot)
{
    struct Case {
        std::int16_t voice;
        int slot;
    };
    // Ids beyond the four slots wrap: 5 goes to slot 1. Negative ids do not wrap but go to slot 0;
    // wrapping would have put -1 in slot 3 and -7 in slot 1.
    const Case cases[] = { { 5, 1 }, { 2, 2 }, { 0, 0 }, { -1, 0 }, { -7, 0 } };
    for (const Case& c : cases) {
        Imported imported(Staff([&](NiffFile& f) {
            // The tag is attached before the note is written, so the voice is already known when
            // the stem's first note arrives.
            f.Short<tag_VoiceID>(f.Stem(), c.voice);
            f.Note(4, 0);
        }),
                          "voice");
        ASSERT_EQ(imported.result, 1);
        CStemChunk* stem = OnlyStem(imported);
        ASSERT_NE(stem, nullptr);
        EXPECT_EQ(stem->GetVoice(), c.slot) << c.voice;
    }
}

TEST(NiffImportEvents, AFifthStemOfOneSliceFindsNoSlotAndIsLeftOut)
{
    Imported imported(Staff([](NiffFile& f) {
        for (int n = 0; n < 5; ++n) {
            chk_Stem* stem = f.Chord(4, static_cast<std::int8_t>(n));
            (void)stem;
            // Each stem brings its own dot, including the fifth, which has no slot to go to.
            f.Add<chk_AugmnDot>();
        }
    }),
                      "full");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 1u);
    const auto voices = Voices(*events[0]);
    ASSERT_EQ(voices.size(), 4u);
    for (CDurationChunk* voice : voices) {
        EXPECT_EQ(voice->GetOwnerEvent(), events[0]);
        // Exactly one dot each: the dot after the dropped fifth stem must not be added to a voice
        // made earlier, which would then have two.
        EXPECT_EQ(voice->GetDots(), 1);
    }
}

TEST(NiffImportEvents, RestsTakeTheirCodesAndMultiMeasureRestsTheirCount)
{
    struct Case {
        std::uint8_t shape;
        int count; // tag 35, -1 none
        std::int32_t code; // 0: no rest
        std::int32_t measures;
    };
    // Shape 12 is the multi-measure rest and has code 2. A missing count and a count of 0 both
    // mean one measure; shape 13 makes no rest, and its measure count stays at one.
    const Case cases[] = { { 5, -1, 5, 1 }, { 12, 4, 2, 4 }, { 12, -1, 2, 1 }, { 12, 0, 2, 1 }, { 13, -1, 0, 1 } };
    for (const Case& c : cases) {
        Imported imported(Staff([&](NiffFile& f) {
            chk_Rest* rest = f.Rest(c.shape);
            if (c.count >= 0)
                f.Short<tag_RestCount>(rest, static_cast<std::int16_t>(c.count));
        }),
                          "rest");
        ASSERT_EQ(imported.result, 1);
        const auto events = Events(imported.At(0));
        // A column may report a count below one for an ordinary measure, so the value is raised to
        // 1 before comparing. This stands ahead of the branch below so that the case without a
        // rest is checked too.
        EXPECT_EQ(std::max(1, imported.Grid().GetSystem(0)->GetMeasureCount()), c.measures) << int(c.shape) << " " << c.count;
        if (c.code == 0) {
            EXPECT_TRUE(events.empty()) << int(c.shape);
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        auto* rest = dynamic_cast<CRestChunk*>(Voices(*events[0]).at(0));
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetDurationCode(), c.code) << int(c.shape) << " " << c.count;
    }
}

TEST(NiffImportEvents, DotsCountOncePerChordAndStopAtTheMost)
{
    Imported imported(Staff([](NiffFile& f) {
        // Both notes of this chord carry a dot, which is one dot for the chord and not two.
        f.Chord(3, 0);
        f.Add<chk_AugmnDot>();
        f.Note(3, 2);
        f.Add<chk_AugmnDot>();
        f.Event(500);
        f.Rest(4);
        // A rest has no notes to repeat a dot for, so its dot chunks do add up, until kMaxDots is
        // reached.
        for (int n = 0; n < 9; ++n)
            f.Add<chk_AugmnDot>();
    }),
                      "dots");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Voices(*events[0]).at(0)->GetDots(), 1);
    EXPECT_EQ(Voices(*events[1]).at(0)->GetDots(), CDurationChunk::kMaxDots);
}

TEST(NiffImportEvents, GraceNotesGetTheirOwnEventsAfterTheNormalOnes)
{
    Imported imported(Staff([](NiffFile& f) {
        chk_Stem* grace = f.Stem();
        // The tag carries no value; its presence on the stem is what makes the note a grace note.
        f.Flag<tag_GraceNote>(grace);
        f.Note(4, 1);
        f.Event(300);
        f.Chord(4, 0);
    }),
                      "grace");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 2u);
    // The measure lists the grace event at 100 ahead of the normal one at 300, so index 0 is the
    // grace note here.
    EXPECT_TRUE(events[0]->IsGrace());
    EXPECT_FALSE(events[1]->IsGrace());
    auto* grace = dynamic_cast<CStemChunk*>(Voices(*events[0]).at(0));
    auto* normal = dynamic_cast<CStemChunk*>(Voices(*events[1]).at(0));
    // A grace stem is stored at half the length of a normal one, rounded down by the integer
    // division.
    EXPECT_EQ(grace->GetStoredLength(), normal->GetStoredLength() / 2);
}

TEST(NiffImportEvents, AThreeNodeTupletSpansItsThreeStems)
{
    Imported imported(Staff([](NiffFile& f) {
        for (int n = 0; n < 4; ++n) {
            // Staff has already opened the slice at 100, so the first round uses it; the others
            // open 400, 700 and 1000.
            if (n > 0)
                f.Event(static_cast<std::int16_t>(100 + 300 * n));
            chk_Tuplet* tuplet = f.Add<chk_Tuplet>();
            f.Short<tag_ID>(tuplet, 7);
            if (n == 0) {
                // Only the first node carries the node count and the ratio. Later nodes are
                // matched by id 7 alone, and the fourth comes after the count of three is used up.
                f.Short<tag_NumNodes>(tuplet, 3);
                tag_TupletDes* description = f.root.NewTag<tag_TupletDes>(tuplet);
                description->SetShort(0, 3);
                description->SetShort(4, 2);
            }
            f.Chord(4, 0);
        }
        // A node of an id that started nothing.
        chk_Tuplet* stray = f.Add<chk_Tuplet>();
        f.Short<tag_ID>(stray, 9);
    }),
                      "tuplet");
    ASSERT_EQ(imported.result, 1);
    CStaff* staff = imported.Grid().GetStaff(0);
    std::vector<CTupletChunkData*> tuplets;
    for (int i = 0; i < staff->GetSpanningCount(); ++i) {
        if (auto* tuplet = dynamic_cast<CTupletChunkData*>(staff->GetSpanning(i)))
            tuplets.push_back(tuplet);
    }
    // One tuplet only: neither the surplus fourth node nor the stray id 9 may start another.
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->GetActual(), 3);
    EXPECT_EQ(tuplets[0]->GetNormal(), 2);
    EXPECT_EQ(tuplets[0]->GetText(), "3");
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 4u);
    // The markers stand one position unit outside the first and the third stem, so that they
    // enclose both: the event at 1639 gives a begin marker at 1638, the one at 11474 an end marker
    // at 11475.
    EXPECT_EQ(tuplets[0]->GetBeginMarker()->GetPosition(), events[0]->GetPosition() - 1);
    EXPECT_EQ(tuplets[0]->GetEndMarker()->GetPosition(), events[2]->GetPosition() + 1);
    EXPECT_EQ(Voices(*events[2]).at(0)->GetTupletCount(), 1);
    // The fourth stem has a node with the same id but lies outside the tuplet.
    EXPECT_EQ(Voices(*events[3]).at(0)->GetTupletCount(), 0);
}

TEST(NiffImportEvents, AccidentalsMarksAndOrnamentsGoToTheirNotes)
{
    Imported imported(Staff([](NiffFile& f) {
        // Stem is used instead of Chord because Chord writes the note at once, and the staccato
        // has to come before the first note.
        chk_Stem* stem = f.Stem();
        f.LogPlace(stem, 1);
        f.Add<chk_Articln>()->SetShort(0, 4); // staccato, before the first note
        f.Note(4, 0);
        // Accidentals and parentheses belong to the note written last before them, here the one at
        // step 0.
        f.Add<chk_Accidental>()->SetByte(0, 4);
        f.Add<chk_Parenthesis>()->SetByte(0, 7);
        f.Note(4, 2);
        chk_Accidental* anchored = f.Add<chk_Accidental>();
        anchored->SetByte(0, 2);
        // The \"ornm\" anchor ties an accidental to an ornament. None has been written yet at this
        // point, and the accidental must not fall back to the note at step 2.
        f.Anchor(anchored, "ornm");
        chk_Articln* accent = f.Add<chk_Articln>();
        accent->SetShort(0, 2);
        f.LogPlace(accent, 1);
        f.Add<chk_Ornament>()->SetShort(0, 2); // mordent
        chk_Accidental* ornamental = f.Add<chk_Accidental>();
        ornamental->SetByte(0, 3);
        f.Anchor(ornamental, "ornm");
        f.Add<chk_Tremolo>()->SetByte(0, 3); // after the first note: not this stem's
        f.Event(500);
        f.Rest(4);
        f.Add<chk_Articln>()->SetShort(0, 8);
    }),
                      "marks");
    ASSERT_EQ(imported.result, 1);
    const auto events = Events(imported.At(0));
    ASSERT_EQ(events.size(), 2u);
    auto* stem = dynamic_cast<CStemChunk*>(Voices(*events[0]).at(0));
    ASSERT_NE(stem, nullptr);
    ASSERT_EQ(stem->GetNoteCount(), 2);
    // The parenthesis is a bit added to the accidental's code, so both chunks end up in one value.
    EXPECT_EQ(stem->GetNote(0)->GetAccidental(), CNoteChunk::kSharp | CNoteChunk::kParenthesis);
    EXPECT_EQ(stem->GetNote(1)->GetAccidental(), CNoteChunk::kNone);
    const CStemArticulations& marks = stem->GetArticulations();
    EXPECT_EQ(marks.bytes[0], 1);  // staccato below a stem pointing up (at the note head)
    EXPECT_EQ(marks.bytes[1], -1); // accent placed above
    EXPECT_EQ(marks.bytes[6], 1);  // mordent, by the stem too
    // One exact value, although two accidentals anchored to ornaments were written, one before the
    // mordent and one after it.
    EXPECT_EQ(marks.bytes[14], 0x08);
    EXPECT_EQ(marks.bytes[7], 0);
    // Articulation 8 is a fermata, which a rest keeps in a field of its own and not among stem
    // articulations.
    EXPECT_EQ(Voices(*events[1]).at(0)->GetFermata(), -1);
}

TEST(NiffImportEvents, ATremoloBeforeTheFirstNoteSetsTheStrokes)
{
    Imported imported(Staff([](NiffFile& f) {
        f.Stem();
        // The stroke count goes to the open stem only while it has no note yet; the marks test
        // above writes the same chunk after a note and expects 0.
        f.Add<chk_Tremolo>()->SetByte(0, 3);
        f.Note(4, 0);
    }),
                      "tremolo");
    ASSERT_EQ(imported.result, 1);
    CStemChunk* stem = OnlyStem(imported);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetArticulations().bytes[7], 3);
}

} // namespace
