// The score's page operations: each is forwarded to every part in order.

#include <algorithm>
#include <cstdint>

#include "score/Part.h"
#include "score/Score.h"

// Drawing, registration and the image queries walk m_parts from first to last, while setting an
// image entry goes only to the part its index picks.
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

void CScore::AssociatePageImages(CImageAssociationList& associations) const
{
    // Loops by index because each part is handed its own position, the same number
    // SetPartPageImageEntry takes as partIndex.
    for (int p = 0; p < GetPartCount(); ++p)
        m_parts[p]->AssociatePageImages(associations, p);
}

bool CScore::HasPageImages() const
{
    // Stops at the first part with images; a score without parts answers false.
    for (const auto& part : m_parts)
        if (part->HasPageImages())
            return true;
    return false;
}

void CScore::SetPartPageImageEntry(int partIndex, int entryIndex, const std::string& fileName, int imagePage)
{
    // A part index out of range or a negative entry is ignored silently; no upper limit on
    // entryIndex is checked here.
    if (partIndex < 0 || partIndex >= GetPartCount() || entryIndex < 0)
        return;
    // The clamp must come before the narrowing: -1 becomes 0, where the cast alone would make it
    // 65535.
    m_parts[partIndex]->SetPageImage(entryIndex, fileName, static_cast<std::uint16_t>(std::max(imagePage, 0)));
}
