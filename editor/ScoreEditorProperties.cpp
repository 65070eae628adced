/*
 * Turns a press on the score into a property dialog and applies the answer. The press is
 * dispatched by what lies under the pointer: tempo marks and expressions are filled and applied
 * here through the installed dialogs, while other tagged objects and staves go to the installed
 * bodies. Both are process-wide pointers that may be null, and then their part of the dispatch
 * opens nothing. Accepted answers are written through the editor's transaction before the current
 * part is repaginated, so a cancelled dialog changes nothing.
 */
#include "editor/ScoreEditorProperties.h"

#include <algorithm>

#include "core/TypeTags.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "render/PageStaff.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kInsertExpressionStep = 44189;
constexpr std::int32_t kChangeExpressionStep = 44190;

IPropertyDialogs* g_dialogs = nullptr;  // not owned
IPropertyBodies* g_bodies = nullptr;    // not owned

// Each row holds four characters and the terminating zero, so a longer tag does not compile.
// "temk" and "expr" are absent because OpenPropertiesAt handles them before it consults this
// table.
constexpr const char kBodyTags[][5] = {"acc~", "arpg", "brln", "cre~", "dyns", "dyn~", "kysg",
                                      "note", "rest", "slu~", "temp", "tmsg", "tri~", "tup~"};

// Null both for no rectangle and for one whose chunk is not a CChunk, so callers test a single
// result.
CChunk* ChunkOf(const CLayoutRect* rect)
{
    return rect ? dynamic_cast<CChunk*>(rect->chunk) : nullptr;
}

// The staff beside a press left of the staff rows' start (on a bracket or a staff's name), or null. The press's
// own tracking only picks a staff between its lines, so the nearest staff to the press is made current here.
CPageStaff* StaffBesidePress(CScoreEditor& editor, const CHitPoint& point)
{
    const CPageStaff* current = editor.GetCurrentStaff();
    if (!current || point.x >= current->GetOriginX())
        return nullptr;
    // Tracking can change the editor's current staff, so the staff is read again afterwards
    // instead of reusing `current`.
    editor.TrackPointer(point, true, false);
    CPageStaff* nearest = editor.GetCurrentStaff();
    // The new staff may start further left than the old one, so the press is tested again: with
    // origins 100 and then 80, a press at 90 passes the first test and fails here.
    return nearest && point.x < nearest->GetOriginX() ? nearest : nullptr;
}

}  // namespace

namespace ScoreProperties {

void SetDialogs(IPropertyDialogs* dialogs)
{
    g_dialogs = dialogs;
}

IPropertyDialogs* GetDialogs()
{
    return g_dialogs;
}

void SetBodies(IPropertyBodies* bodies)
{
    g_bodies = bodies;
}

IPropertyBodies* GetBodies()
{
    return g_bodies;
}

bool HasPropertyBody(std::uint32_t tag)
{
    return std::any_of(std::begin(kBodyTags), std::end(kBodyTags),
                       [tag](const char (&name)[5]) { return MakeTag(name) == tag; });
}

bool OpenPropertiesAt(CScoreEditor& editor, const CHitPoint& point)
{
    if (editor.IsPreviewMode())
        return true;
    editor.ValidateIfStale();
    CLayoutRect* hot = editor.GetHotElement();
    CChunk* chunk = ChunkOf(hot);
    if (!hot) {
        // Without bodies the lookup is skipped altogether, so the current staff is not moved for a
        // dialog that cannot open.
        CPageStaff* staff = g_bodies ? StaffBesidePress(editor, point) : nullptr;
        return staff && g_bodies->EditStaff(editor, *staff);
    }
    const CPaletteSet& palettes = editor.GetPalettes();
    const std::uint32_t mode = palettes.GetMode() & EditMode::kExclusive;
    if (!chunk || !hot->AcceptsTool(mode, palettes.GetSelectedTool(), 0))
        return false;
    const std::uint32_t tag = chunk->GetTag();
    if (tag == MakeTag("temk")) {
        // The press counts as taken even when the dialog is cancelled or the cast gives null,
        // which the callee accepts.
        EditTempoMarkProperties(editor, dynamic_cast<CTempoMarkChunk*>(chunk));
        return true;
    }
    if (tag == MakeTag("expr")) {
        // The expression's dialog, and the press goes on.
        EditExpression(editor, point.x, dynamic_cast<CExpressionChunk*>(chunk));
        return false;
    }
    // The tag is tested first, so a body is asked only for tags in the table.
    return HasPropertyBody(tag) && g_bodies && g_bodies->EditObject(editor, tag, *hot);
}

void EditTempoMarkProperties(CScoreEditor& editor, CTempoMarkChunk* mark)
{
    // A mark that the graphical tempo controller drew is no text: it has no dialog.
    if (!mark || !mark->IsVisible() || !g_dialogs)
        return;
    TTempoMarkValues shown;
    mark->GetTempo(shown.beatValue, shown.dots, shown.beatsPerMinute);
    const std::optional<TTempoMarkValues> chosen = g_dialogs->EditTempoMark(shown);
    if (!chosen)
        return;
    mark->SetTempoWithUndo(editor.Transaction(), chosen->beatValue, chosen->dots, chosen->beatsPerMinute);
    editor.RepaginateCurrentPart();
}

// A null `expression` means insert: the dialog starts empty, and `x` then picks the measure and
// position. For an existing expression `x` is ignored and its own measure is used.
void EditExpression(CScoreEditor& editor, std::int32_t x, CExpressionChunk* expression)
{
    if (!g_dialogs)
        return;
    const std::optional<std::string> text = g_dialogs->EditExpressionText(expression ? expression->GetText() : "");
    if (!text || text->empty())
        return;
    std::int32_t position = 0;
    CMeasure* measure = expression ? expression->GetMeasure() : editor.MeasureAtX(x, false, position);
    if (!measure)
        return;
    {
        COperationTransaction& transaction = editor.Transaction();
        // The inner block destroys the step scope before repagination, and showing a hidden
        // measure falls in the same step as the text.
        CStepScope step(transaction, expression ? kChangeExpressionStep : kInsertExpressionStep);
        if (!measure->IsVisible())
            measure->ShowHideWithUndo(transaction, true);
        if (!expression)
            expression = CreateExpressionWithUndo(transaction, measure, position);
        if (!expression)
            return;
        expression->SetUncommonNameWithUndo(transaction, *text);
        expression->UpdateWidth();
    }
    editor.RepaginateCurrentPart();
}

}  // namespace ScoreProperties
