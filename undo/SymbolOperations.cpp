/*
 * Inserts and deletes the simple symbols of a measure, and changes tempo values, dynamics
 * velocities and tempo marks, as undoable steps. Symbols are addressed by their measure and chunk
 * id rather than by pointer, so an operation can find a symbol that was deleted and made again
 * under the same id. Insertion resolves its path only down to the measure, since the symbol is not
 * there yet; the others resolve down to the chunk. The value operations read the old value on
 * construction and swap old and new for the inverse.
 */
#include "undo/SymbolOperations.h"

#include "notation/DynaSymbolChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

namespace {
// The path of an operation on a chunk of a measure, looked up down to the chunk.
template <class Operation>
void SetChunkPath(Operation& operation, CMeasureChunk* chunk)
{
    // The chunk must already be in a measure here, because the upper levels of the path come from
    // that measure.
    operation.SetPathFromMeasure(chunk->GetMeasure());
    operation.SetPathEntry(CScorePath::kChunk, chunk);
}
}  // namespace

// ---- insertion and deletion ----

COpSimpleMeasureChunkIns::COpSimpleMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::int32_t kind,
                                                   std::uint32_t id, std::int32_t position)
    : m_tag(tag), m_kind(kind), m_position(position)
{
    SetPathFromMeasure(measure);
    // Only an id can be recorded, as there is no chunk yet. The depth stops at the measure so that
    // resolving does not look for the missing symbol.
    SetPathId(CScorePath::kChunk, id);
    SetDepth(kToMeasure);
}

bool COpSimpleMeasureChunkIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    const std::uint32_t id = GetPath().ids[CScorePath::kChunk];
    // An id of 0 or one already present in the measure is refused, so that later operations find
    // exactly the symbol made here and a repeated Execute adds no second one.
    if (!id || measure->FindChunkById(id))
        return false;
    std::unique_ptr<CSimpleMeasureChunk> symbol = CreateSimpleMeasureChunk(m_tag, id, m_kind);
    if (!symbol)
        return false;
    // The position is set before the symbol joins the measure, so the measure receives it already
    // in place.
    symbol->SetPosition(m_position);
    // Ownership passes to the measure with release; the inverse deletion ends the symbol's life
    // through DetachFromMeasure.
    return measure->AddChunk(symbol.release());
}

std::unique_ptr<COperation> COpSimpleMeasureChunkIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSimpleMeasureChunkDel>(new COpSimpleMeasureChunkDel());
    CopyAddressTo(*inverse);
    // Set after the address has been copied, because the deletion must reach the chunk itself and
    // not stop at the measure as the insertion does.
    inverse->SetDepth(kToChunk);
    inverse->m_tag = m_tag;
    inverse->m_kind = m_kind;
    inverse->m_position = m_position;
    return inverse;
}

COpSimpleMeasureChunkDel::COpSimpleMeasureChunkDel(CSimpleMeasureChunk* symbol)
    : m_tag(symbol->GetTag()), m_kind(symbol->GetKind()), m_position(symbol->GetPosition())
{
    SetChunkPath(*this, symbol);
    SetDepth(kToChunk);
}

bool COpSimpleMeasureChunkDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* symbol = dynamic_cast<CSimpleMeasureChunk*>(Target<CChunk>(CScorePath::kChunk));
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    // The chunk found must be a simple symbol, belong to the resolved measure and have the
    // recorded tag, so that another kind of chunk under this id is not deleted by mistake.
    if (!symbol || symbol->GetMeasure() != measure || symbol->GetTag() != m_tag)
        return false;
    symbol->DetachFromMeasure(measure, true, nullptr);  // deletes the symbol
    return true;
}

std::unique_ptr<COperation> COpSimpleMeasureChunkDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSimpleMeasureChunkIns>(new COpSimpleMeasureChunkIns());
    CopyAddressTo(*inverse);
    // The chunk id stays in the copied path, and Execute of the insertion gives it to the new
    // symbol. Other operations recorded for the symbol can thus find it again after the undo.
    inverse->SetDepth(kToMeasure);
    inverse->m_tag = m_tag;
    inverse->m_kind = m_kind;
    inverse->m_position = m_position;
    return inverse;
}

// ---- values ----

COpChangeTempo::COpChangeTempo(CTempoSymbolChunk* symbol, std::int32_t tempo)
    : m_old(symbol->GetTempoValue()), m_new(tempo)
{
    SetChunkPath(*this, symbol);
    SetDepth(kToChunk);
}

bool COpChangeTempo::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* symbol = dynamic_cast<CTempoSymbolChunk*>(Target<CChunk>(CScorePath::kChunk));
    // The id may lead to a chunk of another class; the cast then gives null and nothing is
    // changed.
    if (!symbol)
        return false;
    symbol->SetTempoValue(m_new);
    return true;
}

std::unique_ptr<COperation> COpChangeTempo::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpChangeTempo>(new COpChangeTempo());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToChunk);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpDynamicsSymbolVolume::COpDynamicsSymbolVolume(CDynaSymbolChunk* symbol, std::int32_t velocity)
    : m_old(symbol->GetVelocity()), m_new(velocity)
{
    SetChunkPath(*this, symbol);
    SetDepth(kToChunk);
}

bool COpDynamicsSymbolVolume::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* symbol = dynamic_cast<CDynaSymbolChunk*>(Target<CChunk>(CScorePath::kChunk));
    if (!symbol)
        return false;
    symbol->SetVelocity(m_new);
    return true;
}

std::unique_ptr<COperation> COpDynamicsSymbolVolume::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpDynamicsSymbolVolume>(new COpDynamicsSymbolVolume());
    CopyAddressTo(*inverse);
    // The new operation starts from the default constructor, so the depth is set again to make it
    // resolve down to the symbol.
    inverse->SetDepth(kToChunk);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpTempoMarkData::COpTempoMarkData(CTempoMarkChunk* mark, int beatValue, int dots, int beatsPerMinute, bool visible)
{
    m_new = {beatValue, dots, beatsPerMinute, static_cast<std::uint8_t>(visible ? 1 : 0)};
    // These values, 120 beats per minute on beat value 4 without dots, stand as the old tempo if
    // GetTempo leaves its arguments unchanged.
    int oldBeat = 4, oldDots = 0, oldRate = 120;
    mark->GetTempo(oldBeat, oldDots, oldRate);
    m_old = {oldBeat, oldDots, oldRate, static_cast<std::uint8_t>(mark->IsVisible() ? 1 : 0)};
    SetChunkPath(*this, mark);
    SetDepth(kToChunk);
}

bool COpTempoMarkData::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* mark = dynamic_cast<CTempoMarkChunk*>(Target<CChunk>(CScorePath::kChunk));
    if (!mark)
        return false;
    // All four values are written together, so a caller that only hides the mark has to pass its
    // current tempo too. Changing 4, 0, 120 to 2, 1, 60 gives an inverse that writes 4, 0, 120
    // back along with the old visibility.
    mark->SetTempo(m_new.beatValue, m_new.dots, m_new.beatsPerMinute, m_new.visible != 0);
    return true;
}

std::unique_ptr<COperation> COpTempoMarkData::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTempoMarkData>(new COpTempoMarkData());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToChunk);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}
