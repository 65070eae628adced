/*
 * Moves, hides, relabels, deletes and inserts the chunks of a measure as undoable steps that find
 * their targets by id. Value changes store old and new and are undone by the same class with the
 * two exchanged. Deletion and insertion are each other's inverses and share a holder, where a
 * removed chunk stays alive until an insertion hands it back to the measure. Moves within or
 * between measures also refresh the vertical events and, where needed, the clef chains.
 */
#include "undo/ChunkOperations.h"

#include "notation/MeasureChunkFactory.h"
#include "core/TypeTags.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"


// The address is taken from the measure the chunk is in at this moment, so an operation has to be
// built before the chunk is moved or taken out.
#define CHUNK_PATH(chunk)                          \
    do {                                           \
        SetPathFromMeasure((chunk)->GetMeasure()); \
        SetPathEntry(CScorePath::kChunk, (chunk)); \
        SetDepth(kToChunk);                        \
    } while (false)

COpMeasureChunkMove::COpMeasureChunkMove(CMeasureChunk* chunk, std::int32_t position)
    : m_old(chunk->GetPosition()), m_new(position)
{
    SetMergeType(kMergeChunkPosition);
    CHUNK_PATH(chunk);
}

bool COpMeasureChunkMove::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* chunk = Target<CMeasureChunk>(CScorePath::kChunk);
    chunk->SetPosition(m_new);
    if (CMeasure* measure = chunk->GetMeasure()) {
        // A new position can change the chunk's place among its neighbours, so the measure is
        // sorted before clef chains and vertical events are updated.
        measure->SortChunks();
        if (CStaff* staff = measure->GetStaff())
            staff->UpdateClefChains();  // a clef that moved may start or leave the measure's start
        measure->UpdateVerticalEvents();
    }
    return true;
}

std::unique_ptr<COperation> COpMeasureChunkMove::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureChunkMove>(new COpMeasureChunkMove());
    inverse->SetMergeType(kMergeChunkPosition);
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

bool COpMeasureChunkMove::CanMerge(const COperation& newer) const
{
    // Passing true means that the newer move need not start where this one ended; the class and
    // the common merge rule decide.
    return dynamic_cast<const COpMeasureChunkMove*>(&newer) && MergeRuleHolds(newer, true);
}

bool COpMeasureChunkMove::Merge(std::unique_ptr<COperation> newer)
{
    // m_old stays at the start of the first move: 10 to 20 followed by 20 to 35 becomes 10 to 35,
    // undone in one step.
    m_new = static_cast<const COpMeasureChunkMove&>(*newer).m_new;
    return true;
}

COpMeasureChunkChangeMeasure::COpMeasureChunkChangeMeasure(CMeasureChunk* chunk, CMeasure* measure)
{
    CHUNK_PATH(chunk);
    SetPathFromMeasure(measure, &m_to);
}

bool COpMeasureChunkChangeMeasure::Execute()
{
    // Both measures are resolved before anything is touched, so a missing target leaves the chunk
    // where it is.
    if (!EnsureResolved() || !ResolveTargets(GetScore(), m_to, kToMeasure))
        return false;
    auto* chunk = Target<CMeasureChunk>(CScorePath::kChunk);
    auto* from = Target<CMeasure>(CScorePath::kMeasure);
    auto* to = static_cast<CMeasure*>(m_to.targets[CScorePath::kMeasure]);
    if (!to || to == from)
        return false;
    from->TakeChunk(chunk);
    to->AddChunk(chunk);
    // Both measures lose or gain what they time by.
    from->UpdateVerticalEvents();
    to->UpdateVerticalEvents();
    // A clef that changed measures changes the chains of the staves it left and joined.
    if (chunk->GetTag() == MakeTag("clef")) {
        for (CMeasure* measure : {from, to}) {
            if (CStaff* staff = measure->GetStaff())
                staff->UpdateClefChains();
        }
    }
    return true;
}

std::unique_ptr<COperation> COpMeasureChunkChangeMeasure::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureChunkChangeMeasure>(new COpMeasureChunkChangeMeasure());
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    // The two measure addresses change places while the copied chunk id stays: for chunk 7 moved
    // from measure 3 to 5, the inverse finds it in 5 and aims at 3.
    for (int level = CScorePath::kPart; level <= CScorePath::kMeasure; ++level) {
        inverse->SetPathId(level, m_to.ids[static_cast<std::size_t>(level)]);
        inverse->m_to.ids[static_cast<std::size_t>(level)] = GetPath().ids[static_cast<std::size_t>(level)];
    }
    return inverse;
}

COpHideChunk::COpHideChunk(CMeasureChunk* chunk, bool hidden) : m_old(chunk->IsHidden()), m_new(hidden)
{
    CHUNK_PATH(chunk);
}

bool COpHideChunk::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CMeasureChunk>(CScorePath::kChunk)->SetHidden(m_new);
    return true;
}

std::unique_ptr<COperation> COpHideChunk::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideChunk>(new COpHideChunk());
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpMeasureChunkSimplePosPitch::COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* chunk, std::uint32_t word)
    : m_old(chunk->GetWord()), m_new(word)
{
    SetMergeType(kMergeVerticalWord);
    CHUNK_PATH(chunk);
}

bool COpMeasureChunkSimplePosPitch::Execute()
{
    if (!EnsureResolved())
        return false;
    // A chunk of another class has no such word to set; the cast gives null and the run fails.
    auto* chunk = dynamic_cast<CMeasureSimplePosChunk*>(Target<CMeasureChunk>(CScorePath::kChunk));
    if (!chunk)
        return false;
    chunk->SetWord(m_new);
    return true;
}

std::unique_ptr<COperation> COpMeasureChunkSimplePosPitch::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureChunkSimplePosPitch>(new COpMeasureChunkSimplePosPitch());
    inverse->SetMergeType(kMergeVerticalWord);
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

bool COpMeasureChunkSimplePosPitch::CanMerge(const COperation& newer) const
{
    return dynamic_cast<const COpMeasureChunkSimplePosPitch*>(&newer) && MergeRuleHolds(newer, true);
}

bool COpMeasureChunkSimplePosPitch::Merge(std::unique_ptr<COperation> newer)
{
    m_new = static_cast<const COpMeasureChunkSimplePosPitch&>(*newer).m_new;
    return true;
}

COpMeasureChunkSetUncommonName::COpMeasureChunkSetUncommonName(CMeasureChunk* chunk, std::string text)
    : m_old(chunk->GetText()), m_new(std::move(text))
{
    CHUNK_PATH(chunk);
}

bool COpMeasureChunkSetUncommonName::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CMeasureChunk>(CScorePath::kChunk)->SetText(m_new);
    return true;
}

std::unique_ptr<COperation> COpMeasureChunkSetUncommonName::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureChunkSetUncommonName>(new COpMeasureChunkSetUncommonName());
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

// Defined here, where the chunk class is complete, because destroying the holder may delete a
// chunk.
COpMeasureChunkDel::Holder::~Holder() = default;

COpMeasureChunkDel::COpMeasureChunkDel(CMeasureChunk* chunk)
{
    CHUNK_PATH(chunk);
}

bool COpMeasureChunkDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* chunk = Target<CMeasureChunk>(CScorePath::kChunk);
    if (!Target<CMeasure>(CScorePath::kMeasure)->TakeChunk(chunk))
        return false;
    // The measure has given the chunk up, so the holder owns it now. If the last operation sharing
    // the holder is destroyed first, the chunk goes with it.
    m_holder->chunk.reset(chunk);
    return true;
}

std::unique_ptr<COperation> COpMeasureChunkDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureChunkIns>(new COpMeasureChunkIns());
    CopyAddressTo(*inverse);
    // The id is kept outside the path, because the chunk is not in the measure when the insertion
    // runs and could not be looked up there.
    inverse->m_chunkId = GetPath().ids[CScorePath::kChunk];
    inverse->SetPathId(CScorePath::kChunk, 0);
    inverse->m_holder = m_holder;
    return inverse;
}

COpMeasureChunkIns::COpMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::int32_t position, std::uint32_t id,
                                       std::int32_t parameter)
    : m_holder(std::make_shared<COpMeasureChunkDel::Holder>()), m_chunkId(id), m_tag(tag), m_position(position),
      m_parameter(parameter)
{
    SetPathFromMeasure(measure);
}

bool COpMeasureChunkIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    // A held chunk returns as the same object with its state, and release passes ownership to the
    // measure. A new one is created only when the holder is empty.
    if (m_holder->chunk) {
        measure->AddChunk(m_holder->chunk.release());
        return true;
    }
    // Without a tag there is no kind to create, and an id already used in the measure is refused
    // to keep lookups by id unambiguous.
    if (!m_tag || measure->FindChunkById(m_chunkId))
        return false;
    return CreateMeasureChunk(m_tag, m_chunkId, measure, m_position, m_parameter);
}

std::unique_ptr<COperation> COpMeasureChunkIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureChunkDel>(new COpMeasureChunkDel());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToChunk);  // after the copy: a new chunk's insertion looks up nothing below the measure
    inverse->SetPathId(CScorePath::kChunk, m_chunkId);
    // With the shared holder, undoing a first insertion stores the created chunk, and redoing it
    // brings that object back instead of building a second one.
    inverse->m_holder = m_holder;
    return inverse;
}
