// Tie and glissando edits of note heads and chords: a tie to the next note at the same place, every note of a
// chord tied at once, a glissando to the same note of the next chord, and their deletion.

#include <memory>
#include <vector>

#include "core/TypeTags.h"
#include "notation/GlissChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kInsertMultipleTieStep = 44051;
constexpr std::int32_t kDeleteMultipleTieStep = 44053;
constexpr std::int32_t kInsertGlissandoStep = 44079;
// Notes at or under this step code get their tie below, higher ones above.
constexpr std::int32_t kMiddleLineStep = 32772;

// The notes of a chord as they are before an edit changes the chord.
std::vector<CNoteChunk*> NotesOf(const CStemChunk& stem)
{
    std::vector<CNoteChunk*> notes;
    for (int n = 0; n < stem.GetNoteCount(); ++n)
        notes.push_back(stem.GetNote(n));
    return notes;
}

}  // namespace

CTieChunkData* CNoteChunk::TieToNext(COperationTransaction& transaction, bool hidden, bool below)
{
    // The candidate may be null.
    return CreateTieWithUndo(transaction, GetTieCandidate(), hidden, below);
}

CTieChunkData* CNoteChunk::TieToNextAuto(COperationTransaction& transaction, bool hidden)
{
    return TieTo(transaction, GetTieCandidate(), hidden);
}

void CNoteChunk::DeleteTieOutWithUndo(COperationTransaction& transaction)
{
    if (m_tieOut)
        m_tieOut->DeleteWithUndo(transaction);
}

CGlissChunkData* CNoteChunk::CreateGlissWithUndo(COperationTransaction& transaction)
{
    // A note has at most one outgoing glissando, so one that already has it finds no partner here.
    CNoteChunk* other = m_glissOut ? nullptr : GetGlissCandidate();
    CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!other || !staff)
        return nullptr;
    // Opened only after the checks, so a note without a partner leaves no empty undo step.
    transaction.Begin(kInsertGlissandoStep);
    const std::uint32_t id = transaction.NewObjectId();
    CGlissChunkData* gliss = nullptr;
    // A refused creation leaves gliss null; the step is still closed below and null is returned.
    if (transaction.Add(std::make_unique<COpLongChunkCreate>(staff, MakeTag("gli-"), id, 0)))
        gliss = dynamic_cast<CGlissChunkData*>(staff->FindLongChunkById(id));
    if (gliss) {
        // This note is attached before the other, so the glissando runs from here to the next
        // chord.
        transaction.Add(std::make_unique<COpLongChunkAssociate>(gliss, this));
        transaction.Add(std::make_unique<COpLongChunkAssociate>(gliss, other));
    }
    transaction.End();
    if (gliss)
        staff->RequestSpanningSegments();
    return gliss;
}

void CNoteChunk::DeleteGlissOutWithUndo(COperationTransaction& transaction)
{
    if (m_glissOut)
        m_glissOut->DeleteWithUndo(transaction);
}

void CStemChunk::TieAllWithUndo(COperationTransaction& transaction, bool flip)
{
    transaction.Begin(kInsertMultipleTieStep);
    // Walks a copy of the note list, so edits made on the way cannot disturb the loop.
    for (CNoteChunk* note : NotesOf(*this)) {
        // Existing ties stay as they are, which lets RepairTiesWithUndo call this on a chord that
        // is partly tied.
        if (note->GetTieOut())
            continue;
        // A note exactly on the limit counts as below; flip turns the choice round for each note,
        // not for the chord as a whole.
        const bool below = note->GetStepCode() <= kMiddleLineStep;
        note->TieToNext(transaction, false, flip ? !below : below);
    }
    transaction.End();
}

void CStemChunk::DeleteTiesWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteMultipleTieStep);
    for (CNoteChunk* note : NotesOf(*this))
        note->DeleteTieOutWithUndo(transaction);
    transaction.End();
}

namespace {

// A tie still in place joins a note to the next note at its place.
bool JoinsNeighbours(const CTieChunkData& tie)
{
    // The lookup has to ignore existing ties, since the begin note is tied already by this very
    // tie.
    return tie.IsInUse() && tie.GetBeginNote()->GetTieCandidateEvenIfTied() == tie.GetEndNote();
}

}  // namespace

void CStemChunk::RepairTiesWithUndo(COperationTransaction& transaction)
{
    // Chords that have an outgoing tie after the repair; their remaining notes are tied at the
    // end.
    std::vector<CStemChunk*> gained;
    for (CNoteChunk* note : NotesOf(*this)) {
        if (CTieChunkData* in = note->GetTieIn(); in && !JoinsNeighbours(*in)) {
            CNoteChunk* previous = note->GetPrevTieCandidate();
            // Three cases: a different note before takes over the begin anchor, no note before
            // deletes the tie, and a tie that already begins at the note before is left alone.
            if (previous && in->GetBeginNote() != previous) {
                // The old begin note must go first, because attaching fills only an empty anchor.
                if (CNoteChunk* old = in->GetBeginNote())
                    transaction.Add(std::make_unique<COpLongChunkDeassociate>(in, old));
                // The end note stays; the freed begin anchor takes the note before.
                transaction.Add(std::make_unique<COpLongChunkAssociate>(in, previous));
                gained.push_back(previous->GetStem());
            } else if (!previous) {
                in->DeleteWithUndo(transaction);
            }
        }
        // The outgoing tie is judged only after the incoming one is settled, as that step may have
        // deleted or moved ties.
        if (CTieChunkData* out = note->GetTieOut(); out && !JoinsNeighbours(*out)) {
            CNoteChunk* next = note->GetTieCandidateEvenIfTied();
            if (next && out->GetEndNote() != next) {
                // The next note can hold one incoming tie. Deleting the old one with undo avoids
                // leaving it behind with a single note.
                if (CTieChunkData* taken = next->GetTieIn())
                    taken->DeleteWithUndo(transaction);
                if (CNoteChunk* old = out->GetEndNote())
                    transaction.Add(std::make_unique<COpLongChunkDeassociate>(out, old));
                transaction.Add(std::make_unique<COpLongChunkAssociate>(out, next));
            } else if (!next) {
                out->DeleteWithUndo(transaction);
            }
        }
    }
    // This runs after the loop, so it sees the ties that survived the repair.
    if (HasTie())
        gained.push_back(this);
    for (CStemChunk* stem : gained) {
        // A stem listed twice does no harm, since notes tied in the first round are skipped in the
        // second.
        if (stem)
            stem->TieAllWithUndo(transaction, false);
    }
}

bool CStemChunk::HasTieCandidate() const
{
    for (int n = 0; n < GetNoteCount(); ++n)
        if (GetNote(n)->CanTieForward())
            return true;
    return false;
}

bool CStemChunk::HasTie() const
{
    // Only outgoing ties count; a chord that is merely the end of ties answers false.
    for (int n = 0; n < GetNoteCount(); ++n)
        if (GetNote(n)->GetTieOut())
            return true;
    return false;
}

CStemChunk* CStemChunk::GetTiedStem(int direction) const
{
    // Direction 0 follows the incoming ties, any other value the outgoing ones. Untied notes are
    // passed over, but ties that lead to two different chords, or to a note without a stem, give
    // null.
    CStemChunk* found = nullptr;
    for (int n = 0; n < GetNoteCount(); ++n) {
        const CNoteChunk* note = GetNote(n);
        const CTieChunkData* tie = direction == 0 ? note->GetTieIn() : note->GetTieOut();
        if (!tie)
            continue;
        const CNoteChunk* other = direction == 0 ? tie->GetBeginNote() : tie->GetEndNote();
        CStemChunk* stem = other ? other->GetStem() : nullptr;
        if (!stem || (found && stem != found))
            return nullptr;
        found = stem;
    }
    return found;
}
