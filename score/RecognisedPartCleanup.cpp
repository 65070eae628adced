// The finishing pass over a part that recognition built: the grid tidies what recognition produced (signature
// columns folded away, endings numbered, chains relinked), and the staves get default templates, names, pan and
// connections by the number of main staves.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "notation/BarlineChunk.h"
#include "notation/MidiChunkKinds.h"
#include "notation/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kChangeControllerStep = 44147;
constexpr std::int32_t kPanController = 10;
constexpr std::int32_t kPanLeft = 14 * 128;
constexpr std::int32_t kPanRight = 114 * 128;
constexpr std::uint32_t kGroupBits = 0x770;
constexpr std::uint32_t kUpperGrand = 0x300;
constexpr std::uint32_t kLowerGrand = 0x500;
constexpr std::uint32_t kOssiaInBrace = 0x100;
const std::uint32_t kVertTag = MakeTag("vert");
const std::uint32_t kClefTag = MakeTag("clef");
const std::uint32_t kKeyTag = MakeTag("kysg");
const std::uint32_t kTimeTag = MakeTag("tmsg");

// The chunk tags of a column's visible measures, with the key signatures that start there as "kysg".
std::map<std::uint32_t, int> CountTags(const CSystem& system)
{
    std::map<std::uint32_t, int> counts;
    system.CountChunkTags(counts);
    for (int s = 0; s < system.GetSlotCount(); ++s) {
        const CMeasure* measure = system.GetMeasure(s);
        if (measure && measure->IsVisible() && measure->KeySignatureStartsHere())
            ++counts[kKeyTag];
    }
    return counts;
}

int Count(const std::map<std::uint32_t, int>& counts, std::uint32_t tag)
{
    const auto it = counts.find(tag);
    return it == counts.end() ? 0 : it->second;
}

// The usual width of the part's columns: the median.
std::int32_t MedianWidth(const CSystemManager& grid)
{
    std::vector<std::int32_t> widths;
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        widths.push_back(grid.GetSystem(k)->GetWidth());
    if (widths.empty())
        return 0;
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

// A column without events that opens a line of music before a measure of that line: only the line's clefs, key
// and time, cut off from the first measure by a stroke of a sign read as a barline (the line through a cut-time C,
// the stems of a key's flats). Such a column is at most half as wide as the part's usual measure; the first one of
// the part may be wider (its key and time take room) when its time signature was read only after the stroke. A
// measure whose music was all missed (a line of whole rests) takes about the room of a measure and stays one.
bool IsStartSignsColumn(const CSystem& column, const CSystem& next, std::int32_t usualWidth)
{
    const bool opensLine = column.IsFirst() || !column.IsJoinedToPrevious();
    if (!opensLine || !next.IsJoinedToPrevious() || Count(CountTags(next), kVertTag) == 0)
        return false;
    const bool timeAfterStroke = column.IsFirst() && !column.GetTimeSignature() && next.TimeSignatureStartsHere();
    return timeAfterStroke || 2 * column.GetWidth() <= usualWidth;
}

// The begin-barline type that keeps the repeat of a removed left-repeat barline.
std::int32_t WithLeftRepeat(std::int32_t type)
{
    switch (type) {
    case CBarlineChunk::kDouble:
        return CBarlineChunk::kDoubleThenLeftRepeat;
    case CBarlineChunk::kFinal:
        return CBarlineChunk::kFinalThenLeftRepeat;
    case CBarlineChunk::kRightRepeat:
        return CBarlineChunk::kDoubleRepeat;
    default:
        return CBarlineChunk::kLeftRepeat;
    }
}
}  // namespace

void CPart::SetUpAfterRecognition()
{
    if (!m_manager)
        return;
    COperationTransaction transaction(m_score ? m_score->GetDocument() : nullptr, nullptr,
                                      m_score ? &m_score->GetIdCounter() : nullptr);
    transaction.Begin(0);
    m_manager->FinishRecognition(transaction);
    std::vector<CStaff*> main;
    for (int n = 0; CStaff* staff = m_manager->GetNonOssiaStaff(n); ++n)
        main.push_back(staff);
    switch (main.size()) {
    case 1:
        main[0]->SetTemplateWithUndo(transaction, 9);
        break;
    case 2:
        // A grand staff: both staves are the piano's (template 0); the next template is another instrument.
        main[0]->SetTemplateWithUndo(transaction, 0);
        main[1]->SetTemplateWithUndo(transaction, 0);
        m_manager->SetGrandStaffConnections(transaction);
        m_manager->PanStaffPair(transaction, main[1], main[0]);
        break;
    case 3:
        main[0]->SetTemplateWithUndo(transaction, 21);
        main[1]->SetTemplateWithUndo(transaction, 0);
        main[2]->SetTemplateWithUndo(transaction, 0);
        m_manager->PanStaffPair(transaction, main[2], main[1]);
        break;
    default:
        for (std::size_t i = 0; i < main.size(); ++i) {
            const std::string number = std::to_string(i + 1);
            main[i]->SetNamesWithUndo(transaction, "Part " + number, "Prt" + number);
        }
        break;
    }
    m_manager->MergeAdjacentOssiaStaves();
    m_manager->RefreshFirstColumn(transaction);
    transaction.End();
}

void CSystemManager::FinishRecognition(COperationTransaction& transaction)
{
    for (auto& staff : m_staves)
        staff->Refresh();
    for (auto& staff : m_staves)
        staff->BuildSpanningSegments();
    for (auto& system : m_systems) {
        system->TidyRecognisedMeasures(transaction);
        system->UpdateMeasures();
    }
    MergeChangeColumns(transaction);
    KeepPickupLength(transaction);
    // Consecutive endings are numbered 1, 2, 4, ...; a closing barline without a new ending resets the count.
    if (!m_systems.empty()) {
        const CBarlineChunk* first = m_systems.front()->GetBeginBarline();
        std::int32_t v = first ? first->GetEndingNumber() : 0;
        for (auto& system : m_systems) {
            CBarlineChunk* barline = system->GetEndBarline();
            if (!barline)
                continue;
            const std::int32_t m = barline->GetEndingNumber();
            const bool continues = barline->IsEndingClosed();
            if (continues && m != 0) {
                v = v != 0 ? 2 * v : 1;
                barline->SetEndingNumber(v);
            } else if (continues) {
                v = 0;
            } else if (m != 0) {
                barline->SetEndingNumber(1);
                v = 1;
            }
        }
    }
    for (auto& staff : m_staves)
        staff->BuildSpanningSegments();
    for (auto& staff : m_staves)
        staff->RemoveUselessKeySignatures(transaction);
    LinkTimeSignatures();
    RelinkClefs();
    RefreshFirstColumn(transaction);
    for (auto& staff : m_staves) {
        staff->UpdateEventStems(transaction);
        staff->ReevaluateSpanningObjects();
    }
    for (auto& staff : m_staves)
        staff->BuildSpanningSegments();
    RefreshFirstColumn(transaction);
}

void CSystemManager::KeepPickupLength(COperationTransaction& transaction)
{
    if (m_systems.empty())
        return;
    CSystem& first = *m_systems.front();
    const CTimeSignatureChunk* signature = first.GetTimeSignature();
    if (!signature || signature->GetNumerator() < 1 || first.GetMeasureCount() > 1)
        return;
    first.UpdateMeasures();
    const std::int32_t content = first.GetContentDuration();
    // A first measure whose music is shorter than its time signature is a pickup: like one entered by hand, its
    // column plays as written, so that it keeps its own length and the measures after it start where it ends.
    if (content > 0 && content < signature->GetMeasureTicks())
        first.SetParamWithUndo(transaction, CSystem::kTimeLock, 0);
}

void CSystemManager::MergeChangeColumns(COperationTransaction& transaction)
{
    const std::int32_t usualWidth = MedianWidth(*this);
    for (int k = 0; k + 1 < GetSystemCount();) {
        CSystem* system = GetSystem(k);
        const std::map<std::uint32_t, int> counts = CountTags(*system);
        const bool noEvents = Count(counts, kVertTag) == 0;
        CBarlineChunk* begin = system->GetBeginBarline();
        CBarlineChunk* end = system->GetEndBarline();
        if (noEvents && end && IsStartSignsColumn(*system, *GetSystem(k + 1), usualWidth)) {
            // A time signature read after the stroke starts at the line's start.
            CSystem* next = GetSystem(k + 1);
            if (next->TimeSignatureStartsHere() && system->GetTimeSignature() != next->GetTimeSignature()) {
                if (system->GetTimeSignature())
                    system->GetTimeSignature()->RemoveSystem(system);
                next->GetTimeSignature()->AddSystem(system);
            }
            if (end->MergeColumnsWithUndo(transaction, false))
                continue;  // the column now holds the next one's music: looked at again as such
        }
        if (noEvents && Count(counts, kClefTag) > 0) {
            if (end && end->GetKind() == CBarlineChunk::kLeftRepeat && end->MergeColumnsWithUndo(transaction, false) &&
                begin)
                begin->SetParamWithUndo(transaction, CBarlineChunk::kParamKind, WithLeftRepeat(begin->GetKind()));
            ++k;
            continue;
        }
        CSystem* next = GetSystem(k + 1);
        if (k == 0 || !noEvents || !begin || !end || !next) {
            ++k;
            continue;
        }
        const bool hasKey = Count(counts, kKeyTag) > 0;
        const bool hasTime = Count(counts, kTimeTag) > 0;
        if (!hasKey && !hasTime) {
            if (Count(CountTags(*next), kKeyTag) == 0) {
                ++k;
                continue;
            }
            next->SetKeySignatureDisplayWithUndo(transaction);
            system->SetKeySignatureDisplayWithUndo(transaction);
        } else {
            if (hasKey) {
                next->SetKeySignatureDisplayWithUndo(transaction);
                system->SetKeySignatureDisplayWithUndo(transaction);
            }
            if (hasTime) {
                next->SetTimeSignatureDisplayWithUndo(transaction);
                system->SetTimeSignatureDisplayWithUndo(transaction);
            }
        }
        end->SetParamWithUndo(transaction, CBarlineChunk::kParamKind, begin->GetKind());
        // This column goes into the previous one; the column after it takes its place at k.
        if (!begin->MergeColumnsWithUndo(transaction, false))
            ++k;
    }
}

void CSystemManager::PanStaffPair(COperationTransaction& transaction, CStaff* first, CStaff* second)
{
    const std::pair<CStaff*, std::int32_t> pans[] = {{first, kPanLeft}, {second, kPanRight}};
    for (int voice = 0; voice < 4; ++voice) {
        for (const auto& [staff, value] : pans) {
            CMeasure* measure = staff ? staff->GetMeasure(0) : nullptr;
            if (!measure)
                continue;
            transaction.Begin(kChangeControllerStep);
            CreateControlEventWithUndo(transaction, measure, transaction.NewObjectId(), 0, voice, kPanController,
                                       value);
            transaction.End();
        }
    }
}

void CSystemManager::SetGrandStaffConnections(COperationTransaction& transaction)
{
    if (GetNonOssiaStaffCount() != 2)
        return;
    int mainSeen = 0;
    for (auto& staff : m_staves) {
        std::uint32_t flags = staff->GetConnectionFlags() & ~kGroupBits;
        if (staff->IsMainStaff())
            flags |= ++mainSeen == 1 ? kUpperGrand : kLowerGrand;
        else if (mainSeen > 0)
            flags |= kOssiaInBrace;
        staff->SetBracketingWithUndo(transaction, flags);
    }
}

void CSystemManager::MergeAdjacentOssiaStaves()
{
    for (int s = 0; s + 1 < GetStaffCount(); ++s) {
        CStaff* upper = GetStaff(s);
        CStaff* lower = GetStaff(s + 1);
        if (!upper->IsMainStaff() && !lower->IsMainStaff())
            upper->MoveContentTo(*lower);
    }
}

void CSystemManager::RefreshFirstColumn(COperationTransaction& transaction)
{
    const CSystem* first = GetFirstSystem();
    if (!first)
        return;
    for (int s = 0; s < first->GetSlotCount(); ++s) {
        CMeasure* measure = first->GetMeasure(s);
        if (measure && measure->IsShownInLayout())
            measure->RefreshVerticalEvents(transaction, false, false);
    }
}
