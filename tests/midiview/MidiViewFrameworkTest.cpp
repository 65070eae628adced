// What every MIDI view shares: the snap grids of the model, snapping a time, pointing a new view at its part and
// the commands whose state all views of a document share.

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "midiview/MidiView.h"
#include "platform/CommandTarget.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::MakeView;

TEST(MidiSnapGrid, CommandsGiveTheirGridsAtDivision120AndNeverLessThanOneTick)
{
    CMidi midi;
    ASSERT_TRUE(midi.SetDivision(120));
    const std::pair<int, int> grids[] = {{22401, 1},  {22402, 480}, {22403, 240}, {22404, 60}, {22405, 40},
                                         {22406, 120}, {22407, 30}, {22408, 20},  {22409, 15}, {22410, 10}};
    for (const auto& [command, grid] : grids) {
        midi.SetSnapCommand(command);
        EXPECT_EQ(midi.GetSnapTicks(), grid) << command;
    }
    // At a division of 6 the finer grids come out below one tick: they snap to single ticks, never to 0.
    ASSERT_TRUE(midi.SetDivision(6));
    for (int command = 22401; command <= 22410; ++command) {
        midi.SetSnapCommand(command);
        EXPECT_GE(midi.GetSnapTicks(), 1) << command;
    }
}

TEST(MidiSnapTime, NearestGridPointWithHalfWayDownAndAStrictlyNearerAlternative)
{
    struct Case {
        int time, grid, alternative, expected;
    };
    const Case cases[] = {
        {30, 60, 0, 0},      // exactly half way rounds down
        {31, 60, 0, 60},     // past half way rounds up
        {89, 60, 0, 60},
        {91, 60, 0, 120},
        {40, 60, 30, 30},    // the alternative lies nearer
        {45, 60, 30, 60},    // 45 snaps up to 60: as near as the alternative, which loses
        {77, 1, 0, 77},      // "No snap"
        {77, 0, 0, 77},      // a grid below 1 counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapTimeToGrid(c.time, c.grid, c.alternative), c.expected) << c.time << " on " << c.grid;
}

TEST(MidiViewFramework, WithoutAModelTimesStayAndTheGridIsOneTick)
{
    CParlivento4Doc empty;
    CMidiOverView view(&empty);
    EXPECT_EQ(view.GetMidi(), nullptr);
    EXPECT_EQ(view.GetSnapGrid(), 1);
    EXPECT_EQ(view.SnapTime(1234, 0), 1234);
    platform::CmdUI ui;
    ASSERT_TRUE(view.OnUpdateCommand(22404, ui));
    EXPECT_TRUE(ui.checked);  // the radio mark of a model without a command
    EXPECT_TRUE(view.OnCommand(22406));  // nothing to change, nothing breaks
}

TEST(MidiViewFramework, AttachPointsTheViewAtThePartTheTracksPartOrTheFirstPart)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 0, 120);
    CViewDocument doc(file, "attach");
    ASSERT_TRUE(doc.loaded);
    CMidi* midi = doc.Midi();
    CMidiPart* second = midi->AddPart(1);
    ASSERT_NE(second, nullptr);
    CMidiOverView view(&doc.document);

    AttachMidiView(view, second, nullptr);
    EXPECT_EQ(view.GetMidiPart(), second);
    AttachMidiView(view, nullptr, doc.Part(0)->GetTrack(1));
    EXPECT_EQ(view.GetMidiPart(), doc.Part(0));
    view.SetMidiPart(second);
    AttachMidiView(view, nullptr, nullptr);
    EXPECT_EQ(view.GetMidiPart(), midi->GetPart(0));
}

TEST(MidiViewFramework, SnapChoiceIsSharedByEveryViewOfTheDocument)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 0, 120);
    CViewDocument doc(file, "radio");
    ASSERT_TRUE(doc.loaded);
    auto first = MakeView(doc);
    auto second = MakeView(doc);
    ASSERT_TRUE(first->OnCommand(22407));
    for (CMidiOverView* view : {first.get(), second.get()}) {
        for (unsigned id = 22401; id <= 22410; ++id) {
            platform::CmdUI ui;
            ASSERT_TRUE(view->OnUpdateCommand(id, ui));
            EXPECT_EQ(ui.checked, id == 22407) << id;
        }
        EXPECT_EQ(view->GetSnapGrid(), 30);
    }
}

TEST(MidiViewFramework, ShowActualPlaybackNeedsAScore)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 0, 120);
    CViewDocument doc(file, "actual");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    platform::CmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(33216, ui));
    EXPECT_FALSE(ui.enabled);
    EXPECT_EQ(view->GetDisplayMode(), CMidiView::kWrittenValues);
}

TEST(MidiViewFramework, OnlyTheOverviewHasAViewAmongTheNewViewCommands)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 0, 120);
    CViewDocument doc(file, "kinds");
    ASSERT_TRUE(doc.loaded);
    for (unsigned id : {33131u, 33132u, 33134u}) {
        platform::CmdUI ui;
        ASSERT_TRUE(doc.document.OnUpdateCommand(id, ui)) << id;
        EXPECT_FALSE(ui.enabled) << id;
    }
    platform::CmdUI overview;
    ASSERT_TRUE(doc.document.OnUpdateCommand(33133, overview));
    EXPECT_TRUE(overview.enabled);
    // The conversion is offered for a model of the document's own, not for the twin of a score.
    platform::CmdUI convert;
    ASSERT_TRUE(doc.document.OnUpdateCommand(32890, convert));
    EXPECT_TRUE(convert.enabled);
}

}  // namespace
