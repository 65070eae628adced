/*
 * Carries out the score edits that editor click hooks ask for. Run chooses by hook, unpacks the
 * call into plain arguments and passes them to a function in ScoreClickTools; a hook it has no
 * case for goes on to the next handler in the chain. A typical edit finds its target from the hot
 * element or from the x position, opens a step scope on the editor's transaction, changes the
 * score through undoable calls and lays the part out again once the scope has closed. Picking a
 * tool runs the other way: it reads the score under the pointer and sets the palettes, without a
 * transaction.
 */
#include "editor/ScoreEditorClickTools.h"

#include <vector>

#include "editor/ClickTools.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreEditorProperties.h"
#include "editor/StepScope.h"
#include "notation/BarlineChunk.h"
#include "notation/DurationChunk.h"
#include "notation/LongChunk.h"
#include "notation/LongPedalChunkData.h"
#include "notation/MidiChunk.h"
#include "notation/TupletChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

// The step constants are handed to CStepScope when an edit opens its undo step. kMiddleLineStep
// and kMeasureEnd are no step numbers: they are limits for a note's step code and for a position
// in a measure.
constexpr std::int32_t kChangeTimeSignatureStep = 44068;
constexpr std::int32_t kChangeKeySignatureStep = 44069;
constexpr std::int32_t kInsertClefStep = 44070;
constexpr std::int32_t kMiddleLineStep = 32772;
constexpr std::int32_t kChangeBarlineStep = 44117;
constexpr std::int32_t kInsertBarlineStep = 44012;
// Positions from MeasureAtX are compared with this limit, which is itself excluded: a barline can
// go in at 0x7FFF but not at 0x8000.
constexpr std::int32_t kMeasureEnd = 0x8000;
// The repeat kinds that single (1), double (2) and ending (3) barlines become on a repeat kept at a line's end.
constexpr int kRepeatKindOf[] = {4, 7, 8};
// Rectangle flag of a barline that keeps its repeat where it ends a line.
constexpr std::uint32_t kKeepRepeatRect = 0x8;
constexpr std::int32_t kChangeVoiceStep = 44095;
constexpr std::int32_t kInsertPedalStep = 44131;
// A clef rectangle carried over from the line before: a clef tool there inserts a clef rather than changing it.
constexpr std::uint32_t kCarriedClef = 0x80;

void SetTimeSignatureHidden(COperationTransaction& transaction, CTimeSignatureChunk& signature, bool hidden)
{
    // Writing only on a difference keeps an unchanged signature from adding a visibility change to
    // the transaction. The setter takes "visible", hence the negation.
    if (signature.IsHidden() != hidden)
        signature.SetVisibleWithUndo(transaction, !hidden);
}

void SetChunkHidden(COperationTransaction& transaction, CMeasureChunk& chunk, bool hidden)
{
    // HideWithUndo takes "hidden" directly, so nothing is negated here, unlike in the two
    // signature helpers.
    if (chunk.IsHidden() != hidden)
        chunk.HideWithUndo(transaction, hidden);
}

void SetKeyHidden(COperationTransaction& transaction, CKeySignatureChunk& key, bool hidden)
{
    if (key.IsHidden() != hidden)
        key.SetVisibleWithUndo(transaction, !hidden);
}

// The hot element when it takes the selected tool in the present edit mode (with `withOptions` the option bits
// such as hidden symbols count too); null otherwise.
CLayoutRect* AcceptingHot(CScoreEditor& editor, bool withOptions = false)
{
    CLayoutRect* hot = editor.GetHotElement();
    const CPaletteSet& palettes = editor.GetPalettes();
    // Without options the mode word is cut down to its kExclusive bits before the element is
    // asked; the mask ~0u lets the whole word through.
    const std::uint32_t mode = palettes.GetMode() & (withOptions ? ~0u : EditMode::kExclusive);
    // The chunk is tested before AcceptsTool, so a non-null result always has a chunk and callers
    // need not test it again.
    return hot && hot->chunk && hot->AcceptsTool(mode, palettes.GetSelectedTool(), 0) ? hot : nullptr;
}

CStaff* CurrentStaff(CScoreEditor& editor)
{
    // There may be no current staff row; callers have to handle null.
    CPageStaff* row = editor.GetCurrentStaff();
    return row ? row->GetStaff() : nullptr;
}

}  // namespace

namespace ScoreClickTools {

std::pair<int, int> TimeSignatureOfTool(int tool)
{
    // Both values start at zero, so a tool for which ValuesOfTool writes nothing comes back as 0/0
    // rather than as stray memory.
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    CTimeSignatureChunk::ValuesOfTool(tool, numerator, denominator);
    return {numerator, denominator};
}

std::pair<int, int> KeySignatureOfTool(int tool)
{
    // The key tools lie in one run: the key without accidentals, then kMaxCount sharp keys, then
    // the flat keys. The tool at kFirstKeySignature + 3 is thus kFirstSharpKey + 2 and gives three
    // sharps, and the one at kFirstFlatKey gives one flat.
    constexpr int kFirstSharpKey = ClickTool::kFirstKeySignature + 1;  // G major
    constexpr int kFirstFlatKey = kFirstSharpKey + CKeySignatureChunk::kMaxCount;  // F major
    if (tool >= kFirstSharpKey && tool < kFirstFlatKey)
        return {tool - kFirstSharpKey + 1, CKeySignatureChunk::kSharps};
    if (tool >= kFirstFlatKey && tool <= ClickTool::kLastKeySignature)
        return {tool - kFirstFlatKey + 1, CKeySignatureChunk::kFlats};
    // "C Major / A Minor": no accidentals, in the sharp mode as a key without accidentals is stored.
    return {0, CKeySignatureChunk::kSharps};
}

void InsertTimeSignatureAtPoint(CScoreEditor& editor, std::int32_t x, int numerator, int denominator, bool hidden)
{
    std::int32_t position = 0;
    CMeasure* measure = editor.MeasureAtX(x, false, position);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    // With no measure at x or with values that AreValid turns down, the score stays as it is and
    // only the layout below runs.
    if (system && CTimeSignatureChunk::AreValid(numerator, denominator)) {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kChangeTimeSignatureStep);
        CTimeSignatureChunk* signature = system->GetTimeSignature();
        // GetTimeSignature can return a signature that starts in another column. Changing that one
        // would alter the music from there on, so a new signature is inserted here unless this
        // column has its own.
        if (!signature || !signature->StartsIn(system))
            signature = CTimeSignatureChunk::InsertWithUndo(transaction, system, transaction.NewObjectId());
        if (signature) {
            signature->ChangeWithUndo(transaction, numerator, denominator, true);
            SetTimeSignatureHidden(transaction, *signature, hidden);
        }
        // A score that starts in 2/4 is counted in quarters at 60 by default.
        CScore* score = editor.GetScore();
        CPart* first = score && score->GetPartCount() > 0 ? score->GetPart(0) : nullptr;
        // Only an edit in the first column can change how the score opens. The signature is then
        // read back from the first part, after the change above, so the tempo test sees the new
        // values.
        if (system->GetIndex() == 0 && first) {
            const CSystem* opening = first->GetSystemManager()->GetSystem(0);
            const CTimeSignatureChunk* start = opening ? opening->GetTimeSignature() : nullptr;
            if (start && start->GetNumerator() == 2 && start->GetDenominator() == 4)
                score->SetDefaultTempoWithUndo(transaction, 4, 0, 60);
        }
    }
    editor.RepaginateCurrentPart();
}

void InsertKeySignatureAtPoint(CScoreEditor& editor, std::int32_t x, int tool, bool hidden)
{
    CStaff* staff = CurrentStaff(editor);
    // A percussion staff takes no key signature; the function leaves before a step is opened or a
    // layout is run.
    if (!staff || staff->IsPercussion())
        return;
    std::int32_t position = 0;
    CMeasure* measure = editor.MeasureAtX(x, false, position);
    if (!measure)
        return;
    const auto [count, kind] = KeySignatureOfTool(tool);
    {
        // The inner block ends the undo step before the keys are linked and the part is laid out.
        // The early return inside it closes the step as well, through the destructor of the scope.
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kChangeKeySignatureStep);
        CKeySignatureChunk* key = measure->GetKeySignature();
        // A key that merely carries on from an earlier measure is left alone, and a new one is
        // inserted at this measure. A key that starts here is changed in place, so no second one
        // piles up.
        if (!measure->KeySignatureStartsHere())
            key = CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), measure);
        if (!key)
            return;
        SetKeyHidden(transaction, *key, hidden);
        key->ChangeWithUndo(transaction, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(kind), 1);
    }
    staff->LinkKeySignatures();
    editor.RepaginateCurrentPart();
}

void InsertClefAtPoint(CScoreEditor& editor, std::int32_t x, int tool, bool hidden, CLayoutRect* hot)
{
    CStaff* staff = CurrentStaff(editor);
    if (!staff)
        return;
    // Clef types count from 1 in tool order: the first clef tool gives 1, the third gives 3.
    const auto type = static_cast<std::uint8_t>(tool - (ClickTool::kFirstClef - 1));
    const bool percussion = staff->IsPercussion();
    CClefChunk* clef = hot ? dynamic_cast<CClefChunk*>(hot->chunk) : nullptr;
    // Dropping the carried clef sends the code down the insert path below. On a percussion staff
    // it is kept, because there only a change of an existing clef is allowed.
    if (clef && !percussion && (hot->flags & kCarriedClef))
        clef = nullptr;
    // A percussion staff takes no new clef from the pitched clef tools, only a change of the one under the pointer.
    if (percussion && !clef)
        return;
    COperationTransaction& transaction = editor.Transaction();
    {
        CStepScope step(transaction, kInsertClefStep);
        if (!clef) {
            std::int32_t position = 0;
            CMeasure* measure = editor.MeasureAtX(x, false, position);
            if (!measure)
                return;
            // At the very start of a measure an existing clef is reused, so two clefs never
            // compete for position 0. At a later position a new clef is inserted.
            clef = position == 0 ? measure->FindClefAtStart() : nullptr;
            if (!clef)
                clef = CClefChunk::InsertWithUndo(transaction, measure, position, transaction.NewObjectId());
        }
        if (clef) {
            SetChunkHidden(transaction, *clef, hidden);
            clef->ChangeTypeWithUndo(transaction, type);
        }
    }
    editor.RepaginateCurrentPart();
}

void SetPercussionStaff(CScoreEditor& editor)
{
    CStaff* staff = CurrentStaff(editor);
    // The first measure has to exist, since the percussion clef is placed at its start.
    CMeasure* first = staff ? staff->GetMeasure(0) : nullptr;
    if (!first)
        return;
    {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kInsertClefStep);
        // The old clefs and keys go before the new clef is inserted; the other way round, the
        // removal could take the new clef too. All of it shares one step, so one undo brings the
        // pitched staff back.
        staff->RemoveClefsWithUndo(transaction, true);
        staff->DeleteKeySignaturesWithUndo(transaction);
        if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, first, 0, transaction.NewObjectId()))
            clef->ChangeTypeWithUndo(transaction, CClefChunk::kPercussion);
    }
    staff->LinkKeySignatures();
    editor.RepaginateCurrentPart();
}

void ChangeBarline(CScoreEditor& editor, CBarlineChunk* barline, int kind, bool keepRepeat)
{
    // Barline kinds start at 1, so zero or a negative value counts as no choice.
    if (!barline || kind < 1)
        return;
    {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kChangeBarlineStep);
        const int current = barline->GetKind();
        // The barline stays a repeat only if it is one already. With keepRepeat and a current kind
        // of 4, asking for 2 stores kRepeatKindOf[1], which is 7; with a current kind of 1 the
        // same request stores 2. The range test on kind also guards the table index.
        if (keepRepeat && (current == 4 || current == 7 || current == 8) && kind >= 1 && kind <= 3)
            kind = kRepeatKindOf[kind - 1];
        barline->SetParamWithUndo(transaction, CBarlineChunk::kParamKind, kind);
    }
    editor.CommitSelection(true, true);
}

void InsertBarlineAtPoint(CScoreEditor& editor, std::int32_t x, int kind)
{
    CPageStaff* row = editor.GetCurrentStaff();
    CStaff* staff = row ? row->GetStaff() : nullptr;
    std::int32_t position = 0;
    CMeasure* measure = editor.MeasureAtX(x, false, position);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    std::int32_t offset = 0;
    // The split falls inside the measure: at its very start or end it would leave a column of no width.
    const bool inside = system && row && row->HitTestMeasure(x, offset, false) == measure && position > 0 &&
                        position < kMeasureEnd && offset > 0 && offset < system->GetLaidOutWidth();
    {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kInsertBarlineStep);
        if (inside) {
            // The line's size is recorded before the split, while it still has its old layout.
            if (CPageSystem* line = editor.GetCurrentPageSystem())
                line->RecordResize(transaction);
            if (CSystem* made = system->SplitWithUndo(offset, transaction)) {
                // The split leaves the left part in the old column and returns the new one. The
                // barline between them is the new column's begin barline, so that is the one that
                // takes the requested kind.
                if (CBarlineChunk* begin = made->GetBeginBarline())
                    begin->SetParamWithUndo(transaction, CBarlineChunk::kParamKind, kind);
                const std::uint32_t mode = editor.GetPalettes().GetMode();
                // Both halves are handled, since the notes of the old measure are now shared
                // between them. Beaming comes before spacing, so the columns are spaced with their
                // final beams. Slots without a measure are skipped.
                for (CSystem* column : {system, made}) {
                    if (mode & EditMode::kAutoBeaming)
                        for (int s = 0; s < column->GetSlotCount(); ++s)
                            if (CMeasure* each = column->GetMeasure(s))
                                each->AutoBeam(transaction);
                    if (mode & EditMode::kAutoSpacing)
                        column->Relayout(transaction);
                }
            }
        }
        // A split cuts through the whole column, not just the clicked staff, so the key signatures
        // of all staves under this manager are linked again.
        if (staff)
            for (int s = 0; s < staff->GetSystemManager()->GetStaffCount(); ++s)
                staff->GetSystemManager()->GetStaff(s)->LinkKeySignatures();
    }
    // Layout and selection are brought up to date even when the point was not inside a measure and
    // nothing was split.
    editor.RepaginateCurrentPart();
    editor.CommitSelection(true, true);
}

void TieNote(CScoreEditor& editor, CNoteChunk* note, bool hidden, bool flip)
{
    if (!note)
        return;
    // The middle line itself counts as below. Without flip, step 32772 passes true and 32773
    // passes false to TieToNext; with flip the two results swap.
    const bool below = note->GetStepCode() <= kMiddleLineStep;
    note->TieToNext(editor.Transaction(), hidden, below != flip);
    editor.RepaginateCurrentPart();
}

void TieChord(CScoreEditor& editor, CStemChunk* stem, bool flip)
{
    if (!stem)
        return;
    // The flip goes through unchanged: a chord has several notes, so no side is worked out here as
    // it is for a single note.
    stem->TieAllWithUndo(editor.Transaction(), flip);
    editor.RepaginateCurrentPart();
}

void InsertGlissando(CScoreEditor& editor, CNoteChunk* note)
{
    if (!note)
        return;
    // No step scope is opened here or in the tie functions around it; the call gets the bare
    // transaction. A null note ends the function earlier, without a new layout.
    note->CreateGlissWithUndo(editor.Transaction());
    editor.RepaginateCurrentPart();
}

void DeleteTie(CScoreEditor& editor, CNoteChunk* note)
{
    if (!note)
        return;
    note->DeleteTieOutWithUndo(editor.Transaction());
    editor.RepaginateCurrentPart();
}

void DeleteGlissando(CScoreEditor& editor, CNoteChunk* note)
{
    if (!note)
        return;
    note->DeleteGlissOutWithUndo(editor.Transaction());
    editor.RepaginateCurrentPart();
}

void DeleteChordTies(CScoreEditor& editor, CStemChunk* stem)
{
    if (!stem)
        return;
    stem->DeleteTiesWithUndo(editor.Transaction());
    editor.RepaginateCurrentPart();
}

void SetVoiceAtPoint(CScoreEditor& editor)
{
    // In preview mode there is no target, so the voice stays untouched.
    CLayoutRect* hot = editor.IsPreviewMode() ? nullptr : AcceptingHot(editor);
    CChunk* chunk = hot ? dynamic_cast<CChunk*>(hot->chunk) : nullptr;
    if (!chunk)
        return;
    // The editor numbers voices from 1 and the chunks from 0: voice 1 is stored as 0.
    const int voice = editor.GetVoiceNumber() - 1;
    {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kChangeVoiceStep);
        if (auto* duration = dynamic_cast<CDurationChunk*>(chunk)) {
            duration->SetVoiceWithUndo(transaction, voice);
            // The measure's vertical events are updated after the voice has changed, so that they
            // are built from the new voice.
            if (CMeasure* measure = duration->GetMeasure())
                measure->UpdateVerticalEvents();
        } else if (auto* segment = dynamic_cast<CLongChunk*>(chunk); segment && segment->GetData()) {
            // For a long chunk the voice is set on the data behind the segment, not on the clicked
            // segment itself.
            segment->GetData()->SetVoiceWithUndo(transaction, voice);
        } else if (auto* midi = dynamic_cast<CMidiChunk*>(chunk)) {
            midi->SetVoiceWithUndo(transaction, voice);
        }
    }
    editor.RepaginateCurrentPart();
}

void ToggleVisibilityAtPoint(CScoreEditor& editor)
{
    // The objects answer the toggle by the hidden-symbols bit of the mode word.
    CLayoutRect* hot = editor.IsPreviewMode() ? nullptr : AcceptingHot(editor, true);
    CChunk* chunk = hot ? dynamic_cast<CChunk*>(hot->chunk) : nullptr;
    // A note head is hidden by way of its stem. A note without a stem yields null and ends the
    // toggle at the next test.
    if (auto* note = dynamic_cast<CNoteChunk*>(chunk))
        chunk = note->GetStem();
    if (!chunk)
        return;
    // Each toggle is a step of its own ("Change chunk visibility"), opened by the hide operation of the kind.
    COperationTransaction& transaction = editor.Transaction();
    // Read after the switch from note to stem, so the state of the stem decides, not that of the
    // clicked head.
    const bool hide = !chunk->IsHidden();
    // The kinds are tried in order and the first match wins. The general measure chunk comes last,
    // so that kinds with a call of their own reach it first; any other kind leaves without a
    // layout.
    if (auto* duration = dynamic_cast<CDurationChunk*>(chunk))
        duration->HideWithUndo(transaction, hide);
    else if (auto* time = dynamic_cast<CTimeSignatureChunk*>(chunk))
        time->SetVisibleWithUndo(transaction, !hide);
    else if (auto* key = dynamic_cast<CKeySignatureChunk*>(chunk))
        key->SetVisibleWithUndo(transaction, !hide);
    else if (auto* measureChunk = dynamic_cast<CMeasureChunk*>(chunk))
        measureChunk->HideWithUndo(transaction, hide);
    else
        return;
    editor.RepaginateCurrentPart();
}

void InsertPedalMark(CScoreEditor& editor, CLayoutRect* hot, std::int32_t x)
{
    auto* segment = hot ? dynamic_cast<CLongChunk*>(hot->chunk) : nullptr;
    auto* line = segment ? dynamic_cast<CLongPedalChunkData*>(segment->GetData()) : nullptr;
    std::int32_t position = 0;
    // The pointer has to be on a segment whose data is a pedal line; otherwise the measure stays
    // null and nothing happens. The x position then says where on that line the new mark goes.
    CMeasure* measure = line ? editor.MeasureAtX(x, false, position) : nullptr;
    if (!measure)
        return;
    {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, kInsertPedalStep);
        CreatePedalStepWithUndo(transaction, measure, position, line);
    }
    editor.RepaginateCurrentPart();
}

namespace {

// Whether a syllable of the current line of music lies under the point (the lyrics stand between the staves, so
// every staff row of the line is asked, the current one first).
bool IsOnSyllable(CScoreEditor& editor, const CHitPoint& point)
{
    CScorePainter& painter = editor.GetPainter();
    const CPageSystem* line = editor.GetCurrentSystem();
    const CPageStaff* current = editor.GetCurrentStaff();
    // The current row is also part of the line and may be tested twice, which costs time but does
    // not change the answer. Null rows are skipped in the loop.
    std::vector<const CPageStaff*> rows{current};
    for (int s = 0; line && s < line->GetStaffCount(); ++s)
        rows.push_back(line->GetStaff(s));
    for (const CPageStaff* row : rows) {
        if (!row)
            continue;
        // The conversion to a staff step depends on the staff selected in the painter, so the row
        // must be selected first. The painter is left on the last row tested.
        painter.SelectStaff(row);
        if (row->HitTestLyrics(point.x, painter.PositionToStaffStep(point.zoomedY, false, CScorePainter::kStepOwn)))
            return true;
    }
    return false;
}

}  // namespace

void PickToolFromElement(CScoreEditor& editor, const CHitPoint& point)
{
    CPaletteSet& palettes = editor.GetPalettes();
    // While the tools are chosen the custom-value dialogs stay closed: the values come from the score.
    palettes.ModifyModeFlags(0, EditMode::kRestoring);
    CLayoutRect* hot = editor.GetHotElement();
    CChunk* chunk = hot ? dynamic_cast<CChunk*>(hot->chunk) : nullptr;
    // A copy, so values that the element does not set keep what the palette had when the copy is
    // written back.
    PaletteCustomValues custom = palettes.CustomValues();
    if (chunk) {
        const int tool = chunk->GetToolId();
        // The modifier tools are read together with the main tool, before the palette is touched.
        const int modifiers[] = {chunk->GetFirstPartToolId(hot), chunk->GetSecondPartToolId(hot),
                                 chunk->GetThirdPartToolId(hot)};
        if (auto* time = dynamic_cast<CTimeSignatureChunk*>(chunk); time && tool == ClickTool::kCustomTimeSignature) {
            custom.timeNumerator = time->GetNumerator();
            custom.timeDenominator = time->GetDenominator();
        }
        auto* mark = dynamic_cast<CTupletChunk*>(chunk);
        // A custom group takes its numbers from the tuplet: actual 3 and normal 2 give
        // groupDivisions 3 and groupValue 2.
        if (mark && mark->GetTuplet() && tool == PaletteTool::kCustomRhythmicGroup) {
            custom.groupDivisions = mark->GetTuplet()->GetActual();
            custom.groupValue = mark->GetTuplet()->GetNormal();
        }
        // A chunk without a tool of its own leaves the present selection alone. Otherwise the
        // order counts: the old tools are cleared, the custom values are stored, and only then is
        // the tool chosen, so it starts with the numbers from the score. Its modifiers follow.
        if (CPaletteSet::IsTool(tool)) {
            palettes.DeselectTools(true);
            palettes.SetCustomValues(custom);
            palettes.ChooseTool(tool);
            for (const int modifier : modifiers)
                if (CPaletteSet::IsTool(modifier))
                    palettes.ChooseTool(modifier);
        }
    } else if (IsOnSyllable(editor, point)) {
        // A syllable under the pointer: the lyric tool.
        palettes.DeselectTools(true);
        palettes.ChooseTool(ClickTool::kLyric);
    } else {
        std::int32_t position = 0;
        CMeasure* measure = editor.MeasureAtX(point.x, false, position);
        CSystem* system = measure ? measure->GetSystem() : nullptr;
        // With neither a chunk nor a syllable under the pointer, the measure itself is looked at.
        // The repeat test comes first and wins over a multi-measure rest.
        if (measure && measure->IsRepeatLast()) {
            palettes.DeselectTools(true);
            palettes.ChooseTool(ClickTool::kRepeatLastMeasure);
        } else if (system && system->GetMeasureCount() > 1) {
            palettes.DeselectTools(true);
            custom.measureCount = system->GetMeasureCount();
            palettes.SetCustomValues(custom);
            palettes.ChooseTool(ClickTool::kMultiMeasureRest);
        }
    }
    // Ends the restoring mode set at the top. No path in between returns early, so a new branch
    // must not do so either, or the flag would stay set.
    palettes.ModifyModeFlags(EditMode::kRestoring, 0);
}

}  // namespace ScoreClickTools

namespace {

// The tie and glissando tools work on the hot element: a note head, or a chord for the multiple tie. Its mark goes
// first, since the edit lays the part out again.
void RunTieHook(CScoreEditor& editor, const TEditorHookCall& call)
{
    using namespace ScoreClickTools;
    CLayoutRect* hot = call.hot;
    auto* note = hot ? dynamic_cast<CNoteChunk*>(hot->chunk) : nullptr;
    auto* stem = hot ? dynamic_cast<CStemChunk*>(hot->chunk) : nullptr;
    // The mark is taken off while the rectangle still exists; after the layout the pointer may no
    // longer be valid.
    if (hot && call.hook != EEditorHook::kDeleteGlissando)
        editor.DrawElementMarker(hot, false, true);
    switch (call.hook) {
    // The left flag reaches the tie functions negated, as their flip. A hot element of the wrong
    // kind arrives as null, and the called function then does nothing.
    case EEditorHook::kTieNote: TieNote(editor, note, call.hidden, !call.left); break;
    case EEditorHook::kTieChord: TieChord(editor, stem, !call.left); break;
    case EEditorHook::kGlissando: InsertGlissando(editor, note); break;
    case EEditorHook::kDeleteTie: DeleteTie(editor, note); break;
    case EEditorHook::kDeleteGlissando: DeleteGlissando(editor, note); break;
    case EEditorHook::kDeleteMultipleTie: DeleteChordTies(editor, stem); break;
    default: break;
    }
}

}  // namespace

// The result tells whether the hook was taken, not whether the score changed: an edit that finds
// no target still gives true. Opening the properties is the exception among the cases here, as it
// passes on its own result.
bool CScoreEditorClickHooks::Run(CScoreEditor& editor, const TEditorHookCall& call)
{
    using namespace ScoreClickTools;
    switch (call.hook) {
    case EEditorHook::kInsertTimeSignature: {
        std::pair<int, int> values = TimeSignatureOfTool(call.tool);
        // The custom tool has no fixed numbers, so the values from the palette replace those read
        // from the tool number.
        if (call.tool == ClickTool::kCustomTimeSignature) {
            const PaletteCustomValues& custom = editor.GetPalettes().CustomValues();
            values = {custom.timeNumerator, custom.timeDenominator};
        }
        InsertTimeSignatureAtPoint(editor, call.point.x, values.first, values.second, call.hidden);
        return true;
    }
    case EEditorHook::kInsertKeySignature:
        InsertKeySignatureAtPoint(editor, call.point.x, call.tool, call.hidden);
        return true;
    case EEditorHook::kInsertClef:
        InsertClefAtPoint(editor, call.point.x, call.tool, call.hidden, call.hot);
        return true;
    case EEditorHook::kSetPercussionStaff:
        SetPercussionStaff(editor);
        return true;
    case EEditorHook::kOpenProperties:
        return ScoreProperties::OpenPropertiesAt(editor, call.point);
    case EEditorHook::kEditExpression:
        ScoreProperties::EditExpression(editor, call.point.x,
                                        call.hot ? dynamic_cast<CExpressionChunk*>(call.hot->chunk) : nullptr);
        return true;
    case EEditorHook::kSetVoice:
        SetVoiceAtPoint(editor);
        return true;
    case EEditorHook::kToggleVisibility:
        ToggleVisibilityAtPoint(editor);
        return true;
    case EEditorHook::kInsertPedalMark:
        InsertPedalMark(editor, call.hot, call.point.x);
        return true;
    case EEditorHook::kPickTool:
        PickToolFromElement(editor, call.point);
        return true;
    case EEditorHook::kChangeBarline:
        // The cast gives null when something other than a barline is hot, and ChangeBarline then
        // does nothing. The flag of the clicked rectangle decides whether a repeat is kept.
        ChangeBarline(editor, call.hot ? dynamic_cast<CBarlineChunk*>(call.hot->chunk) : nullptr, call.value,
                      call.hot && (call.hot->flags & kKeepRepeatRect));
        return true;
    case EEditorHook::kInsertBarline:
        InsertBarlineAtPoint(editor, call.point.x, call.value);
        return true;
    case EEditorHook::kTieNote:
    case EEditorHook::kTieChord:
    case EEditorHook::kGlissando:
    case EEditorHook::kDeleteTie:
    case EEditorHook::kDeleteGlissando:
    case EEditorHook::kDeleteMultipleTie:
        RunTieHook(editor, call);
        return true;
    default:
        // At the end of the chain m_next is null and the result is false: nobody took the hook.
        return m_next && m_next->Run(editor, call);
    }
}
