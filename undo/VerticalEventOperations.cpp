/*
 * Changes one field of a vertical event per operation. Each constructor records the event's path,
 * and Execute resolves it, casts the target to an event and returns false if either step fails.
 * Grace, time and lyric operations invert by exchanging two stored values; the voice order stores
 * only a permutation and inverts that. Grace and time changes also notify the measure after the
 * event has its new value.
 */
#include "undo/VerticalEventOperations.h"

#include "midi/ScoreMidiSync.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

namespace {
CVerticalEventChunk* EventOf(CScoreObject* target)
{
    return dynamic_cast<CVerticalEventChunk*>(target);
}
}  // namespace

// Expands to calls on the operation's own members, so it works only inside their constructors. The
// do-while wrapper makes it a single statement that takes a semicolon.
#define EVENT_PATH(event)                          \
    do {                                           \
        SetPathFromMeasure((event)->GetMeasure()); \
        SetPathEntry(CScorePath::kChunk, (event)); \
        SetDepth(kToChunk);                        \
    } while (false)

COpVeGrace::COpVeGrace(CVerticalEventChunk* event, bool grace) : m_new(grace ? 1 : 0), m_old(event->IsGrace() ? 1 : 0)
{
    EVENT_PATH(event);
}

bool COpVeGrace::Execute()
{
    if (!EnsureResolved())
        return false;
    CVerticalEventChunk* event = EventOf(Target<CScoreObject>(CScorePath::kChunk));
    if (!event)
        return false;
    event->SetGrace(m_new != 0);
    // The update follows SetGrace so that it works with the new flag; an event without a measure
    // skips it and still succeeds.
    if (CMeasure* measure = event->GetMeasure())
        measure->UpdateVerticalEvents();
    return true;
}

std::unique_ptr<COperation> COpVeGrace::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpVeGrace>(new COpVeGrace());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpVeTime::COpVeTime(CVerticalEventChunk* event, std::int32_t time) : m_new(time), m_old(event->GetTimePosition())
{
    EVENT_PATH(event);
}

bool COpVeTime::Execute()
{
    if (!EnsureResolved())
        return false;
    CVerticalEventChunk* event = EventOf(Target<CScoreObject>(CScorePath::kChunk));
    if (!event)
        return false;
    event->SetTimePosition(m_new);
    MidiSyncMeasureChanged(event->GetMeasure());
    return true;
}

std::unique_ptr<COperation> COpVeTime::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpVeTime>(new COpVeTime());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// Only the addressed line is saved, and m_line goes unchanged into the inverse so that the old
// entry returns to the same line.
COpVeLyric::COpVeLyric(CVerticalEventChunk* event, int line, const CLyricEntry& entry)
    : m_new(entry), m_old(event->GetLyric(line)), m_line(line)
{
    EVENT_PATH(event);
}

bool COpVeLyric::Execute()
{
    if (!EnsureResolved())
        return false;
    CVerticalEventChunk* event = EventOf(Target<CScoreObject>(CScorePath::kChunk));
    return event && event->SetLyric(m_new, m_line);
}

std::unique_ptr<COperation> COpVeLyric::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpVeLyric>(new COpVeLyric());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    inverse->m_line = m_line;
    return inverse;
}

COpVeReorderVoices::COpVeReorderVoices(CVerticalEventChunk* event, const std::array<int, 4>& permutation)
    : m_permutation(permutation)
{
    EVENT_PATH(event);
}

bool COpVeReorderVoices::Execute()
{
    if (!EnsureResolved())
        return false;
    CVerticalEventChunk* event = EventOf(Target<CScoreObject>(CScorePath::kChunk));
    return event && event->SetVoiceOrder(m_permutation);
}

// Going back needs the inverse permutation, not the same one again: {1, 2, 0, 3} puts old slots 1,
// 2, 0 in front, and {2, 0, 1, 3} restores them.
std::unique_ptr<COperation> COpVeReorderVoices::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpVeReorderVoices>(new COpVeReorderVoices());
    CopyAddressTo(*inverse);
    inverse->m_permutation = CVerticalEventChunk::InversePermutation(m_permutation);
    return inverse;
}
