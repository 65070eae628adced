// The symbol stage of a page: the start signs, measure zones and fret diagrams read per stave and system, then the
// localizer set's stages in their fixed order (stems, beams, heads, grace notes, the page mask, the second zone
// pass, arcs) and the export of every located item, in twelve progress steps with a cancel test between stages.
// The searches are entries of the set's stage table.
//
// Choices where the rules are silent, and mended faults:
// - On every way out once the stage is open (finished, cancelled, memory refused, a stage throwing) the set is
//   emptied, the work memory freed and the progress stage closed; an exception that reaches the driver fails the
//   page like any failed page.
// - The work tables hold one slot per stave of the page, not a fixed 100.
// - A key result of more than seven accidentals hands only the seven accidental rectangles of the slot on.
// - The last measure's stop test reads the barline entry past the last one in use as empty.
// - A stave is "within" a distance of a position when they differ by at most that much.
// - The cancel flag is tested after the last step too: a stop asked for during the export is not lost: the page
//   whose export it came during is dropped like a page stopped at an earlier step.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/Progress.h"
#include "platform/Ui.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolWork.h"

namespace {

constexpr int kSteps = 12;
constexpr int kKeyCountMask = 0xFF;
constexpr int kKeyFlats = 0x200;
constexpr int kMaxSlotAccidentals = 7;  // rectangles 1 .. 7 of a slot
constexpr int kSplitLeftPart = 1, kSplitLeftLast = 4, kSplitRightPart = 16, kSplitRightFirst = 32;

// One stave as the driver walks them: its page-wide number, its stave-table index and its system.
struct TWalkStave {
    int number = 0;
    int index = 0;
    int system = 0;
};

void ShowOutOfMemory(const char* text)
{
    platform::CurrentUi().ShowMessage({text, "ERROR", platform::Buttons::Ok, platform::Icon::Error});
}

int StaveHeight(const TStaveRecord& stave)
{
    return stave.points[0].y[4] - stave.points[0].y[0];
}

// Entry i of a row; null past the row's room.
TBarlineRecord* EntryAt(TBarlineRow& row, int i)
{
    return i >= 0 && i < kBarlineRowSize ? &row[i] : nullptr;
}

// What one call of the symbol stage works with; the work memory lives as long as the call.
class CSymbolStageDriver {
public:
    CSymbolStageDriver(CRecogPage& page, TStaveTable& table, TRecogPageJob& job, IProgress* row,
                       IRecogPageBuilder& builder)
        : m_page(page), m_table(table), m_job(job), m_row(row), m_builder(builder),
          m_set(page.GetLocalizers()), m_stages(m_set.GetStages())
    {
    }

    int Run();

private:
    bool Cancelled() const { return progress::IsCancelRequested(m_row); }
    TBarlineRow& Row(int index) { return m_page.GetStaveBarlines().at(static_cast<std::size_t>(index)); }
    TStaveRecord& Record(int index) { return m_table.records[static_cast<std::size_t>(index)]; }
    void WalkStaves();
    bool Allocate();
    void ReadStartClefsAndKeys();
    // The clef read at the start of every staff of the page, by its number across systems (0 where none was).
    std::vector<int> StartClefs();
    void EndStartSigns();
    void MeasureZonesAtStarts();
    void CarryMeasures(const TWalkStave& stave, const TMeasureZone& lastZone);
    void LaterStartSigns();
    void StaveZonesAndFrets();
    void Stems();

    CRecogPage& m_page;
    TStaveTable& m_table;
    TRecogPageJob& m_job;
    IProgress* m_row;
    IRecogPageBuilder& m_builder;
    CLocContext& m_set;
    CSymbolStages& m_stages;
    std::vector<TWalkStave> m_walk;
    int m_columns = 0;
    TSignsBuffer m_signs;
    TSymbolWorkBuffers m_work;
    TStavePoint m_samples[2];
};

void CSymbolStageDriver::WalkStaves()
{
    int number = 0, system = 0;
    m_builder.ResetCursor(0);
    while (m_builder.NextSystem(0, IRecogPageBuilder::kNext) == 1) {
        m_builder.ResetStaffCursor(0);
        while (m_builder.NextStaff(0, IRecogPageBuilder::kNext) == 1) {
            const int index = m_builder.GetCurrentStaffValue(0);
            if (index >= 0 && index < m_table.count)
                m_walk.push_back({number++, index, system});
        }
        ++system;
    }
    m_builder.ResetCursor(0);
    if (!m_walk.empty() || m_builder.GetPageSystemCount() > 0)
        return;
    // A builder without systems: the stave table's own systems.
    for (int first = 0; first < m_table.count; ++system) {
        const int last = m_page.SystemEndOf(first);
        for (int i = first; i <= last; ++i)
            m_walk.push_back({number++, i, system});
        first = last + 1;
    }
}

bool CSymbolStageDriver::Allocate()
{
    for (const TWalkStave& s : m_walk)
        if (s.number == 0 || m_walk[static_cast<std::size_t>(s.number - 1)].system != s.system)
            m_columns = std::max(m_columns, Row(s.index).Count());
    try {
        m_signs.Allocate(m_columns, static_cast<int>(m_walk.size()));
        for (const TWalkStave& s : m_walk)
            m_signs.refs.push_back({s.index, s.system});
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory("RecognizeSigns: Not enough memory.");
        return false;
    }
    try {
        const TPageGeometry& g = m_page.GetGeometry();
        m_work.Allocate(static_cast<int>(m_walk.size()), std::max<int>(g.width, g.height));
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory("RecognizeChords: Not enough memory.");
        return false;
    }
    return true;
}

std::vector<int> CSymbolStageDriver::StartClefs()
{
    std::vector<int> clefs;
    for (const TWalkStave& s : m_walk) {
        if (s.number >= static_cast<int>(clefs.size()))
            clefs.resize(static_cast<std::size_t>(s.number) + 1, 0);
        clefs[static_cast<std::size_t>(s.number)] = m_signs.Slot(0, s.number).clef;
    }
    return clefs;
}

void CSymbolStageDriver::ReadStartClefsAndKeys()
{
    for (const TWalkStave& s : m_walk) {
        m_table.current = s.index;
        TSignsSlot& slot = m_signs.Slot(0, s.number);
        slot.clef = static_cast<std::int16_t>(
            m_stages.ClassifyClef(m_page, m_table, s.number, slot.rects[TSignsBuffer::kClefRect]));
        if (slot.clef != 0)
            m_set.Clef().AddRectItem(s.number, TLocRect::From(slot.rects[TSignsBuffer::kClefRect]), slot.clef);
    }
    for (const TWalkStave& s : m_walk) {
        m_table.current = s.index;
        TSignsSlot& slot = m_signs.Slot(0, s.number);
        const TStaveRecord& stave = Record(s.index);
        if (slot.clef == 0)
            ShortRectSet(slot.rects[0], stave.xStart, stave.points[0].y[0], stave.xStart, stave.points[0].y[4]);
        slot.rects[1] = slot.rects[0];
        slot.key = static_cast<std::int16_t>(
            m_stages.RecognizeKeySignature(m_page, m_table, s.number, 1, slot.clef, &slot.rects[1]));
        if (slot.key != 0)
            m_set.KeySign().AddKeySignature(s.number, (slot.key & kKeyFlats) != 0 ? 1 : 0,
                                            std::min(slot.key & kKeyCountMask, kMaxSlotAccidentals), &slot.rects[1]);
    }
    m_stages.RecognizeSystemStartSigns(m_page, m_table, 0, 0, m_signs);
}

void CSymbolStageDriver::EndStartSigns()
{
    for (std::size_t a = 0; a < m_walk.size();) {
        std::size_t b = a;
        int end = 0;
        for (; b < m_walk.size() && m_walk[b].system == m_walk[a].system; ++b) {
            const TSignsSlot& slot = m_signs.Slot(0, m_walk[b].number);
            int right = slot.rects[TSignsBuffer::kClefRect].right;
            if (slot.rects[TSignsBuffer::kTimeRect].right > 0)
                right = slot.rects[TSignsBuffer::kTimeRect].right;
            else if (slot.key != 0)
                right = slot.rects[static_cast<std::size_t>(std::clamp(slot.key & kKeyCountMask, 1, 7))].right;
            end = std::max(end, right);
        }
        for (std::size_t i = a; i < b; ++i)
            Row(m_walk[i].index)[1].right = static_cast<std::int16_t>(end);
        a = b;
    }
    for (const TWalkStave& s : m_walk) {
        TBarlineRow& row = Row(s.index);
        row.Header().bottom = static_cast<std::int16_t>(row.Header().right + 1);
    }
}

void CSymbolStageDriver::MeasureZonesAtStarts()
{
    for (const TWalkStave& s : m_walk) {
        CRecogPage::SetStaveNeighbours(m_table, s.index);
        const TStaveRecord& stave = Record(s.index);
        TBarlineRow& row = Row(s.index);
        TSignsSlot& slot = m_signs.Slot(0, s.number);
        const int h = StaveHeight(stave);
        const int e = std::max({int{slot.rects[0].right}, int{slot.rects[7].right}, int{slot.rects[8].right}});
        TBarlineRecord* first = EntryAt(row, row.Header().bottom);
        if (first && first->right - stave.xStart < h / 8)
            first->right = static_cast<std::int16_t>(e);
        TMeasureZone zone;
        TMeasureZone lastZone;
        for (int m = row.Header().bottom; m <= row.Count(); ++m) {
            if (m_stages.GetMeasureZones(m_page, m_table, m, slot.rects[TSignsBuffer::kTimeRect], zone) == 0)
                break;
            const int limit = zone.band.left + 2 * h;
            for (TShortRect* r : {&zone.band, &zone.above, &zone.below})
                r->right = static_cast<std::int16_t>(std::min<int>(r->right, limit));
            m_stages.AnalyseMeasureZone(m_page, m_table, zone, m_work);
            lastZone = zone;
        }
        row.Header().bottom = static_cast<std::int16_t>(std::abs(row[1].left - stave.xStart) <= stave.lineDistance ? 2 : 1);
        CarryMeasures(s, lastZone);
    }
}

void CSymbolStageDriver::CarryMeasures(const TWalkStave& s, const TMeasureZone& lastZone)
{
    const TStaveRecord& stave = Record(s.index);
    TBarlineRow& row = Row(s.index);
    const int h = StaveHeight(stave), count = row.Count();
    const int u = m_page.GetUnit();
    for (int v = 1; v <= count && v < m_signs.blocks; ++v) {
        const TSignsSlot& previous = m_signs.Slot(v - 1, s.number);
        TSignsSlot& slot = m_signs.Slot(v, s.number);
        slot = previous;
        // The key in force: the latest one read; a cancellation to no key (stored negated) leaves none.
        slot.key = 0;
        for (int b = v - 1; b >= 0; --b) {
            const int key = m_signs.Slot(b, s.number).key;
            if (key != 0) {
                slot.key = static_cast<std::int16_t>(std::max(key, 0));
                break;
            }
        }
        int c = slot.rects[TSignsBuffer::kTimeRect].right;
        if (c < -1)
            c = -c;
        // The entry past the last one in use reads as empty.
        const int barRight = v < count ? row[v].right : 0;
        const int d = v == count ? stave.xEnd : barRight;
        if (v == count && d - barRight < h / 4)
            break;
        if (d - c > (h >> 2) + (h >> 1)) {
            TShortRect rect;
            int left = c, right = d;
            if (stave.ossia != 0) {
                left = std::max(left, stave.xStart);
                right = std::min(right, stave.xEnd);
            }
            ShortRectSet(rect, left, lastZone.band.top, right, lastZone.band.bottom);
            const int code = m_stages.ClassifyClefInMeasure(m_page, m_table, s.number, rect);
            if (code != 0)
                slot.clef = static_cast<std::int16_t>(code);
        }
        ShortRectSet(slot.rects[0], d, stave.points[0].y[0], d + u, stave.points[0].y[4]);
        // A measure start inside the signs of the column before (a key's accidental stems taken for a barline)
        // opens no signs of its own: the rest of that key read there would replace the key.
        const bool insideSigns = d < c;
        if (insideSigns) {
            slot.key = 0;
            slot.third = 0;
        }
        if (v >= 2 && !insideSigns && m_stages.RecognizeStaffStartSigns(m_page, m_table, s.number, v, m_signs) == 0) {
            slot.key = 0;
            slot.third = 0;
        }
    }
}

void CSymbolStageDriver::LaterStartSigns()
{
    for (int j = 1; j < m_columns && j < m_signs.blocks; ++j) {
        m_stages.RecognizeSystemStartSigns(m_page, m_table, 0, j, m_signs);
        for (const TWalkStave& s : m_walk) {
            const int right = m_signs.Slot(j, s.number).rects[TSignsBuffer::kTimeRect].right;
            TBarlineRow& row = Row(s.index);
            TBarlineRecord* entry = EntryAt(row, j + row.Header().right);
            if (entry && right >= 1 && entry->right < right)
                entry->right = static_cast<std::int16_t>(right);
        }
    }
}

void CSymbolStageDriver::StaveZonesAndFrets()
{
    m_work.fretList[0] = TSymbolWorkBuffers::kFretHeader;
    m_work.further.MakeEmpty();
    for (std::size_t a = 0; a < m_walk.size();) {
        std::size_t b = a;
        while (b < m_walk.size() && m_walk[b].system == m_walk[a].system)
            ++b;
        for (TWordList& list : m_work.spans)
            list.MakeEmpty();
        const int i = m_walk[a].index;
        m_table.current = i;
        m_table.previous = i - 1;
        m_table.next = i + 1 < m_table.count ? i + 1 : -1;
        while (m_table.previous >= 0 && (Record(m_table.previous).splitFlags & kSplitLeftPart) != 0)
            --m_table.previous;
        while (m_table.next >= 0 && m_table.next < m_table.count &&
               (Record(m_table.next).splitFlags & kSplitRightPart) != 0)
            m_table.next = m_table.next + 1 < m_table.count ? m_table.next + 1 : -1;
        TMeasureZone zone;
        m_stages.GetStaveZones(m_page, m_table, m_samples, zone);
        m_stages.FindFretDiagrams(m_page, m_table, m_work, zone);
        for (std::size_t k = a; k < b; ++k)
            m_work.fretList[4 + static_cast<std::size_t>(m_walk[k].number)] = m_work.fretList[0];
        a = b;
    }
}

void CSymbolStageDriver::Stems()
{
    int nonOssia = 0;
    const int u = m_page.GetUnit();
    for (const TWalkStave& s : m_walk) {
        CRecogPage::SetStaveNeighbours(m_table, s.index);
        const TStaveRecord& stave = Record(s.index);
        const auto [w1, w2] = CRecogPage::HeadSizes(StaveHeight(stave));
        for (TWordList& list : m_work.spans)
            list.MakeEmpty();
        // The barline row and the start signs of the stave counted among the staves that are no ossia.
        TBarlineRow& row = Row(nonOssia);
        const TSignsSlot& slot = m_signs.Slot(0, nonOssia);
        const int first = std::abs(row[1].left - stave.xStart) <= stave.lineDistance ? 2 : 1;
        const int count = row.Count();
        row.Header().kind = static_cast<std::int16_t>(count);
        if (count <= 1) {
            TBarlineRecord last = row[1];
            last.left = static_cast<std::int16_t>(stave.xEnd - 2 * u);
            last.right = static_cast<std::int16_t>(stave.xEnd);
            row[2] = last;
            row.Header().kind = static_cast<std::int16_t>(count + 1);
        }
        const int lastMeasure = row.Header().kind;
        const auto seed = [&]() {
            TShortRect r;
            const TBarlineRecord* entry = EntryAt(row, row.Header().right);
            const TBarlineRecord bar = entry ? *entry : TBarlineRecord{};
            ShortRectSet(r, bar.left, slot.rects[TSignsBuffer::kTimeRect].top, bar.right,
                         slot.rects[TSignsBuffer::kTimeRect].bottom);
            return r;
        };
        TMeasureZone zone;
        for (int m = first; m <= lastMeasure; ++m) {
            if (m_stages.GetMeasureZones(m_page, m_table, m, seed(), zone) == 0)
                break;
            m_set.FindStemCandidates(m_table, zone, s.number);
        }
        for (int m = first; m <= lastMeasure; ++m) {
            if (m_stages.GetMeasureZones(m_page, m_table, m, seed(), zone) == 0)
                break;
            m_set.FindMultiMeasureRests(zone, s.number);
        }
        for (int k = 1; k < 4; ++k)
            m_work.spans[static_cast<std::size_t>(k)].MakeEmpty();
        for (int m = 1; m <= count; ++m) {
            if (m_stages.GetMeasureZones(m_page, m_table, m, seed(), zone) == 0)
                break;
            m_set.FindJumpSigns(zone, s.number, m_builder);
        }
        m_work.spans[2].MakeEmpty();
        m_set.UpdateStaveMeasures(s.number, &stave, &m_page.GetGeometry(), static_cast<std::uint8_t>(w1),
                                  static_cast<std::uint8_t>(w2));
        m_set.CreateStems(s.number);
        if (stave.ossia == 0)
            ++nonOssia;
    }
}

int CSymbolStageDriver::Run()
{
    WalkStaves();
    progress::Step(m_row);
    if (!Allocate())
        return 0;
    progress::Step(m_row);
    ReadStartClefsAndKeys();
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    EndStartSigns();
    MeasureZonesAtStarts();
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    LaterStartSigns();
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    StaveZonesAndFrets();
    if (Cancelled())
        return 0;
    m_stages.RunFirstZonePass(m_page, m_job, m_table);
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    Stems();
    m_set.ShareCrossStaffStems();
    m_set.FindAllStemEnds();
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    m_set.FindAllNoteHeads();
    m_set.ConsolidateStems();
    m_set.FindGraceNotes();
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    m_set.BuildPageMask(m_job, m_table);
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    m_set.RunSecondZonePass(m_job, m_table);
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    m_set.FindArcs(m_job, m_table, m_work);
    progress::Step(m_row);
    if (Cancelled())
        return 0;
    m_builder.ArrangeStaves(m_table, StartClefs());
    m_set.ExportAll(m_builder, 0);
    progress::Step(m_row);
    // A stop asked for during the export drops the page like a stop at any earlier step.
    if (Cancelled())
        return 0;
    return 1;
}

// Closes the stage on every way out: the set emptied for the next page and the progress stage popped.
class TSymbolStageScope {
public:
    TSymbolStageScope(CLocContext& set, IProgress* row) : m_set(set), m_row(row) { progress::PushStage(row, kSteps); }
    ~TSymbolStageScope()
    {
        m_set.RemoveAll();
        progress::PopStage(m_row);
    }
    TSymbolStageScope(const TSymbolStageScope&) = delete;
    TSymbolStageScope& operator=(const TSymbolStageScope&) = delete;

private:
    CLocContext& m_set;
    IProgress* m_row;
};

}  // namespace

std::pair<int, int> CRecogPage::HeadSizes(int h)
{
    const int w1 = ((h + 2) >> 2) + ((h + 16) >> 5);
    const int w2 = ((h + 2) >> 2) + ((h + 8) >> 4);
    return {w1 & 0xFF, w2 & 0xFF};
}

void CRecogPage::SetStaveNeighbours(TStaveTable& table, int i)
{
    const auto record = [&](int k) -> const TStaveRecord& { return table.records[static_cast<std::size_t>(k)]; };
    const auto onTable = [&](int k) { return k >= 0 && k < table.count ? k : -1; };
    table.current = i;
    int previous = onTable(i - 1);
    while (previous >= 0 && record(previous).ossia != 0)
        previous = onTable(previous - 1);
    if (previous >= 0 && (record(previous).splitFlags & kSplitLeftLast) != 0)
        while (previous >= 0 && (record(previous).splitFlags & kSplitLeftPart) != 0)
            previous = onTable(previous - 1);
    int next = onTable(i + 1);
    while (next >= 0 && record(next).ossia != 0)
        next = onTable(next + 1);
    if (next >= 0 && (record(next).splitFlags & kSplitRightFirst) != 0)
        while (next >= 0 && (record(next).splitFlags & kSplitRightPart) != 0)
            next = onTable(next + 1);
    table.previous = previous;
    table.next = next;
}

int CRecogPage::RecognizeSymbols(TStaveTable& table, TRecogPageJob& job, IProgress* row, IRecogPageBuilder& builder)
{
    if (table.count <= 0)
        return 0;
    TSymbolStageScope scope(GetLocalizers(), row);
    try {
        CSymbolStageDriver driver(*this, table, job, row, builder);
        return driver.Run();
    } catch (...) {
        // Whatever a stage throws fails this page alone; the scope still empties the set.
        return 0;
    }
}
