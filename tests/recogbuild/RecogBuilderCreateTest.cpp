// The score objects the recognition builder makes from located items: one table of cases per operation, each on
// a small drawn page whose stave runs from x 100 to 2100 with its lines at rows 400 to 480 (a staff step is 10
// rows; the fine vertical scale is 2048 / 80 = 25 units a row).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/TypeTags.h"
#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "recognition/PageGeometry.h"
#include "recognition/symbols/LocContext.h"
#include "score/Staff.h"
#include "tests/recogbuild/RecogPageFixture.h"

namespace {

using namespace recogtest;

constexpr int kTop = 400;
constexpr int kStaffSpace = 20;
constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kFine = 0x8000000;

// The fine vertical place of row y on the stave (bottom line at row 480).
std::int32_t Fine(int y)
{
    return 25 * (480 - y) + 8388608;
}

// One stave on the page, split by barlines `splits` pixels into the line (from its left edge at 100).
struct StavePage : BuiltPage {
    explicit StavePage(std::vector<int> splits = {})
    {
        AddStave(table, 100, 2100, kTop, false);
        Build();
        for (int x : splits)
            builder.InsertBarlineAt(0, x);
    }
    CMeasure* Measure(int column) { return Grid().GetSystem(column)->GetMeasure(0); }
    std::vector<CVerticalEventChunk*> Events(int column)
    {
        std::vector<CVerticalEventChunk*> events;
        Measure(column)->CollectVerticalEvents(events);
        return events;
    }
    // A quarter chord at x with one note at staff place 32640 + a, its head 20 pixels wide around x.
    CNoteChunk* Note(int x, int a)
    {
        builder.CreateChordEvent(0, x, 4, 0, true, nullptr);
        const int y = 480 - (a - 128) * 10;
        return builder.CreateNote(a, 0, 0, Rect(x - 10, y - 5, x + 10, y + 5));
    }
};

// Fine vertical places: 2048 / height units a row up from the bottom line at 32768 x 256; a stave rectangle of no
// height counts one row instead of dividing by zero.
TEST(RecogBuilderCreate, FineVerticalPlacesScaleByTheStavesHeight)
{
    struct TCase {
        int top, bottom, y;
        std::int32_t place;
    };
    const TCase cases[] = {
        {400, 480, 480, 8388608},
        {400, 480, 440, 8388608 + 25 * 40},
        {400, 480, 500, 8388608 - 25 * 20},
        {400, 400, 400, 8388608},
        {400, 400, 390, 8388608 + 2048 * 10},
        {400, 399, 390, 8388608 + 2048 * 9},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ScaleRectY(Rect(0, c.top, 10, c.bottom), c.y), c.place) << c.top << " " << c.bottom << " " << c.y;
    StavePage page;
    EXPECT_EQ(page.builder.ScaleY(0, 440), Fine(440));
    EXPECT_EQ(page.builder.GetCurrentSystem(0)->ScaleY(440), Fine(440)) << "one stave: the group is the stave";
    EXPECT_EQ(page.builder.ScaleY(2, 440), 0) << "a cursor on no staff";
}

TEST(RecogBuilderCreate, PlacesCountFromTheStartSignsEndAndAFullLeadGivesPlaceZero)
{
    StavePage page;
    CMeasure& measure = *page.Measure(0);
    const std::int32_t width = page.Grid().GetSystem(0)->GetWidth();
    EXPECT_EQ(page.builder.MeasurePlace(measure, width / 4), 8192);
    page.builder.CreateClef(0, Rect(100, 390, 160, 490), CClefChunk::kBass);
    const std::int32_t lead = Units(160) - Units(100);
    EXPECT_EQ(page.builder.GetLeadingSpace(&measure), lead);
    EXPECT_EQ(page.builder.MeasurePlace(measure, lead), 0);
    EXPECT_EQ(page.builder.MeasurePlace(measure, width), 32768);

    // A clef as wide as the column leaves no room: every place is 0 and nothing divides by zero.
    page.builder.CreateClef(0, Rect(100, 390, 2100, 490), CClefChunk::kBass);
    EXPECT_EQ(page.builder.GetLeadingSpace(&measure), width);
    EXPECT_EQ(page.builder.MeasurePlace(measure, width / 2), 0);
    ASSERT_NE(page.builder.CreateRest(0, 1100, 4, 0, Rect(1090, 420, 1110, 460)), nullptr);
    EXPECT_EQ(page.Events(0).front()->GetPosition(), 0);
}

// Vertical codes of rests: whole and half rests (codes below 4) from the rectangle's bottom, the others from its
// middle and moved off the middle line's neighbours; 32771..32773 become the middle line 32772.
TEST(RecogBuilderCreate, RestsTakeTheirPlaceFromTheirRectangle)
{
    struct TCase {
        int code, top, bottom;
        std::int32_t vertical;
    };
    const TCase cases[] = {
        {4, 430, 450, 32772},  // middle on the middle line
        {4, 440, 460, 32772},  // a step below it (32771) is drawn on it
        {4, 420, 440, 32772},  // a step above (32773) too
        {4, 410, 430, 32774},
        {4, 400, 420, 32776},  // 32775 moves one further up
        {4, 460, 480, 32768},  // 32769 moves one further down
        {5, 380, 400, 32778},
        {3, 430, 440, 32772},  // a half rest sitting on the middle line: its bottom counts
        {3, 410, 420, 32774},
        {2, 400, 410, 32775},  // a whole rest keeps an odd code: no move for codes below 4
        {1, 395, 410, 32775},
    };
    for (const TCase& c : cases) {
        StavePage page;
        const TShortRect rect = Rect(590, c.top, 610, c.bottom);
        CRestChunk* rest = page.builder.CreateRest(0, 600, c.code, 1, rect);
        ASSERT_NE(rest, nullptr) << c.code << " " << c.top;
        EXPECT_EQ(rest->GetVerticalPosition(), c.vertical | kOwnStaff) << c.code << " " << c.top;
        EXPECT_EQ(rest->GetDurationCode(), c.code);
        EXPECT_EQ(rest->GetDots(), 1);
        EXPECT_EQ(rest->GetSourceRect().top, c.top);
        EXPECT_EQ(rest->GetSourceRect().page, 0);
        EXPECT_EQ(rest->GetOwnerEvent()->GetPosition(), 8192) << "a quarter of the column";
    }
    StavePage page;
    // A sign found above or below the rest becomes its fermata; no rest, nothing to set.
    CRestChunk* held = page.builder.CreateRest(0, 600, 4, 0, Rect(590, 430, 610, 450));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetFermata(), 0);
    page.builder.SetRestFermata(0, held, -1);
    EXPECT_EQ(held->GetFermata(), -1);
    page.builder.SetRestFermata(0, nullptr, 1);
    StavePage fresh;
    EXPECT_EQ(fresh.builder.CreateRest(0, 600, 0, 0, Rect(590, 430, 610, 450)), nullptr) << "no duration code 0";
    EXPECT_EQ(fresh.builder.CreateRest(1, 600, 4, 0, Rect(590, 430, 610, 450)), nullptr) << "a cursor on no staff";
    EXPECT_TRUE(fresh.Events(0).empty()) << "nothing is left behind";
}

// A chord event takes its place a unit left of x (two right of that without the flag); notes join the current
// stem with their staff place and the five accidental codes, any other head code stored as none.
TEST(RecogBuilderCreate, ChordEventsAndNotes)
{
    StavePage page;
    EXPECT_EQ(page.builder.CreateNote(132, 0, 0, Rect(0, 0, 1, 1)), nullptr) << "no stem yet";
    CStemChunk* left = page.builder.CreateChordEvent(0, 600, 4, 0, true, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetOwnerEvent()->GetPosition(), 8191);
    CStemChunk* right = page.builder.CreateChordEvent(0, 600, 5, 2, false, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->GetOwnerEvent()->GetPosition(), 8192);
    EXPECT_EQ(right->GetDurationCode(), 5);
    EXPECT_EQ(right->GetDots(), 2);
    EXPECT_EQ(page.builder.GetCurrentStem(), right);

    struct TCase {
        int head, b;
        std::uint8_t accidental;
        std::int32_t staff;
    };
    const TCase cases[] = {
        {8, 0, CNoteChunk::kNatural, kOwnStaff},   {32, 0, CNoteChunk::kFlat, kOwnStaff},
        {48, 0, CNoteChunk::kDoubleFlat, kOwnStaff}, {128, 0, CNoteChunk::kSharp, kOwnStaff},
        {192, 0, CNoteChunk::kDoubleSharp, kOwnStaff}, {7, 0, 0, kOwnStaff},
        {0, 0, 0, kOwnStaff},  {64, 0, 0, kOwnStaff},  {4, 0, 0, kOwnStaff},
        {0, -1, 0, 0x200000},  {0, 2, 0, 0x10000},
    };
    int a = 120;
    for (const TCase& c : cases) {
        CNoteChunk* note = page.builder.CreateNote(a, c.head, c.b, Rect(590, 400, 610, 410));
        ASSERT_NE(note, nullptr) << c.head;
        EXPECT_EQ(note->GetStem(), right);
        EXPECT_EQ(note->GetAccidental(), c.accidental) << c.head;
        EXPECT_EQ(note->GetPosition(), 32640 + a + c.staff) << c.head << " " << c.b;
        EXPECT_EQ(note->GetSourceRect().left, 590);
        ++a;
    }

    // The stem's length is the rectangle's height in fine units, up or down.
    page.builder.SetStemLength(0, right, true, Rect(600, 380, 602, 440));
    EXPECT_EQ(right->GetStoredLength(), 25 * 60);
    page.builder.SetStemLength(0, right, false, Rect(600, 380, 602, 440));
    EXPECT_EQ(right->GetStoredLength(), -25 * 60);
}

// A column counted as a multi-measure rest holds nothing but rests: one that holds a chord when the page ends
// (two beamed stems taken for the strokes of an H bar) is one measure again; one that holds a rest keeps its
// count.
TEST(RecogBuilderCreate, AColumnOfNotesIsNoMultiMeasureRest)
{
    StavePage page({700, 1400});
    ASSERT_EQ(page.Grid().GetSystemCount(), 3);
    page.builder.SetMeasureAttribute(0, Rect(300, 420, 400, 460), 2);
    page.builder.SetMeasureAttribute(0, Rect(1000, 420, 1100, 460), 2);
    page.builder.SetMeasureAttribute(0, Rect(1700, 420, 1800, 460), 2);
    page.Note(1050, 4);
    page.builder.CreateRest(0, 1750, 2, 0, Rect(1700, 420, 1800, 440));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(page.Grid().GetSystem(c)->GetMeasureCount(), 2) << "column " << c;
    page.builder.EndPage();
    EXPECT_EQ(page.Grid().GetSystem(0)->GetMeasureCount(), 2) << "an empty column";
    EXPECT_LT(page.Grid().GetSystem(1)->GetMeasureCount(), 2) << "a column of notes";
    EXPECT_EQ(page.Grid().GetSystem(2)->GetMeasureCount(), 2) << "a column of a rest";
}

// A chord's marks go into its stem's articulation record (staccato, accent, strong accent, tenuto, tremolo and
// bowing bytes), its option bytes as a fresh record has them; the fermata and the side of a beam's hook to the stem. No
// stem: nothing to set.
TEST(RecogBuilderCreate, ChordMarksFermataAndHook)
{
    StavePage page;
    CStemChunk* stem = page.builder.CreateChordEvent(0, 600, 5, 0, true, nullptr);
    ASSERT_NE(stem, nullptr);
    TRecogStemMarks marks;
    marks.staccato = 1;
    marks.accent = -1;
    marks.strongAccent = 1;
    marks.tenuto = -1;
    marks.bowing = 254;
    marks.tremolo = 2;
    page.builder.SetStemMarks(0, stem, marks);
    CStemArticulations expected;
    expected.Init();
    expected.bytes[0] = 1;
    expected.bytes[1] = -1;
    expected.bytes[2] = 1;
    expected.bytes[4] = -1;
    expected.bytes[7] = 2;
    expected.bytes[8] = -2;
    EXPECT_EQ(stem->GetArticulations(), expected);
    EXPECT_TRUE(stem->GetArticulations().HasMarksAbove());
    EXPECT_TRUE(stem->GetArticulations().HasMarksBelow());
    page.builder.SetStemMarks(0, stem, TRecogStemMarks{});
    expected.Init();
    EXPECT_EQ(stem->GetArticulations(), expected) << "a fresh record each time";

    page.builder.SetStemFermata(0, stem, 1);
    EXPECT_EQ(stem->GetFermata(), 1);
    page.builder.SetStemFermata(0, stem, -1);
    EXPECT_EQ(stem->GetFermata(), -1);
    for (int side : {0, 1}) {
        page.builder.SetStemHookSide(0, stem, side);
        EXPECT_EQ(stem->GetParam(CStemChunk::kParamHalfBeam), side);
    }
    page.builder.SetStemMarks(0, nullptr, marks);
    page.builder.SetStemFermata(0, nullptr, 1);
    page.builder.SetStemHookSide(0, nullptr, 1);
}

TEST(RecogBuilderCreate, ClefsAndKeySignaturesOpenTheirMeasure)
{
    struct TCase {
        int left, right, code;
        bool made;
        std::int32_t place;
        std::uint8_t type;
    };
    const TCase cases[] = {
        {100, 160, CClefChunk::kBass, true, 0, CClefChunk::kBass},
        {300, 340, CClefChunk::kTreble, true, 0, CClefChunk::kTreble},  // placed at the start all the same
        {1100, 1140, 0x80 | CClefChunk::kAlto, true, 16384, CClefChunk::kAlto},
        {100, 160, 0, false, 0, 0},
        {100, 160, 11, false, 0, 0},
    };
    for (const TCase& c : cases) {
        StavePage page;
        page.builder.CreateClef(0, Rect(c.left, 390, c.right, 490), c.code);
        CMeasure& measure = *page.Measure(0);
        const auto* clef = dynamic_cast<const CClefChunk*>(measure.FindFirstChunkOfType(MakeTag("clef")));
        ASSERT_EQ(clef != nullptr, c.made) << c.code;
        if (!clef)
            continue;
        EXPECT_EQ(clef->GetPosition(), c.place) << c.code;
        EXPECT_EQ(clef->GetType(), c.type);
        EXPECT_EQ(page.builder.GetLeadingSpace(&measure),
                  c.place ? 0 : Units(c.left) - Units(100) + Units(c.right) - Units(c.left));
    }

    StavePage page;
    CKeySignatureChunk* key =
        page.builder.CreateKeySignature(0, Rect(170, 400, 230, 480), CKeySignatureChunk::kSharps, 2);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(page.Measure(0)->GetKeySignature(), key);
    EXPECT_TRUE(page.Measure(0)->KeySignatureStartsHere());
    EXPECT_EQ(key->GetCount(), 2);
    EXPECT_EQ(key->GetMode(), CKeySignatureChunk::kSharps);
    const std::int32_t middle = (Units(170) + Units(230)) / 2;
    EXPECT_EQ(page.builder.GetLeadingSpace(page.Measure(0)), middle - Units(100) + Units(230) - middle);
    EXPECT_EQ(page.builder.CreateKeySignature(0, Rect(170, 400, 230, 480), CKeySignatureChunk::kFlats, 8), nullptr);
}

// Columns of 1000, 950 and 50 pixels. A time signature opens the column at its right edge, unless that edge lies
// in a column's second half right of the line's middle. Every measure of the column then counts from its edge.
TEST(RecogBuilderCreate, TimeSignaturesOpenTheColumnAtTheirRightEdge)
{
    struct TCase {
        int right, a, b;
        int column;  // -1: none made
        std::int32_t numerator, denominator;
    };
    const TCase cases[] = {
        {200, 3, 4, 0, 3, 4},
        {800, 6, 8, 0, 6, 8},    // second half of the column, left of the line's middle
        {1300, 3, 4, 1, 3, 4},
        {1900, 3, 4, -1, 0, 0},  // second half, right of the middle: it would open the next column
        {2060, 3, 4, 2, 3, 4},   // the first half of the narrow last column
        {200, 0, 4, 0, 4, 0},    // one number: a symbol (common time)
        {200, 0, 0, -1, 0, 0},
    };
    for (const TCase& c : cases) {
        StavePage page({1000, 1950});
        ASSERT_EQ(page.Grid().GetSystemCount(), 3);
        CTimeSignatureChunk* made =
            page.builder.CreateTimeSignature(0, Rect(c.right - 40, 400, c.right, 480), c.a, c.b);
        EXPECT_EQ(made != nullptr, c.column >= 0) << c.right;
        if (!made)
            continue;
        CSystem* column = page.Grid().GetSystem(c.column);
        EXPECT_EQ(column->GetTimeSignature(), made);
        EXPECT_TRUE(made->StartsIn(column));
        EXPECT_EQ(std::make_pair(made->GetNumerator(), made->GetDenominator()),
                  std::make_pair(c.numerator, c.denominator));
        std::int32_t start = 0;
        for (int n = 0; n < c.column; ++n)
            start += page.Grid().GetSystem(n)->GetWidth();
        EXPECT_EQ(page.builder.GetLeadingSpace(column->GetMeasure(0)), Units(c.right) - Units(100) - start);
    }
}

// Jumps go to the nearer barline of the column; a sign the barline has is not doubled, and a "to coda" takes
// the place of a coda sign.
TEST(RecogBuilderCreate, JumpSignsAreNotDoubled)
{
    struct TCase {
        std::vector<int> kinds;
        int left;
        bool begin;
        std::vector<int> expected;
    };
    const TCase cases[] = {
        {{CJumpChunk::kSegno, CJumpChunk::kSegno}, 200, true, {CJumpChunk::kSegno}},
        {{CJumpChunk::kCoda, CJumpChunk::kToCoda}, 200, true, {CJumpChunk::kToCoda}},
        {{CJumpChunk::kToCoda, CJumpChunk::kCoda}, 200, true, {CJumpChunk::kToCoda}},
        {{CJumpChunk::kSegno, CJumpChunk::kCoda}, 200, true, {CJumpChunk::kSegno, CJumpChunk::kCoda}},
        {{CJumpChunk::kFine}, 800, false, {CJumpChunk::kFine}},
        {{0, 13}, 200, true, {}},
    };
    for (const TCase& c : cases) {
        StavePage page({1000});
        for (int kind : c.kinds)
            page.builder.CreateJump(0, Rect(c.left, 360, c.left + 40, 390), kind);
        CSystem* column = page.Grid().GetSystem(0);
        const CBarlineChunk* barline = c.begin ? column->GetBeginBarline() : column->GetEndBarline();
        std::vector<int> kinds;
        for (int n = 0; n < barline->GetJumpCount(); ++n)
            kinds.push_back(barline->GetJump(n)->GetKind());
        EXPECT_EQ(kinds, c.expected) << c.kinds.front();
        const CBarlineChunk* other = c.begin ? column->GetEndBarline() : column->GetBeginBarline();
        EXPECT_EQ(other->GetJumpCount(), 0);
    }
}

// Columns of 1000 pixels each. A tuplet bracket stays in one measure: the one holding the larger share when it
// crosses a barline; its ends are drawn in to the events under it. It is a triplet, "3", made in insert mode only.
TEST(RecogBuilderCreate, TupletsStayInTheMeasureHoldingMostOfThem)
{
    struct TCase {
        int left, right;
        std::vector<int> rests;  // x of rests made first
        int column;
        std::int32_t begin, end;
    };
    const TCase cases[] = {
        {400, 800, {}, 0, 9830, 22937},
        {900, 1200, {}, 0, 26214, 32767},   // 200 of the first column, 100 of the second: the first
        {1050, 1500, {}, 1, 1, 13107},      // 50 of the first, 400 of the second: the second
        {400, 800, {500, 700}, 0, 13106, 19661},
    };
    for (const TCase& c : cases) {
        StavePage page({1000});
        for (int x : c.rests)
            page.builder.CreateRest(0, x, 4, 0, Rect(x - 10, 430, x + 10, 450));
        EXPECT_EQ(page.builder.CreateTuplet(0, Rect(c.left, 360, c.right, 380), 3), nullptr) << "outside insert mode";
        page.builder.SetInsertMode(true);
        CTupletChunkData* tuplet = page.builder.CreateTuplet(0, Rect(c.left, 360, c.right, 380), 3);
        ASSERT_NE(tuplet, nullptr) << c.left;
        EXPECT_EQ(tuplet->GetBeginMarker()->GetMeasure(), page.Measure(c.column)) << c.left;
        EXPECT_EQ(tuplet->GetEndMarker()->GetMeasure(), page.Measure(c.column)) << c.left;
        EXPECT_EQ(tuplet->GetBeginMarker()->GetPosition(), c.begin) << c.left;
        EXPECT_EQ(tuplet->GetEndMarker()->GetPosition(), c.end) << c.left;
        EXPECT_EQ(std::make_pair(tuplet->GetActual(), tuplet->GetNormal()), std::make_pair(3, 2));
        EXPECT_EQ(tuplet->GetText(), "3");
    }
    StavePage page;
    page.builder.SetInsertMode(true);
    CTupletChunkData* below = page.builder.CreateTuplet(0, Rect(400, 520, 800, 500), 3);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetParam(0), 0x87FFA00) << "a bracket read upside down stands below";
    EXPECT_EQ(below->GetParam(1), 0x87FFA00);
}

// A bracket printing a 2 is a duplet: two notes in the time of three, shown as "2".
TEST(RecogBuilderCreate, ABracketPrintingTwoIsADuplet)
{
    StavePage page({1000});
    page.builder.SetInsertMode(true);
    CTupletChunkData* duplet = page.builder.CreateTuplet(0, Rect(400, 360, 800, 380), 2);
    ASSERT_NE(duplet, nullptr);
    EXPECT_EQ(std::make_pair(duplet->GetActual(), duplet->GetNormal()), std::make_pair(2, 3));
    EXPECT_EQ(duplet->GetText(), "2");
}

// Ties between the notes at an arc's ends; an arc over one note ties it across the line break on the side its
// middle shows, only from the line's last column (its last event) or into its first column (its first event).
TEST(RecogBuilderCreate, TiesJoinNotesOrCrossTheLineAtItsEnds)
{
    enum class EResult { None, Both, OutOnly, InOnly, Slur };
    struct TCase {
        const char* what;
        int note1, note2;  // which notes the arc's ends are near: index into the notes below, or -1
        TRecogPoint a, b;
        bool slurAllowed;
        EResult result;
    };
    // Notes: 0 at x 300 and 1 at x 700 on the middle line (first column), 2 at x 900 a step higher, 3 at x 2000
    // on the middle line (last column, last event).
    const TCase cases[] = {
        {"two notes of one pitch", 0, 1, {312, 445}, {688, 445}, false, EResult::Both},
        {"two pitches", 1, 2, {712, 445}, {888, 435}, false, EResult::None},
        {"two pitches, a slur allowed", 1, 2, {712, 445}, {888, 435}, true, EResult::Slur},
        {"the last note, onward", 3, -1, {2012, 445}, {2080, 445}, false, EResult::OutOnly},
        {"one note, its middle right of the head", 3, 3, {1995, 445}, {2025, 445}, false, EResult::OutOnly},
        {"the first note, its middle left of the head", 0, 0, {280, 445}, {305, 445}, false, EResult::InOnly},
        {"onward from a column that is not the last", 1, -1, {712, 445}, {780, 445}, false, EResult::None},
        {"into a note that is not the first", 1, 1, {680, 445}, {705, 445}, false, EResult::None},
        {"onward from the last event of a column that ends no line", 2, -1, {912, 435}, {980, 435}, false,
         EResult::None},
        {"into the first event of a column that begins no line", 3, 3, {1980, 445}, {2005, 445}, false,
         EResult::None},
        {"nothing near", -1, -1, {1500, 445}, {1600, 445}, false, EResult::None},
        {"ends too far apart vertically", 0, 1, {312, 445}, {688, 380}, false, EResult::None},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        StavePage page({1000});
        const std::vector<CNoteChunk*> notes = {page.Note(300, 132), page.Note(700, 132), page.Note(900, 133),
                                                page.Note(2000, 132)};
        int kind = 0;
        EXPECT_FALSE(page.builder.CreateTieOrSlur(0, c.a, c.b, Rect(c.a.x, 430, c.b.x, 445), false, true, kind))
            << "outside insert mode";
        page.builder.SetInsertMode(true);
        const bool made =
            page.builder.CreateTieOrSlur(0, c.a, c.b, Rect(c.a.x, 430, c.b.x, 445), false, c.slurAllowed, kind);
        EXPECT_EQ(made, c.result != EResult::None);
        EXPECT_EQ(kind, c.result == EResult::None   ? 0
                        : c.result == EResult::Slur ? CRecogBuilder::kSlurKind
                                                    : CRecogBuilder::kTieKind);
        CStaff& staff = *page.Grid().GetStaff(0);
        const CTieChunkData* tie = nullptr;
        const CSlurChunkData* slur = nullptr;
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            tie = tie ? tie : dynamic_cast<const CTieChunkData*>(staff.GetSpanning(i));
            slur = slur ? slur : dynamic_cast<const CSlurChunkData*>(staff.GetSpanning(i));
        }
        EXPECT_EQ(slur != nullptr, c.result == EResult::Slur);
        const bool tied = c.result == EResult::Both || c.result == EResult::OutOnly || c.result == EResult::InOnly;
        ASSERT_EQ(tie != nullptr, tied);
        if (!tie)
            continue;
        const CNoteChunk* first = c.note1 >= 0 ? notes[static_cast<std::size_t>(c.note1)] : nullptr;
        const CNoteChunk* second = c.note2 >= 0 ? notes[static_cast<std::size_t>(c.note2)] : nullptr;
        EXPECT_EQ(tie->GetBeginNote(), c.result == EResult::InOnly ? nullptr : first);
        const CNoteChunk* endNote = c.result == EResult::Both ? second : c.result == EResult::InOnly ? first : nullptr;
        EXPECT_EQ(tie->GetEndNote(), endNote);
        EXPECT_TRUE(tie->IsBelow()) << "an arc bowing down ties below";
    }
}

// A beam takes its two heights in fine places; the stems made with it join it.
TEST(RecogBuilderCreate, BeamsGatherTheStemsMadeWithThem)
{
    StavePage page;
    CBeamChunkData* beam = page.builder.CreateBeam(0, 420, 400);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetStartWord(), Fine(420) | kFine);
    EXPECT_EQ(beam->GetEndWord(), Fine(400) | kFine);
    CStemChunk* first = page.builder.CreateChordEvent(0, 600, 5, 0, true, beam);
    CStemChunk* second = page.builder.CreateChordEvent(0, 700, 5, 0, true, beam);
    EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{first, second}));
    EXPECT_EQ(page.builder.CreateBeam(2, 420, 400), nullptr) << "a cursor on no staff";
}

// Pedal marks and dynamics stand at R.left at the height of R's middle; a grace event carries an eighth with its
// note; an arpeggio spans R's steps; a hairpin runs from R.left to R.right across a barline.
TEST(RecogBuilderCreate, SymbolsGraceNotesArpeggiosAndHairpins)
{
    struct TSymbol {
        bool pedal;
        int kind;
        bool made;
    };
    for (const TSymbol& c : {TSymbol{true, 1, true}, TSymbol{false, 3, true}, TSymbol{false, 16, false},
                             TSymbol{true, -1, false}}) {
        StavePage page;
        const TShortRect rect = Rect(600, 500, 640, 520);
        CSimpleMeasureChunk* symbol =
            c.pedal ? page.builder.CreatePedal(0, rect, c.kind) : page.builder.CreateDynaSymbol(0, rect, c.kind);
        ASSERT_EQ(symbol != nullptr, c.made) << c.pedal << " " << c.kind;
        if (!symbol)
            continue;
        EXPECT_EQ(symbol->GetTag(), MakeTag(c.pedal ? "pedl" : "dyns"));
        EXPECT_EQ(symbol->GetKind(), c.kind);
        EXPECT_EQ(symbol->GetMeasure(), page.Measure(0));
        EXPECT_EQ(symbol->GetPosition(), 8192);
        EXPECT_EQ(symbol->GetWord(), static_cast<std::uint32_t>(Fine(510) | kFine));
    }

    StavePage page({1000});
    CStemChunk* grace = page.builder.CreateGraceEvent(0, Rect(600, 430, 610, 450), 132);
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(grace->GetOwnerEvent()->IsGrace());
    EXPECT_EQ(grace->GetDurationCode(), 5);
    ASSERT_EQ(grace->GetNoteCount(), 1);
    EXPECT_EQ(grace->GetNote(0)->GetPosition(), 32772 | kOwnStaff);
    EXPECT_EQ(grace->GetOwnerEvent()->GetPosition(), 16384);

    CArpeggioChunk* arpeggio = page.builder.CreateArpeggio(0, grace->GetOwnerEvent(), Rect(580, 400, 590, 480), nullptr);
    ASSERT_NE(arpeggio, nullptr);
    EXPECT_EQ(grace->GetOwnerEvent()->GetArpeggio(), arpeggio);
    EXPECT_EQ(arpeggio->GetTop(), (Fine(400) >> 8) | kOwnStaff);
    EXPECT_EQ(arpeggio->GetBottom(), (Fine(480) >> 8) | kOwnStaff);
    EXPECT_EQ(page.builder.CreateArpeggio(0, nullptr, Rect(580, 400, 590, 480), nullptr), nullptr);

    for (const bool crescendo : {true, false}) {
        CHairpinChunkData* hairpin = page.builder.CreateHairpin(0, Rect(400, 350, 1400, 370), crescendo);
        ASSERT_NE(hairpin, nullptr);
        EXPECT_EQ(hairpin->GetKind(), crescendo ? 1 : 2);
        EXPECT_EQ(hairpin->GetBeginMarker()->GetMeasure(), page.Measure(0));
        EXPECT_EQ(hairpin->GetBeginMarker()->GetPosition(), 9830);
        EXPECT_EQ(hairpin->GetEndMarker()->GetMeasure(), page.Measure(1));
        EXPECT_EQ(hairpin->GetEndMarker()->GetPosition(), 9830);
        EXPECT_EQ(hairpin->GetBasePitch(), Fine(360) | kFine);
    }
    EXPECT_EQ(page.builder.CreateHairpin(1, Rect(400, 350, 1400, 370), true), nullptr) << "a cursor on no staff";
}

// The recognition stages see only the page builder's interface: the operations reach the score through it, and
// the objects it answers go back into it (a beam into the chord events, the insert mode around a tuplet).
TEST(RecogBuilderCreate, TheStagesReachTheOperationsThroughTheInterface)
{
    StavePage page;
    IRecogPageBuilder& stages = page.builder;
    CBarlineChunk* barline = stages.InsertBarlineAt(0, 1000);
    ASSERT_EQ(page.Grid().GetSystemCount(), 2);
    EXPECT_EQ(barline, page.Grid().GetSystem(1)->GetBeginBarline());
    CBeamChunkData* beam = stages.CreateBeam(0, 400, 400);
    CStemChunk* stem = stages.CreateChordEvent(0, 600, 5, 0, true, beam);
    ASSERT_NE(stages.CreateNote(132, 0, 0, Rect(590, 435, 610, 445)), nullptr);
    stages.SetStemLength(0, stem, true, Rect(600, 400, 602, 440));
    CRestChunk* rest = stages.CreateRest(0, 1500, 4, 0, Rect(1490, 430, 1510, 450));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(stages.CreateTuplet(0, Rect(500, 360, 700, 380), 3), nullptr);
    stages.SetInsertMode(true);
    EXPECT_NE(stages.CreateTuplet(0, Rect(500, 360, 700, 380), 3), nullptr);
    stages.SetInsertMode(false);
    stages.SetMeasureAttribute(0, Rect(1400, 380, 1600, 420), 3);
    EXPECT_EQ(page.Grid().GetSystem(1)->GetMeasureCount(), 3);
    std::vector<CScoreObject*> objects;
    stages.CollectStaffObjects(objects, 0);
    const std::set<CScoreObject*> found(objects.begin(), objects.end());
    EXPECT_TRUE(found.count(stem->GetOwnerEvent()) && found.count(rest->GetOwnerEvent()));
    EXPECT_EQ(beam->GetStems(), std::vector<CStemChunk*>{stem});
    EXPECT_EQ(stem->GetStoredLength(), 25 * 40);
}

// The objects of one staff in the columns of its page system, not those of the other staff.
TEST(RecogBuilderCreate, StaffObjectsAreCollectedAcrossThePageSystem)
{
    BuiltPage page;
    AddStave(page.table, 100, 2100, 400, true);
    AddStave(page.table, 100, 2100, 600, false);
    page.Build(0, 0, 1);
    page.builder.InsertBarlineAt(0, 1000);
    CRestChunk* left = page.builder.CreateRest(0, 500, 4, 0, Rect(490, 620, 510, 660));
    CRestChunk* right = page.builder.CreateRest(0, 1500, 4, 0, Rect(1490, 620, 1510, 660));
    page.builder.NextSystem(1, 0);
    page.builder.NextStaff(1, 0);
    CRestChunk* above = page.builder.CreateRest(1, 500, 4, 0, Rect(490, 420, 510, 460));
    ASSERT_TRUE(left && right && above);
    std::vector<CScoreObject*> objects;
    page.builder.CollectStaffObjects(objects, 0);
    const std::set<CScoreObject*> found(objects.begin(), objects.end());
    EXPECT_TRUE(found.count(left->GetOwnerEvent()));
    EXPECT_TRUE(found.count(right->GetOwnerEvent()));
    EXPECT_FALSE(found.count(above->GetOwnerEvent()));
}

// The page's arpeggios: a wavy stroke read in two pieces, through both staves of a system, left of a chord on each
// staff, becomes an arpeggio on each chord over the stroke's rows, the upper one joined to the lower one. A chord
// far right of the stroke, and a rest, get none; the segment list is emptied by the export.
TEST(RecogBuilderCreate, AStrokeLeftOfChordsBecomesOneArpeggioThroughBothStaves)
{
    BuiltPage page;
    AddStave(page.table, 100, 2100, 400, true);
    AddStave(page.table, 100, 2100, 600, false);
    page.Build(0, 0, 0);
    CStemChunk* upper = page.builder.CreateChordEvent(0, 600, 4, 0, true, nullptr);
    ASSERT_NE(page.builder.CreateNote(132, 0, 0, Rect(590, 435, 610, 445)), nullptr);
    CStemChunk* far = page.builder.CreateChordEvent(0, 1500, 4, 0, true, nullptr);
    ASSERT_NE(page.builder.CreateNote(132, 0, 0, Rect(1490, 435, 1510, 445)), nullptr);
    CRestChunk* rest = page.builder.CreateRest(0, 1000, 4, 0, Rect(586, 420, 600, 460));
    page.builder.NextStaff(0, 1);
    CStemChunk* lower = page.builder.CreateChordEvent(0, 600, 4, 0, true, nullptr);
    ASSERT_NE(page.builder.CreateNote(132, 0, 0, Rect(590, 635, 610, 645)), nullptr);
    ASSERT_TRUE(upper && far && rest && lower);

    CLocContext set(nullptr, nullptr, nullptr);
    TPageGeometry geometry;
    for (int k = 0; k < 2; ++k)
        set.UpdateStaveMeasures(k, &page.table.records[static_cast<std::size_t>(k)], &geometry, 11, 13);
    set.AddSegment(0, {574, 420, 580, 500});
    set.AddSegment(1, {574, 500, 580, 660});  // continues the first piece downwards
    ASSERT_EQ(set.GetSegments().GetCount(), 1);
    EXPECT_EQ(set.GetSegments().GetTopStave(0), 0);
    EXPECT_EQ(set.GetSegments().GetBottomStave(0), 1);

    page.builder.ResetCursor(0);
    EXPECT_TRUE(set.GetSegments().MatchScoreObjects(page.builder, 0));
    CArpeggioChunk* top = upper->GetOwnerEvent()->GetArpeggio();
    CArpeggioChunk* bottom = lower->GetOwnerEvent()->GetArpeggio();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(top->GetBelow(), bottom);
    EXPECT_EQ(bottom->GetAbove(), top);
    EXPECT_EQ(far->GetOwnerEvent()->GetArpeggio(), nullptr);
    EXPECT_EQ(rest->GetOwnerEvent()->GetArpeggio(), nullptr);
    EXPECT_EQ(set.GetSegments().GetCount(), 0);
}

}  // namespace
