// The whole-score edits that set one value on every notation object of a kind, in every part: each walks the
// measures (or the spanning objects of every staff) part by part, column by column, staff by staff.

#include <functional>
#include <map>

#include "notation/DynamicsChunkData.h"
#include "notation/LongChunkData.h"
#include "notation/SlurChunkData.h"
#include "notation/TempoChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "undo/OperationTransaction.h"

namespace {
// Step ids handed to COperationTransaction::Begin. Edits that make one kind of change share an id:
// evening and resetting velocities, deleting and evening tempo changes, and the hairpin and
// crescendo edits.
constexpr std::int32_t kChangeVelocityStep = 44130;
constexpr std::int32_t kEditTempoStep = 63503;
constexpr std::int32_t kDynamicsStep = 44104;
constexpr std::int32_t kSlurStep = 44105;
constexpr std::int32_t kTrillStep = 44107;
constexpr std::int32_t kTempoLineStep = 44108;
constexpr std::int32_t kDynamicSymbolStep = 44109;
constexpr std::int32_t kTempoStep = 44111;
constexpr std::int32_t kUselessClefsStep = 44094;

// Runs `edit` on every measure of every part; true when any call answered true.
bool EachMeasure(const CScore& score, const std::function<bool(CMeasure&)>& edit)
{
    bool any = false;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        // A part without a system manager contributes nothing; the null test stands in the loop
        // condition so that the count is not asked of it.
        for (int k = 0; grid && k < grid->GetSystemCount(); ++k) {
            const CSystem* system = grid->GetSystem(k);
            for (int s = 0; s < system->GetSlotCount(); ++s) {
                // Slots without a measure are skipped. The edit stands left of the or, so it still
                // runs on the later measures once `any` is true; the other way round the walk
                // would stop editing after the first change.
                if (CMeasure* measure = system->GetMeasure(s))
                    any = edit(*measure) || any;
            }
        }
    }
    return any;
}

// Runs `edit` on every spanning object of type T with the tag on every staff of every part.
template <class T>
bool EachSpanning(const CScore& score, std::uint32_t tag, const std::function<bool(T&)>& edit)
{
    bool any = false;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        for (int s = 0; grid && s < grid->GetStaffCount(); ++s) {
            const CStaff* staff = grid->GetStaff(s);
            // The count is read again on every turn but the index moves on regardless: an edit
            // that removed an object would make the walk skip its neighbour, so an edit must leave
            // the list's order and length alone.
            for (int i = 0; i < staff->GetSpanningCount(); ++i) {
                CLongChunkData* data = staff->GetSpanning(i);
                // The tag decides, not the type alone: hairpins and crescendos are both walked as
                // CDynamicsChunkData and are told apart only here.
                if (data->GetTag() != tag)
                    continue;
                // An object of another class that carries the tag is passed over.
                if (auto* typed = dynamic_cast<T*>(data))
                    any = edit(*typed) || any;
            }
        }
    }
    return any;
}

// Opens the named step around `walk`.
bool InStep(COperationTransaction& transaction, std::int32_t step, const std::function<bool()>& walk)
{
    // Begin and End run even when the walk changes nothing, so the step is bracketed whatever the
    // answer.
    transaction.Begin(step);
    const bool any = walk();
    transaction.End();
    return any;
}

bool SetVelocities(const CScore& score, COperationTransaction& transaction, std::uint32_t tag, std::int32_t begin,
                   std::int32_t end, std::int32_t kind)
{
    return InStep(transaction, kDynamicsStep, [&] {
        return EachSpanning<CDynamicsChunkData>(score, tag, [&](CDynamicsChunkData& data) {
            // Objects of another kind and objects that already hold both values are left alone and
            // count as no change. Asked for 60 to 90, an object at 60 to 90 is skipped, while one
            // at 60 to 80 is rewritten with both values.
            if (data.GetKind() != kind || (data.GetBeginVelocity() == begin && data.GetEndVelocity() == end))
                return false;
            data.SetBeginEndVelocity(transaction, begin, end);
            return true;
        });
    });
}
}  // namespace

bool CScore::EvenVelocities(COperationTransaction& transaction, double ratio)
{
    return InStep(transaction, kChangeVelocityStep,
                  [&] { return EachMeasure(*this, [&](CMeasure& m) { return m.EvenVelocities(transaction, ratio); }); });
}

bool CScore::ResetVelocities(COperationTransaction& transaction)
{
    return InStep(transaction, kChangeVelocityStep,
                  [&] { return EachMeasure(*this, [&](CMeasure& m) { return m.ResetVelocities(transaction); }); });
}

bool CScore::RemoveTempoChanges(COperationTransaction& transaction)
{
    return InStep(transaction, kEditTempoStep, [&] {
        return EachMeasure(*this, [&](CMeasure& m) { return m.DeleteTempoChangesWithUndo(transaction); });
    });
}

bool CScore::EvenTempoChanges(COperationTransaction& transaction, double ratio)
{
    return InStep(transaction, kEditTempoStep, [&] {
        return EachMeasure(*this, [&](CMeasure& m) { return m.EvenTempoChanges(transaction, ratio); });
    });
}

bool CScore::SetHairpinVelocities(COperationTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  std::int32_t kind)
{
    return SetVelocities(*this, transaction, MakeTag("dyn-"), begin, end, kind);
}

bool CScore::SetCrescendoVelocities(COperationTransaction& transaction, std::int32_t begin, std::int32_t end,
                                    std::int32_t kind)
{
    return SetVelocities(*this, transaction, MakeTag("cre-"), begin, end, kind);
}

bool CScore::SetSlurExtension(COperationTransaction& transaction, std::int32_t percentage, bool on)
{
    return InStep(transaction, kSlurStep, [&] {
        return EachSpanning<CSlurChunkData>(*this, MakeTag("slu-"), [&](CSlurChunkData& slur) {
            // IsExtendOff is the opposite of `on`, hence the negation. With 50 and on asked for, a
            // slur at 50 that is switched off gives true == false and is changed; one at 50 that
            // is on gives false == false and is skipped.
            if (slur.GetExtendDuration() == percentage && slur.IsExtendOff() == !on)
                return false;
            slur.SetExtendDuration(transaction, percentage, on);
            return true;
        });
    });
}

bool CScore::SetTrillValue(COperationTransaction& transaction, std::int32_t value)
{
    return InStep(transaction, kTrillStep, [&] {
        return EachSpanning<CTrillChunkData>(*this, MakeTag("tri-"), [&](CTrillChunkData& trill) {
            // Skipping an equal value keeps the transaction free of operations that change
            // nothing.
            if (trill.GetValue() == value)
                return false;
            trill.SetValueWithUndo(transaction, value);
            return true;
        });
    });
}

bool CScore::SetTempoRange(COperationTransaction& transaction, std::int32_t begin, std::int32_t end,
                           std::int32_t kind)
{
    return InStep(transaction, kTempoLineStep, [&] {
        return EachSpanning<CTempoChunkData>(*this, MakeTag("acc-"), [&](CTempoChunkData& line) {
            // As with the velocities, `kind` selects the lines and the values are written as a
            // pair: a line with the right begin but another end gets both again.
            if (line.GetKind() != kind || (line.GetBeginValue() == begin && line.GetEndValue() == end))
                return false;
            line.SetBeginEndValues(transaction, begin, end);
            return true;
        });
    });
}

bool CScore::SetDynamicsVolume(COperationTransaction& transaction, std::int32_t value, std::int32_t kind)
{
    return InStep(transaction, kDynamicSymbolStep, [&] {
        return EachMeasure(*this, [&](CMeasure& m) { return m.SetDynamicsVolume(transaction, value, kind); });
    });
}

bool CScore::SetTempoMarks(COperationTransaction& transaction, std::int32_t value, std::int32_t kind)
{
    return InStep(transaction, kTempoStep, [&] {
        return EachMeasure(*this, [&](CMeasure& m) { return m.SetTempoMarks(transaction, value, kind); });
    });
}

bool CScore::SetArpeggioProperty(COperationTransaction& transaction, std::int32_t value)
{
    // Runs without Begin and End of its own, unlike the edits through InStep, so any step around
    // it is the caller's. The same holds for the duration, tuplet and text style edits below.
    return EachMeasure(*this, [&](CMeasure& m) { return m.SetArpeggioProperty(transaction, value); });
}

bool CScore::SetDurationParam(COperationTransaction& transaction, int kind, std::int32_t value, bool stems,
                              bool rests)
{
    return EachMeasure(*this,
                       [&](CMeasure& m) { return m.SetDurationParam(transaction, kind, value, stems, rests); });
}

// Only the tuplets with these two numbers take the text; tuplets of other groups keep theirs.
bool CScore::SetTupletText(COperationTransaction& transaction, std::int32_t actual, std::int32_t normal,
                           const std::string& text)
{
    return EachSpanning<CTupletChunkData>(*this, MakeTag("tup-"), [&](CTupletChunkData& tuplet) {
        // Both numbers must match: for 3 and 2, a tuplet of 3 and 4 is left alone. The same pair
        // is then handed back, because the setter takes numbers and text together.
        if (tuplet.GetActual() != actual || tuplet.GetNormal() != normal || tuplet.GetText() == text)
            return false;
        tuplet.SetDataWithUndo(transaction, actual, normal, text);
        return true;
    });
}

bool CScore::RefreshTextsOfStyle(COperationTransaction& transaction, std::int32_t style)
{
    return EachMeasure(*this, [&](CMeasure& m) { return m.RefreshTextsOfStyle(transaction, style); });
}

bool CScore::ApplyTextStyleToSelection(COperationTransaction& transaction, std::int32_t style)
{
    return EachMeasure(*this, [&](CMeasure& m) { return m.SetSelectedTextStyle(transaction, style); });
}

bool CScore::ResetTextStyle(COperationTransaction& transaction, std::int32_t style)
{
    // A remap table of one entry: `style` goes to style 0, and other styles are not listed.
    const std::map<std::int32_t, std::int32_t> toDefault{{style, 0}};
    return EachMeasure(*this, [&](CMeasure& m) { return m.RemapTextStyles(transaction, toDefault); });
}

void CScore::RemoveUselessClefs(COperationTransaction& transaction)
{
    // Opened by hand: the walk goes staff by staff rather than through EachMeasure, because each
    // staff needs its clef chains updated at its own end.
    transaction.Begin(kUselessClefsStep);
    for (int p = 0; p < GetPartCount(); ++p) {
        const CSystemManager* grid = GetPart(p)->GetSystemManager();
        for (int s = 0; grid && s < grid->GetStaffCount(); ++s) {
            CStaff* staff = grid->GetStaff(s);
            for (int k = 0; k < staff->GetMeasureCount(); ++k) {
                if (CMeasure* measure = staff->GetMeasure(k))
                    measure->RemoveUselessClefsWithUndo(transaction);
            }
            // Once per staff and only after its last measure, so that the chains are updated from
            // the clefs that remain.
            staff->UpdateClefChains();
        }
    }
    transaction.End();
}
