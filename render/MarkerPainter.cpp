/*
 * Paints a grey head with its ledger lines at the last point given to MoveTo, and nothing while
 * the marker is hidden. Draw wraps DrawNew in a paint of its own; DrawNew needs one already begun.
 */
#include "render/MarkerPainter.h"

#include "render/ScorePainter.h"

namespace {

// Steps of the own staff where the marker is shown: 11 below the bottom line to 11 above the top line.
constexpr std::int32_t kLowestCode = 0x87FF5;
constexpr std::int32_t kHighestCode = 0x88013;
constexpr COLORREF kMarkerGrey = 0x808080;

}  // namespace

void CMarkerPainter::Init()
{
    m_old = CHitPoint();
    m_new = CHitPoint();
    m_shown = false;
}

void CMarkerPainter::MoveTo(const CHitPoint& point)
{
    m_old = m_new;
    m_new = point;
}

void CMarkerPainter::Draw(IPaintDevice* device, std::int32_t origin, const CPageStaff* staff)
{
    if (!m_painter)
        return;
    m_painter->BeginPaint(device, false);
    DrawNew(origin, staff);
    m_painter->EndPaint();
}

void CMarkerPainter::DrawNew(std::int32_t origin, const CPageStaff* staff)
{
    if (!m_shown || !m_painter)
        return;
    m_painter->SelectStaff(staff);
    m_painter->LoadStaffOrigin();
    const std::int32_t code = m_painter->PositionToStaffStep(m_new.zoomedY, false, CScorePainter::kStepOwn);
    if (code < kLowestCode || code > kHighestCode)
        return;
    // The low word holds the step, with 0x8000 for the bottom line: 0x88013 gives 0x8013, 19 steps
    // up, which is 11 above the top line at step 8.
    const std::int32_t step = code & 0xFFFF;
    m_painter->PushBrush(kMarkerGrey);
    m_painter->PushPen(kMarkerGrey, 0, kPenSolid);
    m_painter->DrawLedgerLines(m_new.x - origin, step, step, 0x8000, 0x8000, 0);
    m_painter->PushPen(0, 0, kPenSolid);
    m_painter->DrawMarkerHead(m_new.x - origin, code);
    // The counts match the two pens and one brush pushed above.
    m_painter->PopPen(2);
    m_painter->PopBrush(1);
}
