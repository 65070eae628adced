#pragma once

// Helpers of the score editor tests: the fake score view (tests/support/FakeScoreView.h), and a fixture with
// a laid-out score of two parts on several pages, the application's default settings, a palette set of its own and
// an editor over all of it.

#include <string>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "editor/SelectionRect.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/RecordPools.h"
#include "render/RecordingDevice.h"
#include "render/ScorePage.h"
#include "score/PageTemplates.h"
#include "core/SettingsOwners.h"
#include "tests/editor/PaletteTestSupport.h"
#include "tests/support/FakeScoreView.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/SettingsTestSupport.h"

namespace editortest {

// The position word of a staff's middle line, and the note-value code of a quarter note.
inline constexpr std::int32_t kMiddleLine = 32772;
inline constexpr int kQuarterCode = 4;
// Inserts a note of the duration at the position word into the event through the editor and answers the new stem:
// the voice that was not there before, since the event may reorder its voices.
inline CStemChunk* InsertStemWithEditor(CScoreEditor& editor, CVerticalEventChunk* event, int code,
                                        std::int32_t word)
{
    std::vector<const CDurationChunk*> old;
    for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
        old.push_back(event->GetVoiceChunk(v));
    editor.InsertNoteInEvent(event, code, word, 0, false, false);
    for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
        if (CDurationChunk* chunk = event->GetVoiceChunk(v);
            chunk && std::find(old.begin(), old.end(), chunk) == old.end())
            return dynamic_cast<CStemChunk*>(chunk);
    return nullptr;
}

// An open in-place text that draws nothing.
class SilentText : public IInPlaceText {
public:
    void Draw(CScorePainter&, bool) override { }
    void ToggleCaret() override { }
};

using testsupport::FakeScoreView;

// A score of two parts laid out at 100 percent: part 1 has two staves and twelve columns, two columns to a line and
// three lines to a page (pages 0 and 1 of the score); part 2 has one staff and six columns, two lines to a page
// (pages 2 and 3, the last with one line).
class ScoreEditorTest : public settingstest::FreshProfileTest {
protected:
    static constexpr int kColumnWidth = 4000;
    static constexpr int kLineWidth = 10000;

    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
        doc.AddPart(1, 6);
        for (int p = 0; p < 2; ++p) {
            CSystemManager& grid = *Score().GetPart(p)->GetSystemManager();
            for (int k = 0; k < grid.GetSystemCount(); ++k)
                grid.GetSystem(k)->SetWidth(kColumnWidth);
        }
        SetRowsPerPage(0, 3);
        SetRowsPerPage(1, 2);
        Score().RenumberAllMeasures();
        Score().Repaginate();
        editor = std::make_unique<CScoreEditor>(&Score(), &doc.Transaction(), &view, palettes);
        editor->SetZoom(100.0);
    }
    void TearDown() override
    {
        editor.reset();
        SetAppProperties(nullptr);
    }

    CScore& Score() { return doc.Score(); }
    CPart& Part(int p) { return *Score().GetPart(p); }

    // Every page of the part holds `rows` lines of its height.
    void SetRowsPerPage(int part, int rows)
    {
        CPart& target = Part(part);
        CPageSystem probe;
        probe.AddSystem(target.GetSystemManager()->GetSystem(0));
        probe.BuildStaves(Score().GetRecordPools());
        CPageLayout layout;
        layout.leftMargin = layout.rightMargin = layout.topMargin = layout.bottomMargin = 1000;
        layout.width = kLineWidth + 2000;
        layout.height = 2000 + rows * probe.GetHeight();
        CPageTemplates templates = target.GetPageTemplates();
        templates.SetMode(CPageTemplates::kLooseLeaf);
        templates.SetAt(CPageTemplates::kCentre, layout);
        target.SetPageTemplates(templates);
    }

    // The whole canvas drawn on the recording device, as a repaint of the view does.
    void DrawAll()
    {
        int width = 0;
        int height = 0;
        editor->ValidateIfStale();
        editor->GetCanvasSize(width, height);
        device.Clear();
        editor->Draw(&device, QRect(QPoint(0, 0), QPoint(width, height)));
    }

    // The device point at page-unit x inside the staff row, at staff-step code `code` of its own staff.
    QPoint PointOnStaff(const CPageStaff* staff, std::int32_t x, std::int32_t code)
    {
        CScorePainter& painter = editor->GetPainter();
        painter.SelectStaff(staff);
        const CPainterStaff* geometry = painter.FindStaffGeometry(staff);
        return QPoint(painter.Scale(geometry->xOrigin + x), painter.StaffStepToY(code));
    }

    // The measure position of the head of the first note in measure `column` of staff `staff` of part 1: a little
    // right of its event's place; past the measure's end when it has no event.
    std::int32_t HeadOf(int staff, int column)
    {
        std::int32_t first = 32768;
        const CMeasure* measure = Part(0).GetSystemManager()->GetStaff(staff)->GetMeasure(column);
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                first = std::min(first, event->GetPosition());
        return first + 200;
    }

    // Where the editor is: page index, line index, staff index.
    std::vector<int> Where() const
    {
        return {editor->GetPageIndex(), editor->GetSystemIndex(), editor->GetStaffIndex()};
    }

    CAppSettingsOwner app;
    scoretest::BasicScoreDocument<CParlivento4Doc> doc{2, 12};
    FakeKeyState keys;
    CPaletteSet palettes{keys};
    FakeScoreView view;
    CRecordingDevice device;
    std::unique_ptr<CScoreEditor> editor;
};

}  // namespace editortest
