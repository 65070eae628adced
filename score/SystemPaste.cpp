// A column of a clipboard part pasted into a part, and a column that recognition placed wrongly moved into its
// neighbour.

#include <algorithm>

#include "midi/ScoreColumnRelink.h"
#include "notation/BarlineChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/PasteAssociations.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kWidth = CMeasureChunk::kMeasureWidth;

// The k-th staff of the grid with the template index, or null.
CStaff* FindStaffOfTemplate(const CSystemManager& grid, std::int32_t templateIndex, int k)
{
    // The short-circuit lets k fall only on staves that match. With template indices 2, 5, 5 and k
    // = 1, the first 5 lowers k to 0 and the second is returned.
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CStaff* staff = grid.GetStaff(s);
        if (staff->GetTemplateIndex() == templateIndex && k-- == 0)
            return staff;
    }
    return nullptr;
}

// Whether a time signature is in force in the column or in one before it.
bool HasTimeInForce(const CSystem* column)
{
    for (; column; column = column->GetPrevious()) {
        if (column->GetTimeSignature())
            return true;
    }
    return false;
}
}  // namespace

// Answers the column that received the paste, or null when none could be made. `index` moves on
// only once there is a column, so a caller can pass the same variable for a run of columns.
CSystem* CSystem::PasteInto(CSystemManager& target, int& index, COperationTransaction& transaction,
                            CPasteAssociationsMap& map, CSystemPasteOptions& options)
{
    // 1. The target column.
    CSystem* column = nullptr;
    // An insertion makes a new column each time, while an overwrite reuses the column at `index`
    // and adds one only where the grid has none. Only a new column takes this column's width; a
    // reused one keeps its own.
    if (options.insert) {
        column = target.InsertSystemWithUndo(transaction, index, options.beforeBarline);
        if (column)
            column->ResizeWithUndo(transaction, m_width);
    } else {
        column = target.GetSystem(index);
        if (!column) {
            column = target.InsertSystemWithUndo(transaction, index, true);
            if (column)
                column->ResizeWithUndo(transaction, m_width);
        }
    }
    if (!column)
        return nullptr;
    ++index;

    // 2. Every measure (only the visible ones unless whole columns are pasted) into the staff of its template, as
    // the template map gives it in the target.
    options.templateCount.fill(0);
    // The counts restart for each column, so the k-th pasted measure of a template looks for the
    // k-th target staff of that template. Two measures mapped to template 3 get k = 0 and k = 1;
    // if the target has one such staff, the second measure brings in a new one. Skipped measures
    // are not counted. `templateUsed` is not cleared here and so gathers over the columns.
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        if (!measure || !measure->GetStaff() || (!options.wholeColumns && !measure->IsVisible()))
            continue;
        const CStaff* source = measure->GetStaff();
        const std::int32_t templateIndex = options.MapTemplate(source->GetTemplateIndex());
        // The mapped index subscripts both tables, so it is checked first. One outside the range
        // is not counted and keeps k = 0.
        const bool inTable =
            templateIndex >= 0 && templateIndex < static_cast<std::int32_t>(CSystemPasteOptions::kTemplates);
        int k = 0;
        if (inTable) {
            k = options.templateCount[static_cast<std::size_t>(templateIndex)]++;
            options.templateUsed[static_cast<std::size_t>(templateIndex)] = 1;
        }
        CStaff* staff = FindStaffOfTemplate(target, templateIndex, k);
        if (!staff) {
            staff = target.InsertStaffOp(transaction, source->GetOssiaKind(), target.GetStaffCount());
            if (!staff)
                continue;
            // The search goes by template index, so without this the next pasted column would not
            // find the new staff.
            staff->SetTemplateWithUndo(transaction, templateIndex);
            staff->SetNamesWithUndo(transaction, source->CopyName(), source->CopyAbbreviation());
            staff->SetBracketingWithUndo(transaction, source->GetConnectionFlags());
        }
        // The column's own index is needed here, because `index` has already moved past it.
        CMeasure* into = staff->GetMeasure(column->GetIndex());
        if (!into)
            continue;
        // The clearing must precede the paste, or it would take the new content too. Cells that
        // receive no measure keep what they hold.
        if (options.replace)
            into->DeleteRangeWithUndo(transaction, 0, 0, kWidth, true, false);
        measure->PasteInto(into, transaction, map, options.measureOptions, 0);
    }

    // 3. The time signature and the column parameters.
    if (options.wholeColumns || (options.insert && options.interactive)) {
        if (TimeSignatureStartsHere()) {
            m_timeSignature->PasteCopy(column, transaction, map.Ids());
        } else if (!HasTimeInForce(column)) {
            // With no signature in force up to here, the first one that starts later is brought
            // forward. If a column is pasted before a first column that starts 3/4, the 3/4 is
            // copied to the new column and then deleted from the old one. The copy comes first
            // because it reads the signature being deleted, and signatures after that one stay.
            for (CSystem* later = column->GetNext(); later; later = later->GetNext()) {
                if (!later->TimeSignatureStartsHere())
                    continue;
                CTimeSignatureChunk* found = later->GetTimeSignature();
                found->PasteCopy(column, transaction, map.Ids());
                found->DeleteWithUndo(transaction);
                break;
            }
        }
        column->SetParamWithUndo(transaction, kLineMargin, GetParam(kLineMargin));
        column->SetParamWithUndo(transaction, kNameOffset, GetParam(kNameOffset));
        // Whole columns bring their own indents. Otherwise they come from a neighbour in the
        // target, the next column before the previous one; a column without neighbours keeps what
        // it has.
        const CSystem* from = this;
        if (!options.wholeColumns) {
            from = column->GetNext() ? column->GetNext() : column->GetPrevious();
        }
        if (from) {
            column->SetParamWithUndo(transaction, kLeftIndent, from->GetParam(kLeftIndent));
            column->SetParamWithUndo(transaction, kRightIndent, from->GetParam(kRightIndent));
        }
    }

    // 4. The barline's properties on the side of the paste.
    if (!options.wholeColumns) {
        // The opposite barline is shared with the column on that side, so it is left alone.
        if (options.beforeBarline && m_begin && column->GetBeginBarline())
            m_begin->CopyToWithUndo(column->GetBeginBarline(), transaction);
        else if (!options.beforeBarline && m_end && column->GetEndBarline())
            m_end->CopyToWithUndo(column->GetEndBarline(), transaction);
    }

    // 5. A multi-measure rest stays one.
    column->SetMultiMeasureRestWithUndo(transaction, m_measureCount);
    return column;
}

// Stacks this column's measures under the visible ones of `other`, then deletes this column. Both
// must belong to the same grid. False from inside the loop may follow swaps already added to the
// transaction.
bool CSystem::RelinkInto(CSystem* other, COperationTransaction& transaction)
{
    if (!other || other == this || !m_manager || other->GetSystemManager() != m_manager)
        return false;
    for (int s = 0; s < GetSlotCount() && HasVisibleMeasureFrom(s); ++s) {
        CMeasure* measure = GetMeasure(s);
        if (!measure || !measure->GetStaff())
            continue;
        // The staff just below the other column's last visible measure; the search needs one visible measure.
        const CMeasure* last = other->GetLastVisibleMeasure();
        // Searched again on each pass, since a visible measure swapped in becomes the last one and
        // the next must go below it.
        if (!last)
            return false;
        const int below = other->IndexOfMeasure(last) + 1;
        CStaff* staff = m_manager->GetStaff(below);
        bool inserted = false;
        // A staff is added only to a one-staff grid: when its single cell in `other` is visible,
        // `below` is 1 and equals the slot count. In a larger grid a missing staff ends the move.
        if (!staff && below == other->GetSlotCount() && m_manager->GetStaffCount() < 2) {
            staff = m_manager->InsertStaffOp(transaction, CStaff::kMainStaff, below);
            inserted = staff != nullptr;
        }
        if (!staff)
            return false;
        CStaff* own = measure->GetStaff();
        // An exchange rather than a move: what stood in the cell of `other` comes back to this
        // column and goes when it is deleted.
        transaction.Add(std::make_unique<COpSwapMeasures>(staff, other, own, this));
        if (inserted) {
            staff->SetBracketingWithUndo(transaction, own->GetConnectionFlags());
            staff->SetTemplateWithUndo(transaction, own->GetTemplateIndex());
        }
    }
    // This must run while the column is still in the grid, so the deletion comes last.
    MidiSyncColumnRelinked(transaction, *this, *other);
    DeleteWithUndo(transaction);
    return true;
}
