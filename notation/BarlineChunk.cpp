/*
 * Keeps a barline in step with the columns on its two sides, carries its kind, repeat count,
 * ending data and owned jumps, and saves and loads them. Column links are two-way, so code that
 * sets or drops a side has to keep the column's pointer and the barline's in agreement. Loading
 * runs in stages: reading stores ids, linking turns them into pointers, and adoption takes
 * ownership of the jumps. Ending look-ups walk from barline to barline through the columns. Edits
 * with undo add operations to the caller's transaction, and the ending edits then adjust the kind.
 */
#include "notation/BarlineChunk.h"

#include <algorithm>

#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Part.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/BarlineOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("brln");
// Files before this version have no repeat-count byte.
constexpr std::uint16_t kRepeatCountVersion = 518;
constexpr std::int32_t kRemoveEndingStep = 44123;

// The next barline of an ending walk: the begin barline of the column on the left, or the end barline of the
// column on the right.
const CBarlineChunk* StepLeft(const CBarlineChunk* barline)
{
    return barline->GetLeftColumn() ? barline->GetLeftColumn()->GetBeginBarline() : nullptr;
}
const CBarlineChunk* StepRight(const CBarlineChunk* barline)
{
    return barline->GetRightColumn() ? barline->GetRightColumn()->GetEndBarline() : nullptr;
}
}  // namespace

CBarlineChunk::CBarlineChunk(std::uint32_t id, CPart* part, std::int32_t kind)
    : CChunk(kTag, id), m_part(part), m_kind(kind)
{
}

CBarlineChunk::CBarlineChunk(std::uint32_t id) : CChunk(kTag, id) {}

CBarlineChunk::~CBarlineChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The back pointers go first, so that no jump still names this barline while the list is being
    // destroyed.
    for (auto& jump : m_jumps)
        jump->SetBarline(nullptr);
    m_jumps.clear();
    // A barline destroyed while columns still hold it must not leave them pointing at it.
    if (m_left)
        m_left->ForgetBarline(this);
    if (m_right)
        m_right->ForgetBarline(this);
}

void CBarlineChunk::SetColumn(CSystem* column, bool asBegin)
{
    if (!column)
        return;
    // A column's begin barline stands at its left edge, so that column is on the barline's right;
    // an end barline has its column on the left.
    CSystem*& side = asBegin ? m_right : m_left;
    // A column that held this barline on that side lets go of it, so that both sides always agree.
    if (side && side != column && (asBegin ? side->GetBeginBarline() : side->GetEndBarline()) == this)
        side->StoreBarline(asBegin, nullptr);
    // The column must release its old barline before it stores this one. The side is written last,
    // so it ends up naming the column even if the release cleared it, as it could when the column
    // already held this barline.
    column->ReleaseBarline(asBegin);
    column->StoreBarline(asBegin, this);
    side = column;
}

void CBarlineChunk::DetachFromColumn(CSystem* column)
{
    if (!column)
        return;
    // The two sides are tested separately because one column may be held on both. Each pointer is
    // cleared before the column is told, so the barline no longer names the column during that
    // call.
    if (m_left == column) {
        m_left = nullptr;
        column->ForgetBarline(this);
    }
    if (m_right == column) {
        m_right = nullptr;
        column->ForgetBarline(this);
    }
}

void CBarlineChunk::ForgetColumn(CSystem* column)
{
    if (m_left == column)
        m_left = nullptr;
    if (m_right == column)
        m_right = nullptr;
}

void CBarlineChunk::ForgetSide(CSystem* column, bool asBegin)
{
    CSystem*& side = asBegin ? m_right : m_left;
    if (side == column)
        side = nullptr;
}

std::int32_t CBarlineChunk::GetParam(int index) const
{
    switch (index) {
    case kParamKind:
        return m_kind;
    case kParamHidden:
        return m_hidden ? 1 : 0;
    case kParamBreak:
        return m_breakKind;
    case kParamRepeatCount:
        return m_repeatCount;
    default:
        return 0;
    }
}

void CBarlineChunk::SetParam(int index, std::int32_t value)
{
    // Only the repeat count is limited; kind and break are stored as given, and an unknown index
    // changes nothing. A count of 1 becomes 2, and 12 becomes 8.
    switch (index) {
    case kParamKind:
        m_kind = value;
        break;
    case kParamHidden:
        m_hidden = value != 0;
        break;
    case kParamBreak:
        m_breakKind = value;
        break;
    case kParamRepeatCount:
        // The counts the barline properties offer; a playback order shifts by the count, so nothing else may in.
        m_repeatCount = std::clamp(value, kMinRepeatCount, kMaxRepeatCount);
        break;
    default:
        break;
    }
}

void CBarlineChunk::WriteBody(CEnfWriter& writer, int) const
{
    // The order and widths here must match Read field by field. A missing column or part is
    // written as id 0, which keeps the positions of the ids fixed.
    writer.WriteU32(static_cast<std::uint32_t>(m_kind));
    writer.WriteU32(m_left ? m_left->GetId() : 0);
    writer.WriteU32(m_right ? m_right->GetId() : 0);
    writer.WriteU32(m_part ? m_part->GetId() : 0);
    writer.WriteU16(static_cast<std::uint16_t>(m_jumps.size()));
    for (const auto& jump : m_jumps)
        writer.WriteU32(jump->GetId());
    writer.WriteU32(static_cast<std::uint32_t>(m_endingNumber));
    writer.WriteBool(m_endingCloses);
    writer.WriteU8(static_cast<std::uint8_t>(m_repeatCount));
    writer.WriteU8(static_cast<std::uint8_t>(m_breakKind));
    writer.WriteBool(m_hidden);
}

void CBarlineChunk::SaveChildren(CEnfWriter& writer, int mode) const
{
    for (const auto& jump : m_jumps)
        jump->SaveRecord(writer, mode);
}

void CBarlineChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    m_kind = static_cast<std::int32_t>(reader.ReadU32());
    // Left id first, then right: both go into row 0, and Link tells the sides apart only by their
    // position there.
    AddPendingLink(0, reader.ReadU32());
    AddPendingLink(0, reader.ReadU32());
    AddPendingLink(1, reader.ReadU32());
    // The count comes from the file, so the loop also stops as soon as the reader fails. In a file
    // without the repeat-count byte the count keeps the value it had before the read.
    const std::uint16_t jumps = reader.ReadU16();
    for (std::uint16_t i = 0; i < jumps && !reader.HasFailed(); ++i)
        AddPendingLink(2, reader.ReadU32());
    m_endingNumber = static_cast<std::int32_t>(reader.ReadU32());
    m_endingCloses = reader.ReadBool();
    if (reader.GetVersion() >= kRepeatCountVersion)
        SetParam(kParamRepeatCount, reader.ReadU8());  // clamped to the counts the properties offer
    m_breakKind = reader.ReadU8();
    m_hidden = reader.ReadBool();
}

void CBarlineChunk::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    const std::uint32_t tag = object->GetTag();
    if (tag == MakeTag("part") && IsLinkIdInRow(1, object->GetId())) {
        m_part = static_cast<CPart*>(object);
    } else if (tag == MakeTag("repe") && IsLinkIdInRow(2, object->GetId())) {
        // The jump is only noted here, once even if it is linked twice; ownership passes in
        // AdoptLoadedChildren.
        auto* jump = static_cast<CJumpChunk*>(object);
        if (std::find(m_loadedJumps.begin(), m_loadedJumps.end(), jump) == m_loadedJumps.end())
            m_loadedJumps.push_back(jump);
    } else if (tag == MakeTag("syst") && rows.size() > 0 && rows[0].size() == 2) {
        // Two separate tests, so a column named by both ids is set on both sides. SetColumn also
        // makes the column point back.
        if (rows[0][0] == object->GetId())
            SetColumn(static_cast<CSystem*>(object), false);
        if (rows[0][1] == object->GetId())
            SetColumn(static_cast<CSystem*>(object), true);
    }
}

bool CBarlineChunk::AdoptLoadedChildren(CLoadedIndex& loaded)
{
    bool whole = true;
    // The list is emptied before the loop, so a second call finds nothing to adopt. A jump that
    // cannot be taken makes the result false, but the remaining ones are still adopted.
    for (CJumpChunk* jump : std::exchange(m_loadedJumps, {})) {
        std::unique_ptr<CJumpChunk> owned = loaded.Take(jump);
        if (!owned) {
            whole = false;  // named by another barline as well
            continue;
        }
        AddJump(std::move(owned));
    }
    return whole;
}

void CBarlineChunk::Collect(CScoreObjectList& list)
{
    for (auto& jump : m_jumps)
        jump->Collect(list);
    CChunk::Collect(list);
}

void CBarlineChunk::SetPendingIds(std::uint32_t leftId, std::uint32_t rightId, std::uint32_t partId)
{
    // Fills the same rows as Read: columns in row 0, left before right, and the part in row 1.
    // Jump ids follow in row 2 through AddPendingJumpId.
    PrepareLinks();
    AddPendingLink(0, leftId);
    AddPendingLink(0, rightId);
    AddPendingLink(1, partId);
}

void CBarlineChunk::AddPendingJumpId(std::uint32_t id)
{
    AddPendingLink(2, id);
}

// ---- Repeats, endings and jumps ----

bool CBarlineChunk::IsRepeatStart() const
{
    return m_kind == kLeftRepeat || m_kind == kDoubleRepeat || m_kind == kDoubleThenLeftRepeat ||
           m_kind == kFinalThenLeftRepeat;
}

bool CBarlineChunk::IsRepeatEnd() const
{
    return m_kind == kRightRepeat || m_kind == kDoubleRepeat;
}

bool CBarlineChunk::IsEndingForPass(int pass) const
{
    if (pass < 1 || pass > 32)
        return false;
    // Bit pass - 1 answers for the pass. With mask 5, pass 3 gives 5 >> 2 = 1, so it is played;
    // pass 2 gives 5 >> 1 = 2, whose low bit is 0, so it is not. The unsigned cast keeps bit 31,
    // for pass 32, well defined.
    return (static_cast<std::uint32_t>(m_endingNumber) >> (pass - 1)) & 1u;
}

CJumpChunk* CBarlineChunk::GetJump(int n) const
{
    if (n < 0 || n >= GetJumpCount())
        return nullptr;
    return m_jumps[static_cast<std::size_t>(n)].get();
}

CScoreObject* CBarlineChunk::FindChildById(std::uint32_t id) const
{
    for (const auto& jump : m_jumps) {
        if (jump->GetId() == id)
            return jump.get();
    }
    return nullptr;
}

CJumpChunk* CBarlineChunk::FindJumpOfKind(std::int32_t kind) const
{
    for (const auto& jump : m_jumps) {
        if (jump->GetKind() == kind)
            return jump.get();
    }
    return nullptr;
}

void CBarlineChunk::CollectJumpKinds(TJumpKindFlags& flags) const
{
    // The mask keeps the index inside the 256 entries. Entries are only set, never cleared, so a
    // caller can gather the kinds of several barlines in one array.
    for (const auto& jump : m_jumps)
        flags[static_cast<std::size_t>(jump->GetKind() & 0xFF)] = true;
}

CJumpChunk* CBarlineChunk::AddJump(std::unique_ptr<CJumpChunk> jump)
{
    if (!jump)
        return nullptr;
    jump->SetBarline(this);
    m_jumps.push_back(std::move(jump));
    return m_jumps.back().get();
}

std::unique_ptr<CJumpChunk> CBarlineChunk::RemoveJump(CJumpChunk* jump)
{
    const auto found = std::find_if(m_jumps.begin(), m_jumps.end(), [jump](const auto& j) { return j.get() == jump; });
    if (found == m_jumps.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise destroy the jump.
    std::unique_ptr<CJumpChunk> owned = std::move(*found);
    m_jumps.erase(found);
    owned->SetBarline(nullptr);
    return owned;
}

void CBarlineChunk::DeleteJumpsWithUndo(COperationTransaction& transaction)
{
    // Works from a copy of the pointers, because deleting a jump may change m_jumps during the
    // loop.
    std::vector<CJumpChunk*> jumps;
    for (const auto& jump : m_jumps)
        jumps.push_back(jump.get());
    for (CJumpChunk* jump : jumps)
        jump->DeleteWithUndo(transaction);
}

std::int32_t CBarlineChunk::GetClosedEndingNumber(CBarlineChunk** start) const
{
    if (!m_endingCloses)
        return 0;
    // Columns form a line, so the walk ends at the first column of the part at the latest.
    for (const CBarlineChunk* barline = StepLeft(this); barline; barline = StepLeft(barline)) {
        // The number is tested before the closing flag, because one barline can close an ending
        // and start the next. Say A starts ending 1 (mask 1), B closes it and starts ending 2
        // (mask 2), and C closes that. From C the walk meets B and answers 2; from B it skips B's
        // own number and answers 1 from A. `start` is written only on success.
        if (barline->m_endingNumber != 0) {
            if (start)
                *start = const_cast<CBarlineChunk*>(barline);
            return barline->m_endingNumber;
        }
        if (barline->m_endingCloses)
            return 0;
    }
    return 0;
}

CBarlineChunk* CBarlineChunk::FindEndingEnd() const
{
    for (const CBarlineChunk* barline = StepRight(this); barline; barline = StepRight(barline)) {
        // The mirror of the backward walk, so here the closing flag is tested first: a barline
        // that closes this ending and starts another is still its end. Meeting a new number first
        // means this ending never closes.
        if (barline->m_endingCloses)
            return const_cast<CBarlineChunk*>(barline);
        if (barline->m_endingNumber != 0)
            return nullptr;
    }
    return nullptr;
}

void CBarlineChunk::MergeFrom(CBarlineChunk& other)
{
    // Merging with itself would never finish, as the loop below would keep taking the first jump
    // out and appending it again.
    if (&other == this)
        return;
    // Masks combine by bits: ending 1 (mask 1) and ending 2 (mask 2) give 3, played on both
    // passes. The other barline loses its jumps but keeps its own number, count and flag.
    m_endingNumber |= other.m_endingNumber;
    m_repeatCount = std::max(m_repeatCount, other.m_repeatCount);
    m_endingCloses = m_endingCloses || other.m_endingCloses;
    while (!other.m_jumps.empty())
        AddJump(other.RemoveJump(other.m_jumps.front().get()));
}

void CBarlineChunk::ClearMarkedDeep()
{
    ClearMarked();
    for (auto& jump : m_jumps)
        jump->ClearMarked();
}

// ---- Edits with undo ----

void CBarlineChunk::SetParamWithUndo(COperationTransaction& transaction, int index, std::int32_t value)
{
    transaction.Add(std::make_unique<COpBarlineParam>(this, index, value));
}

void CBarlineChunk::SetAltRepeatNumberWithUndo(COperationTransaction& transaction, std::int32_t number)
{
    transaction.Add(std::make_unique<COpBarlineAltRepeatNum>(this, number));
    // Reads the ending members, so it has to come after the ending operation.
    AdjustKindToEnding(transaction);
}

void CBarlineChunk::SetAltRepeatEndWithUndo(COperationTransaction& transaction, bool closes)
{
    transaction.Add(std::make_unique<COpBarlineAltRepeatEnd>(this, closes));
    AdjustKindToEnding(transaction);
}

void CBarlineChunk::RemoveEndingWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kRemoveEndingStep);
    // Without a closing barline only the number here is cleared. Both setters may also record a
    // kind change, and the enclosing step keeps all of it together.
    if (CBarlineChunk* end = FindEndingEnd())
        end->SetAltRepeatEndWithUndo(transaction, false);
    SetAltRepeatNumberWithUndo(transaction, 0);
    transaction.End();
}

void CBarlineChunk::AdjustKindToEnding(COperationTransaction& transaction)
{
    // With neither a number nor a closing flag the kind stays as it is. A closing ending without a
    // number turns only a single or double barline into a final one, so a right repeat survives. A
    // number without the flag gives a single barline whatever the kind was.
    std::int32_t kind = m_kind;
    if (m_endingCloses && m_endingNumber != 0)
        kind = kRightRepeat;  // the ending before repeats back
    else if (m_endingCloses && (m_kind == kSingle || m_kind == kDouble))
        kind = kFinal;
    else if (!m_endingCloses && m_endingNumber != 0)
        kind = kSingle;
    // No operation is recorded when the kind already fits.
    if (kind != m_kind)
        SetParamWithUndo(transaction, kParamKind, kind);
}

void CBarlineChunk::CopyToWithUndo(CBarlineChunk* target, COperationTransaction& transaction) const
{
    if (!target || target == this)
        return;
    target->SetParamWithUndo(transaction, kParamKind, m_kind);
    // The ending operations are added directly, not through the setters, whose kind adjustment
    // could overwrite the copied kind: a double repeat that closes one ending and starts another
    // would become a right repeat. The target keeps its own repeat count, break and hidden flag.
    transaction.Add(std::make_unique<COpBarlineAltRepeatEnd>(target, m_endingCloses));
    transaction.Add(std::make_unique<COpBarlineAltRepeatNum>(target, m_endingNumber));
    for (const auto& jump : m_jumps)
        jump->PasteOntoWithUndo(target, transaction);
}
