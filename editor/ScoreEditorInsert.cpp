// A press on the score: the left and right press of the editor by the edit mode, and the insertion dispatch that
// picks, from the selected tool and the element under the point, what the press inserts. The routines themselves
// are in ScoreEditorNotes.cpp and ScoreEditorSymbols.cpp; the editing code of the other tools and modes is reached
// through the installed hooks.

#include "editor/ScoreEditor.h"

#include <algorithm>
#include <optional>

#include "core/TypeTags.h"
#include "editor/ClickTools.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/PaletteSet.h"
#include "editor/StepScope.h"
#include "notation/BarlineChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TextChunk.h"
#include "notation/TrillChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace {

IScoreEditorHooks* s_hooks = nullptr;
IScoreEditorDialogs* s_dialogs = nullptr;

// Staff steps (without the staff bits) a new note may take: eleven steps below the bottom line to eleven above
// the top line.
// What the status bar says when a click with the lyric tool cannot type.
constexpr const char* kLyricNeedsNote = "Lyrics: click on a note or a rest to type its syllable.";
constexpr const char* kLyricNeedsInsert =
    "Lyrics are typed in insert mode: press C (Insert), then click a note or a rest.";
constexpr std::int32_t kSetLyricStep = 44129;
constexpr std::int32_t kLowestNoteStep = 32757;
constexpr std::int32_t kHighestNoteStep = 32787;
constexpr std::int32_t kBottomLine = 32768;
constexpr std::int32_t kTopLine = 32776;
constexpr std::int32_t kStepMask = 0xFFFF;

// The accidental values of the five accidental tools, and the parenthesis bit.
constexpr int kAccidentalValues[] = {0x80, 0xC0, 0x20, 0x30, 0x08};
constexpr int kParenthesisBit = 0x04;

bool InRange(int tool, int first, int last)
{
    return tool >= first && tool <= last;
}

// The tools whose symbol InsertSimpleSymbol places.
bool IsSimpleSymbolTool(int tool)
{
    return InRange(tool, 16508, 16515) || tool == 16554 || tool == 16555 || tool == 16558 ||
           InRange(tool, 16518, 16525) || tool == 16562 || tool == 16532 || tool == 16533 ||
           tool == ClickTool::kBreath || InRange(tool, 16536, 16545);
}

bool IsSpanningMarkTool(int tool)
{
    using namespace ClickTool;
    return tool == kLegato || tool == kArpeggio || InRange(tool, kFirstHairpin, kLastHairpin) || tool == kRitenuto ||
           tool == kAccelerando || tool == kDecel || InRange(tool, kFirstOttava, kLastOttava) || tool == kTrill ||
           InRange(tool, kFirstTuplet, kLastTuplet) || tool == kSeptuplet;
}

bool IsJumpTool(int tool)
{
    return tool == ClickTool::kDaCapo || tool == ClickTool::kDalSegno || InRange(tool, 16462, 16467) ||
           InRange(tool, 16470, 16472);
}

// The articulation tools a press on a stem sets.
bool IsArticulationTool(int tool)
{
    using namespace ClickTool;
    return tool == kStaccato || tool == kTenuto || tool == kAccent || tool == kSoftAccent ||
           InRange(tool, kMordent, kLastTremolo) || tool == kSforzato || tool == kSforzando ||
           InRange(tool, kTurn, kUpBow);
}

CChunk* ChunkOf(const CLayoutRect* rect)
{
    return rect ? dynamic_cast<CChunk*>(rect->chunk) : nullptr;
}

bool HasTag(const CChunk* chunk, const char (&tag)[5])
{
    return chunk && chunk->GetTag() == MakeTag(tag);
}

} // namespace

void CScoreEditor::SetHooks(IScoreEditorHooks* hooks)
{
    s_hooks = hooks;
}

IScoreEditorHooks* CScoreEditor::GetHooks()
{
    return s_hooks;
}

void CScoreEditor::SetDialogs(IScoreEditorDialogs* dialogs)
{
    s_dialogs = dialogs;
}

IScoreEditorDialogs* CScoreEditor::GetDialogs()
{
    return s_dialogs;
}

bool CScoreEditor::RunHook(EEditorHook hook, const CHitPoint& point, int tool, int value, bool left)
{
    if (!s_hooks)
        return false;
    TEditorHookCall call;
    call.hook = hook;
    call.point = point;
    call.hot = GetHotElement();
    call.tool = tool;
    call.value = value;
    call.left = left;
    call.hidden = IsHiddenSymbolsMode();
    return s_hooks->Run(*this, call);
}

// ---------------------------------------------------------------------------------------------------------------
// Presses

bool CScoreEditor::TrackPress(QPoint device, unsigned flags, CHitPoint& point)
{
    // Ctrl picks the element under the pointer, except in the full-page preview.
    const bool pick = (flags & InputFlag::kCtrl) && !IsPreviewMode();
    point = MakeHitPoint(device);
    SetPageFromPoint(point);
    // A lyric goes under the note clicked, whichever staff was current before (the tools may stick to it, or the
    // pointer came from elsewhere): the press itself moves to the staff nearest to it.
    const bool lyric = (m_palettes.GetMode() & EditMode::kInsert) && m_palettes.IsToolActive(ClickTool::kLyric);
    TrackPointer(point, lyric, pick, lyric);
    if (!m_staff)
        return false;
    m_dragState = 0;
    m_preview.Show(false);
    return true;
}

bool CScoreEditor::OnLButtonDown(QPoint device, unsigned flags)
{
    if (m_text) {
        // The in-place text takes the press; a press outside it ends the edit. A syllable's edit ended so goes on
        // to the note clicked, so that one click moves the lyric editor there.
        CInPlaceTextEditor* text = GetInPlaceText();
        if (text && text->HitTest(device, true))
            return true;
        if (m_textKind < kFirstLyric) {
            EndTextEdit(true);
            return true;
        }
        // As a syllable key does: the syllable is committed and its line laid out again, so that the rectangles
        // of the note clicked are there to be found.
        {
            CStepScope scope(Transaction(), kSetLyricStep);
            EndTextEdit(false);
            RelayoutCurrentLine();
        }
        if (m_text)
            return true;
    }
    const bool pick = (flags & InputFlag::kCtrl) && !IsPreviewMode();
    CHitPoint point;
    if (!TrackPress(device, flags, point))
        return true;
    const std::uint32_t mode = m_palettes.GetMode();
    if (m_palettes.IsToolActive(ClickTool::kLyric) && !(mode & EditMode::kInsert) && !pick && m_view)
        m_view->ShowStatusMessage(kLyricNeedsInsert);
    const bool handOrZoom = (mode & (EditMode::kHand | EditMode::kZoom)) != 0;
    if (m_velocityEditing && !handOrZoom) {
        RunHook(EEditorHook::kVelocityDrag, point);
        return true;
    }
    if (m_tempoEditing && !handOrZoom) {
        RunHook(EEditorHook::kTempoDrag, point);
        return true;
    }
    if (pick) {
        RunHook(EEditorHook::kPickTool, point);
        return true;
    }
    const std::uint32_t pressStamp = m_score ? m_score->GetChangeCounter() : 0;
    if (mode & EditMode::kInsert)
        InsertAtPoint(point, true);
    if (mode & EditMode::kDeleteByGroup)
        ModifyAtPoint(point);
    if (mode & EditMode::kNudge)
        RunHook(EEditorHook::kNudgeDrag, point);
    if (mode & EditMode::kVoice)
        RunHook(EEditorHook::kSetVoice, point);
    if ((mode & EditMode::kSelect) && !IsPreviewMode())
        RunHook(EEditorHook::kSelectBand, point);
    if (mode & (EditMode::kPaste | EditMode::kPasteReplace))
        RunHook(EEditorHook::kPaste, point, 0, (mode & EditMode::kPasteReplace) ? 1 : 0);
    if (mode & EditMode::kZoom) {
        RunHook(EEditorHook::kZoomBand, point);
    } else {
        ValidateIfStale();
        if (m_part)
            m_part->GetSystemManager()->ClearMarks();
    }
    const bool hidden = (mode & EditMode::kHiddenSymbols) != 0;
    if ((mode & EditMode::kProperties) && hidden && RunHook(EEditorHook::kOpenProperties, point))
        return true;
    // An insertion that repaginated leaves no hot element to toggle.
    if ((mode & EditMode::kInsert) && hidden && m_score && m_score->GetChangeCounter() == pressStamp)
        RunHook(EEditorHook::kToggleVisibility, point);
    if ((mode & EditMode::kProperties) && !hidden)
        RunHook(EEditorHook::kOpenProperties, point);
    return true;
}

void CScoreEditor::OnRButtonDown(QPoint device, unsigned flags)
{
    if (m_text) {
        // A right press inside the text asks for its text style (the edit stays open); outside, it ends the edit.
        CInPlaceTextEditor* text = GetInPlaceText();
        if (!text || !text->IsInside(device)) {
            EndTextEdit(true);
            return;
        }
        ParkTextEditor();
        std::optional<int> style;
        CScore* score = GetScore();
        if (IScoreEditorDialogs* dialogs = GetDialogs(); dialogs && score)
            style = dialogs->AskTextStyle(*score, Transaction(), text->GetLines().style, m_textKind >= kFirstLyric);
        UnparkTextEditor();
        // A text takes the chosen style; a lyric's style is the score's lyric style, which the dialog itself sets.
        if (style && *style >= 0 && GetInPlaceText() == text && m_textKind < kFirstLyric)
            text->SetStyle(*style);
        InvalidateView();
        return;
    }
    CHitPoint point;
    if (!TrackPress(device, flags & ~InputFlag::kCtrl, point) || IsControllerEditing())
        return;
    const std::uint32_t mode = m_palettes.GetMode();
    if (mode & EditMode::kInsert)
        InsertAtPoint(point, false);
    if (mode & EditMode::kZoom)
        RunHook(EEditorHook::kZoomBand, point, 0, 0, false);
    if ((mode & EditMode::kSelect) && !IsPreviewMode())
        RunHook(EEditorHook::kSelectBand, point, 0, 0, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers of the routines

CMeasure* CScoreEditor::MeasureAtX(std::int32_t x, bool clamp, std::int32_t& position)
{
    position = 0;
    if (!m_staff)
        return nullptr;
    std::int32_t offset = 0;
    CMeasure* measure = m_staff->HitTestMeasure(x, offset, clamp);
    if (!measure)
        return nullptr;
    const std::int64_t usable = measure->GetUsableWidth();
    if (usable > 0)
        position = static_cast<std::int32_t>((offset - measure->GetSystemLeftIndent()) * std::int64_t{32768} / usable);
    position = std::clamp(position, 0, 32768);
    return measure;
}

void CScoreEditor::AutoBeam(CMeasure* measure)
{
    if (measure && (m_palettes.GetMode() & EditMode::kAutoBeaming))
        measure->AutoBeam(Transaction());
}

void CScoreEditor::AutoSpace(CMeasure* measure)
{
    if (measure && measure->GetSystem() && (m_palettes.GetMode() & EditMode::kAutoSpacing))
        measure->GetSystem()->Relayout(Transaction());
}

CMeasure* CScoreEditor::ShownMeasureAtX(std::int32_t x, std::int32_t& position)
{
    CMeasure* measure = MeasureAtX(x, true, position);
    if (measure && !measure->IsVisible())
        measure->ShowHideWithUndo(Transaction(), true);
    return measure;
}

void CScoreEditor::ForgetHotElement()
{
    EraseHotMarker();
}

void CScoreEditor::RepaginateCurrentPart()
{
    SyncWithScore();
}

// ---------------------------------------------------------------------------------------------------------------
// The insertion dispatch

void CScoreEditor::InsertAtPoint(const CHitPoint& point, bool left)
{
    using namespace ClickTool;
    if (IsPreviewMode())
        return;
    ValidateIfStale();
    if (!m_staff)
        return;
    const CPaletteSet& palettes = m_palettes;
    const bool hidden = IsHiddenSymbolsMode();
    const int tool = palettes.GetSelectedTool();
    const std::uint32_t toolMode = palettes.GetMode() & EditMode::kExclusive;
    // Once a step changed the score, later steps see no hot element: the repagination may free its rectangle.
    COperationStack* stack = Transaction().GetUndoStack();
    const std::size_t stepsBefore = stack ? stack->GetUndoCount() : 0;
    const std::uint32_t stampBefore = m_score ? m_score->GetChangeCounter() : 0;
    auto unchanged = [&] {
        return !((stack && stack->GetUndoCount() != stepsBefore) ||
                 (m_score && m_score->GetChangeCounter() != stampBefore));
    };
    auto hot = [&]() -> CLayoutRect* { return unchanged() ? GetHotElement() : nullptr; };
    auto accepting = [&](int withTool) -> CChunk* {
        CLayoutRect* rect = hot();
        return rect && ChunkOf(rect) && rect->AcceptsTool(toolMode, withTool, 0) ? ChunkOf(rect) : nullptr;
    };
    m_painter.SelectStaff(m_staff);
    const std::int32_t step = StaffStepAt(m_staff, point.zoomedY);
    const std::int32_t rawStep = step & kStepMask;
    const int dots = palettes.IsToolActive(kDoubleDot) ? 2 : palettes.IsToolActive(kDot) ? 1 : 0;
    bool bandStarted = false;

    // 1: barlines.
    if (const int barline = palettes.FindSelectedTool(kFirstBarline, kLastBarline)) {
        int kind = 1;
        for (int id = kFirstBarline; id <= kLastBarline; ++id)
            if (palettes.IsToolActive(id)) {
                kind = id - kFirstBarline + 1;
                break;
            }
        (void)barline;
        RunHook(hot() ? EEditorHook::kChangeBarline : EEditorHook::kInsertBarline, point, tool, kind, left);
        ValidateIfStale();
    }
    // 2: alternative endings.
    if (palettes.IsToolActive(kAltRepeatStart)) {
        if (auto* barline = dynamic_cast<CBarlineChunk*>(ChunkOf(hot())); barline && InsertAltRepeatStart(barline))
            m_palettes.SelectTool(kAltRepeatEnd);
    } else if (palettes.IsToolActive(kAltRepeatEnd)) {
        if (auto* barline = dynamic_cast<CBarlineChunk*>(ChunkOf(hot()))) {
            InsertAltRepeatEnd(barline);
            m_palettes.SelectTool(kAltRepeatStart);
        }
    }
    // 3: notes.
    if (const int noteTool = palettes.FindSelectedTool(kFirstNote, kLastNote)) {
        if (rawStep >= kLowestNoteStep && rawStep <= kHighestNoteStep) {
            const int code = noteTool - 16399;
            CChunk* chunk = accepting(noteTool);
            if (auto* event = HasTag(chunk, "vert") ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr) {
                InsertNoteInEvent(event, code, step, dots, !left, hidden);
                if (m_part)
                    m_part->GetSystemManager()->ClearMarks();
            } else if (auto* stem = HasTag(chunk, "stem") ? dynamic_cast<CStemChunk*>(chunk) : nullptr) {
                AddNoteToStem(stem, code, step, dots, !left, hidden);
                if (m_part)
                    m_part->GetSystemManager()->ClearMarks();
            } else {
                InsertNoteAt(point.x, code, step, dots, !left, palettes.IsToolActive(kGraceNote), hidden);
            }
        }
    }
    // 4: rests.
    if (const int restTool = palettes.FindSelectedTool(kFirstRest, kLastRest)) {
        const int code = restTool - 16421;
        CChunk* chunk = accepting(restTool);
        if (auto* event = HasTag(chunk, "vert") ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr)
            InsertRestInEvent(event, code, step, dots, hidden);
        else if (auto* rest = HasTag(chunk, "rest") ? dynamic_cast<CRestChunk*>(chunk) : nullptr)
            ChangeRest(rest, code, dots, hidden);
        else
            InsertRestAt(point.x, code, step, dots, hidden);
    }
    // 5: another head on a stem.
    if (palettes.IsToolActive(kCluster))
        if (auto* stem = dynamic_cast<CStemChunk*>(accepting(kCluster)))
            AddNotehead(stem, m_painter.PositionToStaffStep(point.zoomedY, true, CScorePainter::kStepOwn));
    // 6: articulations.
    if (IsArticulationTool(tool))
        if (CLayoutRect* rect = hot(); rect && rect->AcceptsTool(toolMode, tool, 0))
            if (auto* stem = dynamic_cast<CStemChunk*>(ChunkOf(rect)))
                SetArticulation(stem, tool,
                                rect->IsBelowMiddle(m_painter.YToStaffPosition(point.zoomedY, true, 0x8000000)));
    // 7: two-note tremolos.
    if (InRange(tool, kFirstTwoNoteTremolo, kLastTwoNoteTremolo))
        if (auto* stem = dynamic_cast<CStemChunk*>(accepting(tool)))
            InsertTremolo(stem, tool - 16563);
    // 8: fermatas.
    if (palettes.IsToolActive(kFermata))
        if (CLayoutRect* rect = hot(); rect && rect->AcceptsTool(toolMode, kFermata, 0))
            if (auto* chunk = dynamic_cast<CDurationChunk*>(ChunkOf(rect)))
                SetFermata(chunk, rect->IsBelowMiddle(m_painter.YToStaffPosition(point.zoomedY, true, 0x8000000)));
    // 9: dots on an existing note or rest.
    if (!palettes.FindSelectedTool(kFirstRest, kLastRest) && !palettes.FindSelectedTool(kFirstNote, kLastNote)) {
        if (palettes.IsToolActive(kDot))
            if (auto* chunk = dynamic_cast<CDurationChunk*>(accepting(kDot)))
                ChangeDots(chunk, 1);
        if (palettes.IsToolActive(kDoubleDot))
            if (auto* chunk = dynamic_cast<CDurationChunk*>(accepting(kDoubleDot)))
                ChangeDots(chunk, 2);
    }
    // 10: accidentals of a note; 11: of a trill.
    if (const int accidental = palettes.FindSelectedTool(kSharp, kNatural)) {
        if (auto* note = dynamic_cast<CNoteChunk*>(accepting(accidental)); note && HasTag(note, "note")) {
            int value = kAccidentalValues[accidental - kSharp];
            if (palettes.IsToolActive(kParenthesis))
                value |= kParenthesisBit;
            SetAccidental(note, value);
        }
    }
    if (palettes.IsToolActive(kSharp) || palettes.IsToolActive(kFlat) || palettes.IsToolActive(kNatural)) {
        if (auto* trill = dynamic_cast<CTrillChunk*>(accepting(tool)); trill && HasTag(trill, "tri~")) {
            const int value = palettes.IsToolActive(kSharp) ? 0x80 : palettes.IsToolActive(kFlat) ? 0x20 : 0x08;
            trill->SetAccidentalWithUndo(Transaction(), static_cast<std::uint8_t>(value));
        }
    }
    // 12: expressions.
    if (palettes.IsToolActive(kExpression))
        RunHook(EEditorHook::kEditExpression, point, tool, step, left);
    // 13: text blocks; 14: lyrics. These end the dispatch.
    if (palettes.IsToolActive(kText) && left && !m_staff->IsHidden()) {
        CLayoutRect* block = hot();
        if (block && dynamic_cast<CTextChunk*>(block->chunk)) {
            BeginTextEdit(point, block);
            return;
        }
        StartTextAtPoint(point, kNewText);
    }
    if (palettes.IsToolActive(kLyric)) {
        if (CLayoutRect* event = unchanged() ? FindLyricEvent(point) : nullptr) {
            BeginLyricEdit(event, kFirstLyric);
            return;
        }
        if (m_view)
            m_view->ShowStatusMessage(kLyricNeedsNote);
    }
    // 15: dynamics, tempo words, pedal marks, breath and rehearsal marks.
    if (IsSimpleSymbolTool(tool)) {
        InsertSimpleSymbol(tool, point.x, m_painter.YToStaffPosition(point.zoomedY, false, 0x8000000), hidden, hot());
        ForgetHotElement();
    }
    // 16: metronome marks.
    if (palettes.IsToolActive(kMetronomeMark))
        InsertTempoMark(point.x, hidden);
    // 17, 18: clefs.
    if (palettes.FindSelectedTool(kFirstClef, kLastClef))
        RunHook(EEditorHook::kInsertClef, point, tool, 0, left);
    if (palettes.IsToolActive(kPercussionClef))
        RunHook(EEditorHook::kSetPercussionStaff, point, tool, 0, left);
    // 19: spanning marks are drawn over a band of notes, started by a left press.
    const bool pedalLine = tool == kPedalLine && !hot();
    if (left && (IsSpanningMarkTool(tool) || pedalLine || tool == kPedalChange)) {
        bandStarted = true;
        RunHook(EEditorHook::kSpanningMark, point, tool, 0, left);
    }
    // 20: a pedal change on a pedal line.
    if (palettes.IsToolActive(kPedalLine) && hot())
        RunHook(EEditorHook::kInsertPedalMark, point, tool, 0, left);
    // 21 to 23: ties and glissandi.
    if (palettes.IsToolActive(kTie) && accepting(kTie))
        RunHook(EEditorHook::kTieNote, point, tool, 0, left);
    if (palettes.IsToolActive(kMultipleTie) && accepting(kMultipleTie))
        RunHook(EEditorHook::kTieChord, point, tool, 0, left);
    if (palettes.IsToolActive(kGlissando) && accepting(kGlissando))
        RunHook(EEditorHook::kGlissando, point, tool, 0, left);
    // 24 to 26: signatures.
    if (palettes.FindSelectedTool(kFirstTimeSignature, kLastTimeSignature) || palettes.IsToolActive(kCustomTimeSignature))
        RunHook(EEditorHook::kInsertTimeSignature, point, tool, 0, left);
    if (palettes.FindSelectedTool(kFirstKeySignature, kLastKeySignature))
        RunHook(EEditorHook::kInsertKeySignature, point, tool, 0, left);
    // 27: jumps on a barline.
    if (IsJumpTool(tool))
        if (auto* barline = dynamic_cast<CBarlineChunk*>(accepting(tool)))
            InsertJumpSymbol(barline, tool, hidden);
    // 28, 29: measure-wide signs, only on the staff's own lines.
    const bool onStaff = (step & CScorePainter::kStepOwn) && rawStep >= kBottomLine && rawStep <= kTopLine;
    if (palettes.IsToolActive(kRepeatLastMeasure) && onStaff)
        InsertRepeatLastMeasure(point.x);
    if (palettes.IsToolActive(kMultiMeasureRest) && onStaff)
        InsertMultiMeasureRest(point.x, palettes.CustomValues().measureCount);
    // 30: without a tool, hidden symbols shown: the element under the pointer is shown or hidden.
    if (tool == 0 && hidden && hot())
        RunHook(EEditorHook::kToggleVisibility, point, tool, 0, left);
    // 31: the part is laid out again, unless a band is being drawn.
    if (!bandStarted)
        RepaginateCurrentPart();
}
