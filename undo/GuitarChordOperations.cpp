/*
 * Creates, deletes and rewrites guitar chords in a measure, each as an undoable step that finds
 * its objects by id. Insert and delete are each other's inverse and pass on the address and the
 * position; a change is undone by another change with old and new values exchanged. The id stays
 * the same through a delete and its undo, so other operations that address the chord by it can
 * find the re-created one.
 */
#include "undo/GuitarChordOperations.h"

#include "notation/GuitarChordChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

COpGuitarChordChunkIns::COpGuitarChordChunkIns(CMeasure* measure, std::uint32_t id, std::int32_t position)
    : m_position(position)
{
    SetPathFromMeasure(measure);
    // No chunk has this id yet: Execute resolves down to the measure and gives the id to the chord
    // it makes.
    SetPathId(CScorePath::kChunk, id);
}

bool COpGuitarChordChunkIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    const std::uint32_t id = GetPath().ids[CScorePath::kChunk];
    // An id already in use in the measure is refused, so that a look-up by id stays unambiguous.
    if (!measure || measure->FindChunkById(id))
        return false;
    auto chord = std::make_unique<CGuitarChordChunk>(id);
    chord->SetPosition(m_position);
    return measure->AddChunk(chord.release());
}

std::unique_ptr<COperation> COpGuitarChordChunkIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpGuitarChordChunkDel>(new COpGuitarChordChunkDel());
    CopyAddressTo(*inverse);
    // The delete must reach the chord itself, so the depth goes one level below the measure.
    inverse->SetDepth(kToChunk);
    inverse->m_position = m_position;
    return inverse;
}

COpGuitarChordChunkDel::COpGuitarChordChunkDel(CGuitarChordChunk* chord) : m_position(chord->GetPosition())
{
    SetPathFromMeasure(chord->GetMeasure());
    SetPathEntry(CScorePath::kChunk, chord);
    SetDepth(kToChunk);
}

bool COpGuitarChordChunkDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* chord = dynamic_cast<CGuitarChordChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    if (!chord || !measure)
        return false;
    return chord->DetachFromMeasure(measure, true, nullptr);
}

std::unique_ptr<COperation> COpGuitarChordChunkDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpGuitarChordChunkIns>(new COpGuitarChordChunkIns());
    CopyAddressTo(*inverse);
    // For a chord with id 7 at position 240, the inverse resolves only the measure and makes a new
    // chord 7 at 240.
    inverse->SetDepth(kToMeasure);
    inverse->m_position = m_position;
    return inverse;
}

COpGuitarChordChunkChange::COpGuitarChordChunkChange(CGuitarChordChunk* chord, const CGuitarChordInfo& info,
                                                     std::uint8_t displayMode)
    : m_new(info), m_old(chord->GetInfo()), m_newMode(displayMode), m_oldMode(chord->GetDisplayMode())
{
    SetPathFromMeasure(chord->GetMeasure());
    SetPathEntry(CScorePath::kChunk, chord);
    SetDepth(kToChunk);
}

bool COpGuitarChordChunkChange::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* chord = dynamic_cast<CGuitarChordChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    if (!chord)
        return false;
    chord->SetChord(m_new, m_newMode);
    return true;
}

std::unique_ptr<COperation> COpGuitarChordChunkChange::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpGuitarChordChunkChange>(new COpGuitarChordChunkChange());
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    inverse->m_newMode = m_oldMode;
    inverse->m_oldMode = m_newMode;
    return inverse;
}
