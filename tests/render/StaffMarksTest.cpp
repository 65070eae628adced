// The velocity and tempo views of a staff row: the bars and their heights, drawing new velocities, and the tempo
// curve through tempo marks and accelerando lines.

#include <gtest/gtest.h>

#include "notation/AccelerandoChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/MeasureChunkFactory.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "core/TypeTags.h"
#include "render/PageEditor.h"
#include "tests/render/LayoutEditsSupport.h"
#include "tests/render/PageTestSupport.h"

namespace {

using namespace rendertest;
using layouttest::CheckEdit;

// The position word at which a bar for velocity v ends: velocity 0 lies on the band's bottom and
// each unit adds one kVelocityStep. Tests compare it with stored heights as it is; only PosWordToY
// turns it into a device y.
constexpr std::int32_t Velocity(std::int32_t v)
{
    return CPageStaff::kBandBottom + CPageStaff::kVelocityStep * v;
}
// The same straight scale for the tempo view, measured from kTempoBase, so that Tempo(160) is
// directly comparable with the y1 of a curve point.
constexpr std::int32_t Tempo(std::int32_t t)
{
    return CPageStaff::kTempoBase + CPageStaff::kTempoStep * t;
}

// One staff, three columns in one row.
class StaffMarks : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        UseFormat(Format(90000, 60000));
    }
    // Adds an event with a single one-note stem in voice 0. Every note gets the same pitch word,
    // so bars of different heights can only come from the velocity. The event is returned because
    // FindRectOfEvent and VelocityOf take it as their key.
    CVerticalEventChunk* Note(int column, std::int32_t position, std::uint8_t velocity)
    {
        CVerticalEventChunk* event = doc->AddEvent(column, position);
        auto* stem = new CStemChunk(doc->NewId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
        stem->AddNote(doc->NewId(), 0x88004)->SetVelocity(velocity);
        doc->At(column).UpdateVerticalEvents();
        return event;
    }
    std::uint8_t VelocityOf(const CVerticalEventChunk* event)
    {
        // Neither cast nor index is checked, so the event must come from Note: a rest in voice 0
        // would make the cast null.
        return dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0))->GetNote(0)->GetVelocity();
    }
    // Lays the part out and builds the rectangles of the row; answers its staff row.
    CPageStaff& Staff()
    {
        // The notes, marks and lines a test needs must be added before this point, because the row
        // is laid out here from what the columns hold.
        Place();
        CPageSystem& row = *doc->part->GetPageSystems().GetAt(0);
        row.Relayout(false);
        return *row.GetStaff(0);
    }
    // GetVelocityBars and GetTempoPoints hold indexes into their pools rather than marks, so each
    // entry has to be looked up through the pool that belongs to its list.
    CStaffMark& Mark(CStaffMarkPool* pool, std::int32_t index) { return (*pool)[index]; }
};

// 85 acts as the default velocity here: notes that have it take the crescendo's value, while the
// note set to 100 keeps its own.
TEST_F(StaffMarks, BarsShowTheMeanVelocityAndDefaultNotesFollowTheCrescendo)
{
    std::vector<CVerticalEventChunk*> events;
    for (const auto& [position, velocity] : {std::pair{2000, 85}, {10000, 85}, {18000, 100}, {26000, 85}})
        events.push_back(Note(0, position, static_cast<std::uint8_t>(velocity)));
    // An event without a stem, in another column, so that a count of four bars shows that bars go
    // with notes and not with events.
    CVerticalEventChunk* rest = doc->AddEvent(1, 5000);
    rest->AddVoiceChunk(new CRestChunk(doc->NewId(), 4, 0), 0);
    doc->Transaction().Begin(44000);
    CCrescendoChunkData* line = CreateCrescendoData(doc->Transaction(), &doc->At(0), 2000, &doc->At(0), 30000,
                                                    CDynamicsChunkData::kCrescendo);
    doc->Transaction().End();
    ASSERT_NE(line, nullptr);
    line->SetBeginVelocity(50);
    line->SetEndVelocity(110);
    CPageStaff& staff = Staff();
    // All four notes must be caught by the line before the heights below mean anything, since a
    // note outside it would stay at 85.
    ASSERT_EQ(line->GetStems().size(), 4u);
    staff.BuildVelocityBars();
    ASSERT_EQ(staff.GetVelocityBars().size(), 4u) << "the rest has no bar";
    EXPECT_TRUE(staff.IsVelocityBuilt());
    const CStaffMark& bar = Mark(staff.GetVelocityPool(), staff.GetVelocityBars()[0]);
    const std::int32_t rect = staff.FindRectOfEvent(events[0]);
    // A negative index means that the event has no rectangle, so this has to stop the test before
    // the pool is indexed with it.
    ASSERT_GE(rect, 0);
    EXPECT_EQ(bar.x2, doc->Score().GetRecordPools().rects[rect].x1);
    // The bar is 4 wide and ends on the left edge of the event's rectangle, which is why its
    // centre is taken as x1 + 2 in the next test.
    EXPECT_EQ(bar.x1, bar.x2 - 4);
    EXPECT_EQ(bar.row, &staff);
    const CPageStaff::TVelocityMap map = staff.ComputeVelocityMap();
    // The crescendo runs from 50 on its first stem to 110 on its last: the second, a third of the
    // way along, gets 50 + 60 / 3 = 70. The third would get 90 but keeps its own 100. The last
    // stem has the full 110 although the line is drawn on to 30000.
    const std::int32_t expected[] = {50, 70, 100, 110};
    for (std::size_t n = 0; n < events.size(); ++n)
        EXPECT_EQ(map.at(staff.FindRectOfEvent(events[n])), Velocity(expected[n])) << n;
    staff.ClearRects(false);
    EXPECT_TRUE(staff.GetVelocityBars().empty()) << "the bars go with the row's layout";
    EXPECT_FALSE(staff.IsVelocityBuilt());
}

TEST_F(StaffMarks, ALineDrawnOverTheBarsSetsTheirVelocitiesByInterpolation)
{
    std::vector<CVerticalEventChunk*> events;
    for (const std::int32_t position : {2000, 10000, 18000, 26000})
        events.push_back(Note(0, position, 85));
    CPageStaff& staff = Staff();
    staff.BuildVelocityBars();
    auto centre = [&](int n) { return Mark(staff.GetVelocityPool(), staff.GetVelocityBars()[n]).x1 + 2; };
    const std::int32_t left = centre(0), right = centre(3);
    // Both ends on one x leave no distance to interpolate over, so the call answers false even
    // though the line passes through the centre of the first bar.
    EXPECT_FALSE(staff.SetVelocitiesAlongLine(doc->Transaction(), left, Velocity(20), left, Velocity(120)));
    // Drawn right to left, with the staff bits of the own staff in the words.
    CheckEdit(*doc, [&] {
        // The staff bits must not count towards the height: the outer notes have to come out at
        // exactly 20 and 120, as they would from the bare words. The ends also have to be put in
        // order, or the two values would land on the wrong notes.
        EXPECT_TRUE(staff.SetVelocitiesAlongLine(doc->Transaction(), right, 0x08000000 | Velocity(120), left,
                                                 0x08000000 | Velocity(20)));
    });
    EXPECT_EQ(VelocityOf(events[0]), 20);
    EXPECT_EQ(VelocityOf(events[3]), 120);
    // The inner notes are only bounded, because their exact values depend on where the layout puts
    // their bars between the two ends.
    EXPECT_GT(VelocityOf(events[1]), 20);
    EXPECT_LT(VelocityOf(events[2]), 120);
    // At and above the top of the band the velocity is the highest MIDI velocity.
    doc->Transaction().Begin(44130);
    // The line slopes from 5000 above the band down to its top, so every bar meets it at or above
    // the top and all four notes must be held to the same 127.
    EXPECT_TRUE(staff.SetVelocitiesAlongLine(doc->Transaction(), left, CPageStaff::kBandTop + 5000, right,
                                             CPageStaff::kBandTop));
    doc->Transaction().End();
    for (const CVerticalEventChunk* event : events)
        EXPECT_EQ(VelocityOf(event), 127);
}

// Without marks no point is stored. The level line comes from the start tempo of the row's first
// column, so an empty point list must not be taken to mean that there is nothing to draw.
TEST_F(StaffMarks, ARowWithoutMarksDrawsOneLineAtTheFirstColumnsTempo)
{
    doc->Grid().GetSystem(0)->SetStartTempo(90);
    CPageStaff& staff = Staff();
    CPageSystem& row = *staff.GetPageSystem();
    painter.BeginPaint(&device, false);
    staff.DrawTempoCurve(painter, row.GetColumns(), row.GetFirstSystem());
    // The expected y is worked out in the same paint and with this staff selected, so that it
    // rests on the same zoom and staff position as the curve just drawn.
    painter.SelectStaff(&staff);
    const int y = painter.PosWordToY(Tempo(90));
    painter.EndPaint();
    const auto lines = device.CallsOf(CRecordingDevice::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].top, y);
    EXPECT_EQ(lines[0].bottom, y);
    EXPECT_LT(lines[0].left, lines[0].right);
    EXPECT_TRUE(staff.GetTempoPoints().empty());
}

// The line's values are percentages of the tempo in force before it, here the mark's 160. It
// crosses three columns but must add its points once, not again for each column it passes.
TEST_F(StaffMarks, AnAccelerandoOverThreeColumnsEntersOnceAndStopsAt200)
{
    const std::uint32_t markId = doc->NewId();
    ASSERT_TRUE(CreateMeasureChunk(MakeTag("temk"), markId, &doc->At(0), 1000, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(doc->At(0).FindChunkById(markId));
    ASSERT_NE(mark, nullptr);
    mark->SetTempo(4, 0, 160, true);
    // The percentages below are taken from this number, so the test stops here if the mark did not
    // accept it.
    ASSERT_EQ(mark->GetQuarterTempo(), 160);
    CVerticalEventChunk* begin = Note(0, 4000, 85);
    Note(1, 4000, 85);
    // The last event stands at 20000 while the line is drawn to 24000. The curve's return point
    // must belong to this event, not to the drawn end.
    CVerticalEventChunk* end = Note(2, 20000, 85);
    doc->Transaction().Begin(44000);
    CAccelerandoChunkData* line = CreateAccelerandoData(doc->Transaction(), &doc->At(0), 4000, &doc->At(2), 24000,
                                                        CAccelerandoChunkData::kAccelerando);
    doc->Transaction().End();
    ASSERT_NE(line, nullptr);
    line->SetBeginValue(100);
    line->SetEndValue(150);
    CPageStaff& staff = Staff();
    ASSERT_EQ(line->GetFirstEvent(), begin);
    ASSERT_EQ(line->GetLastEvent(), end);
    staff.BuildTempoCurve();
    EXPECT_TRUE(staff.IsTempoBuilt());
    std::vector<CStaffMark> points;
    for (std::int32_t index : staff.GetTempoPoints())
        points.push_back(Mark(staff.GetTempoPool(), index));
    // Eleven points make ten steps from the begin value to the end value. With the mark before
    // them and the return after them the list has 13 entries: 0 is the mark, 1 to 11 the line, 12
    // the return.
    ASSERT_EQ(points.size(), 1u + 11u + 1u) << "the mark, eleven points along the line and the return";
    for (std::size_t n = 1; n < points.size(); ++n)
        EXPECT_LE(points[n - 1].x1, points[n].x1) << "sorted by x";
    EXPECT_EQ(points[0].chunk, mark);
    EXPECT_EQ(points[0].y1, Tempo(160));
    // Points along the line refer to an event as their chunk, whereas a tempo mark's point refers
    // to the mark itself.
    EXPECT_EQ(points[1].chunk, begin);
    EXPECT_EQ(points[1].y1, Tempo(160)) << "100 percent of the tempo before the line";
    EXPECT_EQ(points[11].y1, Tempo(200)) << "150 percent of 160 is held to 200";
    EXPECT_EQ(points[12].chunk, end);
    EXPECT_EQ(points[12].y1, Tempo(160)) << "back to the tempo before the line";
    // The return has to stand strictly right of the line's last point, so the drop from 200 to 160
    // has a width of its own.
    EXPECT_GT(points[12].x1, points[11].x1);
    staff.ClearTempoCurve();
    EXPECT_TRUE(staff.GetTempoPoints().empty());
}

// The range is half open and may be given in either direction: a mark on the lower x is deleted,
// one on the higher x stays.
TEST_F(StaffMarks, TempoMarksBetweenTwoXAreDeletedInEitherDirection)
{
    std::vector<std::uint32_t> marks;
    for (const std::int32_t position : {4000, 16000, 28000}) {
        marks.push_back(doc->NewId());
        ASSERT_TRUE(CreateMeasureChunk(MakeTag("temk"), marks.back(), &doc->At(0), position, 0));
    }
    CPageStaff& staff = Staff();
    staff.BuildTempoCurve();
    ASSERT_EQ(staff.GetTempoPoints().size(), 3u);
    const std::int32_t x0 = Mark(staff.GetTempoPool(), staff.GetTempoPoints()[0]).x1;
    const std::int32_t x1 = Mark(staff.GetTempoPool(), staff.GetTempoPoints()[1]).x1;
    // The range lies wholly between two neighbouring marks, so nothing is hit and the call answers
    // false.
    EXPECT_FALSE(staff.DeleteTempoMarksBetween(doc->Transaction(), x0 + 1, 0, x1 - 1));
    // From the second mark's x leftward to the first: x2 <= x < x1 takes the first only.
    CheckEdit(*doc, [&] { EXPECT_TRUE(staff.DeleteTempoMarksBetween(doc->Transaction(), x1, 0, x0)); });
    EXPECT_EQ(doc->At(0).FindChunkById(marks[0]), nullptr);
    EXPECT_NE(doc->At(0).FindChunkById(marks[1]), nullptr);
    EXPECT_NE(doc->At(0).FindChunkById(marks[2]), nullptr);
}

// An editor that shows one of the two views, or none.
class ViewEditor : public IPageEditor {
public:
    // Apart from the two view flags every answer is no, null or 0, so the flags are the only way
    // in which the editors of two cases differ.
    bool IsPrinting() const override { return false; }
    bool IsFullPagePreview() const override { return false; }
    bool IsNudgeMode() const override { return false; }
    bool ShowsHiddenSymbols() const override { return false; }
    bool CanEditStaff(const CPageStaff*) const override { return false; }
    const CScorePage* GetCurrentPage() const override { return nullptr; }
    const CPageSystem* GetCurrentSystem() const override { return nullptr; }
    CPageStaff* GetCurrentStaff() const override { return nullptr; }
    bool IsSystemDialogOpen() const override { return false; }
    bool IsSpacingDialogOpen() const override { return false; }
    std::uint32_t GetToolWord() const override { return 0; }
    bool ShowsVelocityView() const override { return velocity; }
    bool ShowsTempoView() const override { return tempo; }
    bool velocity = false;
    bool tempo = false;
};

// The views are recognised by the lines they leave on the recording device. All notes have
// velocity 100, so a single pair of y values identifies every bar.
TEST_F(StaffMarks, TheRowDrawsTheViewItsEditorShows)
{
    for (const std::int32_t position : {2000, 10000, 18000})
        Note(0, position, 100);
    doc->Grid().GetSystem(0)->SetStartTempo(90);
    CPageStaff& staff = Staff();
    CPageSystem& row = *staff.GetPageSystem();
    painter.BeginPaint(&device, false);
    painter.SelectStaff(&staff);
    const int bottom = painter.PosWordToY(CPageStaff::kBandBottom);
    const int bar = painter.PosWordToY(Velocity(100));
    const int level = painter.PosWordToY(Tempo(90));
    painter.EndPaint();
    // The lines of one drawing of the row with the editor: those that run down to the band's bottom (velocity
    // bars) and the level lines at the row's tempo.
    const auto draw = [&](IPageEditor* editor, int& bars, int& levels) {
        // Each count must start from an empty record, or the lines of the drawing before would be
        // counted again.
        device.Clear();
        painter.BeginPaint(&device, false);
        row.Draw(painter, editor, nullptr);
        painter.EndPaint();
        bars = levels = 0;
        for (const auto& line : device.CallsOf(CRecordingDevice::kLine)) {
            // Smaller and larger y are compared because a bar may be drawn upwards or downwards.
            if (line.left == line.right && std::min(line.top, line.bottom) == bar &&
                std::max(line.top, line.bottom) == bottom)
                ++bars;
            if (line.top == level && line.bottom == level && line.left != line.right)
                ++levels;
        }
    };
    struct Case {
        const char* name;
        bool velocity;
        bool tempo;
        int bars;
        int levels;
    };
    const Case cases[] = {
        {"no view", false, false, 0, 0},
        {"velocity", true, false, 3, 0},
        {"tempo", false, true, 0, 1},
    };
    // A drawing without an editor gives the base count. Lines of the ordinary notation that happen
    // to fit either pattern are subtracted, so only what the view adds is compared.
    int plainBars = 0, plainLevels = 0;
    draw(nullptr, plainBars, plainLevels);
    // The same row serves all cases in turn, so the bars of the velocity case must not show up
    // again in the tempo case.
    for (const Case& c : cases) {
        ViewEditor editor;
        editor.velocity = c.velocity;
        editor.tempo = c.tempo;
        int bars = 0, levels = 0;
        draw(&editor, bars, levels);
        EXPECT_EQ(bars - plainBars, c.bars) << c.name;
        EXPECT_EQ(levels - plainLevels, c.levels) << c.name;
    }
}

TEST_F(StaffMarks, AHiddenMarkWithoutTextIsAPointOfTheCurveAndCanBeErased)
{
    const std::uint32_t markId = doc->NewId();
    // The mark is in the second column, so the curve has to gather points from beyond the row's
    // first column.
    ASSERT_TRUE(CreateMeasureChunk(MakeTag("temk"), markId, &doc->At(1), 8000, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(doc->At(1).FindChunkById(markId));
    ASSERT_NE(mark, nullptr);
    mark->SetTempo(4, 0, 150, false);
    mark->SetHidden(true);
    CPageStaff& staff = Staff();
    staff.BuildTempoCurve();
    ASSERT_EQ(staff.GetTempoPoints().size(), 1u) << "a hidden mark has no rectangle, yet it sets the tempo";
    const CStaffMark& point = Mark(staff.GetTempoPool(), staff.GetTempoPoints()[0]);
    EXPECT_EQ(point.chunk, mark);
    EXPECT_EQ(point.y1, Tempo(150));
    CheckEdit(*doc, [&] {
        // With no rectangle to aim at, the curve point is what gives the mark an x; 10 to either
        // side of it is enough to catch the mark.
        EXPECT_TRUE(staff.DeleteTempoMarksBetween(doc->Transaction(), point.x1 - 10, 0, point.x1 + 10));
    });
    EXPECT_EQ(doc->At(1).FindChunkById(markId), nullptr);
}

}  // namespace
