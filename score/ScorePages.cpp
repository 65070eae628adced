// The score's page operations: each is forwarded to every part in order.

#include "score/Part.h"
#include "score/Score.h"

void CScore::DrawPages(CScorePainter& painter, IPageEditor* editor, const QRect* clip)
{
    for (auto& part : m_parts)
        part->DrawPages(painter, editor, clip);
}

bool CScore::RegisterPagesWithPainter(CScorePainter& painter)
{
    bool placed = false;
    for (auto& part : m_parts)
        placed = part->RegisterPagesWithPainter(painter);
    return placed;
}

void CScore::DrawPageImages(CScorePainter& painter, const QRect& clip)
{
    for (auto& part : m_parts)
        part->DrawPageImages(painter, clip);
}
