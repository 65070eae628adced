// The set-up of a part from the new-score dialog's settings.

#include "score/PartSetup.h"

#include <cmath>
#include <cstdlib>

#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {
// Indent given to column 0 alone; the other columns get 0.
constexpr std::int32_t kFirstIndent = 6705;
constexpr std::int32_t kNameOffset = -3048;
// Converts the dialog's spacings: a line spacing of 8 gives 8 * 12.7 = 101.6, which truncates to
// 101.
constexpr double kPageUnitsPerDialogUnit = 12.7;
}  // namespace

// Grows the grid the part already has instead of making a new one, so a part without a manager or
// a first system is left untouched. Columns come before staves, because the missing measures of a
// staff are created over the full set of columns; clefs and keys follow once the staves have
// measures to hold them.
void CPart::SetUpFromNewScoreSettings(COperationTransaction& transaction, const CNewScoreSettings& settings)
{
    if (!m_manager || m_manager->GetSystemCount() == 0)
        return;
    SetParamWithUndo(transaction, kShowTitle, settings.showTitle ? 1 : 0);
    SetParamWithUndo(transaction, kShowComposer, settings.showComposer ? 1 : 0);
    SetNameWithUndo(transaction, settings.partName);

    // Spacings of 10 and 8 give 2 * 127 / 2 = 127. A system spacing below the staff spacing gives
    // a negative margin, truncated towards zero.
    const std::int32_t lineMargin =
        static_cast<std::int32_t>(std::trunc((settings.systemSpacing - settings.staffSpacing) * 127 / 2));
    // A CSystem is one measure column, so 3 systems of 4 measures need 12 of them. A count of zero
    // or less is taken as 1.
    const int columns = std::max(settings.systemCount, 1) * std::max(settings.measuresPerSystem, 1);
    for (int i = 0; i < columns; ++i) {
        // Column 0 exists already, as the check at the top made sure. If an insertion yields null,
        // the set-up goes on with the columns made so far.
        CSystem* system = i == 0 ? m_manager->GetFirstSystem() : m_manager->InsertSystemWithUndo(transaction, 1, true);
        if (!system)
            break;
        system->SetParamWithUndo(transaction, CSystem::kLeftIndent, i == 0 ? kFirstIndent : 0);
        system->SetParamWithUndo(transaction, CSystem::kNameOffset, kNameOffset);
        system->SetParamWithUndo(transaction, CSystem::kLineMargin, lineMargin);
    }

    const int staves = static_cast<int>(settings.staves.size());
    // Staff 0 is reused and the further ones are added with the current staff count as their
    // index. With an empty list neither staff loop does anything.
    for (int s = 0; s < staves; ++s) {
        if (s > 0)
            m_manager->InsertStaffOp(transaction, CStaff::kMainStaff, m_manager->GetStaffCount());
        CStaff* staff = m_manager->GetStaff(s);
        if (!staff)
            break;
        m_manager->CreateMissingMeasures(transaction, s);
        staff->ShowAllMeasuresWithUndo(transaction);
        const CNewScoreSettings::StaffEntry& entry = settings.staves[static_cast<std::size_t>(s)];
        staff->SetBracketingWithUndo(transaction, entry.connections);
        staff->SetTemplateWithUndo(transaction, entry.templateIndex);
    }

    CSystem* first = m_manager->GetFirstSystem();
    if (CTimeSignatureChunk* time = CTimeSignatureChunk::InsertWithUndo(transaction, first, transaction.NewObjectId()))
        time->ChangeWithUndo(transaction, 4, 0, true);

    // Half the staff spacing, passed twice below: 8 gives 8 * 0.5 * 12.7 = 50.8, which truncates
    // to 50.
    const auto space = static_cast<std::int32_t>(std::trunc(settings.staffSpacing * 0.5 * kPageUnitsPerDialogUnit));
    const auto spacing = static_cast<std::int32_t>(std::trunc(settings.lineSpacing * kPageUnitsPerDialogUnit));
    const bool percussion = settings.systemType == CNewScoreSettings::kPercussionSystem;
    // Both bounds matter: the grid has fewer staves than the list if the loop above broke off, and
    // may have more if the part started with several.
    for (int s = 0; s < m_manager->GetStaffCount() && s < staves; ++s) {
        CStaff* staff = m_manager->GetStaff(s);
        // Recorded, so that a set-up made with an undo stack is undone whole; without one they apply at once.
        staff->SetMeasureParamsWithUndo(transaction, space, space, spacing);
        CMeasure* measure = staff->GetMeasure(0);
        if (settings.insertClefs && measure) {
            // A lone percussion staff has no second entry to take, so it uses its own at index 0.
            const auto& entry = settings.staves[static_cast<std::size_t>(percussion && staves > 1 ? 1 : s)];
            if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, measure, 0, transaction.NewObjectId()))
                clef->ChangeTypeWithUndo(transaction, entry.clefType);
            if (!percussion) {
                // The sign picks the kind and the magnitude the count: -3 becomes 3 flats, 2
                // becomes 2 sharps and 0 becomes 0 flats.
                const std::int32_t k = settings.staves[static_cast<std::size_t>(s)].key;
                if (CKeySignatureChunk* key =
                        CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), measure))
                    key->ChangeWithUndo(transaction, static_cast<std::uint8_t>(std::abs(k)),
                                        k < 1 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps, 1);
            }
        }
        // Linking comes after the insertions above so that it takes in the new key signature and
        // clef.
        staff->LinkKeySignatures();
        staff->RelinkClefs();
    }

    // The templates go in first so that the repagination works with them. The width range runs to
    // the largest int, so no last column has to be worked out.
    SetPageTemplatesWithUndo(transaction, settings.pageTemplates);
    Repaginate();
    DistributeWidths(transaction, 0, 2147483647, settings.measuresPerSystem);
    if (settings.systemType == CNewScoreSettings::kPianoSystem && m_manager->GetNonOssiaStaffCount() == 2)
        m_manager->PanStaffPair(transaction, m_manager->GetNonOssiaStaff(1), m_manager->GetNonOssiaStaff(0));
}
