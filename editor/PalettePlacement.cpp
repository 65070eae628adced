// Showing and placing the palettes: the placement block, its profile value, and where a newly shown palette goes.
#include <algorithm>
#include <array>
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

// Where the default placement puts the palettes: the part of the workspace right of the part to keep clear,
// else left of it, when the widest palette fits there; else below it; the whole workspace when nothing is to be
// kept clear. Gaps are left at the edges.
QRect PaletteRegion(const QRect& workspace, const QRect& keepClear,
                    const std::array<QSize, CPaletteSet::kPaletteCount>& sizes)
{
    const QRect inner = workspace.adjusted(kWorkspaceGap, kWorkspaceGap, -kWorkspaceGap, -kWorkspaceGap);
    const QRect clear = keepClear.intersected(workspace);
    if (clear.isEmpty())
        return inner;
    int widest = 0;
    for (const QSize& size : sizes)
        widest = std::max(widest, size.width());
    const int top = std::max(inner.top(), clear.top());
    const QRect right(QPoint(clear.right() + 1 + kWorkspaceGap, top), inner.bottomRight());
    if (right.width() >= widest)
        return right;
    const QRect left(QPoint(inner.left(), top), QPoint(clear.left() - 1 - kWorkspaceGap, inner.bottom()));
    if (left.width() >= widest)
        return left;
    return QRect(QPoint(inner.left(), clear.bottom() + 1 + kWorkspaceGap), inner.bottomRight());
}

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
        std::array<QSize, kPaletteCount> sizes;
        for (int index = 0; index < kPaletteCount; ++index)
            sizes[static_cast<std::size_t>(index)] = m_windows->PaletteFrame(index).size();
        const QRect region = PaletteRegion(workspace, m_windows->KeepClear(), sizes);
        // Side by side from the region's top-left corner, in rows: clear of the menu, the navigator, the score's
        // first line and each other.
        QPoint at = region.topLeft();
        int rowHeight = 0;
        for (int index = 0; index < kPaletteCount; ++index) {
            const QSize size = sizes[static_cast<std::size_t>(index)];
            if (at.x() + size.width() > region.left() + region.width() && at.x() > region.left()) {
                at = QPoint(region.left(), at.y() + rowHeight + kWorkspaceGap);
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
