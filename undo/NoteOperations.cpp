/*
 * Adds, deletes, changes and moves single note heads, each change being an operation that finds
 * its objects again by the ids of its path. Execute first resolves that path, then checks the
 * objects it needs and gives up with false before changing anything if one is missing. Insertion
 * and deletion are each other's inverse and share the note's id and position word, while the
 * parameter and stem operations invert themselves by exchanging old and new. Inserting or deleting
 * a head also updates the accidentals of its measure.
 */
#include "undo/NoteOperations.h"

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "undo/DurationPath.h"

namespace {
CNoteChunk* NoteOf(CScoreObject* object)
{
    return dynamic_cast<CNoteChunk*>(object);
}
CStemChunk* StemOf(CScoreObject* object)
{
    return dynamic_cast<CStemChunk*>(object);
}
}  // namespace


COpNoteHeadIns::COpNoteHeadIns(CStemChunk* stem, std::int32_t word, std::uint32_t id) : m_word(word)
{
    DURATION_PATH(stem, nullptr);
    SetPathId(CScorePath::kGrandchild, id);
    // The address names the note by id, but the depth ends at the stem, because the note does not
    // exist until Execute has made it.
    SetDepth(kToChild);
}

bool COpNoteHeadIns::Execute()
{
    if (!EnsureResolved())
        return false;
    CStemChunk* stem = StemOf(Target<CScoreObject>(CScorePath::kChild));
    const std::uint32_t id = GetPath().ids[CScorePath::kGrandchild];
    // An id of 0 names no note, and an id already on the stem would give two notes the same
    // address.
    if (!stem || !id || stem->FindChildById(id))
        return false;
    if (!stem->AddNote(id, m_word))
        return false;
    // The new head's step and accidental count in its measure at once (its stored step index with them).
    if (CMeasure* measure = stem->GetMeasure())
        measure->UpdateAccidentals();
    return true;
}

std::unique_ptr<COperation> COpNoteHeadIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpNoteHeadDel>(new COpNoteHeadDel());
    CopyAddressTo(*inverse);
    // The inverse has to find the note itself, one level below the stem at which this operation
    // stops.
    inverse->SetDepth(kToGrandchild);
    inverse->m_word = m_word;
    return inverse;
}

// The position is read while the note is alive; the inverse needs it to make the note again after
// the deletion.
COpNoteHeadDel::COpNoteHeadDel(CNoteChunk* note) : m_word(note->GetPosition())
{
    DURATION_PATH(note->GetStem(), nullptr);
    SetPathEntry(CScorePath::kGrandchild, note);
    SetDepth(kToGrandchild);
}

bool COpNoteHeadDel::Execute()
{
    if (!EnsureResolved())
        return false;
    CNoteChunk* note = NoteOf(Target<CScoreObject>(CScorePath::kGrandchild));
    if (!note)
        return false;
    // The measure is fetched before DeleteNow, since the note can't be asked for its stem
    // afterwards.
    CMeasure* measure = note->GetStem() ? note->GetStem()->GetMeasure() : nullptr;
    note->DeleteNow();
    // The accidentals in force no longer hold the head's own.
    if (measure)
        measure->UpdateAccidentals();
    return true;
}

std::unique_ptr<COperation> COpNoteHeadDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpNoteHeadIns>(new COpNoteHeadIns());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToChild);
    inverse->m_word = m_word;
    return inverse;
}

// The old value is read from the note here, so the operation must be built before the parameter
// changes.
COpNoteHeadParam::COpNoteHeadParam(CNoteChunk* note, int kind, std::int32_t value)
    : m_new(value), m_old(note->GetParam(kind)), m_kind(kind)
{
    SetMergeType(kMergeNoteHeadParam);
    DURATION_PATH(note->GetStem(), nullptr);
    SetPathEntry(CScorePath::kGrandchild, note);
    SetDepth(kToGrandchild);
}

bool COpNoteHeadParam::Execute()
{
    if (!EnsureResolved())
        return false;
    CNoteChunk* note = NoteOf(Target<CScoreObject>(CScorePath::kGrandchild));
    if (!note)
        return false;
    note->SetParam(m_kind, m_new);
    return true;
}

std::unique_ptr<COperation> COpNoteHeadParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpNoteHeadParam>(new COpNoteHeadParam());
    inverse->SetMergeType(kMergeNoteHeadParam);
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    inverse->m_kind = m_kind;
    return inverse;
}

bool COpNoteHeadParam::CanMerge(const COperation& newer) const
{
    const auto* other = dynamic_cast<const COpNoteHeadParam*>(&newer);
    // The target key holds no parameter kind, so a step may offer a change of another kind on the
    // same note; it is refused here and stays a child of its own.
    return other && other->m_kind == m_kind && MergeRuleHolds(newer, true);
}

bool COpNoteHeadParam::Merge(std::unique_ptr<COperation> newer)
{
    // Only the new value is taken over and m_old stays: 3 to 4 followed by 4 to 6 becomes 3 to 6,
    // whose inverse sets 3. The cast relies on CanMerge having confirmed the class.
    m_new = static_cast<const COpNoteHeadParam&>(*newer).m_new;
    return true;
}

COpNoteHeadChgStem::COpNoteHeadChgStem(CNoteChunk* note, CStemChunk* stem)
{
    DURATION_PATH(note->GetStem(), nullptr);
    SetPathEntry(CScorePath::kGrandchild, note);
    SetDepth(kToGrandchild);
    DURATION_PATH(stem, &m_to);
}

bool COpNoteHeadChgStem::Execute()
{
    // The operation's own path is resolved down to the note, the destination only down to its
    // stem.
    if (!EnsureResolved() || !ResolveTargets(GetScore(), m_to, kToChild))
        return false;
    CNoteChunk* note = NoteOf(Target<CScoreObject>(CScorePath::kGrandchild));
    CStemChunk* from = StemOf(Target<CScoreObject>(CScorePath::kChild));
    CStemChunk* to = StemOf(m_to.targets[CScorePath::kChild]);
    // All checks come before RemoveNote, so a refused move leaves the note on its stem.
    if (!note || !from || !to || from == to || note->GetStem() != from)
        return false;
    return to->InsertNote(from->RemoveNote(note));
}

std::unique_ptr<COperation> COpNoteHeadChgStem::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpNoteHeadChgStem>(new COpNoteHeadChgStem());
    CopyAddressTo(*inverse);
    // Part to stem are exchanged level by level; the note's id lies one level deeper and stays as
    // copied, because the same note is moved back.
    for (int level = CScorePath::kPart; level <= CScorePath::kChild; ++level) {
        const auto at = static_cast<std::size_t>(level);
        inverse->SetPathId(level, m_to.ids[at]);
        inverse->m_to.ids[at] = GetPath().ids[at];
    }
    return inverse;
}
