// The horizontal geometry of a chord that the event's column grid and the beams ask for: the flag span, the width,
// the reach of the accidentals, a head's column offset, and the beam levels shared with the neighbouring stems.
#include <algorithm>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"

std::int32_t CStemChunk::GetFlagTop() const
{
    const std::int32_t code = GetDurationCode();
    if (code < 5)
        return 0;
    if (GetStemLength() > 0)
        return GetTopWord(false);
    return GetBottomWord(true) + (code + 1) * 256;
}

std::int32_t CStemChunk::GetFlagBottom() const
{
    const std::int32_t code = GetDurationCode();
    if (code < 5)
        return 0;
    if (GetStemLength() > 0)
        return GetTopWord(false) - (code + 1) * 256;
    return GetBottomWord(true);
}

std::int32_t CStemChunk::GetWidth() const
{
    const bool flag = GetDurationCode() > 4 && !IsBeamed();
    return GetXOffset() + (HasLeftHeads() ? 4 : 0) + (HasRightHeads() || flag ? 4 : 0);
}

std::int32_t CStemChunk::GetAccidentalExtent() const
{
    std::int32_t extent = 0;
    for (const auto& note : m_notes) {
        if (note->GetAccidental() == 0)
            continue;
        std::int32_t upper = 0;
        std::int32_t lower = 0;
        std::int32_t width = 0;
        CNoteChunk::GetAccidentalMetrics(note->GetAccidental(), upper, lower, width);
        extent = std::max(extent, width - note->GetAccidentalOffset());
    }
    return extent;
}

void CStemChunk::BeamLevelCounts(std::int32_t code, std::int32_t previousCode, std::int32_t nextCode, int halfBeam,
                                 bool neighboursOnly, std::int32_t& left, std::int32_t& right)
{
    const std::int32_t b = code - 4;
    const std::int32_t c = previousCode < 0 ? 0 : previousCode - 4;
    const std::int32_t d = nextCode < 0 ? 0 : nextCode - 4;
    left = 0;
    right = 0;
    const bool beyondBoth = c < b && d < b;
    // A half beam points to a side that has a neighbour: the last stem of a beam (a sixteenth after a dotted
    // eighth) keeps its levels on the left, the first on the right, whatever the stem's own direction says.
    if (nextCode < 0 && previousCode >= 0)
        halfBeam = 0;
    else if (previousCode < 0 && nextCode >= 0)
        halfBeam = 1;
    if (previousCode >= 0) {
        if (beyondBoth)
            left = halfBeam != 0 || neighboursOnly ? c : b;
        else
            left = std::min(b, c);
    }
    if (nextCode >= 0) {
        if (!beyondBoth)
            right = std::min(b, d);
        else
            right = halfBeam == 1 && !neighboursOnly ? b : d;
    }
}

std::int32_t CNoteChunk::GetColumnOffset() const
{
    if (!m_stem)
        return 0;
    return m_stem->GetXOffset() + (!IsLeftColumn() && m_stem->HasLeftHeads() ? 4 : 0);
}

bool CNoteChunk::IsSameHead(const CNoteChunk& other) const
{
    if (!m_stem || !other.m_stem)
        return false;
    auto headKind = [](const CStemChunk& stem) { return std::min<std::int32_t>(stem.GetDurationCode(), 4); };
    return m_word == other.m_word && m_shape == other.m_shape && headKind(*m_stem) == headKind(*other.m_stem) &&
           m_stem->GetDots() == other.m_stem->GetDots();
}
