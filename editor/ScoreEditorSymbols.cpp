// The insertion routines of marks and symbols: articulations, fermatas, two-note tremolos, the simple symbols of a
// measure (dynamics, tempo words, pedal, rehearsal and breath marks), metronome marks, jumps, alternative endings,
// repeat-last-measure signs and multiple-measure rests. Each is one undo step; a tool that does not apply, Cancel
// in a dialog or a missing measure records nothing.

#include "editor/ScoreEditor.h"

#include "core/TypeTags.h"
#include "editor/ClickTools.h"
#include "editor/StepScope.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/BarlineOperations.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {

// These numbers are handed to CStepScope and identify the undo step a routine opens; the simple
// symbols carry theirs in the table below instead.
constexpr std::int32_t kChangeArticulationStep = 44041;
constexpr std::int32_t kInsertFermataStep = 44162;
constexpr std::int32_t kInsertTremoloStep = 44192;
constexpr std::int32_t kInsertTempoMarkStep = 44096;
constexpr std::int32_t kInsertJumpStep = 44083;
constexpr std::int32_t kInsertAltRepeatStep = 44122;
constexpr std::int32_t kRepeatLastStep = 44086;
constexpr std::int32_t kMultiRestStep = 44088;
// The property of a two-note tremolo that holds its kind.
constexpr int kTremoloKindProperty = 2;

// What a simple-symbol tool inserts: the chunk's tag, its value and the step's name.
struct TSimpleSymbol {
    // The lookup key, compared by FindSimpleSymbol with the tool the caller passes.
    int tool;
    // Must have four characters, because TagOf reads indexes 0 to 3 without looking at the length.
    const char* tag;
    // Has a meaning only together with the tag: value 1 occurs under "temp", "pedl" and "fing"
    // alike.
    std::int32_t value;
    // Rows may share a step: the ten "fing" rows use 44039, while the other rows have a number of
    // their own.
    std::int32_t step;
};

// The order of the rows is free, but a tool must occur once, since the search stops at the first
// match. Tool 16539, for example, gives tag "fing", value 3 and step 44039; another symbol of this
// sort takes a row here and no new code in InsertSimpleSymbol.
constexpr TSimpleSymbol kSimpleSymbols[] = {
    {16554, "dyns", 13, 44017}, {16508, "dyns", 3, 44018},  {16509, "dyns", 4, 44019},
    {16510, "dyns", 5, 44020},  {16511, "dyns", 6, 44021},  {16558, "dyns", 15, 44022},
    {16512, "dyns", 7, 44023},  {16513, "dyns", 8, 44024},  {16514, "dyns", 9, 44025},
    {16515, "dyns", 10, 44026}, {16555, "dyns", 14, 44027}, {16518, "temp", 1, 44028},
    {16519, "temp", 2, 44029},  {16520, "temp", 3, 44030},  {16521, "temp", 4, 44031},
    {16522, "temp", 5, 44032},  {16523, "temp", 6, 44033},  {16524, "temp", 7, 44034},
    {16525, "temp", 8, 44035},  {16562, "temp", 9, 44185},  {16532, "pedl", 1, 44036},
    {16533, "pedl", 0, 44037},  {16536, "fing", 0, 44039},  {16537, "fing", 1, 44039},
    {16538, "fing", 2, 44039},  {16539, "fing", 3, 44039},  {16540, "fing", 4, 44039},
    {16541, "fing", 5, 44039},  {16542, "fing", 6, 44039},  {16543, "fing", 7, 44039},
    {16544, "fing", 8, 44039},  {16545, "fing", 9, 44039},  {16551, "brth", 0, 44038},
};

// The result points into the constant table, so the caller does not free it and may keep it. Null
// means that the tool is not a simple symbol.
const TSimpleSymbol* FindSimpleSymbol(int tool)
{
    for (const TSimpleSymbol& symbol : kSimpleSymbols)
        if (symbol.tool == tool)
            return &symbol;
    return nullptr;
}

// Packs the first character into the highest byte: "dyns" is 0x64, 0x79, 0x6E, 0x73 and becomes
// 0x64796E73.
std::uint32_t TagOf(const char* text)
{
    // The step through unsigned char keeps a character above 0x7F from being sign-extended, which
    // would set bits in the bytes above its own.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The articulation code of a tool, 0 for a tool that sets none.
int ArticulationCode(int tool)
{
    using namespace ClickTool;
    switch (tool) {
    case kStaccato: return 1;
    case kTenuto: return 2;
    case kAccent: return 3;
    case kSoftAccent: return 4;
    case kDownBow: return 9;
    case kUpBow: return 10;
    case kSforzando: return 11;
    case kSforzato: return 12;
    case kTurn: return 13;
    case kMordent: return 14;
    case kInvertedMordent: return 15;
    // The tremolo tools are consecutive numbers laid on the codes from 5 up: kFirstTremolo gives
    // 5, the tool after it 6. Codes 5 to 8 are the gap between kSoftAccent and kDownBow, so a run
    // of more than four tools would collide with code 9.
    default: return tool >= kFirstTremolo && tool <= kLastTremolo ? tool - kFirstTremolo + 5 : 0;
    }
}

// The jump type of a jump tool, 0 for another tool. Type 10 is not made by any tool.
int JumpType(int tool)
{
    // The types do not follow the order of the tool numbers (16464 gives 2, 16463 gives 3), so a
    // subtraction cannot replace this list.
    switch (tool) {
    case 16462: return 1;
    case 16464: return 2;
    case 16463: return 3;
    case 16465: return 4;
    case 16466: return 5;
    case 16467: return 6;
    case 16470: return 7;
    case 16471: return 8;
    case 16472: return 9;
    case ClickTool::kDaCapo: return 11;
    case ClickTool::kDalSegno: return 12;
    default: return 0;
    }
}

// Every selected stem of the part.
std::vector<CStemChunk*> SelectedStems(const CPart* part)
{
    // Filled staff by staff, then measure by measure, then by voice slot. The pointers are
    // borrowed from the score, and a null part or one without a system manager gives an empty
    // list.
    std::vector<CStemChunk*> stems;
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    if (!manager)
        return stems;
    for (int s = 0; s < manager->GetStaffCount(); ++s) {
        const CStaff* staff = manager->GetStaff(s);
        for (int m = 0; staff && m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasure(m);
            // The conditional yields a temporary vector that lives as long as the loop; a null
            // measure becomes an empty one and gives no rounds.
            for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
                const auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                // For a chunk that is not a vertical event the pointer is null and this loop does
                // not start. An empty slot, or one holding another kind of chunk, fails the cast
                // to a stem.
                for (int v = 0; event && v < CVerticalEventChunk::kVoiceSlots; ++v)
                    if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(v)); stem && stem->IsSelected())
                        stems.push_back(stem);
            }
        }
    }
    return stems;
}


} // namespace

// Changes the clicked stem alone or, if it is selected, the selected stems of its part, in one
// step. The side is passed on negated: below true reaches the operation as false.
void CScoreEditor::SetArticulation(CStemChunk* stem, int tool, bool below)
{
    const int code = ArticulationCode(tool);
    if (!stem || code == 0)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kChangeArticulationStep);
    if (stem->IsSelected()) {
        // The list is complete before the first change, so altering stems cannot disturb the
        // search. The clicked stem is selected and is found by that search too, which is why this
        // branch returns instead of changing it again.
        for (CStemChunk* each : SelectedStems(stem->GetMeasure() ? stem->GetMeasure()->GetPart() : nullptr))
            each->ChangeArticulationWithUndo(transaction, code, !below);
        return;
    }
    stem->ChangeArticulationWithUndo(transaction, code, !below);
}

// The side is kept as a sign, 1 above and -1 below. The routine sets a side and does not toggle:
// from 1, a call with below true gives -1, and repeating it adds no operation.
void CScoreEditor::SetFermata(CDurationChunk* chunk, bool below)
{
    if (!chunk)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertFermataStep);
    const int value = below ? -1 : 1;
    if (chunk->GetFermata() != value)
        chunk->SetFermataWithUndo(transaction, value);
}

void CScoreEditor::InsertTremolo(CStemChunk* stem, int kind)
{
    if (!stem)
        return;
    COperationTransaction& transaction = Transaction();
    // A stem that already has a tremolo only gets the new kind; no partner is sought, and beams
    // and spacing stay as they are.
    if (CLongTremoloChunkData* tremolo = stem->GetTremolo()) {
        CStepScope scope(transaction, kInsertTremoloStep);
        if (tremolo->GetProperty(kTremoloKindProperty) != kind)
            tremolo->SetPropertyWithUndo(transaction, kTremoloKindProperty, kind);
        return;
    }
    // The partner is settled before the step is opened, so a stem without a candidate leaves the
    // beams untouched.
    CStemChunk* next = stem->GetTremoloPartnerCandidate();
    if (!next)
        return;
    CStepScope scope(transaction, kInsertTremoloStep);
    // Both stems leave their beams before the tremolo joins them. They may share one beam, which
    // is then asked twice, once for each stem.
    for (CStemChunk* each : {stem, next})
        if (CBeamChunkData* beam = each->GetBeam())
            beam->DeassociateWithUndo(transaction, each);
    // Has to wait until both stems are out of their beams, as only then is it known which spanning
    // chunks are unused. It runs in the same step, so undoing restores it together with the stems'
    // beams.
    if (CMeasure* measure = stem->GetMeasure(); measure && measure->GetStaff())
        measure->GetStaff()->DeleteUnusedSpanningWithUndo(transaction);
    CLongTremoloChunkData* tremolo = CreateTremoloWithUndo(transaction, stem, next);
    if (!tremolo)
        return;
    tremolo->SetPropertyWithUndo(transaction, kTremoloKindProperty, kind);
    // The events are refreshed before AutoSpace, so that the spacing starts from their state with
    // the tremolo in place.
    if (CMeasure* measure = stem->GetMeasure()) {
        measure->RefreshVerticalEvents(transaction, false, false);
        AutoSpace(measure);
    }
}

// The arguments x and position count only when no simple symbol was clicked; otherwise the old
// symbol supplies measure, position and height.
void CScoreEditor::InsertSimpleSymbol(int tool, std::int32_t x, std::int32_t position, bool hidden, CLayoutRect* hot)
{
    const TSimpleSymbol* symbol = FindSimpleSymbol(tool);
    if (!symbol)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, symbol->step);
    CMeasure* measure = nullptr;
    std::int32_t at = 0;
    std::int32_t word = position;
    auto* old = hot ? dynamic_cast<CMeasureSimplePosChunk*>(hot->chunk) : nullptr;
    if (old && old->IsSimpleMeasureChunk() && old->GetMeasure()) {
        // The new symbol takes the place and height of the one clicked, which goes.
        measure = old->GetMeasure();
        // Read before the deletion, while the old symbol is still in its measure. If it stands at
        // position 96, the new one goes to 96, whatever position x would have given.
        at = old->GetPosition();
        word = static_cast<std::int32_t>(old->GetWord());
        if (!old->DeleteWithUndo(transaction))
            return;
    } else {
        // ShownMeasureAtX returns the measure and fills in the position within it.
        measure = ShownMeasureAtX(x, at);
        if (!measure)
            return;
    }
    // The chunk is created inside the operation, so its id is drawn beforehand and serves to find
    // it again in the measure.
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(measure, TagOf(symbol->tag), symbol->value, id, at)))
        return;
    auto* chunk = dynamic_cast<CMeasureSimplePosChunk*>(measure->FindChunkById(id));
    if (!chunk)
        return;
    if (hidden)
        chunk->HideWithUndo(transaction, true);
    chunk->SetPitchWithUndo(transaction, static_cast<std::uint32_t>(word));
}

void CScoreEditor::InsertTempoMark(std::int32_t x, bool hidden)
{
    IScoreEditorDialogs* dialogs = GetDialogs();
    if (!dialogs)
        return;
    // Asked before the step is opened, so Cancel leaves the transaction alone.
    const std::optional<TTempoMarkValues> values = dialogs->AskTempoMark();
    if (!values)
        return;
    CStepScope scope(Transaction(), kInsertTempoMarkStep);
    std::int32_t at = 0;
    if (CMeasure* measure = ShownMeasureAtX(x, at))
        AddTempoMark(measure, at, *values, values->visible, hidden);
}

// Opens no step of its own: the caller must hold a CStepScope and pass a measure that is not null.
// Returns null if the mark could not be inserted or found again.
CTempoMarkChunk* CScoreEditor::AddTempoMark(CMeasure* measure, std::int32_t at, const TTempoMarkValues& values,
                                            bool visible, bool hidden)
{
    COperationTransaction& transaction = Transaction();
    if (!measure->IsVisible())
        measure->ShowHideWithUndo(transaction, true);
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, MakeTag("temk"), at, id, 0)))
        return nullptr;
    auto* mark = dynamic_cast<CTempoMarkChunk*>(measure->FindChunkById(id));
    if (!mark)
        return nullptr;
    // The flag visible is part of the mark's data, whereas hidden, further down, hides the chunk
    // itself; the two are independent.
    transaction.Add(
        std::make_unique<COpTempoMarkData>(mark, values.beatValue, values.dots, values.beatsPerMinute, visible));
    // Over high notes and their beams the mark goes up, clear of them.
    const std::uint32_t word = TempoMarkWordAboveMusic(*measure);
    if (word != mark->GetWord())
        mark->SetPitchWithUndo(transaction, word);
    if (hidden)
        mark->HideWithUndo(transaction, true);
    return mark;
}

void CScoreEditor::InsertJumpSymbol(CBarlineChunk* barline, int tool, bool hidden)
{
    const int type = JumpType(tool);
    if (!barline || type == 0)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertJumpStep);
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpJumpSymbolIns>(barline, id, type)))
        return;
    // A failed lookup leaves the jump inserted and shown.
    if (hidden)
        if (auto* jump = dynamic_cast<CJumpChunk*>(barline->FindChildById(id)))
            transaction.Add(std::make_unique<COpHideJumpSymbol>(jump, true));
}

// Returns true only when a number was set, so the caller can tell Cancel from success. The dialog
// is given the barline's present ending number.
bool CScoreEditor::InsertAltRepeatStart(CBarlineChunk* barline)
{
    IScoreEditorDialogs* dialogs = GetDialogs();
    if (!barline || !dialogs)
        return false;
    const std::optional<int> number = dialogs->AskAltEndingNumber(barline->GetEndingNumber());
    if (!number)
        return false;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertAltRepeatStep);
    barline->SetAltRepeatNumberWithUndo(transaction, *number);
    return true;
}

// Uses the same step number as the start of an ending, but asks for nothing.
void CScoreEditor::InsertAltRepeatEnd(CBarlineChunk* barline)
{
    if (!barline)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertAltRepeatStep);
    barline->SetAltRepeatEndWithUndo(transaction, true);
}

void CScoreEditor::InsertRepeatLastMeasure(std::int32_t x)
{
    std::int32_t at = 0;
    CMeasure* measure = MeasureAtX(x, false, at);
    // The first column of a part has no measure to repeat.
    if (!measure || !measure->GetSystem() || measure->GetSystem()->GetIndex() == 0 || measure->IsRepeatLast())
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kRepeatLastStep);
    // Cleared first, so that the sign does not share the measure with its old contents; one step
    // covers both.
    measure->ClearWithUndo(transaction, false);
    measure->SetRepeatLastWithUndo(transaction, true);
}

void CScoreEditor::InsertMultiMeasureRest(std::int32_t x, int count)
{
    std::int32_t at = 0;
    CMeasure* measure = MeasureAtX(x, false, at);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    // A system that already counts this many measures is left alone: with count 4, a system of 1
    // is changed and one of 4 is not.
    if (!system || system->GetMeasureCount() == count)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kMultiRestStep);
    system->SetMultiMeasureRestWithUndo(transaction, count);
}
