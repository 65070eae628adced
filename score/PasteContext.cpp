// The fragment of a copied selection and its paste into a part: preparing the fragment from the copy-selected
// objects of a part (through the part's records, as a saved file holds them), trimming it, and the two pastes,
// at a barline (whole columns) and at a position (the contents merged into the measures from there on).

#include "score/PasteContext.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/SettingsOwners.h"
#include "core/TypeTags.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "notation/ClefChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/VerticalRefreshBatch.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {

CPasteContext::IOptionsDialog* s_dialog = nullptr;

// A column is empty when its measures hold nothing but clefs, meta events and pieces of spanning objects and no
// key signature starts in it.
bool IsEmptyColumn(const CSystem& system)
{
    for (int s = 0; s < system.GetSlotCount(); ++s) {
        const CMeasure* measure = system.GetMeasure(s);
        if (measure && (!measure->AllEventsComplete() || measure->KeySignatureStartsHere()))
            return false;
    }
    return true;
}

bool IsEmptyStaff(const CStaff& staff)
{
    for (int i = 0; i < staff.GetMeasureCount(); ++i) {
        const CMeasure* measure = staff.GetMeasure(i);
        if (measure && (!measure->AllEventsComplete() || measure->KeySignatureStartsHere()))
            return false;
    }
    return true;
}

// The position of the measure's first chunk that is not passive (clef, meta, marker, piece); 0x8000 for none.
std::int32_t FirstContent(const CMeasure& measure)
{
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (!CMeasure::IsPassiveTag(chunk->GetTag()))
            return chunk->GetPosition();
    }
    return CPasteContext::kMeasureWidth;
}

} // namespace

CPasteContext::CPasteContext() = default;

CPasteContext::~CPasteContext()
{
    ReleaseFragment();
}

void CPasteContext::SetOptionsDialog(IOptionsDialog* dialog)
{
    s_dialog = dialog;
}

void CPasteContext::ReleaseFragment()
{
    m_fragment = nullptr;
    m_score.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Preparing a fragment

void CPasteContext::LoadFragment(const CPart& source)
{
    ReleaseFragment();
    auto score = std::make_unique<CScore>();
    // The copy holds the whole grid with only the copy-selected notation objects.
    std::unique_ptr<CPart> copy = source.Clone(*score, 1);
    if (!copy)
        return;
    if (const CScore* from = source.GetScore())
        score->CopyTemplatesAndStyles(*from);
    m_fragment = score->AddPart(std::move(copy));
    m_score = std::move(score);
    m_fragment->RenumberMeasures();
    m_fragment->GetSystemManager()->LinkAllKeySignatures();
}

void CPasteContext::TrimEmptySystems()
{
    CSystemManager& grid = *m_fragment->GetSystemManager();
    std::vector<bool> empty;
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        empty.push_back(IsEmptyColumn(*grid.GetSystem(k)));
    // Clef changes of the leading empty columns move on to the next measure, so the first kept measure starts in
    // the clef the selection began with.
    for (int k = 0; k < grid.GetSystemCount() && empty[static_cast<std::size_t>(k)]; ++k) {
        const CSystem* system = grid.GetSystem(k);
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            CMeasure* measure = system->GetMeasure(s);
            const CClefChunk* clef = measure ? measure->GetEndClef() : nullptr;
            if (!clef || (measure->GetPrevMeasure() && measure->GetPrevMeasure()->GetEndClef() == clef))
                continue;
            CMeasure* next = measure->GetNextMeasure();
            if (next && !next->FindFirstChunkOfType(MakeTag("clef")))
                next->CreateStartClef(*clef, ++m_score->GetIdCounter());
        }
    }
    // The empty columns before the first and after the last column with content go; those between stay.
    const auto first = std::find(empty.begin(), empty.end(), false);
    if (first == empty.end()) {
        ReleaseFragment();
        return;
    }
    const int keepFrom = static_cast<int>(first - empty.begin());
    const int keepTo = static_cast<int>(empty.rend() - std::find(empty.rbegin(), empty.rend(), false)) - 1;
    for (int k = grid.GetSystemCount() - 1; k > keepTo; --k)
        grid.DetachSystem(grid.GetSystem(k), false);
    for (int k = keepFrom - 1; k >= 0; --k)
        grid.DetachSystem(grid.GetSystem(k), false);
}

void CPasteContext::DropEmptyStaves()
{
    CSystemManager& grid = *m_fragment->GetSystemManager();
    for (int s = grid.GetStaffCount() - 1; s >= 0 && grid.GetStaffCount() > 1; --s) {
        if (IsEmptyStaff(*grid.GetStaff(s)))
            grid.RemoveStaff(grid.GetStaff(s));
    }
    if (grid.GetStaffCount() == 1 && IsEmptyStaff(*grid.GetStaff(0)))
        ReleaseFragment();
}

void CPasteContext::KeepOneStaff(int staffIndex)
{
    CSystemManager& grid = *m_fragment->GetSystemManager();
    if (staffIndex < 0 || staffIndex >= grid.GetStaffCount()) {
        ReleaseFragment();
        return;
    }
    for (int s = grid.GetStaffCount() - 1; s >= 0; --s) {
        if (s != staffIndex)
            grid.RemoveStaff(grid.GetStaff(s));
    }
}

void CPasteContext::ReleaseIfEmpty()
{
    const CSystemManager* grid = m_fragment ? m_fragment->GetSystemManager() : nullptr;
    if (!grid || grid->GetSystemCount() < 1 || grid->GetStaffCount() < 1)
        ReleaseFragment();
}

void CPasteContext::PrepareFragment(const CPart& source, bool trimEmptySystems, bool dropEmptyStaves)
{
    LoadFragment(source);
    // Spanning objects reaching out of the copied notes are cut at them before the empty columns around go.
    if (m_fragment) {
        CSystemManager& grid = *m_fragment->GetSystemManager();
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            grid.GetStaff(s)->TrimSpanningEnds();
    }
    if (m_fragment && trimEmptySystems)
        TrimEmptySystems();
    if (m_fragment && dropEmptyStaves)
        DropEmptyStaves();
    ReleaseIfEmpty();
    if (m_fragment)
        m_fragment->RenumberMeasures();
}

void CPasteContext::PrepareStaffFragment(const CPart& source, bool trimEmptySystems, int staffIndex)
{
    LoadFragment(source);
    if (m_fragment && trimEmptySystems)
        TrimEmptySystems();
    if (m_fragment)
        KeepOneStaff(staffIndex);
    ReleaseIfEmpty();
    if (m_fragment)
        m_fragment->RenumberMeasures();
}

// ---------------------------------------------------------------------------------------------------------------
// Barline paste

void CPasteContext::Paste(CSystemManager& target, int index, COperationTransaction& transaction, bool replace)
{
    if (!m_fragment)
        return;
    Clear();
    m_options.includeHidden = 0;
    m_options.carrySystemAttributes = 1;
    if (replace) {
        m_options.insertBars = 0;
        m_options.replaceBars = 1;
    }
    if (m_showOptionsDialog && AppProperties().GetOptionBool(kShowDialogPreference) && s_dialog &&
        !s_dialog->Ask(*this))
        return;
    PasteSystems(target, index, transaction);
}

void CPasteContext::PasteSystems(CSystemManager& target, int index, COperationTransaction& transaction)
{
    CPart* part = target.GetPart();
    CScore* score = part ? part->GetScore() : nullptr;
    if (!part || !score)
        return;
    transaction.Begin(kPasteStep);
    // The fragment's instrument templates join the target's; the paste marks the target templates its staves take.
    const CInstrumentTemplateTable own = score->GetInstrumentTemplates();
    CInstrumentTemplateTable merged = own;
    std::vector<int> map;
    merged.Merge(m_score->GetInstrumentTemplates(), map);
    if (merged.GetCount() != own.GetCount())
        transaction.Add(std::make_unique<COpScoreVoicesChange>(score, merged));

    CSystemPasteOptions options;
    options.beforeBarline = m_options.beforeBarline != 0;
    options.insert = m_options.insertBars != 0;
    options.replace = m_options.replaceBars != 0;
    options.wholeColumns = m_options.wholeSystems != 0;
    options.interactive = m_options.carrySystemAttributes != 0;
    options.measureOptions = m_options.Bytes();
    for (std::size_t i = 0; i < map.size() && i < CSystemPasteOptions::kTemplates; ++i)
        options.templateMap[i] = map[i];
    Clear();
    m_fragment->GetSystemManager()->PasteInto(*part, index, transaction, *this, options);

    // Templates the merge added and no pasted staff took go again. The table is rebuilt from the target's own
    // entries, so the target's table never changes otherwise.
    if (merged.GetCount() != own.GetCount()) {
        CInstrumentTemplateTable compact = own;
        std::vector<std::int32_t> remap(static_cast<std::size_t>(merged.GetCount()));
        for (int i = 0; i < merged.GetCount(); ++i) {
            remap[static_cast<std::size_t>(i)] = i;
            if (i >= own.GetCount() && i < static_cast<int>(CSystemPasteOptions::kTemplates) &&
                options.templateUsed[static_cast<std::size_t>(i)])
                remap[static_cast<std::size_t>(i)] = compact.AddFrom(merged, i);
        }
        target.ApplyTemplateMap(transaction, remap);
        transaction.Add(std::make_unique<COpScoreVoicesChange>(score, compact));
    }
    transaction.End();
}

// ---------------------------------------------------------------------------------------------------------------
// Position paste

void CPasteContext::PasteAt(CMeasure& measure, std::int32_t position, COperationTransaction& transaction, bool replace)
{
    if (!m_fragment)
        return;
    m_options.replaceBars = replace ? 1 : 0;
    m_options.includeHidden = 0;
    m_options.carrySystemAttributes = 0;
    transaction.Begin(kPasteStep);
    Clear();
    const CSystemManager& grid = *m_fragment->GetSystemManager();

    // The fragment's first event: the first column with content gives m; the empty columns before it add whole
    // measures to the shift s.
    std::int32_t s = 0;
    std::int32_t m = kMeasureWidth;
    for (int k = 0; k < grid.GetSystemCount() && m >= kMeasureWidth; ++k) {
        const CSystem* system = grid.GetSystem(k);
        for (int slot = 0; slot < system->GetSlotCount(); ++slot) {
            const CMeasure* each = system->GetMeasure(slot);
            if (each && each->IsVisible())
                m = std::min(m, FirstContent(*each));
        }
        if (m >= kMeasureWidth)
            s += kMeasureWidth;
    }
    // The target measure the fragment's first column lands in.
    CMeasure* start = &measure;
    while (start && s >= kMeasureWidth) {
        s -= kMeasureWidth;
        start = start->GetPrevMeasure();
    }
    if (start) {
        const std::int32_t shift = position - (m >= kMeasureWidth ? 0 : m);
        CStaff* targetStaff = start->GetStaff();
        const int startIndex = targetStaff ? targetStaff->IndexOfMeasure(start) : -1;
        const CSystemManager* targetGrid = targetStaff ? targetStaff->GetSystemManager() : nullptr;
        int targetRow = targetGrid ? targetGrid->IndexOfStaff(targetStaff) : -1;
        for (int f = 0; f < grid.GetStaffCount() && targetGrid && targetRow >= 0 &&
                        targetRow < targetGrid->GetStaffCount();
             ++f, ++targetRow) {
            CStaff* from = grid.GetStaff(f);
            CStaff* into = targetGrid->GetStaff(targetRow);
            CMeasure* first = into ? into->GetMeasure(startIndex) : nullptr;
            if (!from || !first)
                break;
            if (replace)
                ClearCoveredRange(*from, *first, shift, transaction);
            // The shift is negative when the fragment's first event lies right of the point: only what comes
            // before that event (clefs, markers) can then fall before the measure, and it stays at its start.
            CVerticalRefreshBatch refreshes(transaction);
            for (int k = 0; k < from->GetMeasureCount(); ++k) {
                CMeasure* piece = from->GetMeasure(k);
                const std::int64_t offset = static_cast<std::int64_t>(shift) + std::int64_t{k} * kMeasureWidth;
                if (piece && offset < INT_MAX)
                    piece->PasteInto(first, transaction, *this, m_options.Bytes(), static_cast<std::int32_t>(offset));
            }
            refreshes.Flush();  // before the staff's spanning objects are pasted, as each measure's refresh was
            std::map<std::uint32_t, std::uint32_t>& ids = Ids();
            from->PasteInto(into, transaction, ids, startIndex, shift);
        }
    }
    transaction.End();
}

void CPasteContext::ClearCoveredRange(const CStaff& from, CMeasure& first, std::int32_t shift,
                                      COperationTransaction& transaction)
{
    // The first fragment measure with a chunk, and the last chunk of the staff.
    int firstIndex = -1;
    for (int k = 0; k < from.GetMeasureCount() && firstIndex < 0; ++k) {
        if (from.GetMeasure(k) && !from.GetMeasure(k)->GetChunks().empty())
            firstIndex = k;
    }
    if (firstIndex < 0)
        return;
    std::int64_t a = 0;
    for (const CMeasureChunk* chunk : from.GetMeasure(firstIndex)->GetChunks()) {
        if (chunk->GetTag() != MakeTag("clef")) {
            a = chunk->GetPosition();
            break;
        }
    }
    std::int64_t b = a;
    for (int k = from.GetMeasureCount() - 1; k >= firstIndex; --k) {
        const CMeasure* last = from.GetMeasure(k);
        if (last && !last->GetChunks().empty()) {
            b = std::int64_t{k - firstIndex} * kMeasureWidth + last->GetChunks().back()->GetPosition();
            break;
        }
    }
    // Both ends in the coordinates of `first`: the fragment measure's place in the staff and the shift.
    const std::int64_t base = std::int64_t{firstIndex} * kMeasureWidth + shift;
    a += base;
    b += base;
    for (CMeasure* target = &first; target && b >= 0; target = target->GetNextMeasure()) {
        const auto from32 = static_cast<std::int32_t>(std::clamp<std::int64_t>(a, 0, kMeasureWidth));
        const auto to32 = static_cast<std::int32_t>(std::clamp<std::int64_t>(b, 0, kMeasureWidth));
        if (a <= kMeasureWidth)
            target->DeleteRangeWithUndo(transaction, 0, from32, to32, true, false);
        a -= kMeasureWidth;
        b -= kMeasureWidth;
    }
}
