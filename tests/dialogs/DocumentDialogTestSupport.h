#pragma once

// Helpers of the tests of the dialogs that work where the score editor stands: the editor fixture's score of two
// parts (part 1 with two staves on six lines, two columns each, three lines to a page; part 2 with one staff),
// a scripted user interface, and small builders of voices, staves and hidden measures.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "notation/RestChunk.h"
#include "notation/VerticalEventChunk.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace dialogtest {

class DocumentDialogTest : public editortest::ScoreEditorTest {
protected:
    static constexpr int kUndoList = 57643;

    // A rest in voice slot `voice` of the measure of staff `staff` in column `column` of part `part`.
    void AddRest(int part, int column, int staff, int voice)
    {
        CMeasure* measure = Part(part).GetSystemManager()->GetSystem(column)->GetMeasure(staff);
        auto* event = new CVerticalEventChunk(Score().GetIdCounter().fetch_add(1) + 1);
        event->SetPosition(1000 + voice);
        measure->AddChunk(event);
        ASSERT_TRUE(event->AddVoiceChunk(new CRestChunk(Score().GetIdCounter().fetch_add(1) + 1), voice));
        measure->UpdateVerticalEvents();
    }
    bool HasVoice(int part, int column, int staff, int voice)
    {
        const CMeasure* measure = Part(part).GetSystemManager()->GetSystem(column)->GetMeasure(staff);
        std::vector<CVerticalEventChunk*> events;
        measure->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            if (event->GetVoiceChunk(voice))
                return true;
        return false;
    }
    // Shows or hides the measures of a staff of part 1 in columns first..last, without undo.
    void SetShown(int staff, int first, int last, bool shown)
    {
        for (int k = first; k <= last; ++k)
            Part(0).GetSystemManager()->GetSystem(k)->GetMeasure(staff)->SetVisible(shown);
        Score().Repaginate();
        editor->InvalidateLayout();
    }
    bool IsShown(int staff, int column)
    {
        return Part(0).GetSystemManager()->GetSystem(column)->GetMeasure(staff)->IsVisible();
    }
    // A staff of kind `kind` at `index` of part 1, with its measures, without an undo step.
    CStaff* AddStaff(int index, std::int32_t kind)
    {
        CStaff* made = Part(0).InsertStaffWithUndo(doc.Transaction(), kind, index);
        doc.Stack().Clear();
        Score().Repaginate();
        editor->InvalidateLayout();
        return made;
    }
    // The index among all pages of the score of the first page of part `part`.
    int FirstPageOf(int part)
    {
        const std::vector<CScorePage*>& pages = Score().GetAllPages();
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->GetPart() == &Part(part))
                return static_cast<int>(i);
        return 0;
    }
    std::size_t UndoCount() { return doc.Stack().GetUndoCount(); }
    std::string LastStepName()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(kUndoList);
        return names.empty() ? std::string() : names.front();
    }
    int CheckedQuestions() const
    {
        int count = 0;
        for (const platform::ScriptedUi::Request& request : ui.Requests())
            count += request.kind == platform::ScriptedUi::RequestKind::Checked ? 1 : 0;
        return count;
    }
    int Messages(unsigned stringId) const
    {
        int count = 0;
        for (const platform::ScriptedUi::Request& request : ui.Requests())
            count += request.kind == platform::ScriptedUi::RequestKind::Message &&
                             request.message.text == platform::LoadString(stringId)
                         ? 1
                         : 0;
        return count;
    }

    platform::ScriptedUi ui;
    platform::UiOverride uiOverride{ui};
};

}  // namespace dialogtest
