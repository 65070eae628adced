// Showing and placing the palettes: the placement block, its profile value, and where a newly shown palette goes.
#include <algorithm>
#include <cstring>

#include "editor/KeyState.h"
#include "editor/PaletteSet.h"
#include "platform/Profile.h"
#include "core/ProfileUtils.h"

namespace {

constexpr unsigned kPlacementKey = 63513;  // "ControlBars\nPalettes\n0"
constexpr int kCascadeStep = 16;
constexpr int kWorkspaceGap = 8;  // pixels between the palettes of the default placement and the workspace edge

// The factory placement, before the work-area offset: palettes 0 to 3 shown on the left, 4 to 6 hidden.
constexpr std::uint32_t kDefaultPlacement[CPaletteSet::kPaletteCount] = {
    CPaletteSet::kPlacementVisible | (0u << 12) | 0u,   CPaletteSet::kPlacementVisible | (224u << 12) | 0u,
    CPaletteSet::kPlacementVisible | (140u << 12) | 0u, CPaletteSet::kPlacementVisible | (430u << 12) | 0u,
    (136u << 12) | 101u,                               (136u << 12) | 156u,
    (136u << 12) | 233u,
};

} // namespace

std::uint32_t CPaletteSet::PlacementWord(QPoint point, bool visible)
{
    const auto field = [](int value) { return static_cast<std::uint32_t>(std::max(value, 0)) & 0xFFFu; };
    return field(point.x()) | (field(point.y()) << 12) | (visible ? kPlacementVisible : 0u);
}

void CPaletteSet::ShowPalette(int paletteId, int toolId)
{
    const int index = paletteId - kFirstPaletteId;
    if (!m_windows || index < 0 || index >= kPaletteCount) {
        return;
    }
    m_windows->SelectToolButton(index, toolId);
    if (m_windows->IsPaletteVisible(index)) {
        m_windows->SetPaletteShown(index, false);
        return;
    }
    if (m_lastShownPalette == 0) {
        for (int other = kPaletteCount - 1; other >= 0; --other) {
            if (m_windows->IsPaletteVisible(other)) {
                m_lastShownPalette = kFirstPaletteId + other;
                break;
            }
        }
    }
    if (m_keys.IsShiftDown() && m_keys.IsCtrlDown()) {
        m_windows->Beep();
        m_lastShownPalette = 0;
    }
    const int remembered = m_lastShownPalette - kFirstPaletteId;
    if (m_lastShownPalette != 0 && remembered != index && m_recycle && remembered >= 0
        && remembered < kPaletteCount) {
        m_windows->FloatPalette(index, m_windows->PaletteFrame(remembered).topLeft());
        m_windows->SetPaletteShown(remembered, false);
    } else {
        QPoint corner = m_windows->PaletteFrame(index).topLeft();
        for (bool moved = true; moved;) {
            moved = false;
            for (int other = 0; other < kPaletteCount; ++other) {
                if (other != index && m_windows->IsPaletteVisible(other)
                    && m_windows->PaletteFrame(other).topLeft() == corner) {
                    corner += QPoint(kCascadeStep, kCascadeStep);
                    moved = true;
                    break;
                }
            }
        }
        m_windows->FloatPalette(index, corner);
    }
    m_windows->SetPaletteShown(index, true);
    m_lastShownPalette = 0;
}

void CPaletteSet::ShowAllPalettes(bool show)
{
    if (!m_windows) {
        return;
    }
    for (int index = 0; index < kPaletteCount; ++index) {
        m_windows->SetPaletteShown(index, show);
    }
}

void CPaletteSet::CloseFlyouts()
{
    if (m_windows) {
        m_windows->CloseFlyouts();
    }
}

void CPaletteSet::LoadDefaultPlacement()
{
    m_factoryPlacement = true;
    const QRect workspace = m_windows ? m_windows->Workspace() : QRect();
    if (!workspace.isEmpty()) {
        // Side by side from the workspace's top-left corner, in rows: below the bars, clear of the menu, the
        // navigator and each other.
        QPoint at = workspace.topLeft() + QPoint(kWorkspaceGap, kWorkspaceGap);
        int rowHeight = 0;
        for (int index = 0; index < kPaletteCount; ++index) {
            const QSize size = m_windows->PaletteFrame(index).size();
            if (at.x() + size.width() > workspace.left() + workspace.width() &&
                at.x() > workspace.left() + kWorkspaceGap) {
                at = QPoint(workspace.left() + kWorkspaceGap, at.y() + rowHeight + kWorkspaceGap);
                rowHeight = 0;
            }
            m_placement[static_cast<std::size_t>(index)] =
                PlacementWord(at, (kDefaultPlacement[index] & kPlacementVisible) != 0);
            at.rx() += size.width() + kWorkspaceGap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return;
    }
    const QPoint offset = m_windows ? m_windows->WorkArea().topLeft() : QPoint();
    for (int index = 0; index < kPaletteCount; ++index) {
        const std::uint32_t word = kDefaultPlacement[index];
        const QPoint point = PlacementPoint(word) + offset;
        const auto field = [](int value) { return static_cast<std::uint32_t>(value) & 0xFFFu; };
        m_placement[static_cast<std::size_t>(index)] =
            field(point.x()) | (field(point.y()) << 12) | (word & kPlacementVisible);
    }
}

bool CPaletteSet::LoadOrSavePlacement(bool save)
{
    std::uint8_t block[sizeof(std::uint32_t) * kPaletteCount];
    if (save) {
        for (int index = 0; index < kPaletteCount; ++index) {
            const std::uint32_t word = m_placement[static_cast<std::size_t>(index)];
            for (int byte = 0; byte < 4; ++byte) {
                block[index * 4 + byte] = static_cast<std::uint8_t>(word >> (8 * byte));
            }
        }
        return WriteProfileBinaryById(kPlacementKey, block, sizeof block);
    }
    LoadDefaultPlacement();
    std::string section, entry, fallback;
    if (!SplitProfileKey(kPlacementKey, section, entry, fallback)) {
        return false;
    }
    // Only a whole block is taken: a shorter or longer value is not ours and leaves the default.
    const auto stored = platform::GetProfileBinary(section, entry);
    if (!stored || stored->size() != sizeof block) {
        return false;
    }
    for (int index = 0; index < kPaletteCount; ++index) {
        std::uint32_t word = 0;
        for (int byte = 0; byte < 4; ++byte) {
            word |= static_cast<std::uint32_t>((*stored)[static_cast<std::size_t>(index * 4 + byte)]) << (8 * byte);
        }
        m_placement[static_cast<std::size_t>(index)] = word;
    }
    m_factoryPlacement = false;
    return true;
}

void CPaletteSet::CaptureOrApplyPlacement(bool capture)
{
    if (!m_windows) {
        return;
    }
    // The default placement is made again where the palettes now go: the workspace may not have been known
    // (or may have moved) when it was first made.
    if (!capture && m_factoryPlacement) {
        LoadDefaultPlacement();
    }
    if (capture) {
        m_factoryPlacement = false;
    }
    for (int index = 0; index < kPaletteCount; ++index) {
        std::uint32_t& word = m_placement[static_cast<std::size_t>(index)];
        if (capture) {
            word = PlacementWord(m_windows->PaletteFrame(index).topLeft(), m_windows->IsPaletteVisible(index));
            continue;
        }
        const QPoint stored = PlacementPoint(word);
        m_windows->FloatPalette(index, stored);
        m_windows->SetPaletteShown(index, (word & kPlacementVisible) != 0);
        const QRect frame = m_windows->PaletteFrame(index);
        const QRect area = m_windows->WorkArea();
        const int right = area.x() + area.width() - frame.width();
        const int bottom = area.y() + area.height() - frame.height() / 2;
        const QPoint kept(std::max(area.x(), std::min(frame.x(), right)),
                          std::max(area.y(), std::min(frame.y(), bottom)));
        if (kept != frame.topLeft()) {
            m_windows->FloatPalette(index, kept);
        }
    }
}
