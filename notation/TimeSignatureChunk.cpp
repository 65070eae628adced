/*
 * Holds a time signature's values and the list of columns it governs, and turns the values into
 * tick lengths, palette tools, drawing and the stored record. The list and each column's pointer
 * back must agree, so AddSystem and RemoveSystem change both sides, while ForgetSystem changes the
 * list alone. A denominator of 0 marks a signature shown as a symbol, and each calculation handles
 * it separately. Edits go through undo operations, and values reach the fields through SetValues,
 * which refuses invalid ones.
 */
#include "notation/TimeSignatureChunk.h"

#include <algorithm>
#include <iterator>

#include "render/ScorePainter.h"
#include "score/LoadTeardown.h"
#include "score/System.h"
#include "notation/PaletteAnswers.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/OperationTransaction.h"
#include "undo/SignatureOperations.h"

namespace {
constexpr std::int32_t kChangeTimeStep = 44068;
constexpr std::int32_t kVisibilityStep = 44115;
constexpr std::int32_t kCommonTimeTool = 16474;
// The fixed tools form an unbroken range that indexes kFixedSignatures, so the range and the table
// must change together.
constexpr std::int32_t kLastFixedTool = 16481;
constexpr std::int32_t kCustomTool = 16497;
}  // namespace

CTimeSignatureChunk::CTimeSignatureChunk(std::uint32_t id) : CChunk(MakeTag("tmsg"), id) {}

CTimeSignatureChunk::~CTimeSignatureChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // Columns that still point here must not keep a dangling signature.
    for (CSystem* system : m_systems) {
        // A column that has meanwhile been given another signature keeps it.
        if (system->GetTimeSignature() == this)
            system->StoreTimeSignature(nullptr);
    }
}

void CTimeSignatureChunk::AddSystem(CSystem* system, bool sort)
{
    if (!system)
        return;
    // The column's pointer is set before the list is touched, so it is set even when the column is
    // listed already.
    system->SetTimeSignature(this);
    // Columns join a signature from left to right as they are appended: that case takes constant time.
    if (m_systems.empty() || m_systems.back()->GetIndex() < system->GetIndex()) {
        m_systems.push_back(system);
        return;
    }
    // Reached when the column does not lie after the last one; the search keeps it from being
    // listed twice.
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end())
        m_systems.push_back(system);
    if (sort)
        SortSystems();
}

void CTimeSignatureChunk::RemoveSystem(CSystem* system)
{
    // Clears the pointer only if it is ours, but takes the column off the list in either case.
    if (system && system->GetTimeSignature() == this)
        system->StoreTimeSignature(nullptr);
    ForgetSystem(system);
}

void CTimeSignatureChunk::ForgetSystem(const CSystem* system)
{
    // From the end: a part freeing its columns lets go of the last first.
    const auto at = std::find(m_systems.rbegin(), m_systems.rend(), system);
    if (at != m_systems.rend())
        m_systems.erase(std::next(at).base());
}

void CTimeSignatureChunk::SortSystems()
{
    const auto byIndex = [](const CSystem* a, const CSystem* b) { return a->GetIndex() < b->GetIndex(); };
    // The list is mostly in order already, so the check usually spares the sort.
    if (!std::is_sorted(m_systems.begin(), m_systems.end(), byIndex))
        std::stable_sort(m_systems.begin(), m_systems.end(), byIndex);
}

void CTimeSignatureChunk::GetValues(std::int32_t& numerator, std::int32_t& denominator) const
{
    numerator = m_numerator;
    // A symbol is reported by its plain equivalent: 4 over 0 becomes 4/4 and 2 over 0 becomes 2/2.
    denominator = m_denominator ? m_denominator : m_numerator;
}

bool CTimeSignatureChunk::SetValues(std::int32_t numerator, std::int32_t denominator, bool courtesy)
{
    // Checked before anything is stored, so a refused call leaves the old values whole.
    if (!AreValid(numerator, denominator))
        return false;
    m_numerator = numerator;
    m_denominator = denominator;
    m_courtesy = courtesy;
    return true;
}

std::int32_t CTimeSignatureChunk::GetMeasureTicks() const
{
    // The symbols 4 over 0 and 2 over 0 both last a whole note, like 4/4 and 2/2.
    if (m_denominator == 0)
        return kWholeNote;
    // Multiplies before dividing, so 6/8 gives exactly three quarters of a whole note, and in 64
    // bits, so a large numerator cannot overflow the product.
    return static_cast<std::int32_t>(std::int64_t(m_numerator) * kWholeNote / m_denominator);
}

std::int32_t CTimeSignatureChunk::GetBeatTicks() const
{
    // For a symbol the numerator names the beat: 4 over 0 beats in quarters and 2 over 0 in
    // halves.
    const std::int32_t divisor = m_denominator ? m_denominator : m_numerator;
    return divisor > 0 ? kWholeNote / divisor : kWholeNote;
}

void CTimeSignatureChunk::ChangeWithUndo(COperationTransaction& transaction, std::int32_t numerator,
                                         std::int32_t denominator, bool courtesy)
{
    transaction.Add(std::make_unique<COpTimeSignatureChg>(this, numerator, denominator, courtesy));
}

CTimeSignatureChunk* CTimeSignatureChunk::InsertWithUndo(COperationTransaction& transaction, CSystem* system,
                                                         std::uint32_t id)
{
    if (!system)
        return nullptr;
    transaction.Add(std::make_unique<COpTimeSignatureIns>(system, id));
    // Read back from the column after the operation has run, so the answer is whatever signature
    // the column then has.
    return system->GetTimeSignature();
}

void CTimeSignatureChunk::SetVisibleWithUndo(COperationTransaction& transaction, bool visible)
{
    transaction.Begin(kVisibilityStep);
    // The operation takes the hidden state, hence the negation.
    transaction.Add(std::make_unique<COpHideTimeSignature>(this, !visible));
    transaction.End();
}

std::uint32_t CTimeSignatureChunk::PasteCopy(CSystem* system, COperationTransaction& transaction, CPasteMap& map)
{
    if (!system)
        return 0;
    // A signature that starts at this column is reused and only changes its values. One carried
    // over from an earlier column is not touched, since changing it would alter the measures
    // before the paste.
    CTimeSignatureChunk* target = system->TimeSignatureStartsHere() ? system->GetTimeSignature() : nullptr;
    if (!target)
        target = InsertWithUndo(transaction, system, transaction.NewObjectId());
    if (!target)
        return 0;
    // Recorded for a reused signature too, so the map leads from the source's id to the one now
    // standing in the column.
    map[GetId()] = target->GetId();
    target->ChangeWithUndo(transaction, m_numerator, m_denominator, m_courtesy);
    return target->GetId();
}

void CTimeSignatureChunk::BuildLayout(const CLayoutContext& context)
{
    context.AddRect(this, context.x, 0x8800900, context.x + 2 * context.staffSpacing, 0x87FFF00, context.x);
}

void CTimeSignatureChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    // The voice is -1 because a time signature belongs to no single voice.
    painter.PushColour(OwnDrawState(flags), -1, 0);
    painter.DrawTimeSignature((rect.x1 + rect.x2) / 2, m_numerator, m_denominator);
    painter.PopAll(1);
}

bool CTimeSignatureChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kChangeTimeStep);
    if (transaction.RecordsUndo()) {
        // Records the values and the visibility while the object still exists. Undo runs
        // backwards, so the signature is back before they are restored.
        ChangeWithUndo(transaction, m_numerator, m_denominator, m_courtesy);
        SetVisibleWithUndo(transaction, true);
    }
    transaction.Add(std::make_unique<COpTimeSignatureDel>(this));
    transaction.End();
    return true;
}

bool CTimeSignatureChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                      const CLayoutRect&) const
{
    // The custom tool lies outside the fixed range and is tested by itself.
    const bool timeTool = (toolId >= kCommonTimeTool && toolId <= kLastFixedTool) || toolId == kCustomTool;
    return AcceptsSymbolTool(modeFlags, toolId, extra, timeTool, true);
}

namespace {

// The signatures of the fixed time-signature tools, in tool order from common time.
struct TFixedSignature {
    std::int32_t numerator;
    std::int32_t denominator;
};
constexpr TFixedSignature kFixedSignatures[] = {{4, 0}, {2, 0}, {2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};

}  // namespace

bool CTimeSignatureChunk::ValuesOfTool(std::int32_t tool, std::int32_t& numerator, std::int32_t& denominator)
{
    // The custom tool is refused as well, as it has no values of its own.
    if (tool < kCommonTimeTool || tool > kLastFixedTool)
        return false;
    const TFixedSignature& fixed = kFixedSignatures[tool - kCommonTimeTool];
    numerator = fixed.numerator;
    denominator = fixed.denominator;
    return true;
}

std::int32_t CTimeSignatureChunk::GetToolId() const
{
    // Compares the raw denominator, so the symbol 4 over 0 and the written 4/4 find different
    // tools. 3/4 is entry 4 and gives 16474 + 4 = 16478, while 5/4 matches nothing and gives the
    // custom tool.
    for (std::int32_t tool = kCommonTimeTool; tool <= kLastFixedTool; ++tool) {
        const TFixedSignature& fixed = kFixedSignatures[tool - kCommonTimeTool];
        if (fixed.numerator == m_numerator && fixed.denominator == m_denominator)
            return tool;
    }
    return kCustomTool;
}

bool CTimeSignatureChunk::SaveRecord(CEnfWriter& writer, int) const
{
    writer.BeginRecord(GetTag(), GetId());
    // Stores the raw values, so a symbol keeps its denominator of 0 and comes back as a symbol.
    // Read takes the fields in this same order.
    writer.WriteU32(static_cast<std::uint32_t>(m_numerator));
    writer.WriteU32(static_cast<std::uint32_t>(m_denominator));
    writer.WriteBool(m_courtesy);
    writer.WriteBool(m_hidden);
    return writer.EndRecord();
}

void CTimeSignatureChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    // Held in locals until SetValues has checked them, so invalid values never reach the fields
    // that the tick calculations use.
    const auto numerator = static_cast<std::int32_t>(reader.ReadU32());
    const auto denominator = static_cast<std::int32_t>(reader.ReadU32());
    m_courtesy = reader.ReadBool();
    m_hidden = reader.ReadBool();
    // A bar of no length, or a symbol whose beat would divide by zero: the record is damaged.
    if (!reader.HasFailed() && !SetValues(numerator, denominator, m_courtesy))
        reader.SetFailed();
}
