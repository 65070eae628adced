// The drawing of a vertical event's lyrics on its staff row.

#include "notation/VerticalEventChunk.h"

#include "render/PageStaff.h"
#include "render/ScorePainter.h"

namespace {
// The event and its lyric line of a neighbouring lyrics rectangle; null when there is none.
const CVerticalEventChunk* EventOf(const CLayoutRect* rect)
{
    return rect ? dynamic_cast<const CVerticalEventChunk*>(rect->chunk) : nullptr;
}
}  // namespace

void CVerticalEventChunk::DrawLyricsConnections(CScorePainter& painter, CLayoutRect& rect, const CLayoutRect* previous,
                                                const CLayoutRect* next)
{
    const auto* row = rect.staff ? dynamic_cast<const CPageStaff*>(rect.staff->GetPainterKey()) : nullptr;
    const std::int32_t rowEnd = row ? row->GetRowWidth() : rect.refX;
    const std::int32_t word = rect.extra;
    const std::int32_t x = rect.refX;
    const CVerticalEventChunk* before = EventOf(previous);
    const CVerticalEventChunk* after = EventOf(next);
    painter.PushColour(0, -1, 0);
    for (int line = 0; line < GetLyricEntryCount(); ++line) {
        if (line == GetEditedLyricLine())
            continue;
        const CLyricEntry entry = GetLyric(line);
        if (entry.empty)
            continue;
        const bool nextHasLine = after && !after->GetLyric(line).empty;
        const bool previousHasLine = before && !before->GetLyric(line).empty;
        const std::int32_t right = next ? (nextHasLine ? next->refX - after->GetLyricWidth(line) / 2 : next->refX)
                                        : x + (rowEnd - x) / 2;
        const std::int32_t left = previous
                                      ? (previousHasLine ? previous->refX + before->GetLyricWidth(line) / 2 : previous->refX)
                                      : x / 2;
        if (entry.text == "_") {
            painter.DrawLyricFiller(left, x, word, line, 0, "_", false);
        } else if (entry.text == "-") {
            painter.DrawLyricFiller(left, right, word, line, 0, " - ", true);
        } else {
            painter.DrawLyric(x, word, line, 0, entry.text);
            if (entry.separator == '-' && !(nextHasLine && after->GetLyric(line).text == "-")) {
                // The hyphen stands in the middle of the gap between the two syllables as drawn, and only where
                // the gap holds it with a hyphen's room on either side: between syllables set close it would
                // run into them, and a reader joins them without it.
                const std::int32_t from = x + painter.MeasureLyric(entry.text) / 2;
                const std::int32_t to =
                    next ? next->refX - (nextHasLine ? painter.MeasureLyric(after->GetLyric(line).text) / 2 : 0)
                         : rowEnd;
                if (to - from >= 3 * painter.MeasureLyric("-"))
                    painter.DrawLyric(from + (to - from) / 2, word, line, 0, "-");
            }
            if (!next && entry.separator == '_')
                painter.DrawLyricFiller(x + entry.width / 2, right, word, line, 0, "_", false);
        }
    }
    painter.PopAll(1);
}
