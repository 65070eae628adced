/*
 * Holds one measure's share of a beam: it links the member stems, works out how many levels run
 * between neighbours, draws the bands and offers drag handles for the ends of the line. The beam
 * data fills the stem list and lays the segment spans first, then calls BuildLevels; Draw combines
 * that table with the beam's start and end words. The stem link is stored on both sides, in the
 * segment's list and in the stem, so both must change together. Dragging a handle goes to the beam
 * data through the transaction and leaves the segment itself untouched.
 */
#include "notation/BeamChunk.h"

#include <algorithm>

#include "notation/BeamChunkData.h"
#include "notation/StemChunk.h"
#include "render/ScorePainter.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "core/TypeTags.h"

namespace {
// The vertical extent of a beam segment's rectangle, whatever the beam's slope and staff.
constexpr std::int32_t kRectBottom = 0x800C00;
constexpr std::int32_t kRectTop = 0x800E00;

// Beam levels of a stem: one for an eighth, two for a sixteenth, ...; none for a quarter or longer.
std::int32_t LevelsOf(const CStemChunk* stem)
{
    return stem ? std::max(stem->GetDurationCode() - 4, 0) : 0;
}
}  // namespace

CBeamChunk::CBeamChunk(std::uint32_t id, CBeamChunkData* data) : CLongChunk(MakeTag("bea~"), id, data) {}

CBeamChunk::~CBeamChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    ClearSegmentStems();
}

CBeamChunkData* CBeamChunk::GetBeam() const
{
    return static_cast<CBeamChunkData*>(GetData());
}

void CBeamChunk::AddSegmentStem(CStemChunk* stem)
{
    // The previous segment gives the stem up before the new link is set; its removal clears the
    // stem's pointer, so the reverse order would leave this segment's list without a matching
    // link.
    if (CBeamChunk* other = stem->GetBeamSegment(); other && other != this)
        other->RemoveSegmentStem(stem);
    stem->SetBeamSegment(this);
    if (std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

void CBeamChunk::RemoveSegmentStem(CStemChunk* stem)
{
    // The stem may already point at another segment, and that newer link must survive.
    if (stem->GetBeamSegment() == this)
        stem->SetBeamSegment(nullptr);
    std::erase(m_stems, stem);
}

void CBeamChunk::ClearSegmentStems()
{
    // The links are cleared here directly, because RemoveSegmentStem would erase from the list
    // while it is being walked.
    for (CStemChunk* stem : m_stems) {
        if (stem->GetBeamSegment() == this)
            stem->SetBeamSegment(nullptr);
    }
    m_stems.clear();
}

void CBeamChunk::BuildLevels(const CStemChunk* before, const CStemChunk* after, const std::int32_t* stemX)
{
    const std::size_t n = m_stems.size();
    // The two extra entries stand for the neighbours outside the segment; they keep zero levels
    // when there is none, so the loops below need no special case at the ends.
    m_levels.assign(n + 2, TLevels{});
    if (before) {
        m_levels.front().right = LevelsOf(before);
        m_levels.front().own = m_levels.front().right;
    }
    if (after) {
        m_levels.back().left = LevelsOf(after);
        m_levels.back().own = m_levels.back().left;
        m_levels.back().x = GetEndX() - GetBeginX();
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const CStemChunk* stem = m_stems[k - 1];
        m_levels[k].x = stemX ? stemX[k - 1] : stem->GetStemX();
        m_levels[k].own = LevelsOf(stem);
        m_levels[k].stubLeft = stem->GetParam(CStemChunk::kParamHalfBeam) == 0;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        // Two stems share only the levels both have: an eighth (1) beside a sixteenth (2) gives 1
        // on the facing sides.
        m_levels[k].left = std::min(m_levels[k - 1].own, m_levels[k].own);
        m_levels[k].right = std::min(m_levels[k + 1].own, m_levels[k].own);
    }
    // Levels that reach neither neighbour become a partial beam on one side: the segment's last stem points it
    // left and its first stem right where no member follows or precedes; otherwise the half-beam direction.
    for (std::size_t k = 1; k <= n; ++k) {
        TLevels& entry = m_levels[k];
        // A sixteenth between two eighths has own 2 but left and right 1, so its second level
        // needs a partial beam; a stem that already reaches a neighbour with all its levels needs
        // none.
        if (entry.own == entry.left || entry.own == entry.right)
            continue;
        // A stem alone in the whole beam meets this test and the next one; this one wins, so its
        // partial beam points left.
        if (k == n && m_levels[n + 1].left == 0)
            entry.left = entry.own;
        else if (k == 1 && m_levels[0].right == 0)
            entry.right = entry.own;
        else if (entry.stubLeft)
            entry.left = entry.own;
        else
            entry.right = entry.own;
    }
}

void CBeamChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t x = context.x + GetBeginX();
    context.AddRect(this, x, kRectBottom, context.x + GetEndX(), kRectTop, x);
}

void CBeamChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CBeamChunkData* beam = GetBeam();
    // BuildLevels makes at least two entries, so a shorter table means it has not run; without
    // this check the unsigned size minus 2 below would wrap.
    if (!beam || m_levels.size() < 2)
        return;
    painter.PushColour(OwnDrawState(flags), beam->GetVoice(), 0);
    // The x where the whole beam would begin if its earlier segments lay directly to the left, so
    // that the slope continues across measures.
    const std::int32_t origin = rect.x1 - GetLengthBefore();
    // Undoes the begin offset added in BuildLayout, because the table holds stem positions
    // relative to the measure.
    const std::int32_t measureX = rect.x1 - GetBeginX();
    const std::int32_t length = beam->GetBeamLength();
    const std::int32_t slope = beam->GetEndWord() - beam->GetStartWord();
    const bool down = beam->IsFirstStemDown();
    const bool grace = beam->IsFirstStemGrace();
    const std::int32_t stub = rect.GetLineSpacingOr(painter.GetStaffSpacing()) * 9 / 8;
    auto bands = [&](std::int32_t levels, std::int32_t from, std::int32_t to) {
        if (levels > 0)
            painter.DrawBeamBands(levels, length, slope, origin, from, to, beam->GetStartWord(), down, grace);
    };
    auto pageX = [&](std::size_t k) { return measureX + m_levels[k].x; };
    const std::size_t n = m_levels.size() - 2;
    const std::int32_t left = rect.x1 == 0 && GetMeasure() ? GetMeasure()->GetSystemLeftIndent() : rect.x1;
    if (n == 0) {
        // No stem stands in this measure, so the bands shared by the nearest members on either
        // side cross the full span.
        bands(std::min(m_levels[0].right, m_levels[1].left), left, rect.x2);
    } else {
        // Between neighbouring stems the shared bands, and a partial beam where one side has more.
        for (std::size_t k = 1; k < n; ++k) {
            const TLevels& a = m_levels[k];
            const TLevels& b = m_levels[k + 1];
            // With a sixteenth followed by an eighth that ends the beam, a.right is 2 and b.left
            // is 1: one band joins the stems, then two bands of stub length start at the first,
            // the upper count including the shared one.
            bands(std::min(a.right, b.left), pageX(k), pageX(k + 1));
            if (b.left < a.right)
                bands(a.right, pageX(k), pageX(k) + stub);
            if (a.right < b.left)
                bands(b.left, pageX(k + 1) - stub, pageX(k + 1));
        }
        // Toward the neighbouring segments, then the partial beams at the outer stems.
        bands(std::min(m_levels[0].right, m_levels[1].left), left, pageX(1));
        bands(std::min(m_levels[n].right, m_levels[n + 1].left), pageX(n), rect.x2);
        // These outer stubs appear only where a stem has more levels than the neighbour outside
        // the segment, or where no such neighbour exists and its partial beam points outward.
        if (m_levels[n + 1].left < m_levels[n].right)
            bands(m_levels[n].right, pageX(n), pageX(n) + stub);
        if (m_levels[0].right < m_levels[1].left)
            bands(m_levels[1].left, pageX(1) - stub, pageX(1));
    }
    painter.PopAll(1);
}

void CBeamChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const CBeamChunkData* beam = GetBeam();
    if (!beam)
        return;
    auto add = [&](std::int32_t x, std::int32_t word, std::int32_t code) {
        const std::int32_t index = pool.Allocate();
        pool[index].Bind(x, word, CEditHandle::kVertical, this, code);
        pool[index].flags |= 1;
        list.push_back(index);
    };
    // A beam within one measure gets both handles on its single segment; a segment in the middle
    // of a longer beam gets none.
    if (IsFirstSegment())
        add(rect.x1, beam->GetStartWord(), kStartHandle);
    if (IsLastSegment())
        add(rect.x2, beam->GetEndWord(), kEndHandle);
}

void CBeamChunk::MoveHandle(CEditHandle& handle, std::int32_t, std::int32_t y, COperationTransaction* transaction)
{
    CBeamChunkData* beam = GetBeam();
    if (!beam || !transaction)
        return;
    // Only the vertical position counts, and the code bound in AddHandles tells which end of the
    // line takes the new word.
    if (handle.subIndex == kStartHandle)
        beam->SetStartPositionWithUndo(*transaction, y);
    else if (handle.subIndex == kEndHandle)
        beam->SetEndPositionWithUndo(*transaction, y);
}
