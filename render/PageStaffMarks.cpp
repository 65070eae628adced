// The velocity and tempo views of a staff row: velocity bars for the events with notes (with the ramps of
// crescendos and hairpins) that the user can redraw with the mouse, and the tempo of the row as a step curve
// through its tempo marks and accelerando lines. The marks are records of the score's two mark pools, built when
// the view first draws the row and released with the row's layout.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "notation/AccelerandoChunk.h"
#include "notation/DynamicsChunkData.h"
#include "notation/LongChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoChange.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/RecordPools.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {
// These bits lie above the band constants, so they can be added to a band height or masked off
// without changing it: kOwnStaff | 0x7FF900 gives 0x87FF900, and clearing kStaffBits gives
// 0x7FF900 again.
constexpr std::uint32_t kStaffBits = 0x2F000000;
constexpr std::int32_t kOwnStaff = 0x08000000;
// The velocity a note gets when nobody chose one: such notes show the ramp of the dynamics line they are under.
constexpr std::int32_t kDefaultVelocity = 85;
// MIDI velocities end at 127; the top of the band would otherwise give 128.
constexpr std::int32_t kMaxVelocity = 127;
// Tempo 30 stands exactly on kBandBottom, since kTempoBase lies 30 * 33 = 990 below it. Tempo 200
// stands 5610 above the bottom, just under the band's height of 5632. Only accelerando values are
// held to this range; the marks keep their own tempo.
constexpr std::int32_t kMinTempo = 30;
constexpr std::int32_t kMaxTempo = 200;
constexpr std::int32_t kBarWidth = 4;
constexpr std::int32_t kPointWidth = 5;
constexpr int kCurveSteps = 10;

// Events at the same time position are told apart by their grace delay: the larger the delay, the
// earlier the onset.
std::int32_t Onset(const CVerticalEventChunk& event)
{
    return event.GetTimePosition() - event.GetGraceDelay();
}

std::int32_t ColumnIndex(const CVerticalEventChunk& event)
{
    // An event without a measure or system gives -1, so two such events count as being in the same
    // column.
    const CMeasure* measure = event.GetMeasure();
    return measure && measure->GetSystem() ? measure->GetSystem()->GetIndex() : -1;
}

// The length of the column left behind when a walk goes from one column to the next.
std::int64_t ColumnLength(const CVerticalEventChunk& event)
{
    const CMeasure* measure = event.GetMeasure();
    return measure ? measure->GetMeasureTicks() : 0;
}

std::int32_t TempoOfWord(std::int32_t y)
{
    // The inverse of WordOfTempo for whole tempos from 30 up: tempo 120 stands 2970 above the
    // band's bottom, and 2970 / 33 + 30 gives 120.
    return (y - CPageStaff::kBandBottom) / CPageStaff::kTempoStep + kMinTempo;
}

std::int32_t WordOfTempo(std::int64_t t)
{
    return static_cast<std::int32_t>(CPageStaff::kTempoBase + CPageStaff::kTempoStep * t);
}

// The vertical events a dynamics line acts on, in the order of its stems.
std::vector<CVerticalEventChunk*> EventsOf(const CDynamicsChunkData& line)
{
    std::vector<CVerticalEventChunk*> events;
    // Several stems can lead to one event, which is kept once, at its first place. The order
    // matters because GetVelocitySpan takes the first and last entries as the ends of the line.
    for (const CStemChunk* stem : line.GetStems()) {
        CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
        if (event && std::find(events.begin(), events.end(), event) == events.end())
            events.push_back(event);
    }
    return events;
}
}  // namespace

void CPageStaff::ReleaseMarks(CStaffMarkPool* pool, std::vector<std::int32_t>& list)
{
    // A record is emptied while its index still belongs to this list; once freed, the index may be
    // handed out again. The list is cleared even without a pool.
    if (pool)
        for (std::int32_t index : list) {
            (*pool)[index].Release();
            pool->Free(index);
        }
    list.clear();
}

// ---- velocity bars ----

void CPageStaff::BuildVelocityBars()
{
    // Returns the records of an earlier build to the pool before new ones are taken. If a pool is
    // missing, m_velocityBuilt stays false and the next draw tries again.
    ClearVelocityBars();
    if (!m_velocityPool || !m_rectPool)
        return;
    for (std::int32_t r : m_mainRects) {
        const CLayoutRect& rect = (*m_rectPool)[r];
        auto* event = dynamic_cast<CVerticalEventChunk*>(rect.chunk);
        if (!event || event->CountNotes() == 0)
            continue;
        // The strip is kBarWidth wide, ends at the event's left edge and spans the whole band. It
        // serves to find the event under a drawn line; the visible height is not stored in it. An
        // event at x 100 gets the strip 96 to 100.
        const std::int32_t x1 = rect.x1;
        const std::int32_t index = m_velocityPool->Allocate();
        (*m_velocityPool)[index].Set(event, x1 - kBarWidth, kOwnStaff | kBandBottom, x1, kOwnStaff | kBandTop,
                                     x1 - kBarWidth);
        m_velocityBars.push_back(index);
    }
    for (std::int32_t index : m_velocityBars)
        (*m_velocityPool)[index].row = this;
    m_velocityBuilt = true;
}

void CPageStaff::ClearVelocityBars()
{
    ReleaseMarks(m_velocityPool, m_velocityBars);
    m_velocityBuilt = false;
}

CPageStaff::TVelocityMap CPageStaff::ComputeVelocityMap()
{
    TVelocityMap map;
    if (!m_rectPool)
        return map;
    // First pass: every event with notes gets its mean, so velocity 80 stands 3520 above the
    // band's bottom. The ramps of the second pass overwrite these entries and therefore have to
    // come later.
    for (std::int32_t r : m_mainRects) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>((*m_rectPool)[r].chunk);
        if (event && event->CountNotes() != 0)
            map[r] = kBandBottom + kVelocityStep * event->GetAverageVelocity();
    }
    static const std::uint32_t kRamps[] = {MakeTag("cre~"), MakeTag("dyn~")};
    for (std::int32_t r : m_mainRects) {
        // A line drawn in several pieces is worked out once for each piece; all of them lead to
        // the same data, so the repeats write the same heights.
        const auto* piece = dynamic_cast<const CLongChunk*>((*m_rectPool)[r].chunk);
        if (!piece || std::find(std::begin(kRamps), std::end(kRamps), piece->GetTag()) == std::end(kRamps))
            continue;
        if (const auto* line = dynamic_cast<const CDynamicsChunkData*>(piece->GetData()))
            CollectVelocityPoints(EventsOf(*line), line->GetBeginVelocity(), line->GetEndVelocity(), map);
    }
    return map;
}

void CPageStaff::DrawVelocityBars(CScorePainter& painter)
{
    if (IsOssia())
        return;
    // The records are built once, but the heights are computed anew on each draw, so they follow
    // the current velocities of the notes.
    if (!m_velocityBuilt)
        BuildVelocityBars();
    painter.SaveOrigin();
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    // The offset of 2 puts the bar on the centre of its strip, the same x that
    // SetVelocitiesAlongLine compares with. Without a rectangle pool the map is empty, so the pool
    // is not touched here.
    for (const auto& [r, y] : ComputeVelocityMap())
        painter.DrawVelocityBar((*m_rectPool)[r].x1 - 2, y);
    painter.RestoreOrigin();
}

void CPageStaff::GetVelocitySpan(const std::vector<CVerticalEventChunk*>& events, std::int64_t& first,
                                 std::int64_t& spanEnd)
{
    // Onsets count from the start of their own measure, so the length of each column left behind
    // is added. With columns of 1920 ticks, a first event at 480, one in the next column and a
    // last one at 960 in the third, first is 480 and spanEnd is 960 + 3840 = 4800. An empty list
    // gives 0 for both.
    first = spanEnd = 0;
    if (events.empty())
        return;
    first = Onset(*events.front());
    std::int64_t sum = 0;
    for (std::size_t n = 1; n < events.size(); ++n)
        if (ColumnIndex(*events[n]) != ColumnIndex(*events[n - 1]))
            sum += ColumnLength(*events[n - 1]);
    spanEnd = Onset(*events.back()) + sum;
}

void CPageStaff::CollectVelocityPoints(const std::vector<CVerticalEventChunk*>& events, std::int32_t start,
                                       std::int32_t end, TVelocityMap& map) const
{
    // A line whose ends are equal has no ramp, so the events keep the means already in the map.
    if (start == end || events.empty())
        return;
    std::int64_t t0 = 0, spanEnd = 0;
    GetVelocitySpan(events, t0, spanEnd);
    const std::int64_t span = spanEnd - t0;
    const std::int64_t rise = std::abs(end - start);
    std::int64_t sum = 0;
    for (std::size_t n = 0; n < events.size(); ++n) {
        const CVerticalEventChunk& event = *events[n];
        // The column lengths are added before the rectangle test below, so events shown in other
        // rows still move the time forward for the ones that follow.
        if (n > 0 && ColumnIndex(event) != ColumnIndex(*events[n - 1]))
            sum += ColumnLength(*events[n - 1]);
        const std::int32_t r = FindRectOfEvent(&event);
        if (r < 0)
            continue;
        std::int64_t f = start;
        // The share of the rise follows musical time: from 60 to 100 over 1920 ticks, an event 960
        // ticks in gets 60 + 40 * 960 / 1920 = 80. A span of 0 would divide by zero, so its events
        // keep the start value.
        if (span > 0) {
            const std::int64_t step = rise * (Onset(event) + sum - t0) / span;
            f = end > start ? start + step : start - step;
        }
        // A mean other than the default counts as chosen and wins over the ramp.
        const std::int32_t mean = event.GetAverageVelocity();
        map[r] = static_cast<std::int32_t>(kBandBottom + kVelocityStep * (mean == kDefaultVelocity ? f : mean));
    }
}

bool CPageStaff::SetVelocitiesAlongLine(COperationTransaction& transaction, std::int32_t x1, std::int32_t y1,
                                        std::int32_t x2, std::int32_t y2)
{
    // A vertical line has no height for a given x and would divide by zero in the interpolation.
    if (x1 == x2 || !m_velocityPool)
        return false;
    y1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(y1) & ~kStaffBits);
    y2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(y2) & ~kStaffBits);
    // The ends are swapped as pairs, so a line drawn from right to left keeps its slope while the
    // range test needs only one direction.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    bool changed = false;
    // Only bars that are already built can be hit; before BuildVelocityBars the list is empty and
    // the result is false.
    for (std::int32_t index : m_velocityBars) {
        const CStaffMark& bar = (*m_velocityPool)[index];
        const std::int32_t c = bar.x1 + kBarWidth / 2;
        auto* event = dynamic_cast<CVerticalEventChunk*>(bar.chunk);
        if (c < x1 || c > x2 || !event)
            continue;
        // For a line from x 100 at the band's bottom to x 300 at 4400 above it, a bar centred on
        // 200 gets 2200, which is velocity 50. Heights outside the band are held to its edges.
        const double y = y1 + static_cast<double>(y2 - y1) * (c - x1) / (x2 - x1);
        const std::int32_t clamped = std::clamp(static_cast<std::int32_t>(y), kBandBottom, kBandTop);
        const std::int32_t v = std::min((clamped - kBandBottom) / kVelocityStep, kMaxVelocity);
        // An unchanged mean records no operation, so the result tells the caller whether the
        // transaction received anything.
        if (v == event->GetAverageVelocity())
            continue;
        event->SetNotesVelocityWithUndo(transaction, v);
        changed = true;
    }
    return changed;
}

// ---- tempo curve ----

void CPageStaff::AddTempoPoint(CChunk* chunk, std::int32_t x, std::int32_t y, std::int32_t refX)
{
    // The caller must have checked m_tempoPool.
    const std::int32_t index = m_tempoPool->Allocate();
    (*m_tempoPool)[index].Set(chunk, x, y, x + kPointWidth, y, refX);
    // Keeps the list in ascending x, which the level search and the drawing rely on. A new point
    // goes before existing ones at the same x, so the point added first there comes last and sets
    // the level that continues.
    const auto at = std::find_if(m_tempoPoints.begin(), m_tempoPoints.end(),
                                 [this, x](std::int32_t other) { return (*m_tempoPool)[other].x1 >= x; });
    m_tempoPoints.insert(at, index);
}

void CPageStaff::ClearTempoCurve()
{
    ReleaseMarks(m_tempoPool, m_tempoPoints);
    m_tempoBuilt = false;
    // Without this reset, a rebuild could take a line for a further piece of the last line of the
    // previous build and skip it.
    m_tempoColumns[0] = m_tempoColumns[1] = -1;
}

namespace {
// Where a measure chunk stands in a row of music (row units): the x of its measure's column in the row plus its
// x in the measure. A chunk whose column lies outside the row stands at the row's nearer end.
std::int32_t RowX(const CPageStaff& row, const CMeasureChunk& chunk)
{
    const CMeasure* measure = chunk.GetMeasure();
    const std::vector<CMeasure*>& measures = row.GetMeasures();
    const auto it = std::find(measures.begin(), measures.end(), measure);
    if (it != measures.end())
        return row.GetMeasureX(static_cast<int>(it - measures.begin())) + static_cast<std::int32_t>(chunk.GetX());
    // In a row that shows columns 4 to 7, a chunk in column 2 gets 0 and one in column 9 gets the
    // row's full width.
    const int column = measure && measure->GetSystem() ? measure->GetSystem()->GetIndex() : -1;
    const int first = measures.empty() ? 0 : measures.front()->GetSystem()->GetIndex();
    return column < first ? 0 : row.GetRowWidth();
}

// The vertical events of a staff row in one column, with their rectangles' x.
std::vector<std::pair<const CVerticalEventChunk*, std::int32_t>> EventsInColumn(const CPageStaff& row,
                                                                                 const CLayoutRectPool& pool,
                                                                                 const CSystem* column)
{
    // Columns are compared by system, so the same column can be looked up in different staff rows.
    // The entries follow the main list and are not sorted by x or time, so callers search for
    // neighbours themselves.
    std::vector<std::pair<const CVerticalEventChunk*, std::int32_t>> events;
    for (std::int32_t r : row.GetMainRects()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(pool[r].chunk);
        if (event && event->GetMeasure() && event->GetMeasure()->GetSystem() == column)
            events.emplace_back(event, pool[r].x1);
    }
    return events;
}

// The tempo changes in the measures of a staff row, laid out or not: the marks the tempo controller draws are
// hidden, and a hidden object has no rectangle outside the Hidden Symbols mode.
std::vector<CMeasureChunk*> TempoMarksOfRow(const CPageStaff& staff)
{
    std::vector<CMeasureChunk*> marks;
    for (const CMeasure* measure : staff.GetMeasures())
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (dynamic_cast<const ITempoChange*>(chunk))
                marks.push_back(chunk);
    return marks;
}

// Carries the x of a tempo mark on row `from` over to row `to` by musical time (see the tempo curve).
std::int32_t CarryOver(const CPageStaff& from, const CPageStaff& to, const CLayoutRectPool& pool,
                       const CMeasureChunk& mark, std::int32_t x)
{
    const CMeasure* measure = mark.GetMeasure();
    const CSystem* column = measure ? measure->GetSystem() : nullptr;
    if (!column)
        return x;
    // First half: x is turned into an onset using the events of the source row. The second half
    // turns that onset into an x among the events of the target row, whose spacing may differ.
    const auto source = EventsInColumn(from, pool, column);
    const std::pair<const CVerticalEventChunk*, std::int32_t>* left = nullptr;
    const std::pair<const CVerticalEventChunk*, std::int32_t>* right = nullptr;
    for (const auto& entry : source) {
        if (entry.second < x && (!left || entry.second > left->second))
            left = &entry;
        if (entry.second > x && (!right || entry.second < right->second))
            right = &entry;
    }
    const std::vector<CMeasure*>& fromMeasures = from.GetMeasures();
    const auto fromAt = std::find(fromMeasures.begin(), fromMeasures.end(), measure);
    const std::int32_t measureLeft =
        fromAt == fromMeasures.end() ? 0 : from.GetMeasureX(static_cast<int>(fromAt - fromMeasures.begin()));
    const std::int32_t measureRight = measureLeft + column->GetLaidOutWidth();
    const double length = measure->GetMeasureTicks();
    double onset = 0.0;
    // Between two events the time is interpolated: with onsets 0 and 480 at x 100 and 200, a mark
    // at 150 gets 240. After the last event the time runs on to the measure's end at its right
    // edge. Before the first event the onset stays 0, and with no event on either side x is
    // returned unchanged.
    if (left && right) {
        const double tl = Onset(*left->first), tr = Onset(*right->first);
        onset = tl + static_cast<double>(x - left->second) / (right->second - left->second) * (tr - tl);
    } else if (left) {
        const double tl = Onset(*left->first);
        const double width = measureRight - left->second;
        onset = width != 0.0 ? tl + (x - left->second) / width * (length - tl) : tl;
    } else if (!right) {
        return x;
    }
    const auto target = EventsInColumn(to, pool, column);
    if (target.empty())
        return x;
    const std::vector<CMeasure*>& toMeasures = to.GetMeasures();
    const auto toAt = std::find_if(toMeasures.begin(), toMeasures.end(),
                                   [column](const CMeasure* m) { return m->GetSystem() == column; });
    const std::int32_t toLeft = toAt == toMeasures.end() ? 0 : to.GetMeasureX(static_cast<int>(toAt - toMeasures.begin()));
    // The column's edges stand in for a missing neighbour: its left edge at time 0, its right edge
    // at the measure's length.
    double xp = toLeft, tp = 0.0, xn = toLeft + column->GetLaidOutWidth(), tn = length;
    // The flags let the first real event replace an edge even when it is no nearer in time, such
    // as an event at 0 against the left edge at 0.
    bool havePrevious = false, haveNext = false;
    for (const auto& entry : target) {
        const double t = Onset(*entry.first);
        if (t < onset && (!havePrevious || t > tp)) {
            xp = entry.second, tp = t, havePrevious = true;
        } else if (t >= onset && (!haveNext || t < tn)) {
            xn = entry.second, tn = t, haveNext = true;
        }
    }
    // Happens, for example, when the onset is 0 and the target's first event also starts at 0: the
    // mark then goes to the column's left edge, and the division by zero below is avoided.
    if (tn == tp)
        return static_cast<std::int32_t>(xp);
    // Onset 240 between target events at x 90 (time 0) and x 250 (time 480) gives 90 + 0.5 * 160 =
    // 170.
    return static_cast<std::int32_t>(xp + (onset - tp) / (tn - tp) * (xn - xp));
}
}  // namespace

void CPageStaff::BuildTempoCurve()
{
    ClearTempoCurve();
    if (!m_tempoPool || !m_rectPool || !m_row)
        return;
    const CLayoutRectPool& pool = *m_rectPool;
    // Tempo marks and symbols first, those of other staff rows carried over by musical time: an accelerando line
    // starts from the tempo in effect before it, which they set.
    for (int s = 0; s < m_row->GetStaffCount(); ++s) {
        const CPageStaff* staff = m_row->GetStaff(s);
        for (CMeasureChunk* mark : TempoMarksOfRow(*staff)) {
            const auto* tempo = dynamic_cast<const ITempoChange*>(mark);
            if (!tempo || (mark->GetTag() != MakeTag("temk") && mark->GetTag() != MakeTag("temp")))
                continue;
            std::int32_t x = RowX(*staff, *mark);
            // A staff row without rectangles has no event positions to measure time by, so its
            // marks keep their own x.
            if (staff != this && !staff->GetMainRects().empty())
                x = CarryOver(*staff, *this, pool, *mark, x);
            AddTempoPoint(mark, x, WordOfTempo(tempo->GetQuarterTempo()), x);
        }
    }
    // Accelerando lines: eleven points along the line, then back to the level before it.
    for (int s = 0; s < m_row->GetStaffCount(); ++s) {
        const CPageStaff* staff = m_row->GetStaff(s);
        for (std::int32_t r : staff->GetMainRects()) {
            const auto* piece = dynamic_cast<const CLongChunk*>(pool[r].chunk);
            if (!piece || piece->GetTag() != MakeTag("acc~"))
                continue;
            const auto* line = dynamic_cast<const CTempoChunkData*>(piece->GetData());
            CVerticalEventChunk* begin = line ? line->GetFirstEvent() : nullptr;
            CVerticalEventChunk* end = line ? line->GetLastEvent() : nullptr;
            if (!begin || !end || begin == end)
                continue;
            // The test is for a changed column because a line within one column is not split; two
            // such lines in the same measure both enter the curve.
            const int c1 = ColumnIndex(*begin), c2 = ColumnIndex(*end);
            // A line drawn in pieces over several columns enters the curve once.
            if (c1 == m_tempoColumns[0] && c2 == m_tempoColumns[1] && c1 != c2)
                continue;
            m_tempoColumns[0] = c1;
            m_tempoColumns[1] = c2;
            const std::int32_t x1 = RowX(*this, *begin);
            const std::int32_t x2 = RowX(*this, *end);
            const std::int32_t endRect = FindRectOfEvent(end);
            const std::int32_t w = endRect >= 0 ? pool[endRect].x2 - pool[endRect].x1 : 0;
            // The points are sorted, so the last match is the nearest one to the left of the line.
            // With none, the default tempo applies.
            std::int32_t level = WordOfTempo(kDefaultTempo);
            for (std::int32_t index : m_tempoPoints)
                if ((*m_tempoPool)[index].x1 < x1)
                    level = (*m_tempoPool)[index].y1;
            // Points store only heights, so the tempo is read back from the height.
            const double t0 = TempoOfWord(level);
            const auto clampTempo = [](double t) {
                return static_cast<std::int64_t>(std::clamp(t, double(kMinTempo), double(kMaxTempo)));
            };
            // The line's values are percentages of the tempo before it. With 120, 100 and 150, the
            // curve goes from 120 to 180, a rise of 1980 in ten steps of 198; an end value of 200
            // would give 240 and is held to 200.
            const std::int32_t ya = WordOfTempo(clampTempo(t0 * line->GetBeginValue() * 0.01));
            const std::int32_t yb = WordOfTempo(clampTempo(line->GetEndValue() * 0.01 * t0));
            const double dx = static_cast<double>(x2 - x1) / kCurveSteps;
            // Each x is computed from x1, so rounding does not add up. The height step is a whole
            // number, so the last point can miss yb by up to 9, less than a third of one tempo
            // unit.
            for (int k = 0; k <= kCurveSteps; ++k) {
                const auto x = static_cast<std::int32_t>(x1 + dx * k);
                AddTempoPoint(begin, x, ya + k * ((yb - ya) / kCurveSteps), x);
            }
            // Closes the line behind the end event's rectangle, or at its x when the event has
            // none in this row, and returns to the earlier level.
            AddTempoPoint(end, x2 + w, level, x2);
        }
    }
    for (std::int32_t index : m_tempoPoints)
        (*m_tempoPool)[index].row = this;
    m_tempoBuilt = true;
}

void CPageStaff::DrawTempoCurve(CScorePainter& painter, const std::vector<CRowColumn>& columns, const CSystem* first)
{
    if (IsOssia())
        return;
    if (!m_tempoBuilt)
        BuildTempoCurve();
    // The last level stops here: the laid-out widths of the columns, each without its end area.
    std::int32_t end = 0;
    for (const CRowColumn& column : columns)
        end += column.system->GetLaidOutWidth() - column.endArea;
    std::int32_t level = WordOfTempo(first ? first->GetStartTempo() : kDefaultTempo);
    std::int32_t previous = 0;
    painter.SaveOrigin();
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    // Each point closes the level before it and steps to its own height. From a start of 120 with
    // one point of tempo 90 at x 200, this draws 120 from 0 to 200 and a step down; the call after
    // the loop draws 90 to the end.
    for (std::int32_t index : m_tempoPoints) {
        const CStaffMark& point = (*m_tempoPool)[index];
        painter.DrawTempoLevel(previous, point.x1, level);
        painter.DrawTempoStep(point.x1, level, point.y1);
        level = point.y1;
        previous = point.x1;
    }
    painter.DrawTempoLevel(previous, end, level);
    painter.RestoreOrigin();
}

bool CPageStaff::DeleteTempoMarksBetween(COperationTransaction& transaction, std::int32_t x1, std::int32_t,
                                         std::int32_t x2)
{
    if (!m_rectPool)
        return false;
    // Marks are collected first and deleted afterwards, since deleting while walking would change
    // the chunk lists being read.
    std::vector<CMeasureChunk*> doomed;
    for (CMeasureChunk* mark : TempoMarksOfRow(*this)) {
        // Marks with the other tag that BuildTempoCurve accepts stay in place.
        if (mark->GetTag() != MakeTag("temk"))
            continue;
        const std::int32_t x = RowX(*this, *mark);
        // The starting x is excluded and the final x included in either direction: 100 to 200
        // takes a mark at 200 but not at 100, and 200 to 100 the reverse. Equal ends match
        // nothing.
        if ((x1 < x && x <= x2) || (x2 <= x && x < x1))
            if (std::find(doomed.begin(), doomed.end(), mark) == doomed.end())
                doomed.push_back(mark);
    }
    for (CMeasureChunk* mark : doomed)
        mark->DeleteWithUndo(transaction);
    // The curve's records still refer to the deleted marks, so they are replaced at once.
    if (!doomed.empty())
        BuildTempoCurve();
    return !doomed.empty();
}
