/*
 * Carries out value edits on tuplets and trills and reverses them. Constructors copy the current
 * values out of the object and store its staff and id as the address. Execute resolves the staff,
 * finds the object of the expected kind in it and writes the new values; CreateInverse copies the
 * address to a fresh operation and swaps old and new. The operations keep no pointer to the tuplet
 * or trill itself.
 */
#include "undo/MarkOperations.h"

#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "score/Part.h"
#include "score/Staff.h"

namespace {
// The data object of the operation's chunk entry in its resolved staff, when it is of kind T.
template <class T>
T* FindData(const CScoreAtomOperation& operation, CStaff* staff)
{
    // dynamic_cast passes a null look-up result through as null, so callers need a single test for
    // a missing staff, a missing object and an object of another kind.
    return staff ? dynamic_cast<T*>(staff->FindLongChunkById(operation.GetPath().ids[CScorePath::kChunk])) : nullptr;
}
}  // namespace

// ---- COpTupletParam ----

COpTupletParam::COpTupletParam(CTupletChunkData* tuplet, int index, std::int32_t word)
    : m_index(index), m_old(tuplet->GetParam(index)), m_new(word)
{
    SetPathFromStaff(tuplet->GetStaff());
    SetPathId(CScorePath::kChunk, tuplet->GetId());
}

bool COpTupletParam::Execute()
{
    // Both failure tests come before the write, so a false result leaves the tuplet untouched.
    if (!EnsureResolved())
        return false;
    auto* tuplet = FindData<CTupletChunkData>(*this, Target<CStaff>(CScorePath::kStaff));
    if (!tuplet)
        return false;
    tuplet->SetEndpoint(m_index, m_new);
    return true;
}

std::unique_ptr<COperation> COpTupletParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTupletParam>(new COpTupletParam());
    CopyAddressTo(*inverse);
    // The index is carried over unchanged, since the undo must write to the same bracket word;
    // only the values trade places.
    inverse->m_index = m_index;
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

// ---- COpTupletSetData ----

COpTupletSetData::COpTupletSetData(CTupletChunkData* tuplet, std::int32_t actual, std::int32_t normal,
                                   std::string text)
    : m_newActual(actual), m_oldActual(tuplet->GetActual()), m_newNormal(normal), m_oldNormal(tuplet->GetNormal()),
      m_newText(std::move(text)), m_oldText(tuplet->GetText())
{
    SetPathFromStaff(tuplet->GetStaff());
    SetPathId(CScorePath::kChunk, tuplet->GetId());
}

bool COpTupletSetData::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* tuplet = FindData<CTupletChunkData>(*this, Target<CStaff>(CScorePath::kStaff));
    if (!tuplet)
        return false;
    // Both numbers and the text go in with one call, so a single undo step brings all three back
    // together.
    tuplet->SetRatio(m_newActual, m_newNormal, m_newText);
    return true;
}

std::unique_ptr<COperation> COpTupletSetData::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTupletSetData>(new COpTupletSetData());
    CopyAddressTo(*inverse);
    // The swap is done pair by pair: after a change from 3 and 2 to 5 and 4, the inverse has 3 and
    // 2 as new values and 5 and 4 as old ones, and inverting it again gives the redo.
    inverse->m_newActual = m_oldActual;
    inverse->m_oldActual = m_newActual;
    inverse->m_newNormal = m_oldNormal;
    inverse->m_oldNormal = m_newNormal;
    inverse->m_newText = m_oldText;
    inverse->m_oldText = m_newText;
    return inverse;
}

// ---- COpTrillChangeAccdt ----

COpTrillChangeAccdt::COpTrillChangeAccdt(CTrillChunkData* trill, std::uint8_t accidental)
    : m_new(accidental), m_old(trill->GetAccidental())
{
    SetPathFromStaff(trill->GetStaff());
    SetPathId(CScorePath::kChunk, trill->GetId());
}

bool COpTrillChangeAccdt::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* trill = FindData<CTrillChunkData>(*this, Target<CStaff>(CScorePath::kStaff));
    if (!trill)
        return false;
    // The recorded code is written as it is, without comparing it with the current one, so running
    // the operation twice ends in the same state.
    trill->SetAccidental(m_new);
    return true;
}

std::unique_ptr<COperation> COpTrillChangeAccdt::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTrillChangeAccdt>(new COpTrillChangeAccdt());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// ---- COpTrillChangeValue ----

COpTrillChangeValue::COpTrillChangeValue(CTrillChunkData* trill, std::int32_t value)
    : m_new(value), m_old(trill->GetValueWord())
{
    SetPathFromStaff(trill->GetStaff());
    SetPathId(CScorePath::kChunk, trill->GetId());
}

bool COpTrillChangeValue::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* trill = FindData<CTrillChunkData>(*this, Target<CStaff>(CScorePath::kStaff));
    if (!trill)
        return false;
    // Undo goes through this same setter with the whole old word, which is why the constructor
    // reads GetValueWord and not a part of it.
    trill->SetValue(m_new);
    return true;
}

std::unique_ptr<COperation> COpTrillChangeValue::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTrillChangeValue>(new COpTrillChangeValue());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}
