// The frame of the NIFF import: refusals, units, parts and texts, fonts, pages, lines, staves, barlines, clefs,
// key and time signatures.
#include <functional>

#include <gtest/gtest.h>

#include "exchange/NiffImport.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "platform/Strings.h"
#include "score/PageTemplates.h"
#include "core/TypeTags.h"
#include "tests/exchange/NiffImportFixture.h"

using namespace niffimport_test;

namespace {

// One staff: a measure from 0 to 900 (NIFF units) with a quarter note at 40, then a second measure start at 900
// followed by whatever `after` writes.
std::string OneMeasure(const std::function<void(NiffFile&)>& after)
{
    NiffFile file;
    file.OneSystem();
    file.MeasureStart(0);
    // The note stands at 40 and not at 0, because a measure start that coincides with its first
    // note gets its barline moved, and the widths checked below count on a barline at exactly 900.
    file.Event(40);
    file.Chord(4, 2);
    file.MeasureStart(900);
    after(file);
    return file.Bytes();
}

TEST(NiffImportFrame, CountsOutOfRangeAreRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char* name;
        std::function<void(NiffFile&)> build;
    };
    const Case cases[] = {
        { "101 systems", [](NiffFile& f) {
             f.Page();
             // One more than the hundred systems that the next test expects to be taken, so the
             // two tests fix the limit from both sides.
             for (int s = 0; s < 101; ++s) {
                 f.System();
                 f.Staff();
             }
         } },
        { "four staff lines", [](NiffFile& f) {
             f.Page();
             f.System();
             // The second argument is the number of staff lines; the default of -1 writes no such
             // tag.
             f.Staff(-1, 4);
         } },
    };
    for (const Case& c : cases) {
        NiffFile file;
        c.build(file);
        Imported imported(file.Bytes(), "counts");
        EXPECT_EQ(imported.result, 0) << c.name;
        // The part pointer stays null after a refusal, so Grid and At, which go through it, must
        // not be used here.
        EXPECT_EQ(imported.part, nullptr) << c.name;
        // Compared with the counts taken before the import, so the test does not depend on what a
        // new score already contains.
        EXPECT_EQ(imported.Score().GetPartCount(), imported.partsBefore) << c.name;
        EXPECT_EQ(imported.Score().GetInstrumentTemplates().GetCount(), imported.templatesBefore) << c.name;
        EXPECT_EQ(imported.message, platform::LoadString(niff::kMsgBadCounts)) << c.name;
        // The user is told once, and both kinds of bad count give the same text.
        EXPECT_EQ(imported.messages, 1u) << c.name;
    }
}

TEST(NiffImportFrame, AHundredSystemsAreTaken)
{
    NiffFile file;
    file.Page();
    for (int s = 0; s < 100; ++s) {
        file.System();
        file.Staff();
    }
    Imported imported(file.Bytes(), "hundred");
    ASSERT_EQ(imported.result, 1);
    // The grid's systems are columns. No line here has a barline to cut it, so a hundred lines
    // give a hundred columns.
    EXPECT_EQ(imported.Grid().GetSystemCount(), 100);
}

TEST(NiffImportFrame, PageScaleFollowsTheFileUnits)
{
    struct Case {
        int standard;
        int absolute;
        std::int32_t scale;
    };
    // At 300 units per inch a scale of 30 means 9000 page units per inch. For 20000 units that
    // would come to less than one, and 1 is expected instead of 0. An absolute count of 0 or the
    // unknown unit 4 gives 0.
    const Case cases[] = { { 1, 300, 30 }, { 2, 118, 30 }, { 3, 1, 127 }, { 1, 20000, 1 }, { 3, 0, 0 }, { 4, 300, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(CNiffImport::PageScale(c.standard, c.absolute), c.scale) << c.standard << " " << c.absolute;
}

TEST(NiffImportFrame, APageInPointsWithoutAbsoluteUnitsIsScaledBy127)
{
    // PageScale gives 0 for these same values, yet the import goes on with 127, the scale of one
    // unit per point.
    NiffFile file(3, 0);
    file.OneSystem();
    Imported imported(file.Bytes(), "points");
    ASSERT_EQ(imported.result, 1);
    const CPageLayout& page = imported.part->GetPageTemplates().Layouts().at(0);
    // 2550 * 127 is 323850 page units, and the height comes to 419100.
    EXPECT_EQ(page.width, 2550 * 127);
    EXPECT_EQ(page.height, 3300 * 127);
}

TEST(NiffImportFrame, PartsTextsAndPagesAreTaken)
{
    NiffFile file;
    // Two staves of one system, at y = 300 and y = 600.
    file.OneSystem(2);
    Imported imported(file.Bytes(), "parts");
    ASSERT_EQ(imported.result, 1);
    EXPECT_EQ(imported.Score().GetPartCount(), imported.partsBefore + 1);
    const CInstrumentTemplateTable& table = imported.Score().GetInstrumentTemplates();
    // New entries are appended, so the count before the import is the index of the imported one.
    const int entry = imported.templatesBefore;
    ASSERT_EQ(table.GetCount(), entry + 1);
    EXPECT_EQ(table.GetName(entry), "Violin");
    EXPECT_EQ(table.GetAbbreviation(entry), "Vl.");
    // The fixture writes -2 as a signed byte in the part description; read as unsigned it would
    // come out as 254.
    EXPECT_EQ(table.GetEntry(entry).transposition, -2);
    EXPECT_EQ(imported.Score().GetTitle(), "Title");
    EXPECT_EQ(imported.Score().GetComposer(), "Composer");

    // One page format of the scaled size; the staves fill one line of one column as wide as the staff.
    const CPageTemplates& templates = imported.part->GetPageTemplates();
    EXPECT_EQ(templates.GetMode(), CPageTemplates::kFromRecognition);
    ASSERT_EQ(templates.Layouts().size(), 1u);
    EXPECT_EQ(templates.Layouts()[0].width, 2550 * 30);
    EXPECT_EQ(templates.Layouts()[0].leftMargin, 200 * 30);
    // The staff begins at 200 and is 2000 wide with inclusive edges, so its last unit is 2199.
    // That leaves 351 units, or 10530 page units, to the right of it.
    EXPECT_EQ(templates.Layouts()[0].rightMargin, (2550 - 2199) * 30);
    ASSERT_EQ(imported.Grid().GetStaffCount(), 2);
    ASSERT_EQ(imported.Grid().GetSystemCount(), 1);
    EXPECT_EQ(imported.Grid().GetSystem(0)->GetWidth(), kStaffWidth);
    // Staff space a quarter of the staff height; spaces above and below split the gaps between staves (the
    // staves span 300..399 and 600..699, edges inclusive).
    EXPECT_EQ(imported.At(0, 0).GetParam(CMeasure::kStaffSpacing), 99 * 30 / 4);
    // The first staff takes the whole space from the top of the page down to its upper edge, 9000
    // page units.
    EXPECT_EQ(imported.At(0, 0).GetParam(CMeasure::kSpaceAbove), 300 * 30);
    // The gap of 201 units is 6030 page units; each of the two neighbours gets half, 3015.
    EXPECT_EQ(imported.At(0, 0).GetParam(CMeasure::kSpaceBelow), (600 - 399) * 30 / 2);
    EXPECT_EQ(imported.At(0, 1).GetParam(CMeasure::kSpaceAbove), (600 - 399) * 30 / 2);
    // The last staff takes the rest of the page: 99000 - 20970 - 1 = 78029.
    EXPECT_EQ(imported.At(0, 1).GetParam(CMeasure::kSpaceBelow), 3300 * 30 - 699 * 30 - 1);
}

TEST(NiffImportFrame, StaffIdsMakeTheStavesUpToTheHighestAndNoMore)
{
    NiffFile file;
    file.Page();
    file.System();
    file.Staff(0);
    // Id 1 is skipped on purpose. The highest usable id is 2, so three staves are made, numbered 0
    // to 2.
    file.Staff(2, -1, 600);
    file.System();
    file.Staff(0, -1, 1000);
    file.Staff(30000, -1, 1300); // beyond the staves the file has: not made
    Imported imported(file.Bytes(), "ids");
    ASSERT_EQ(imported.result, 1);
    ASSERT_EQ(imported.Grid().GetStaffCount(), 3);
    ASSERT_EQ(imported.Grid().GetSystemCount(), 2);
    EXPECT_TRUE(imported.At(0, 0).IsVisible());
    // A staff that a line lacks still has a measure in the grid, only an invisible one, so every
    // column keeps the same number of staves.
    EXPECT_FALSE(imported.At(0, 1).IsVisible());
    EXPECT_TRUE(imported.At(0, 2).IsVisible());
    EXPECT_TRUE(imported.At(1, 0).IsVisible());
    EXPECT_FALSE(imported.At(1, 1).IsVisible());
    // Staff 2 stood in the first line only; the header with id 30000 must not be taken for it.
    EXPECT_FALSE(imported.At(1, 2).IsVisible());
    std::string why;
    EXPECT_TRUE(imported.Grid().CheckGrid(&why)) << why;
}

TEST(NiffImportFrame, BarlineGroupsGiveTheirKinds)
{
    struct Case {
        const char* name;
        std::vector<int> items; // 1 thin, 2 thick, 10 repeat dots
        std::int32_t kind;
    };
    // The items are read from left to right and their order matters: thin, thick, dots matches no
    // known group and falls back to a single barline, although its first two items alone would
    // make a final one.
    const Case cases[] = {
        { "thin", { 1 }, CBarlineChunk::kSingle },
        { "thin thin", { 1, 1 }, CBarlineChunk::kDouble },
        { "thin thick", { 1, 2 }, CBarlineChunk::kFinal },
        { "thick thin dots", { 2, 1, 10 }, 4 },
        { "dots thin thick", { 10, 1, 2 }, 5 },
        { "thin thick dots", { 1, 2, 10 }, CBarlineChunk::kSingle },
    };
    for (const Case& c : cases) {
        Imported imported(OneMeasure([&](NiffFile& f) {
            for (int item : c.items) {
                // The 10 serves both as the mark for a repeat sign in the list and as the value
                // written into its chunk.
                if (item == 10) {
                    f.Add<chk_RepeatSign>()->SetShort(0, 10);
                } else {
                    f.Add<chk_Barline>()->SetByte(0, static_cast<std::uint8_t>(item));
                }
            }
        }),
                          "barlines");
        ASSERT_EQ(imported.result, 1) << c.name;
        // The barline at 900 cuts the line's column there.
        ASSERT_EQ(imported.Grid().GetSystemCount(), 2) << c.name;
        EXPECT_EQ(imported.Grid().GetSystem(0)->GetWidth(), 900 * 30) << c.name;
        // The two columns together fill the line: 27000 + 32970 = 59970.
        EXPECT_EQ(imported.Grid().GetSystem(1)->GetWidth(), kStaffWidth - 900 * 30) << c.name;
        EXPECT_EQ(imported.Grid().GetSystem(0)->GetEndBarline()->GetKind(), c.kind) << c.name;
        std::string why;
        EXPECT_TRUE(imported.Grid().CheckGrid(&why)) << c.name << why;
    }
}

TEST(NiffImportFrame, ABarlineNearAColumnBoundaryReusesIt)
{
    NiffFile file;
    file.OneSystem();
    file.MeasureStart(0);
    file.Event(40);
    file.Chord(4, 2);
    // Each measure start is measured from the one before it, so the three after the first stand at
    // 900, 901 and 2000.
    file.MeasureStart(900);
    file.Add<chk_Barline>()->SetByte(0, 1);
    file.MeasureStart(1); // within a note head of the barline just made
    file.Event(0);
    file.Add<chk_Barline>()->SetByte(0, 2);
    file.MeasureStart(1099); // at the end of the line
    file.Event(0);
    file.Add<chk_Barline>()->SetByte(0, 1);
    file.Add<chk_Barline>()->SetByte(0, 2);
    Imported imported(file.Bytes(), "boundary");
    ASSERT_EQ(imported.result, 1);
    // Three places with barlines give two columns: the one at 901 makes no column, and the one at
    // the line's end uses the boundary already there.
    ASSERT_EQ(imported.Grid().GetSystemCount(), 2);
    // The thick barline at 901 does not change the kind of the barline it falls on.
    EXPECT_EQ(imported.Grid().GetSystem(0)->GetEndBarline()->GetKind(), CBarlineChunk::kSingle);
    // Thin and thick at the same place still form a group when they land on the existing end of
    // the line.
    EXPECT_EQ(imported.Grid().GetSystem(1)->GetEndBarline()->GetKind(), CBarlineChunk::kFinal);
}

TEST(NiffImportFrame, MeasuresStartingAtTheirFirstNoteGetTheirBarlinesBetweenTheNotes)
{
    // Each measure start coincides with its first note (an event slice at 0 right after it): the barline at 900
    // moves halfway between the last note before it (500) and that measure start; the last barline stays.
    NiffFile file;
    file.Page();
    file.System();
    for (int staff = 0; staff < 2; ++staff) {
        file.Staff(-1, -1, static_cast<std::int16_t>(300 + 300 * staff));
        file.MeasureStart(0);
        file.Event(0);
        file.Chord(4, 0);
        // The staves differ here, and the later note decides: 500, not 400.
        file.Event(staff == 0 ? 500 : 400);
        file.Chord(4, 0);
        file.MeasureStart(900);
        file.Add<chk_Barline>()->SetByte(0, 1);
        file.Event(0);
        file.Chord(4, 0);
        // Again relative to the previous measure start, so this barline stands at 1800.
        file.MeasureStart(900);
        file.Add<chk_Barline>()->SetByte(0, 1);
    }
    Imported imported(file.Bytes(), "refine");
    ASSERT_EQ(imported.result, 1);
    ASSERT_EQ(imported.Grid().GetSystemCount(), 3);
    // Halfway between 500 and 900 is 700. Had the second staff's note at 400 been used, it would
    // be 650.
    EXPECT_EQ(imported.Grid().GetSystem(0)->GetWidth(), 700 * 30);
    // From the moved barline at 700 to the unmoved one at 1800. The third column is what remains
    // of the line after it.
    EXPECT_EQ(imported.Grid().GetSystem(1)->GetWidth(), 1100 * 30);
}

TEST(NiffImportFrame, ATimeSliceWithoutPlaceStopsTheWalkButKeepsThePart)
{
    NiffFile file;
    file.OneSystem();
    file.MeasureStart(0);
    // Added directly because the fixture's Event would give the slice a place.
    file.Add<chk_TimeSlice>()->SetByte(0, 2);
    Imported imported(file.Bytes(), "noplace");
    EXPECT_EQ(imported.result, 1);
    ASSERT_NE(imported.part, nullptr);
    // The message names the file, which Imported wrote under the name passed to it.
    EXPECT_NE(imported.message.find("noplace"), std::string::npos);
    EXPECT_EQ(imported.messages, 1u);
}

TEST(NiffImportFrame, KeySignaturesTakeOnlyKeyCodes)
{
    struct Case {
        std::int8_t code;
        int count;
        std::uint8_t mode;
    };
    // Codes 0 to 7 count sharps; 8 to 14 count flats from 7 up, so 10 is three flats and 14 is
    // seven. Code 0 still makes a signature, one with no accidentals, whereas 15 and -3 make none,
    // marked by a count of -1.
    const Case cases[] = { { 0, 0, CKeySignatureChunk::kSharps }, { 3, 3, CKeySignatureChunk::kSharps },
                           { 10, 3, CKeySignatureChunk::kFlats }, { 14, 7, CKeySignatureChunk::kFlats },
                           { 15, -1, 0 }, { -3, -1, 0 } };
    for (const Case& c : cases) {
        NiffFile file;
        file.OneSystem();
        file.MeasureStart(0);
        file.Add<chk_KeySgn>()->SetSignedByte(0, c.code);
        Imported keyed(file.Bytes(), "keys");
        ASSERT_EQ(keyed.result, 1);
        const CKeySignatureChunk* key = keyed.At(0).GetKeySignature();
        if (c.count < 0) {
            EXPECT_EQ(key, nullptr) << int(c.code);
            continue;
        }
        ASSERT_NE(key, nullptr) << int(c.code);
        EXPECT_EQ(key->GetCount(), c.count) << int(c.code);
        EXPECT_EQ(key->GetMode(), c.mode) << int(c.code);
    }
}

TEST(NiffImportFrame, TimeSignaturesAreOnePerColumnAndNeedABarLength)
{
    struct Case {
        std::uint8_t top;
        std::uint8_t bottom;
        int numerator; // -1: none
        int denominator;
    };
    // A top of 255 or 254 stands for a sign instead of a fraction: the result is 4 or 2 over 0,
    // whatever the bottom says. A top of 0 and bottoms of 0 and 6 give no bar length and are
    // refused.
    const Case cases[] = { { 3, 4, 3, 4 }, { 255, 9, 4, 0 }, { 254, 0, 2, 0 }, { 3, 0, -1, 0 }, { 3, 6, -1, 0 },
                           { 0, 4, -1, 0 } };
    for (const Case& c : cases) {
        NiffFile timed;
        timed.Page();
        timed.System();
        timed.Staff();
        timed.MeasureStart(0);
        chk_TimeSgn* time = timed.Add<chk_TimeSgn>();
        time->SetByte(0, c.top);
        time->SetByte(1, c.bottom);
        timed.Staff(-1, -1, 600);
        timed.MeasureStart(0);
        // This second signature is valid in every round. It must be ignored when the first staff's
        // was taken and used when that one was refused.
        chk_TimeSgn* second = timed.Add<chk_TimeSgn>();
        second->SetByte(0, 2);
        second->SetByte(1, 2);
        Imported imported(timed.Bytes(), "time");
        ASSERT_EQ(imported.result, 1);
        const CTimeSignatureChunk* signature = imported.Grid().GetSystem(0)->GetTimeSignature();
        if (c.numerator < 0) {
            // The second staff's 2/2 stands in the column instead.
            ASSERT_NE(signature, nullptr);
            // No refused case has 2 on top, so a 2 here can only come from the second staff.
            EXPECT_EQ(signature->GetNumerator(), 2) << int(c.top) << "/" << int(c.bottom);
            continue;
        }
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(signature->GetNumerator(), c.numerator) << int(c.top) << "/" << int(c.bottom);
        // The denominator matters for the 254 case: its numerator is 2 as well, and only the 0
        // below tells it from the second staff's 2/2.
        EXPECT_EQ(signature->GetDenominator(), c.denominator) << int(c.top) << "/" << int(c.bottom);
    }
}

TEST(NiffImportFrame, ClefsTakeTheirTypeAndNearTheStartStandAtIt)
{
    struct Case {
        std::uint8_t shape;
        std::int8_t step;
        std::int8_t octave;
        std::int16_t x; // AbsPlace after the event slice at 0
        std::uint8_t type;
        std::int32_t position;
    };
    // The measure's column is 2000 NIFF units wide: 10 % is 200, 50 % is 1000.
    const Case cases[] = {
        { 1, 2, 0, 200, CClefChunk::kTreble, 0 },
        { 1, 2, 1, 200, CClefChunk::kTrebleOctaveUp, 0 },
        { 2, 6, 2, 200, CClefChunk::kBassOctaveDown, 0 },
        { 3, 4, 0, 1000, CClefChunk::kAlto, 1000 * 30 * 32768 / kStaffWidth },
        { 3, 6, 0, 1000, CClefChunk::kTenor, 1000 * 30 * 32768 / kStaffWidth },
        { 4, 0, 0, 200, CClefChunk::kPercussion, 0 },
    };
    // The shape alone does not fix the type: shape 3 is alto on step 4 and tenor on step 6, and
    // the octave byte turns treble into its octave-up form with 1 and bass into its octave-down
    // form with 2.
    for (const Case& c : cases) {
        NiffFile file;
        file.OneSystem();
        file.MeasureStart(0);
        file.Event(0);
        chk_Clef* clef = file.Add<chk_Clef>();
        clef->SetByte(0, c.shape);
        clef->SetSignedByte(1, c.step);
        clef->SetSignedByte(2, c.octave);
        // The clef's own place counts here, not that of its slice: 200 is near enough to the start
        // to become 0, while 1000 stays and gives position 16392.
        file.Place(clef, c.x, 0);
        Imported imported(file.Bytes(), "clef");
        ASSERT_EQ(imported.result, 1);
        // Searched for by type tag, because a clef is an ordinary chunk in the measure's list and
        // has a position there.
        const auto* made = dynamic_cast<const CClefChunk*>(imported.At(0).FindFirstChunkOfType(MakeTag("clef")));
        ASSERT_NE(made, nullptr) << int(c.shape);
        EXPECT_EQ(made->GetType(), c.type) << int(c.shape);
        EXPECT_EQ(made->GetPosition(), c.position) << int(c.shape);
    }
}

TEST(NiffImportFrame, FontsDifferingOnlyInUnderlineMakeTwoStyles)
{
    NiffFile file;
    // The third font repeats the first and must find the existing style, so three descriptions add
    // only two styles.
    for (std::uint8_t style : { std::uint8_t(1), std::uint8_t(5), std::uint8_t(1) }) {
        chk_FontDescr* font = file.root.NewChunk<chk_FontDescr>(file.fonts);
        font->SetShort(0, file.Text("Liberation Serif"));
        font->SetShort(2, 240);
        font->SetByte(8, style);
    }
    file.OneSystem();
    // A separate new score gives the number of styles present from the start, since Imported has
    // already run the import by the time its score can be asked.
    CScore empty;
    const int before = empty.GetTextStyles().GetSize();
    Imported imported(file.Bytes(), "fonts");
    ASSERT_EQ(imported.result, 1);
    const CETextStyleMgr& styles = imported.Score().GetTextStyles();
    ASSERT_EQ(styles.GetSize(), before + 2);
    const tagETextStyle& plain = styles.GetAt(before);
    const tagETextStyle& underlined = styles.GetAt(before + 1);
    EXPECT_EQ(plain.GetFaceName(), "Liberation Serif");
    // The file's size of 240 becomes 12, a twentieth of it, and is stored as a negative height.
    EXPECT_EQ(plain.font.height, -12);
    EXPECT_EQ(plain.font.weight, 700);
    EXPECT_EQ(plain.font.underline, 0);
    // Style byte 5 is the 1 that gave weight 700 plus 4 for the underline.
    EXPECT_EQ(underlined.font.underline, 1);
    EXPECT_EQ(underlined.font.charSet, 1);
}

} // namespace
