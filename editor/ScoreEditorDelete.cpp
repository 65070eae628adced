// Delete by group: a press removes from the element under the pointer what the selected tool stands for (an
// accidental, a dot, an articulation, the note, the chord, the barline, the symbol), each removal one undo step.
// The post-steps of a removal use the measure taken before it, never the objects it deleted.

#include "editor/ScoreEditor.h"

#include "core/TypeTags.h"
#include "editor/ClickTools.h"
#include "editor/PaletteSet.h"
#include "editor/StepScope.h"
#include "notation/BarlineChunk.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TrillChunk.h"
#include "notation/VerticalEventChunk.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/System.h"
#include "undo/StemOperations.h"

namespace {

// Each press is turned into at most one removal from the element under the pointer, chosen by an
// ordered chain of tests in ModifyAtPoint; the repeat-last and multi-measure-rest tools then act
// separately, by the pointer's x. Order matters, because the first matching case wins and the
// broad whole-symbol case stands last. The helpers share the editor's transaction and leave early
// when their target is missing. Those that respace or rebeam read the measure before deleting,
// since the stem, note or tremolo that led to it may be gone afterwards.
constexpr std::int32_t kDeleteNoteStep = 44011;
constexpr std::int32_t kDeleteRestStep = 44015;
constexpr std::int32_t kDeleteNoteheadStep = 44008;
constexpr std::int32_t kDeleteArticulationStep = 44042;
constexpr std::int32_t kDeleteFermataStep = 44161;
constexpr std::int32_t kDeleteTremoloStep = 44193;
// Shared by RemoveAltRepeat and RemoveAltRepeatEnd, so taking off an ending's number and taking
// off only its closing flag are recorded under the same step name.
constexpr std::int32_t kRemoveAltRepeatStep = 44123;
constexpr std::int32_t kDeleteRepeatLastStep = 44087;
constexpr std::int32_t kDeleteMultiRestStep = 44089;
constexpr std::int32_t kDeleteBarlineStep = 44049;
constexpr std::int32_t kTrillPropertiesStep = 44107;
// The question before a barline at the end of a line goes.
constexpr unsigned kEndOfLineBarlineMessage = 54055;
// Rectangle flags: the rectangle is a part of a stem (its marks above or below); the barline ends or starts a line.
constexpr std::uint32_t kStemPartRect = 0x600;
// Two bits tested together: either of them set is enough for DeleteBarline to ask its question.
constexpr std::uint32_t kLineEdgeRect = 0xC;

// Both ends belong to the range, so first and last may be passed as the tool constants themselves.
bool InRange(int tool, int first, int last)
{
    return tool >= first && tool <= last;
}

// The slot of the articulation record that a tool's articulation takes, -1 for another tool.
int ArticulationSlot(int tool)
{
    using namespace ClickTool;
    // Tools that share a slot also share their removal: the down-bow and up-bow tools both clear
    // slot 8, whichever bow is stored there, because DeleteArticulation zeroes the slot without
    // comparing its value. The tremolos from kFirstTremolo to kLastTremolo share slot 7 in the
    // same way.
    switch (tool) {
    case kStaccato: return 0;
    case kAccent: return 1;
    case kSoftAccent: return 2;
    case kTurn: return 3;
    case kTenuto: return 4;
    case kMordent: return 5;
    case kInvertedMordent: return 6;
    case kDownBow:
    case kUpBow: return 8;
    default: return InRange(tool, kFirstTremolo, kLastTremolo) ? 7 : -1;
    }
}

// The tools whose symbol a press in delete mode removes whole.
bool DeletesWholeSymbol(int tool)
{
    using namespace ClickTool;
    // Tool 0 is accepted too, but by the time ModifyAtPoint gets here its earlier cases have taken
    // stems, rests, "guch" and "brln" chunks. A tool with a narrower meaning must keep its own
    // case ahead of this test, or the whole chunk would go.
    return InRange(tool, 16508, 16515) || tool == 16554 || tool == 16555 || tool == 16558 ||
           InRange(tool, 16518, 16528) || tool == kDecel || tool == 16562 || InRange(tool, 16532, 16535) ||
           tool == kBreath || InRange(tool, 16536, 16545) || tool == kLegato || InRange(tool, kFirstHairpin, kLastHairpin) ||
           InRange(tool, kFirstOttava, kLastOttava) || InRange(tool, 16462, 16467) || InRange(tool, 16470, 16472) ||
           tool == kDaCapo || tool == kDalSegno || InRange(tool, kFirstTimeSignature, kCustomTimeSignature) ||
           InRange(tool, kFirstClef, kLastClef) || InRange(tool, kFirstTuplet, kLastTuplet) || tool == kSeptuplet ||
           tool == kTrill || tool == kArpeggio || tool == kText || tool == 0;
}

CChunk* ChunkOf(const CLayoutRect* rect)
{
    // The cast yields null when the rectangle stands for something other than a CChunk, so callers
    // have a single null test for no rectangle, no chunk and a foreign chunk.
    return rect ? dynamic_cast<CChunk*>(rect->chunk) : nullptr;
}

// The array reference of five characters lets the compiler accept only four-letter tags with their
// terminator; a shorter or longer literal does not compile.
bool HasTag(const CChunk* chunk, const char (&tag)[5])
{
    return chunk && chunk->GetTag() == MakeTag(tag);
}

// No measure of the column holds a vertical event, and a time signature or a key signature starts in it.
bool HoldsOnlySignatures(const CSystem& column)
{
    // The time signature is asked of the column once, while key signatures are asked of each
    // measure below; either kind is enough.
    bool signature = column.TimeSignatureStartsHere();
    for (int s = 0; s < column.GetSlotCount(); ++s) {
        const CMeasure* measure = column.GetMeasure(s);
        if (!measure)
            continue;
        // A single vertical event in any slot settles the answer, whatever signatures were found
        // before it. The loop therefore cannot stop early on a signature: with a key change in
        // slot 0 and a note in slot 2 the result must be false.
        if (measure->HasChunkWithTag(MakeTag("vert")))
            return false;
        signature = signature || measure->KeySignatureStartsHere();
    }
    // A column with neither events nor signatures gives false, so an empty column is merged the
    // ordinary way.
    return signature;
}

} // namespace

void CScoreEditor::ModifyAtPoint(const CHitPoint& point)
{
    using namespace ClickTool;
    // The layout is brought up to date before the hot element is read, so the tests below work on
    // current rectangles.
    ValidateIfStale();
    if (IsPreviewMode())
        return;
    const CPaletteSet& palettes = m_palettes;
    const int tool = palettes.GetSelectedTool();
    const std::uint32_t toolMode = palettes.GetMode() & EditMode::kExclusive;
    CLayoutRect* rect = GetHotElement();
    CChunk* chunk = ChunkOf(rect);
    // The rectangle itself has a say in whether the tool applies to it. A refusal skips the whole
    // chain, but not the two tools handled by x after it.
    if (chunk && rect->AcceptsTool(toolMode, tool, 0)) {
        // These look for any selected tool in a range instead of comparing the one in tool, since
        // a note tool and an accidental can be selected together. The chain below relies on
        // telling that combination apart.
        const bool noteTool = palettes.FindSelectedTool(kFirstNote, kLastNote) != 0;
        const bool restTool = palettes.FindSelectedTool(kFirstRest, kLastRest) != 0;
        const bool accidental = palettes.FindSelectedTool(kSharp, kNatural) != 0;
        auto* stem = HasTag(chunk, "stem") ? dynamic_cast<CStemChunk*>(chunk) : nullptr;
        auto* note = HasTag(chunk, "note") ? dynamic_cast<CNoteChunk*>(chunk) : nullptr;
        auto* rest = HasTag(chunk, "rest") ? dynamic_cast<CRestChunk*>(chunk) : nullptr;
        // A note tool on a head takes its chord.
        if (note && noteTool)
            stem = note->GetStem();
        // With a note tool selected as well, the accidental does not count: the press falls
        // through to the stem case and the whole chord goes.
        if (accidental && note && !noteTool) {
            SetAccidental(note, 0);
        } else if (accidental && HasTag(chunk, "tri~")) {
            CStepScope scope(Transaction(), kTrillPropertiesStep);
            static_cast<CTrillChunk*>(chunk)->SetAccidentalWithUndo(Transaction(), 0);
        } else if (stem && (noteTool || tool == 0)) {
            // Only tool 0 on a marks rectangle passes that rectangle on. A note tool pressed on
            // the same spot still takes the whole chord, and rests follow the same rule below.
            if ((rect->flags & kStemPartRect) && tool == 0)
                stem->DeleteWithUndo(Transaction(), rect);
            else
                DeleteNote(stem);
            // The hot element belongs to the chunk just deleted, so it must be dropped before
            // anything uses it again. The articulation, fermata and dot cases keep it, because
            // their chunk stays in the score.
            ForgetHotElement();
        } else if (rest && (restTool || tool == 0)) {
            if ((rect->flags & kStemPartRect) && tool == 0)
                rest->DeleteWithUndo(Transaction(), rect);
            else
                DeleteRest(rest);
            ForgetHotElement();
        } else if (palettes.IsToolActive(kCluster) && note) {
            DeleteNotehead(note);
            ForgetHotElement();
        } else if (ArticulationSlot(tool) >= 0 && tool != kSforzato && tool != kSforzando && stem) {
            // Here stem is set only if the pressed chunk is itself a stem: a head supplies its
            // stem only with a note tool selected, and the stem case above has already taken that.
            DeleteArticulation(stem, tool);
        } else if (InRange(tool, kFirstTwoNoteTremolo, kLastTwoNoteTremolo) && stem) {
            DeleteTremolo(stem);
        } else if (palettes.IsToolActive(kFermata) && dynamic_cast<CDurationChunk*>(chunk)) {
            DeleteFermata(static_cast<CDurationChunk*>(chunk));
        } else if (palettes.IsToolActive(kDot) && dynamic_cast<CDurationChunk*>(chunk)) {
            ChangeDots(static_cast<CDurationChunk*>(chunk), -1);
        } else if (palettes.IsToolActive(kDoubleDot) && dynamic_cast<CDurationChunk*>(chunk)) {
            ChangeDots(static_cast<CDurationChunk*>(chunk), -2);
        } else if (HasTag(chunk, "guch")) {
            DeleteChunk(chunk);
            ForgetHotElement();
        } else if ((palettes.FindSelectedTool(kFirstBarline, kLastBarline) || tool == 0) && HasTag(chunk, "brln")) {
            // The tag keeps this case to "brln" chunks, while the ending cases below accept
            // whatever casts to CBarlineChunk.
            DeleteBarline(rect);
            ForgetHotElement();
            ValidateIfStale();
        } else if (palettes.IsToolActive(kAltRepeatStart) && dynamic_cast<CBarlineChunk*>(chunk)) {
            RemoveAltRepeat(static_cast<CBarlineChunk*>(chunk));
            // The barline survives and loses only its ending, so the mark is cleared instead of
            // forgetting the element.
            rect->ClearMarked();
        } else if (palettes.IsToolActive(kAltRepeatEnd) && dynamic_cast<CBarlineChunk*>(chunk)) {
            RemoveAltRepeatEnd(static_cast<CBarlineChunk*>(chunk));
            rect->ClearMarked();
        } else if (palettes.IsToolActive(kTie) && note) {
            RunHook(EEditorHook::kDeleteTie, point, tool);
        } else if (palettes.IsToolActive(kGlissando) && note) {
            RunHook(EEditorHook::kDeleteGlissando, point, tool);
        } else if (palettes.IsToolActive(kMultipleTie) && stem) {
            RunHook(EEditorHook::kDeleteMultipleTie, point, tool);
        } else if (DeletesWholeSymbol(tool)) {
            DeleteChunk(chunk);
            ForgetHotElement();
            RepaginateCurrentPart();
        }
    }
    // These two stand outside the chain because they need no hot element: the measure is found
    // from the pointer's x, so a press on an empty part of the row works too.
    if (palettes.IsToolActive(kRepeatLastMeasure))
        DeleteRepeatLastMeasure(point.x);
    if (palettes.IsToolActive(kMultiMeasureRest))
        DeleteMultiMeasureRest(point.x);
    // Runs after each press that got past the preview check, whether or not something was removed.
    RepaginateCurrentPart();
}

void CScoreEditor::DeleteNote(CStemChunk* stem)
{
    DeleteVoice(stem, kDeleteNoteStep);
}

void CScoreEditor::DeleteRest(CRestChunk* rest)
{
    DeleteVoice(rest, kDeleteRestStep);
}

// The common path of notes and rests: delete the voice, drop its vertical event if that became
// empty, then refresh, beam and space the measure. A null chunk does nothing, which is why
// DeleteNote and DeleteRest need no test of their own.
void CScoreEditor::DeleteVoice(CDurationChunk* chunk, std::int32_t stepName)
{
    if (!chunk)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, stepName);
    // Taken before the deletion: the post-steps never touch the deleted objects.
    CVerticalEventChunk* event = chunk->GetOwnerEvent();
    CMeasure* measure = chunk->GetMeasure();
    chunk->DeleteWithUndo(transaction, nullptr);
    // Other voices at the same place keep the event alive: with two voices the first deletion
    // leaves it, and the second takes it along.
    if (event && !event->HasVoices())
        event->DeleteWithUndo(transaction);
    // The vertical events are refreshed before beaming and spacing, so that both work on what is
    // left in the measure.
    if (measure)
        measure->RefreshVerticalEvents(transaction, false, false);
    AutoBeam(measure);
    AutoSpace(measure);
}

void CScoreEditor::DeleteNotehead(CNoteChunk* note)
{
    // A head without a stem is left alone, as both the count of heads and the measure come from
    // the stem.
    CStemChunk* stem = note ? note->GetStem() : nullptr;
    if (!stem)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteNoteheadStep);
    // Must be read before the branch, because the single-head case deletes the stem it comes from.
    // A chord of three heads loses one and keeps its stem; a chord of one goes through DeleteNote,
    // whose step opens inside this one.
    CMeasure* measure = stem->GetMeasure();
    // The last head of a chord takes its stem along.
    if (stem->GetNoteCount() <= 1)
        DeleteNote(stem);
    else
        note->DeleteWithUndo(transaction, nullptr);
    AutoSpace(measure);
}

void CScoreEditor::DeleteArticulation(CStemChunk* stem, int tool)
{
    const int slot = ArticulationSlot(tool);
    if (!stem || slot < 0)
        return;
    // A copy of the record is edited, not the stem's own. The operation receives the full record,
    // so the other slots keep their values.
    CStemArticulations record = stem->GetArticulations();
    // An empty slot returns before a step is opened, so a press that would change nothing adds
    // none.
    if (record.bytes[static_cast<std::size_t>(slot)] == 0)
        return;
    record.bytes[static_cast<std::size_t>(slot)] = 0;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteArticulationStep);
    transaction.Add(std::make_unique<COpStemArticulationChg>(stem, record));
}

void CScoreEditor::DeleteFermata(CDurationChunk* chunk)
{
    if (!chunk || chunk->GetFermata() == 0)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteFermataStep);
    chunk->SetFermataWithUndo(transaction, 0);
}

void CScoreEditor::DeleteTremolo(CStemChunk* stem)
{
    CLongTremoloChunkData* tremolo = stem ? stem->GetTremolo() : nullptr;
    if (!tremolo)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteTremoloStep);
    // Read ahead of the deletion, in line with the other removals that respace afterwards.
    CMeasure* measure = stem->GetMeasure();
    tremolo->DeleteWithUndo(transaction);
    AutoSpace(measure);
}

void CScoreEditor::RemoveAltRepeat(CBarlineChunk* barline)
{
    // Number 0 means that no ending starts at this barline.
    if (!barline || barline->GetEndingNumber() == 0)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kRemoveAltRepeatStep);
    // The barline that closes this ending loses its closing flag with it.
    CBarlineChunk* end = barline->FindEndingEnd();
    // The number goes only after the closing barline has been looked up, while the ending was
    // still in place to search from.
    barline->SetAltRepeatNumberWithUndo(transaction, 0);
    // An ending can lack a closing barline, or have one without the flag; then only the number
    // changes.
    if (end && end->IsEndingClosed())
        end->SetAltRepeatEndWithUndo(transaction, false);
}

// Only the closing flag goes: the number on the barline that starts the ending stays, in contrast
// to RemoveAltRepeat.
void CScoreEditor::RemoveAltRepeatEnd(CBarlineChunk* barline)
{
    if (!barline || !barline->IsEndingClosed())
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kRemoveAltRepeatStep);
    barline->SetAltRepeatEndWithUndo(transaction, false);
}

void CScoreEditor::DeleteRepeatLastMeasure(std::int32_t x)
{
    std::int32_t at = 0;
    CMeasure* measure = MeasureAtX(x, false, at);
    if (!measure || !measure->IsRepeatLast())
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteRepeatLastStep);
    measure->SetRepeatLastWithUndo(transaction, false);
}

void CScoreEditor::DeleteMultiMeasureRest(std::int32_t x)
{
    std::int32_t at = 0;
    CMeasure* measure = MeasureAtX(x, false, at);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    // A count of 1 is an ordinary measure, so only a column that stands for two or more is
    // changed.
    if (!system || system->GetMeasureCount() <= 1)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteMultiRestStep);
    system->SetMultiMeasureRestWithUndo(transaction, 0);
}

bool CScoreEditor::DeleteBarline(CLayoutRect* rect)
{
    ValidateIfStale();
    auto* barline = rect ? dynamic_cast<CBarlineChunk*>(rect->chunk) : nullptr;
    if (!barline)
        return false;
    // The question comes before the step is opened, so a cancelled deletion leaves the transaction
    // untouched.
    if (rect->flags & kLineEdgeRect) {
        platform::MessageRequest request;
        request.text = platform::LoadString(kEndOfLineBarlineMessage);
        request.buttons = platform::Buttons::OkCancel;
        request.icon = platform::Icon::Information;
        if (platform::CurrentUi().ShowMessage(request) != platform::Answer::Ok)
            return false;
    }
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kDeleteBarlineStep);
    // Recorded inside the step but ahead of the merge, while the two columns are still separate.
    if (m_system)
        m_system->RecordResize(transaction);
    CSystem* before = barline->GetLeftColumn();
    CSystem* after = barline->GetRightColumn();
    // Kept now because the merge takes over the right column's content, after which that column
    // can no longer be asked for its width.
    const std::int32_t afterWidth = after ? after->GetWidth() : 0;
    // A column at the end of a line that holds nothing but signature changes becomes the next line's first
    // column: the merge keeps its signatures and takes that column's content at its places, and the merged
    // column keeps the width the next line's first column had.
    const bool onlySignatures =
        (rect->flags & CBarlineChunk::kRectRowEnd) && before && after && HoldsOnlySignatures(*before);
    if (!barline->MergeColumnsWithUndo(transaction, onlySignatures))
        return true;
    // With a left column 60 wide holding only a key change and a right one 240 wide, the merged
    // column is set to 240 and not left at the narrow width of the signatures.
    if (onlySignatures)
        before->ResizeWithUndo(transaction, afterWidth);
    return true;
}

void CScoreEditor::DeleteChunk(CChunk* chunk)
{
    if (chunk)
        chunk->DeleteWithUndo(Transaction());
}
