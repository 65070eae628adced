/*
 * Changes barlines and their jumps by address: every Execute looks the object up again through the
 * part and the ids, and returns false if it is gone. Old values are read from the live object in
 * the constructors, so an operation has to be built before its change is applied. Inverses copy
 * the address and exchange old and new values, while insertion and deletion of a jump turn into
 * each other with the same id and kind.
 */
#include "undo/BarlineOperations.h"

#include "notation/BarlineChunk.h"
#include "notation/JumpChunk.h"
#include "score/Part.h"

// ---- CBarlineAtomOperation ----

void CBarlineAtomOperation::SetBarlinePath(CBarlineChunk* barline, std::uint32_t jumpId)
{
    SetPathFromPart(barline->GetPart());
    SetPathId(CScorePath::kChunk, barline->GetId());
    SetPathId(CScorePath::kChild, jumpId);
}

CBarlineChunk* CBarlineAtomOperation::FindBarline()
{
    if (!EnsureResolved())
        return nullptr;
    auto* part = Target<CPart>(CScorePath::kPart);
    return part ? part->FindBarlineById(GetPath().ids[CScorePath::kChunk]) : nullptr;
}

CJumpChunk* CBarlineAtomOperation::FindJump()
{
    CBarlineChunk* barline = FindBarline();
    // The cast gives null for a child of another class, so callers need just one null check for a
    // missing barline, a missing jump and a wrong kind of child.
    return barline ? dynamic_cast<CJumpChunk*>(barline->FindChildById(GetPath().ids[CScorePath::kChild])) : nullptr;
}

// ---- COpBarlineParam ----

COpBarlineParam::COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value)
    : m_old(barline->GetParam(index)), m_new(value), m_index(index)
{
    SetBarlinePath(barline, 0);
}

bool COpBarlineParam::Execute()
{
    CBarlineChunk* barline = FindBarline();
    if (!barline)
        return false;
    barline->SetParam(m_index, m_new);
    return true;
}

std::unique_ptr<COperation> COpBarlineParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpBarlineParam>(new COpBarlineParam());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    // The index stays the same: a change from 1 to 3 at index 2 is undone as 3 to 1 at index 2.
    inverse->m_index = m_index;
    return inverse;
}

// ---- COpBarlineAltRepeatNum ----

COpBarlineAltRepeatNum::COpBarlineAltRepeatNum(CBarlineChunk* barline, std::int32_t number)
    : m_new(number), m_old(barline->GetEndingNumber())
{
    SetBarlinePath(barline, 0);
}

bool COpBarlineAltRepeatNum::Execute()
{
    CBarlineChunk* barline = FindBarline();
    if (!barline)
        return false;
    barline->SetEndingNumber(m_new);
    // Renumbering comes after the new number is stored; done earlier, it would still work from the
    // old ending.
    if (CPart* part = barline->GetPart())
        part->RenumberMeasures();
    return true;
}

std::unique_ptr<COperation> COpBarlineAltRepeatNum::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpBarlineAltRepeatNum>(new COpBarlineAltRepeatNum());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// ---- COpBarlineAltRepeatEnd ----

COpBarlineAltRepeatEnd::COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool closes)
    : m_new(closes), m_old(barline->IsEndingClosed())
{
    SetBarlinePath(barline, 0);
}

bool COpBarlineAltRepeatEnd::Execute()
{
    CBarlineChunk* barline = FindBarline();
    if (!barline)
        return false;
    barline->SetEndingClosed(m_new);
    // The closing flag must also be stored before the measures are renumbered.
    if (CPart* part = barline->GetPart())
        part->RenumberMeasures();
    return true;
}

std::unique_ptr<COperation> COpBarlineAltRepeatEnd::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpBarlineAltRepeatEnd>(new COpBarlineAltRepeatEnd());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// ---- COpJumpSymbolIns / COpJumpSymbolDel ----

COpJumpSymbolIns::COpJumpSymbolIns(CBarlineChunk* barline, std::uint32_t id, std::int32_t kind) : m_kind(kind)
{
    SetBarlinePath(barline, id);
}

bool COpJumpSymbolIns::Execute()
{
    CBarlineChunk* barline = FindBarline();
    // Id 0 marks a path that addresses the barline alone, so it cannot name a new jump. A used id
    // is refused because lookups by id would become ambiguous.
    const std::uint32_t id = GetPath().ids[CScorePath::kChild];
    if (!barline || id == 0 || barline->FindChildById(id))
        return false;  // no barline, or the id is taken
    barline->AddJump(std::make_unique<CJumpChunk>(id, m_kind));
    return true;
}

std::unique_ptr<COperation> COpJumpSymbolIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpJumpSymbolDel>(new COpJumpSymbolDel());
    CopyAddressTo(*inverse);
    // Deletion finds the jump by id and does not need the kind itself; it carries it so that its
    // own inverse can create the same kind again.
    inverse->m_kind = m_kind;
    return inverse;
}

COpJumpSymbolDel::COpJumpSymbolDel(CJumpChunk* jump) : m_kind(jump->GetKind())
{
    // The address starts from the barline, so for a jump without one the path stays unfilled.
    if (jump->GetBarline())
        SetBarlinePath(jump->GetBarline(), jump->GetId());
}

bool COpJumpSymbolDel::Execute()
{
    CJumpChunk* jump = FindJump();
    if (!jump)
        return false;
    jump->GetBarline()->RemoveJump(jump);  // the returned owner deletes it
    return true;
}

std::unique_ptr<COperation> COpJumpSymbolDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpJumpSymbolIns>(new COpJumpSymbolIns());
    CopyAddressTo(*inverse);
    inverse->m_kind = m_kind;
    return inverse;
}

// ---- COpJumpSymbolPos ----

COpJumpSymbolPos::COpJumpSymbolPos(CJumpChunk* jump, std::uint32_t word, std::int32_t offset)
    : m_oldWord(jump->GetWord()), m_newWord(word), m_oldOffset(jump->GetOffset()), m_newOffset(offset)
{
    SetMergeType(kMergePoints);
    if (jump->GetBarline())
        SetBarlinePath(jump->GetBarline(), jump->GetId());
}

bool COpJumpSymbolPos::Execute()
{
    CJumpChunk* jump = FindJump();
    if (!jump)
        return false;
    jump->SetPosition(m_newWord, m_newOffset);
    return true;
}

std::unique_ptr<COperation> COpJumpSymbolPos::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpJumpSymbolPos>(new COpJumpSymbolPos());
    // The private constructor sets no merge type, so the inverse has to be given it here.
    inverse->SetMergeType(kMergePoints);
    CopyAddressTo(*inverse);
    inverse->m_oldWord = m_newWord;
    inverse->m_newWord = m_oldWord;
    inverse->m_oldOffset = m_newOffset;
    inverse->m_newOffset = m_oldOffset;
    return inverse;
}

bool COpJumpSymbolPos::CanMerge(const COperation& newer) const
{
    const auto* other = dynamic_cast<const COpJumpSymbolPos*>(&newer);
    // The newer move must start where this one ended, in both word and offset: with equal words,
    // offset 0 to 5 can join with 5 to 9 but not with 6 to 9.
    return other &&
           MergeRuleHolds(newer, other->m_oldWord == m_newWord && other->m_oldOffset == m_newOffset);
}

bool COpJumpSymbolPos::Merge(std::unique_ptr<COperation> newer)
{
    // The static cast relies on CanMerge having checked the class. The old values are kept, so 0
    // to 5 and 5 to 9 become 0 to 9 and one undo returns to 0.
    const auto& other = static_cast<const COpJumpSymbolPos&>(*newer);
    m_newWord = other.m_newWord;
    m_newOffset = other.m_newOffset;
    return true;
}

// ---- COpHideJumpSymbol ----

COpHideJumpSymbol::COpHideJumpSymbol(CJumpChunk* jump, bool hidden) : m_old(jump->IsHidden()), m_new(hidden)
{
    if (jump->GetBarline())
        SetBarlinePath(jump->GetBarline(), jump->GetId());
}

bool COpHideJumpSymbol::Execute()
{
    CJumpChunk* jump = FindJump();
    if (!jump)
        return false;
    jump->SetHidden(m_new);
    return true;
}

std::unique_ptr<COperation> COpHideJumpSymbol::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideJumpSymbol>(new COpHideJumpSymbol());
    CopyAddressTo(*inverse);
    // The recorded state is restored, not toggled, so hiding a jump that was already hidden leaves
    // it hidden after undo.
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}
