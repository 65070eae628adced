// Lines of a system that do not cross the spaces between its staves. Engravers draw double and final barlines
// stave by stave even where the other barlines of the system run through the spaces: the check through the whole
// system never sees them, so each stave whose row that check wrote is scanned as well, and the lines of the scan
// that the check did not find and that stand in a close pair of lines join the row, marked as found inside the
// stave alone. The alignment of the rows
// later keeps such a line only when every stave of the system has it. A line that some staves of a system have and
// others lack is looked for again on those others, in the columns around it, before the alignment gives it up.
#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"

namespace {

// Scanned lines this many units right of the stave start or nearer belong to the start.
constexpr int kStartUnits = 2;
// Lines closer than this many units, left to left, make one barline (a double or final barline).
constexpr int kPairUnits = 8;

bool IsBarline(const TBarlineRecord& r)
{
    return (r.kind & (kBarThin | kBarThick)) != 0 && (r.kind & kBarStart) == 0 && r.right > r.left;
}

}  // namespace

void CRecogPage::AddInStaveLines(TStaveTable& table, int s)
{
    TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
    const TBarlineRow checked = row;
    ScanStaveBarlines(table, s);
    const TBarlineRow scanned = row;
    row = checked;
    const int u = m_unit, xStart = table.records[static_cast<std::size_t>(s)].xStart;
    for (int i = 1; i < scanned.Count(); ++i) {
        TBarlineRecord line = scanned[i];
        if (!IsBarline(line) || line.left < xStart + kStartUnits * u)
            continue;
        // A line of the row that overlaps the scanned one, or touches it within half a unit, is the same line.
        bool known = false;
        int at = row.Count();
        for (int j = row.Count() - 1; j >= 1; --j) {
            const TBarlineRecord& e = row[j];
            if (e.right <= e.left)
                continue;  // an empty entry of the check
            if (line.left < e.right + u / 2 && e.left < line.right + u / 2)
                known = true;
            if (e.left > line.left)
                at = j;
        }
        if (known)
            continue;
        // Lines drawn inside the staves alone come as double and final barlines: a line with no other line
        // within the pair distance (the scan's, or the row's) is a stem or a sign, not such a barline.
        bool paired = false;
        for (int j = 1; j < scanned.Count() && !paired; ++j)
            paired = j != i && IsBarline(scanned[j]) && std::abs(scanned[j].left - line.left) < kPairUnits * u;
        for (int j = 1; j < checked.Count() && !paired; ++j)
            paired = checked[j].right > checked[j].left && std::abs(checked[j].left - line.left) < kPairUnits * u;
        if (!paired)
            continue;
        line.kind = static_cast<std::int16_t>(line.kind | kBarInStave);
        if (!row.InsertAt(std::max(at, 1), line))
            break;
    }
}

int CRecogPage::FindStaveLineNear(int s, int from, int to, TBarlineRecord& found)
{
    TStaveTable& table = *m_staveTable;
    if (s < 0 || s >= table.count || from >= to)
        return 0;
    const int saved = table.current;
    table.current = s;
    const TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
    const int u = m_unit, sp = stave.lineDistance, ink = stave.columnInk;
    TShortRect window = StaveBand(stave);
    window.left = static_cast<std::int16_t>(std::max<int>(window.left, from));
    window.right = static_cast<std::int16_t>(std::min<int>(window.right, to));
    int kind = 0;
    if (!ShortRectIsEmpty(window)) {
        FindStaveBandRuns(stave, window);
        const int middle = (from + to) / 2, a = ink / 8 + sp;
        int best = 0x7FFF;
        for (int k = 2; k <= m_runList.Last(); k += 2) {
            if (m_runList.Length(k) >= 4 * u)
                continue;
            TBarlineRecord entry{};
            const int code = ClassifySystemStaveCandidate(k, 1, a, entry);
            if ((code & (kBarThin | kBarThick)) == 0)
                continue;
            const int distance = std::abs((entry.left + entry.right) / 2 - middle);
            if (distance < best) {
                best = distance;
                found = entry;
                kind = code;
            }
        }
    }
    table.current = saved;
    return kind;
}
