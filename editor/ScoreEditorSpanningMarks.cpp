// The spanning marks drawn over a band of notes in insert mode: at the release of the band the creator of the
// selected tool takes the first and last selected objects of the current staff row, puts a slur, hairpin,
// crescendo or tempo line, tuplet, octave line or trill between them (an arpeggio on the selected chords, a pedal
// line under the band itself), places it above or below the notes by the band's direction and records it in one
// named step.

#include "editor/ScoreEditor.h"

#include <algorithm>
#include <string>

#include "core/TypeTags.h"
#include "editor/ClickTools.h"
#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "editor/StepScope.h"
#include "midi/ScoreToMidi.h"
#include "notation/ArpeggioChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongPedalChunkData.h"
#include "notation/MarkerBoundedCreate.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/ChunkListManager.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/Part.h"
#include "undo/OperationTransaction.h"

namespace {

// Step names.
constexpr std::int32_t kInsertLegatoStep = 44054;
constexpr std::int32_t kInsertRitenutoStep = 44056;
constexpr std::int32_t kInsertAccelerandoStep = 44058;
constexpr std::int32_t kInsertDecelerandoStep = 44060;
constexpr std::int32_t kInsertCrescendoStep = 44062;
constexpr std::int32_t kInsertDecrescendoStep = 44064;
constexpr std::int32_t kInsertOttavaAltoStep = 44072;
constexpr std::int32_t kInsertOttavaBassoStep = 44074;
constexpr std::int32_t kInsertTrillStep = 44076;
constexpr std::int32_t kInsertTupletStep = 44081;
constexpr std::int32_t kInsertArpeggioStep = 44118;

// Heights in 1/256 staff step, the bottom line of the staff at 0x8800000. A mark below the notes never stands
// higher than 6 steps under the bottom line, one above them never lower than 6 steps over the top line of a
// five-line staff, so that it clears the staff itself.
constexpr std::int32_t kHighestBelow = 0x87FFA00;
constexpr std::int32_t kLowestAbove = 0x8800E00;
// The distance from the notes: 5 steps for hairpins (and octave lines below), 3 for the lines with text.
constexpr std::int32_t kWideOffset = 1280;
constexpr std::int32_t kNarrowOffset = 768;

// Hairpin, crescendo-line and octave-line kinds by tool.
constexpr std::int32_t kCrescendoKind = 1;
constexpr std::int32_t kDecrescendoKind = 2;
constexpr std::int32_t kOttavaAltoKind = 5;
constexpr std::int32_t kOttavaBassoKind = 6;
// Tempo-line kinds: ritenuto, accelerando, decelerando.
constexpr std::int32_t kRitenutoKind = 9;
constexpr std::int32_t kAccelerandoKind = 3;
constexpr std::int32_t kDecelerandoKind = 4;
// The tools of the written crescendo and decrescendo lines (the hairpins are the two before them).
constexpr int kCrescendoLineTool = 16506;
constexpr int kDecrescendoLineTool = 16507;

// Where a mark stands: below the lowest note by the offset when the band was dragged upward, else above the
// highest, each held clear of the staff.
std::int32_t MarkHeight(
    bool below, std::int32_t lowest, std::int32_t highest, std::int32_t offsetBelow, std::int32_t offsetAbove)
{
    if (below)
        return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t { lowest } - offsetBelow, kHighestBelow));
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t { highest } + offsetAbove, kLowestAbove));
}

const CVerticalEventChunk* EventOf(const CDurationChunk* chunk)
{
    return chunk->GetOwnerEvent();
}

const CVerticalEventChunk* EventOf(const CVerticalEventChunk* event)
{
    return event;
}

// The first and last objects of one kind that a creator takes from the selection in the current row, with the
// places of the markers (the first event's index - 1 and the last one's + 1) and the height range of the notes.
struct TMarkSpan {
    CMeasure* beginMeasure = nullptr;
    std::int32_t beginIndex = 0;
    CMeasure* endMeasure = nullptr;
    std::int32_t endIndex = 0;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
};

// Collects the objects of the list's kind from the selection; at least `minimum` of them in the selection and
// `minimum` in the staff of the current row are needed. False when the selection does not give them.
template <class TList>
bool CollectSpan(const CSelection* selection, const CPageStaff* row, int minimum, TList& list, TMarkSpan& span)
{
    if (!selection || !row || !row->GetStaff())
        return false;
    const CScoreObjectList objects(selection->GetObjects().begin(), selection->GetObjects().end());
    if (list.Collect(objects) < minimum || list.KeepStaff(row->GetStaff()) < minimum || list.IsEmpty())
        return false;
    list.Sort();
    const CVerticalEventChunk* first = EventOf(list.GetFirst());
    const CVerticalEventChunk* last = EventOf(list.GetLast());
    if (!first || !last || !first->GetMeasure() || !last->GetMeasure())
        return false;
    span.beginMeasure = first->GetMeasure();
    span.beginIndex = first->GetPosition() - 1;
    span.endMeasure = last->GetMeasure();
    span.endIndex = last->GetPosition() + 1;
    span.lowest = list.GetLowestPosition();
    span.highest = list.GetHighestPosition();
    return true;
}

// The numbers and text of a tuplet tool; false for a tool that makes no tuplet (or custom numbers below 1).
bool TupletOfTool(
    int tool, const PaletteCustomValues& custom, std::int32_t& actual, std::int32_t& normal, std::string& text)
{
    struct TFixed {
        int tool;
        std::int32_t actual;
        std::int32_t normal;
    };
    static constexpr TFixed kFixed[] = { { 16498, 2, 3 }, { 16499, 3, 2 }, { 16500, 4, 3 }, { 16501, 5, 4 },
        { 16502, 6, 4 }, { ClickTool::kSeptuplet, 7, 4 } };
    for (const TFixed& fixed : kFixed) {
        if (fixed.tool == tool) {
            actual = fixed.actual;
            normal = fixed.normal;
            text = std::to_string(fixed.actual);
            return true;
        }
    }
    if (tool != PaletteTool::kCustomRhythmicGroup)
        return false;
    // A tuplet of no notes, or in the time of none, has no duration to scale: nothing is made of it.
    if (custom.groupDivisions < 1 || custom.groupValue < 1)
        return false;
    actual = custom.groupDivisions;
    normal = custom.groupValue;
    text = std::to_string(actual) + ":" + std::to_string(normal);
    return true;
}

} // namespace

CLongChunkData* CScoreEditor::CreateSpanningObject(std::uint32_t tag, CMeasure* beginMeasure, std::int32_t beginIndex,
    CMeasure* endMeasure, std::int32_t endIndex, std::int32_t kind)
{
    return CreateMarkerBoundedData(Transaction(), tag, beginMeasure, beginIndex, endMeasure, endIndex, kind);
}

bool CScoreEditor::InsertMarksOverSelection(bool hidden)
{
    using namespace ClickTool;
    ValidateIfStale();
    if (m_band)
        m_band->UpdateUpward();
    const CPaletteSet& palettes = m_palettes;
    bool made = false;
    if (palettes.IsToolSelected(kLegato))
        made |= InsertSlurOverSelection(hidden);
    if (palettes.IsToolSelected(kArpeggio))
        made |= InsertArpeggioOverSelection();
    if (const int tool = palettes.FindSelectedTool(kFirstHairpin, kFirstHairpin + 1))
        made |= InsertHairpinOverSelection(tool, hidden);
    if (const int tool = palettes.FindSelectedTool(kCrescendoLineTool, kDecrescendoLineTool))
        made |= InsertCrescendoLineOverSelection(tool, hidden);
    for (const int tool : { kRitenuto, kAccelerando, kDecel }) {
        if (palettes.IsToolSelected(tool))
            made |= InsertTempoLineOverSelection(tool, hidden);
    }
    if (const int tool = palettes.FindSelectedTool(kFirstTuplet, kLastTuplet))
        made |= InsertTupletOverSelection(tool, hidden);
    if (palettes.IsToolSelected(kSeptuplet))
        made |= InsertTupletOverSelection(kSeptuplet, hidden);
    if (const int tool = palettes.FindSelectedTool(kFirstOttava, kLastOttava))
        made |= InsertOctaveLineOverSelection(tool, hidden);
    if (palettes.IsToolSelected(kTrill))
        made |= InsertTrillOverSelection(hidden);
    for (const int tool : { kPedalLine, kPedalChange }) {
        if (palettes.IsToolSelected(tool))
            made |= InsertPedalLineOverBand(tool, hidden);
    }
    if (made)
        UpdateDocumentViews();
    return made;
}

namespace {

// What every marker-bounded creator does after the object is made, inside its step: the selection's common voice,
// hidden in hidden-symbols mode.
void FinishMark(COperationTransaction& transaction, CLongChunkData& data, const CSelection* selection, bool hidden)
{
    data.SetVoiceWithUndo(transaction, selection ? selection->GetCommonValue() : -2);
    if (hidden)
        data.Hide(transaction, true);
}

bool IsBandUpward(const CSelectionRect* band)
{
    return band && band->IsUpward();
}

} // namespace

bool CScoreEditor::InsertSlurOverSelection(bool hidden)
{
    CStemListManager stems;
    TMarkSpan span;
    if (!CollectSpan(m_selection.get(), m_staff, 2, stems, span))
        return false;
    {
        CStepScope step(Transaction(), kInsertLegatoStep);
        auto* slur = dynamic_cast<CSlurChunkData*>(CreateSpanningObject(
            MakeTag("slu-"), span.beginMeasure, span.beginIndex, span.endMeasure, span.endIndex, 0));
        if (!slur)
            return false;
        FinishMark(Transaction(), *slur, m_selection.get(), hidden);
        // An upward band puts the slur under the notes.
        slur->SetDirection(Transaction(), IsBandUpward(m_band.get()));
    }
    RepaginateCurrentPart();
    return true;
}

namespace {

// The common frame of the lines placed by a height: the objects of the list in the current row, the object in its
// step with the common voice, hidden as asked, at the height of the band's side; the staff's pieces and MIDI
// track then follow. Answers whether the line was made.
template <class TList>
bool InsertLineOverSelection(CScoreEditor& editor, int minimum, std::uint32_t tag, std::int32_t kind,
    std::int32_t stepName, bool below, std::int32_t offsetBelow, std::int32_t offsetAbove, bool hidden)
{
    TList list;
    TMarkSpan span;
    if (!CollectSpan(editor.GetSelection(), editor.GetCurrentStaff(), minimum, list, span))
        return false;
    CStaff* staff = nullptr;
    {
        COperationTransaction& transaction = editor.Transaction();
        CStepScope step(transaction, stepName);
        CLongChunkData* data = editor.CreateSpanningObject(
            tag, span.beginMeasure, span.beginIndex, span.endMeasure, span.endIndex, kind);
        if (!data)
            return false;
        FinishMark(transaction, *data, editor.GetSelection(), hidden);
        data->SetBasePitchWithUndo(transaction, MarkHeight(below, span.lowest, span.highest, offsetBelow, offsetAbove));
        staff = data->GetStaff();
    }
    if (staff)
        RefreshStaffMidiTrack(*staff);
    editor.RepaginateCurrentPart();
    return true;
}

} // namespace

bool CScoreEditor::InsertHairpinOverSelection(int tool, bool hidden)
{
    const bool crescendo = tool == ClickTool::kFirstHairpin;
    return InsertLineOverSelection<CStemListManager>(*this, 2, MakeTag("dyn-"),
        crescendo ? kCrescendoKind : kDecrescendoKind, crescendo ? kInsertCrescendoStep : kInsertDecrescendoStep,
        IsBandUpward(m_band.get()), kWideOffset, kWideOffset, hidden);
}

bool CScoreEditor::InsertCrescendoLineOverSelection(int tool, bool hidden)
{
    const bool crescendo = tool == kCrescendoLineTool;
    return InsertLineOverSelection<CStemListManager>(*this, 2, MakeTag("cre-"),
        crescendo ? kCrescendoKind : kDecrescendoKind, crescendo ? kInsertCrescendoStep : kInsertDecrescendoStep,
        IsBandUpward(m_band.get()), kNarrowOffset, kNarrowOffset, hidden);
}

bool CScoreEditor::InsertTempoLineOverSelection(int tool, bool hidden)
{
    std::int32_t kind = kRitenutoKind;
    std::int32_t stepName = kInsertRitenutoStep;
    if (tool == ClickTool::kAccelerando) {
        kind = kAccelerandoKind;
        stepName = kInsertAccelerandoStep;
    } else if (tool == ClickTool::kDecel) {
        kind = kDecelerandoKind;
        stepName = kInsertDecelerandoStep;
    } else if (tool != ClickTool::kRitenuto) {
        return false;
    }
    return InsertLineOverSelection<CVeListManager>(
        *this, 1, MakeTag("acc-"), kind, stepName, IsBandUpward(m_band.get()), kNarrowOffset, kNarrowOffset, hidden);
}

bool CScoreEditor::InsertOctaveLineOverSelection(int tool, bool hidden)
{
    const bool alto = tool == ClickTool::kFirstOttava;
    return InsertLineOverSelection<CStemListManager>(*this, 1, MakeTag("al8-"),
        alto ? kOttavaAltoKind : kOttavaBassoKind, alto ? kInsertOttavaAltoStep : kInsertOttavaBassoStep,
        IsBandUpward(m_band.get()), kWideOffset, kNarrowOffset, hidden);
}

bool CScoreEditor::InsertTrillOverSelection(bool hidden)
{
    // A trill stands above its notes whatever the band's direction.
    return InsertLineOverSelection<CStemListManager>(
        *this, 1, MakeTag("tri-"), 0, kInsertTrillStep, false, kNarrowOffset, kNarrowOffset, hidden);
}

bool CScoreEditor::InsertTupletOverSelection(int tool, bool hidden)
{
    std::int32_t actual = 0;
    std::int32_t normal = 0;
    std::string text;
    if (!TupletOfTool(tool, m_palettes.CustomValues(), actual, normal, text))
        return false;
    CDurationChunkListManager durations;
    TMarkSpan span;
    // A tuplet groups notes of one measure.
    if (!CollectSpan(m_selection.get(), m_staff, 1, durations, span) || span.beginMeasure != span.endMeasure)
        return false;
    CMeasure* measure = span.beginMeasure;
    {
        COperationTransaction& transaction = Transaction();
        CStepScope step(transaction, kInsertTupletStep);
        auto* tuplet = dynamic_cast<CTupletChunkData*>(
            CreateSpanningObject(MakeTag("tup-"), measure, span.beginIndex, measure, span.endIndex, 0));
        if (!tuplet)
            return false;
        FinishMark(transaction, *tuplet, m_selection.get(), hidden);
        const std::int32_t height
            = MarkHeight(IsBandUpward(m_band.get()), span.lowest, span.highest, kNarrowOffset, kNarrowOffset);
        tuplet->SetParamWithUndo(transaction, 0, height);
        tuplet->SetParamWithUndo(transaction, 1, height);
        tuplet->SetDataWithUndo(transaction, actual, normal, text);
        AutoBeam(measure);
        AutoSpace(measure);
    }
    RepaginateCurrentPart();
    return true;
}

bool CScoreEditor::InsertArpeggioOverSelection()
{
    if (!m_selection || !m_part)
        return false;
    const CScoreObjectList objects(m_selection->GetObjects().begin(), m_selection->GetObjects().end());
    const CSystemManager& grid = *m_part->GetSystemManager();
    // The selected heads of one staff of the part (none when the staff has none).
    auto headsOf = [&objects](const CStaff* staff, CNoteChunkListManager& heads) {
        return heads.Collect(objects) > 0 && heads.KeepStaff(staff) > 0;
    };
    int first = 0;
    for (; first < grid.GetStaffCount(); ++first) {
        CNoteChunkListManager heads;
        if (headsOf(grid.GetStaff(first), heads))
            break;
    }
    if (first >= grid.GetStaffCount())
        return false;
    const std::uint8_t direction = IsBandUpward(m_band.get()) ? 0 : CArpeggioChunk::kDownwards;
    bool made = false;
    {
        COperationTransaction& transaction = Transaction();
        CStepScope step(transaction, kInsertArpeggioStep);
        CArpeggioChunk* previous = nullptr;
        for (int s = first; s < grid.GetStaffCount(); ++s) {
            CNoteChunkListManager heads;
            if (!headsOf(grid.GetStaff(s), heads))
                break;
            heads.Sort();
            CStemChunk* stem = heads.GetFirst()->GetStem();
            CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
            if (!event || event->GetArpeggio())
                break;
            // The chords of the staves below join only when they stand with the chord above.
            if (previous && !event->LinesUpWith(*previous->GetEvent()))
                break;
            heads.KeepEvent(event);
            std::int32_t lowest = 0;
            std::int32_t highest = 0;
            heads.GetPositionRange(lowest, highest);
            CArpeggioChunk* arpeggio = CreateArpeggioWithUndo(transaction, event, direction);
            if (!arpeggio)
                break;
            arpeggio->SetRangeWithUndo(transaction, highest, lowest);
            if (previous)
                previous->ConnectWithUndo(transaction, arpeggio);
            previous = arpeggio;
            made = true;
        }
    }
    if (made)
        RepaginateCurrentPart();
    return made;
}

bool CScoreEditor::InsertPedalLineOverBand(int tool, bool hidden)
{
    if (!m_band || !m_staff)
        return false;
    // The row's measures are found from its place on the canvas as the painter has it now.
    if (m_system)
        m_system->UpdateStaffGeometry(m_painter);
    const HitPoint anchor = m_band->GetAnchor();
    const HitPoint current = m_band->GetCurrent();
    std::int32_t startPosition = 0;
    std::int32_t endPosition = 0;
    CMeasure* start = MeasureAtX(anchor.pageX, false, startPosition);
    CMeasure* end = MeasureAtX(current.pageX, false, endPosition);
    if (!start || !end)
        return false;
    m_painter.SelectStaff(m_staff);
    const std::int32_t first = m_painter.YToStaffPosition(anchor.deviceY, false, 0x8000000);
    const std::int32_t second = m_painter.YToStaffPosition(current.deviceY, false, 0x8000000);
    const std::int32_t kind
        = tool == ClickTool::kPedalChange ? CLongPedalChunkData::kPlain : CLongPedalChunkData::kNotched;
    CStaff* staff = nullptr;
    {
        COperationTransaction& transaction = Transaction();
        CStepScope step(transaction, CLongPedalChunkData::kInsertStep);
        CLongPedalChunkData* line = CreatePedalLineWithUndo(transaction, kind, start, startPosition, end, endPosition);
        if (!line)
            return false;
        if (hidden)
            line->Hide(transaction, true);
        line->SetBasePitchWithUndo(transaction, std::min(first, second));
        line->SetMainValueWithUndo(transaction, std::max(first, second) - std::min(first, second));
        staff = line->GetStaff();
    }
    if (staff)
        RefreshStaffMidiTrack(*staff);
    RepaginateCurrentPart();
    return true;
}
