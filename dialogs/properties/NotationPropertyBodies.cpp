/*
 * Opens the property dialog that fits a clicked notation object or staff and applies its result to
 * the score. EditObject picks the branch by tag, checks the chunk's class, fills the dialog from
 * the object and runs it through Run; tags it does not know go on to EditWithTwoValueDialog.
 * Changes are made through the editor's transaction inside a CStepScope, and the new layout
 * follows once that scope has closed. False means that no dialog was opened, while a cancelled
 * dialog still returns true. Install registers the single instance.
 */
#include "dialogs/properties/NotationPropertyBodies.h"

#include <set>

#include <QApplication>

#include "core/SettingsOwners.h"
#include "core/TypeTags.h"
#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "dialogs/properties/DynaChunkPropUses.h"
#include "dialogs/properties/SignaturePropertiesDlg.h"
#include "dialogs/properties/StaffPropertiesEdit.h"
#include "dialogs/properties/StemPropDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "dialogs/properties/TupletPropertiesDlg.h"
#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TrillChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunk.h"
#include "notation/TupletChunkData.h"
#include "render/LayoutRect.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"

namespace {

constexpr std::int32_t kPropertiesStep = 44164;
constexpr std::int32_t kTrillStep = 44107;
constexpr std::int32_t kArpeggioStep = 44163;

// After a change of signatures: every system recomputes its measures and the part is laid out again.
void RecomputeSystems(CScoreEditor& editor)
{
    // The systems are recomputed before the pages are laid out, so that the layout works from the
    // new measures.
    if (CScore* score = editor.GetScore())
        score->UpdateAllSystems();
    editor.RepaginateCurrentPart();
}

// The stem parameter of a mark that the stem carries.
int StemParamOf(CStemPropDlg::EMark mark)
{
    switch (mark) {
    case CStemPropDlg::kStaccato: return CStemChunk::kParamStaccatoOption;
    case CStemPropDlg::kTenuto: return CStemChunk::kParamTenutoOption;
    // The default case stands for the accent. A fermata must not be passed in: the caller handles
    // it first, because its parameter belongs to the duration and not to the stem.
    default: return CStemChunk::kParamAccentOption;
    }
}

// The note or rest dialog's result: head shape, half beam, duration and dots, the marks' options (on the object or
// on every object of the score) and the ornament's accidentals, in one step.
void ApplyStemProperties(CScoreEditor& editor, CDurationChunk& duration, CNoteChunk* note,
                         const CStemPropDlg::TValues& values)
{
    COperationTransaction& transaction = editor.Transaction();
    // Null for a rest. The half beam, the ornament and the marks other than the fermata are then
    // skipped, while duration, dots and fermata still apply.
    auto* stem = dynamic_cast<CStemChunk*>(&duration);
    CScore* score = editor.GetScore();
    CMeasure* measure = duration.GetMeasure();
    {
        CStepScope step(transaction, kPropertiesStep);
        // Here and below a value is compared before it is set, so fields that the user left alone
        // add no change to the step.
        if (values.hasNote && note && note->GetHeadShape() != values.headType)
            note->SetHeadParam3WithUndo(transaction, static_cast<std::uint8_t>(values.headType));
        if (stem && values.halfBeamShown && stem->GetParam(CStemChunk::kParamHalfBeam) != values.halfBeam)
            stem->SetParamWithUndo(transaction, CStemChunk::kParamHalfBeam, values.halfBeam);
        // The dialog's index counts from 0 and the duration code from 1, so index 2 is stored as
        // code 3.
        if (duration.GetDurationCode() != values.durationIndex + 1)
            duration.SetDurationWithUndo(transaction, values.durationIndex + 1);
        if (duration.GetDots() != values.dots)
            duration.SetDotsWithUndo(transaction, values.dots, false);
        for (const CStemPropDlg::TMarkTab& tab : values.tabs) {
            if (!tab.present)
                continue;
            const std::uint8_t byte = CStemPropDlg::ByteOf(tab);
            const bool fermata = tab.mark == CStemPropDlg::kFermata;
            const int kind = fermata ? CDurationChunk::kParamSlowdown : StemParamOf(tab.mark);
            // The fermata is kept as a parameter of the duration, so it works for rests too; the
            // other marks need a stem to carry them.
            if (!fermata && !stem)
                continue;
            // With the switch on, the mark's byte goes to the whole score, even if the clicked
            // object has that byte already. Without a score the clicked object alone is changed.
            if (tab.applyToAll && score)
                score->SetDurationParam(transaction, kind, byte, true, fermata);
            else if (duration.GetParam(kind) != byte)
                duration.SetParamWithUndo(transaction, kind, byte);
        }
        if (stem && values.ornament != CStemPropDlg::kNoOrnament) {
            // Works on a copy in which two bytes are replaced, 13 for the upper accidental and 14
            // for the lower. The other bytes keep their values, and the record is written back
            // only if it now differs.
            CStemArticulations record = stem->GetArticulations();
            record.bytes[13] = static_cast<std::int8_t>(CStemPropDlg::AccidentalIndexToFlag(values.up));
            record.bytes[14] = static_cast<std::int8_t>(CStemPropDlg::AccidentalIndexToFlag(values.down));
            if (!(record == stem->GetArticulations()))
                stem->SetArticulationsWithUndo(transaction, record);
        }
        if (measure)
            measure->RefreshVerticalEvents(transaction, false, false);
        // Beams and spacing depend on the durations and dots set above, so they are redone after
        // those changes and still inside the same step.
        editor.AutoBeam(measure);
        editor.AutoSpace(measure);
    }
    editor.RepaginateCurrentPart();
}

// The barline dialog's result: the measure column's time lock, the barline's break, visibility and repeat passes,
// and a split of the line at the barline, in one step.
void ApplyBarlineProperties(CScoreEditor& editor, CBarlineChunk& barline, const CLayoutRect& hot,
                            const CBarlinePropertiesDlg::TValues& values)
{
    COperationTransaction& transaction = editor.Transaction();
    // The left column is preferred and the right one stands in when there is none. Both may be
    // missing, so the pointer is checked before use.
    CSystem* column = barline.GetLeftColumn() ? barline.GetLeftColumn() : barline.GetRightColumn();
    {
        CStepScope step(transaction, kPropertiesStep);
        // The dialog's playback choice and the lock are opposites: choice 0 locks the column, the
        // other choice unlocks it. EditObject makes the same inversion when it fills the dialog.
        const std::int32_t lock = values.playback == 0 ? 1 : 0;
        if (values.playbackEnabled && column && column->GetParam(CSystem::kTimeLock) != lock)
            column->SetParamWithUndo(transaction, CSystem::kTimeLock, lock);
        // The repeat list starts at two passes, so index 0 is stored as 2 and index 3 as 5. If the
        // list was disabled, its index is ignored and the barline's own count is used.
        const std::pair<int, std::int32_t> params[] = {
            {CBarlineChunk::kParamBreak, values.pageLayout},
            {CBarlineChunk::kParamHidden, values.invisible ? 1 : 0},
            {CBarlineChunk::kParamRepeatCount, values.repeatEnabled ? values.repeat + 2 : barline.GetRepeatCount()}};
        for (const auto& [index, value] : params)
            if (barline.GetParam(index) != value)
                barline.SetParamWithUndo(transaction, index, value);
        // The split comes after the parameters and inside the same step; it uses the right or left
        // edge value x1 of the clicked rectangle as its place and needs a current page system.
        if (values.split)
            if (CPageSystem* row = editor.GetCurrentPageSystem())
                row->SplitAtBarlineWithUndo(transaction, &barline, hot.x1);
    }
    RecomputeSystems(editor);
}

// The tuplets after the clicked one on its staff with the same two numbers: the walk goes on through the measures
// while each tuplet it meets lies at most one measure beyond the last match.
std::vector<CTupletChunkData*> FollowingTuplets(const CTupletChunk& piece)
{
    std::vector<CTupletChunkData*> found;
    CTupletChunkData* clicked = piece.GetTuplet();
    CMeasure* start = piece.GetMeasure();
    CStaff* staff = start ? start->GetStaff() : nullptr;
    int first = -1;
    // Finds the index of the clicked measure on its staff. With no staff, or a measure that is not
    // on it, `first` stays -1 and the result is empty.
    for (int k = 0; staff && k < staff->GetMeasureCount(); ++k)
        if (staff->GetMeasure(k) == start)
            first = k;
    if (first < 0)
        return found;
    // A tuplet's data can be met through more than one chunk, so each data object is handled once;
    // the clicked one is entered beforehand and never appears in the result.
    std::set<CTupletChunkData*> seen{clicked};
    int lastMatch = first;
    for (int k = first; k < staff->GetMeasureCount(); ++k) {
        CMeasure* measure = staff->GetMeasure(k);
        // A missing measure counts as one without chunks.
        for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
            const auto* other = dynamic_cast<const CTupletChunk*>(chunk);
            CTupletChunkData* data = other ? other->GetTuplet() : nullptr;
            // In the first measure, pieces at or before the clicked position are passed over,
            // because the walk collects what follows.
            if (!data || seen.count(data) || (k == first && other->GetPosition() <= piece.GetPosition()))
                continue;
            seen.insert(data);
            // The distance is tested before the numbers. With the last match in measure 4, a new
            // tuplet in measure 5 is still looked at, but one in measure 6 ends the walk even if
            // its numbers fit. A tuplet with other numbers does not move lastMatch.
            if (k > lastMatch + 1)
                return found;
            if (data->GetActual() == clicked->GetActual() && data->GetNormal() == clicked->GetNormal()) {
                found.push_back(data);
                lastMatch = k;
            }
        }
    }
    return found;
}

// The tuplet dialog's result in one step: the numbers and text (of every tuplet with these numbers when asked),
// and the symbol's visibility for this tuplet and, when asked, the following ones with its numbers.
void ApplyTupletProperties(CScoreEditor& editor, const CTupletChunk& piece, const CTupletPropertiesDlg::TValues& values)
{
    COperationTransaction& transaction = editor.Transaction();
    CTupletChunkData& tuplet = *piece.GetTuplet();
    const std::string text = CTupletPropertiesDlg::TupletText(values.first, values.second, values.divisionOnly);
    {
        CStepScope step(transaction, kPropertiesStep);
        // The text is compared as well, because the division-only choice can change it while both
        // numbers stay the same.
        if (tuplet.GetActual() != values.first || tuplet.GetNormal() != values.second || tuplet.GetText() != text)
            tuplet.SetDataWithUndo(transaction, values.first, values.second, text);
        // The clicked tuplet takes the symbol's setting in both cases; the walk then goes on after it.
        std::vector<CTupletChunkData*> hiding{&tuplet};
        if (values.symbolToFollowing) {
            // The walk compares with the clicked tuplet's numbers as they stand at this point,
            // after the change above and before numbersToAll reaches the rest of the score. Moving
            // these steps would change which tuplets are found.
            const std::vector<CTupletChunkData*> following = FollowingTuplets(piece);
            hiding.insert(hiding.end(), following.begin(), following.end());
        }
        // Tuplets that already have the wanted visibility are left out of the step.
        for (CTupletChunkData* each : hiding)
            if (each->IsHidden() != values.hidden)
                each->Hide(transaction, values.hidden);
        if (values.numbersToAll && editor.GetScore())
            editor.GetScore()->SetTupletText(transaction, values.first, values.second, text);
    }
    RecomputeSystems(editor);
}

}  // namespace

bool CNotationPropertyBodies::Run(QDialog& dialog)
{
    // Closing or cancelling the dialog gives false, and the callers then leave the score alone.
    // The two-value dialogs come through here as well, by way of the function passed at the end of
    // EditObject.
    return dialog.exec() == QDialog::Accepted;
}

bool CNotationPropertyBodies::EditObject(CScoreEditor& editor, std::uint32_t tag, CLayoutRect& hot)
{
    QWidget* parent = QApplication::activeWindow();
    if (tag == MakeTag("tmsg")) {
        auto* signature = dynamic_cast<CTimeSignatureChunk*>(hot.chunk);
        if (!signature)
            return false;
        CTimeSignaturePropertiesDlg dialog(signature->GetNumerator(), signature->GetDenominator(),
                                           signature->HasCourtesy(), parent);
        if (Run(dialog)) {
            {
                // The inner block exists to end the step before RecomputeSystems runs; the other
                // branches keep the same order.
                CStepScope step(editor.Transaction(), kPropertiesStep);
                signature->ChangeWithUndo(editor.Transaction(), dialog.GetNumerator(), dialog.GetDenominator(),
                                          dialog.GetCourtesy());
            }
            RecomputeSystems(editor);
        }
        return true;
    }
    if (tag == MakeTag("kysg")) {
        auto* signature = dynamic_cast<CKeySignatureChunk*>(hot.chunk);
        if (!signature)
            return false;
        CKeySignaturePropertiesDlg dialog(signature->GetCount(), signature->GetMode(), signature->GetCourtesy() != 0,
                                          parent);
        if (Run(dialog)) {
            int count = 0;
            std::uint8_t code = 0;
            // Turns the chosen list index into the accidental count and mode code that the
            // signature stores, through the two reference parameters.
            CKeySignaturePropertiesDlg::KeyFromIndex(dialog.GetIndex(), count, code);
            {
                CStepScope step(editor.Transaction(), kPropertiesStep);
                signature->ChangeWithUndo(editor.Transaction(), static_cast<std::uint8_t>(count), code,
                                          dialog.GetCourtesy() ? 1 : 0);
            }
            RecomputeSystems(editor);
        }
        return true;
    }
    if (tag == MakeTag("note") || tag == MakeTag("rest")) {
        auto* note = dynamic_cast<CNoteChunk*>(hot.chunk);
        // A note's duration belongs to its stem, so the stem is what gets edited, with the note
        // passed along for its head shape. A rest is its own duration. A note without a stem ends
        // in the null check below and opens no dialog.
        CDurationChunk* duration = note ? static_cast<CDurationChunk*>(note->GetStem()) : dynamic_cast<CRestChunk*>(hot.chunk);
        if (!duration)
            return false;
        CStemPropDlg dialog(CStemPropDlg::Fill(*duration, note), parent);
        if (Run(dialog))
            ApplyStemProperties(editor, *duration, note, dialog.GetValues());
        return true;
    }
    if (tag == MakeTag("brln")) {
        auto* barline = dynamic_cast<CBarlineChunk*>(hot.chunk);
        if (!barline)
            return false;
        const CSystem* column = barline->GetLeftColumn() ? barline->GetLeftColumn() : barline->GetRightColumn();
        const CScore* score = editor.GetScore();
        const bool asWritten = score && score->GetPlayAllMeasuresAsWritten();
        CBarlinePropertiesDlg::TValues values;
        // The conditional covers the whole "or": playback is 1 if the column is unlocked or the
        // score plays its measures as written. Without a column and without that score option it
        // is 0.
        values.playback = (column && column->GetParam(CSystem::kTimeLock) == 0) || asWritten ? 1 : 0;
        // Break kinds other than 1 and 2 are shown as choice 0.
        values.pageLayout = barline->GetBreakKind() == 1 || barline->GetBreakKind() == 2 ? barline->GetBreakKind() : 0;
        values.invisible = barline->IsHidden();
        // The reverse of the shift in ApplyBarlineProperties: two passes give index 0, three give
        // index 1.
        values.repeat = barline->GetRepeatCount() - 2;
        values.playbackEnabled = CBarlinePropertiesDlg::PlaybackEnabled(asWritten ? 1 : 0);
        values.repeatEnabled = CBarlinePropertiesDlg::RepeatEnabled(barline->GetKind());
        values.splitEnabled = CBarlinePropertiesDlg::SplitEnabled(hot.flags);
        CBarlinePropertiesDlg dialog(values, parent);
        if (Run(dialog))
            ApplyBarlineProperties(editor, *barline, hot, dialog.GetValues());
        return true;
    }
    if (tag == MakeTag("arpg")) {
        auto* arpeggio = dynamic_cast<CArpeggioChunk*>(hot.chunk);
        if (!arpeggio)
            return false;
        CArpeggioPropDlg dialog(arpeggio->GetSpread(), parent);
        if (Run(dialog)) {
            const std::uint8_t flag = dialog.GetFlag();
            {
                CStepScope step(editor.Transaction(), kArpeggioStep);
                if (dialog.ApplyToAll() && editor.GetScore()) {
                    editor.GetScore()->SetArpeggioProperty(editor.Transaction(), flag);
                } else {
                    arpeggio->SetSpreadWithUndo(editor.Transaction(), flag);
                }
                // Storing the default does not depend on whether one arpeggio or the whole score
                // was changed above.
                if (dialog.Future())
                    AppProperties().SetSettingInt(CArpeggioPropDlg::kDefaultSetting, flag);
            }
            editor.RepaginateCurrentPart();
        }
        return true;
    }
    if (tag == MakeTag("tri~")) {
        auto* piece = dynamic_cast<CTrillChunk*>(hot.chunk);
        // The value belongs to the trill's data and not to the clicked piece, so a piece without
        // data opens no dialog.
        CTrillChunkData* trill = piece ? piece->GetTrill() : nullptr;
        if (!trill)
            return false;
        CTrillPropDlg dialog(trill->GetValue(), parent);
        if (Run(dialog)) {
            const std::int32_t level = dialog.GetLevel();
            {
                CStepScope step(editor.Transaction(), kTrillStep);
                if (dialog.ApplyToAll() && editor.GetScore())
                    editor.GetScore()->SetTrillValue(editor.Transaction(), level);
                else
                    trill->SetValueWithUndo(editor.Transaction(), level);
            }
            editor.RepaginateCurrentPart();
        }
        return true;
    }
    if (tag == MakeTag("tup~")) {
        auto* piece = dynamic_cast<CTupletChunk*>(hot.chunk);
        CTupletChunkData* tuplet = piece ? piece->GetTuplet() : nullptr;
        if (!tuplet)
            return false;
        CTupletPropertiesDlg::TValues values;
        values.first = tuplet->GetActual();
        values.second = tuplet->GetNormal();
        // The tuplet is asked for no such flag; the choice is worked out from its present text,
        // and TupletText builds the text again after OK.
        values.divisionOnly = CTupletPropertiesDlg::ShowsDivisionOnly(tuplet->GetText());
        values.hidden = tuplet->IsHidden();
        CTupletPropertiesDlg dialog(values, parent);
        if (Run(dialog))
            ApplyTupletProperties(editor, *piece, dialog.GetValues());
        return true;
    }
    // The lambda captures this object so that the dialogs opened there are run by the same Run
    // method. It also passes on the answer, which is false for an unknown tag.
    return EditWithTwoValueDialog(editor, tag, hot, [this](QDialog& dialog) { return Run(dialog); });
}

bool CNotationPropertyBodies::EditStaff(CScoreEditor& editor, CPageStaff& staff)
{
    // Both the staff and its page system are required before the dialog opens, since the name is
    // read from the staff at once.
    if (!staff.GetStaff() || !staff.GetPageSystem())
        return false;
    // The clicked staff has a row in its line, so it starts shown and its line spacing can be applied.
    CStaffPropDlg::TValues values;
    values.partName = staff.GetStaff()->GetName();
    values.show = true;
    values.lineSpacingEnabled = true;
    CStaffPropDlg dialog(values, QApplication::activeWindow());
    if (Run(dialog))
        ApplyStaffProperties(editor, staff, dialog.GetValues());
    return true;
}

void CNotationPropertyBodies::Install()
{
    // The static object is built on the first call and lives until the program ends, so the
    // registered pointer stays valid; a second call registers the same object again.
    static CNotationPropertyBodies bodies;
    ScoreProperties::SetBodies(&bodies);
}
