/*
 * Each operation stores ids and values when it is built, looks the live arpeggio up again when it
 * runs, and returns false without a change if the lookup or a check fails. CreateInverse copies
 * the address and swaps old and new values, flips the link flag, or turns insertion into deletion
 * and back. Constructors read the old state from the live object, so they must run before the
 * change is made.
 */
#include "undo/ArpeggioOperations.h"

#include "notation/ArpeggioChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

namespace {
// The arpeggio's event in the chunk entry and the arpeggio in the child entry of `path`.
template <class Op>
void ArpeggioPath(Op& op, CArpeggioChunk* arpeggio, CScorePath* path)
{
    // The arpeggio must sit on an event here, because the whole address is derived from that
    // event. A null path selects the operation's own address; a link stores its lower arpeggio in
    // a second path.
    CVerticalEventChunk* event = arpeggio->GetEvent();
    op.SetPathFromMeasure(event->GetMeasure(), path);
    op.SetPathEntry(CScorePath::kChunk, event, path);
    op.SetPathEntry(CScorePath::kChild, arpeggio, path);
}
}  // namespace

#define ARPEGGIO_PATH(arpeggio)               \
    do {                                      \
        ArpeggioPath(*this, (arpeggio), nullptr); \
        SetDepth(kToChild);                   \
    } while (false)

#define TARGET_ARPEGGIO() dynamic_cast<CArpeggioChunk*>(Target<CScoreObject>(CScorePath::kChild))

// The arpeggio does not exist yet, so its id is only written into the child entry and the depth
// stops at the event; resolving down to the child would find nothing.
COpArpeggioIns::COpArpeggioIns(CVerticalEventChunk* event, std::uint32_t id, std::uint8_t direction)
    : m_direction(direction)
{
    SetPathFromMeasure(event->GetMeasure());
    SetPathEntry(CScorePath::kChunk, event);
    SetPathId(CScorePath::kChild, id);
    SetDepth(kToChunk);
}

bool COpArpeggioIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* event = dynamic_cast<CVerticalEventChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    // An event carries one arpeggio at most, so an occupied event is refused, not overwritten.
    if (!event || event->GetArpeggio())
        return false;
    // Each run builds a new object under the recorded id, so operations that address the arpeggio
    // by id find it again after undo and redo.
    auto* arpeggio = new CArpeggioChunk(GetPath().ids[CScorePath::kChild], m_direction);
    arpeggio->SetOwner(event);
    return true;
}

std::unique_ptr<COperation> COpArpeggioIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpArpeggioDel>(new COpArpeggioDel());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToChild);
    inverse->m_direction = m_direction;
    return inverse;
}

COpArpeggioDel::COpArpeggioDel(CArpeggioChunk* arpeggio) : m_direction(arpeggio->GetDirection())
{
    ARPEGGIO_PATH(arpeggio);
}

bool COpArpeggioDel::Execute()
{
    if (!EnsureResolved())
        return false;
    CArpeggioChunk* arpeggio = TARGET_ARPEGGIO();
    if (!arpeggio || !arpeggio->GetEvent())
        return false;
    arpeggio->DetachFromEvent(true);
    return true;
}

std::unique_ptr<COperation> COpArpeggioDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpArpeggioIns>(new COpArpeggioIns());
    CopyAddressTo(*inverse);
    // The depth goes back to the event, since the arpeggio is gone when this insertion runs.
    inverse->SetDepth(kToChunk);
    inverse->m_direction = m_direction;
    return inverse;
}

COpArpeggioChangePitches::COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t top, std::int32_t bottom)
    : m_newTop(top), m_oldTop(arpeggio->GetTop()), m_newBottom(bottom), m_oldBottom(arpeggio->GetBottom())
{
    ARPEGGIO_PATH(arpeggio);
}

bool COpArpeggioChangePitches::Execute()
{
    if (!EnsureResolved())
        return false;
    CArpeggioChunk* arpeggio = TARGET_ARPEGGIO();
    if (!arpeggio)
        return false;
    arpeggio->SetRange(m_newTop, m_newBottom);
    return true;
}

std::unique_ptr<COperation> COpArpeggioChangePitches::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpArpeggioChangePitches>(new COpArpeggioChangePitches());
    CopyAddressTo(*inverse);
    // Old and new change places for both ends: a top going from 4 to 6 is undone as 6 to 4.
    inverse->m_newTop = m_oldTop;
    inverse->m_oldTop = m_newTop;
    inverse->m_newBottom = m_oldBottom;
    inverse->m_oldBottom = m_newBottom;
    return inverse;
}

COpArpeggioProperty::COpArpeggioProperty(CArpeggioChunk* arpeggio, std::uint8_t spread)
    : m_new(spread), m_old(arpeggio->GetSpread())
{
    ARPEGGIO_PATH(arpeggio);
}

bool COpArpeggioProperty::Execute()
{
    if (!EnsureResolved())
        return false;
    CArpeggioChunk* arpeggio = TARGET_ARPEGGIO();
    if (!arpeggio)
        return false;
    arpeggio->SetSpread(m_new);
    return true;
}

std::unique_ptr<COperation> COpArpeggioProperty::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpArpeggioProperty>(new COpArpeggioProperty());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpArpeggioConnect::COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect)
    : m_connect(connect)
{
    ARPEGGIO_PATH(upper);
    ArpeggioPath(*this, lower, &m_other);
}

bool COpArpeggioConnect::Execute()
{
    // The second path is resolved separately from the operation's own address, and both must
    // succeed before a link is touched.
    if (!EnsureResolved() || !ResolveTargets(GetScore(), m_other, kToChild))
        return false;
    CArpeggioChunk* upper = TARGET_ARPEGGIO();
    auto* lower = dynamic_cast<CArpeggioChunk*>(m_other.targets[CScorePath::kChild]);
    // A chain links the staves of one column only.
    if (!upper || !lower || upper == lower || Target<CScoreObject>(CScorePath::kPart) != m_other.targets[CScorePath::kPart] ||
        Target<CScoreObject>(CScorePath::kSystem) != m_other.targets[CScorePath::kSystem])
        return false;
    // Unlinking requires lower to be directly below upper; a link to another arpeggio is left
    // alone and the run fails.
    if (m_connect)
        upper->SetLinkBelow(lower, true);
    else if (upper->GetBelow() == lower)
        upper->SetLinkBelow(nullptr, true);
    else
        return false;
    return true;
}

std::unique_ptr<COperation> COpArpeggioConnect::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpArpeggioConnect>(new COpArpeggioConnect());
    CopyAddressTo(*inverse);
    // Only the ids are taken over, as the inverse looks up its own targets when it runs. Upper and
    // lower keep their roles.
    inverse->m_other.ids = m_other.ids;
    inverse->m_connect = !m_connect;
    return inverse;
}
