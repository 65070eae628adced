/*
 * Builds the score of a NIFF import inside one transaction, which the constructor opens and Finish
 * closes. A geometry pass makes lines with NewLine and AddStaff; after ResetLines, a content pass
 * walks them again with NextLine and SelectStaff. Content is placed by x: FindColumn picks a
 * column of the current line and FindMeasure turns the rest into a position in the current staff's
 * measure. GetBarline may split a column, which shifts the column indices of all later lines.
 * Events come before their stems and rests, stems before their notes and tuplets, and Finish comes
 * last.
 */
#include "exchange/NiffScoreBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/ChunkRef.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

// A clef this close to a measure's start (a fifth of the measure) stands at its start.
constexpr std::int32_t kClefAtStart = 6553;
// Duration codes above this one are rests over (code - 128) measures.
constexpr std::int32_t kMultiRest = 128;

// Integer scaling that truncates toward zero: 300 scaled to 800 from 1600 gives 150. A source
// length of 0 returns the value unscaled instead of dividing by zero, and whatever falls outside
// 32 bits is clamped to the nearest limit.
std::int32_t Scale(std::int64_t value, std::int32_t to, std::int32_t from)
{
    // The sums a file can make stay far inside 64 bits: at most a few million lengths of 16 bits each.
    const std::int64_t scaled = from == to || from == 0 ? value : value * to / from;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, INT32_MIN, INT32_MAX));
}

} // namespace

CNiffScoreBuilder::CNiffScoreBuilder(CScore& score, COperationTransaction& transaction, CPart& part)
    : m_score(score)
    , m_transaction(transaction)
    , m_part(part)
    , m_grid(*part.GetSystemManager())
{
    // Opened here because object ids come from the transaction, so it must be running before
    // anything is created.
    m_transaction.Begin(0);
}

std::uint32_t CNiffScoreBuilder::NewId()
{
    return m_transaction.NewObjectId();
}

// ---- lines and staves ----

void CNiffScoreBuilder::NewLine()
{
    TLine line;
    if (m_lines.empty()) {
        // Each line starts with a single column, the default of columnCount, and gets more only
        // through SplitColumn.
        line.firstColumn = 0;
        // The part's first column comes with a shown measure on its first staff; only the cells a NIFF staff
        // fills are shown, and the file's first staff may have an id above 0.
        if (CSystem* column = m_grid.GetSystem(0)) {
            for (int s = 0; s < column->GetSlotCount(); ++s) {
                if (CMeasure* measure = column->GetMeasure(s))
                    measure->SetVisible(false);
            }
        }
    } else {
        // Appending keeps every line a contiguous run of grid columns, with the runs in line
        // order. LineColumn and the index shift in SplitColumn both rely on that.
        line.firstColumn = m_grid.GetSystemCount();
        CSystem* column = m_grid.CreateSystem(line.firstColumn, 0, CBarlineChunk::kSingle);
        for (int s = 0; s < column->GetSlotCount(); ++s) {
            if (CMeasure* measure = column->GetMeasure(s))
                measure->SetVisible(false);
        }
    }
    m_lines.push_back(std::move(line));
    m_line = static_cast<int>(m_lines.size()) - 1;
    // A staff entry counts within one line, so the old selection means nothing on the new one.
    m_staffEntry = -1;
}

bool CNiffScoreBuilder::NextLine()
{
    if (m_line + 1 >= static_cast<int>(m_lines.size()))
        return false;
    ++m_line;
    m_staffEntry = -1;
    // Tuplet ids hold for one line only: after this, ExtendTuplet ignores an id registered on the
    // line before.
    m_tuplets.clear();
    return true;
}

CSystem* CNiffScoreBuilder::LineColumn(int n) const
{
    if (m_line < 0 || n < 0 || n >= m_lines[static_cast<std::size_t>(m_line)].columnCount)
        return nullptr;
    // Translates a column number within the line to one in the grid. The check against columnCount
    // is what ends the loops that walk a line until null.
    return m_grid.GetSystem(m_lines[static_cast<std::size_t>(m_line)].firstColumn + n);
}

CMeasure* CNiffScoreBuilder::AddStaff(int index, int niffStaff, const TNiffRect& rect, int maxStaves)
{
    // Tested before the loop below, so a refused index leaves no staves behind.
    if (m_line < 0 || index < 0 || index >= maxStaves)
        return nullptr;
    while (m_grid.GetStaffCount() <= index) {
        const int s = m_grid.GetStaffCount();
        m_grid.InsertStaff(NewId(), CStaff::kMainStaff, s);
        // A new staff needs a cell in every existing column, those of earlier lines included.
        // Asking for index 2 in a part with one staff makes staves 1 and 2, all their cells
        // hidden.
        for (int k = 0; k < m_grid.GetSystemCount(); ++k) {
            CMeasure* measure = CMeasure::Attach(std::make_unique<CMeasure>(NewId()), m_grid.GetSystem(k),
                                                 m_grid.GetStaff(s));
            // Only the cells a NIFF staff fills are shown.
            if (measure)
                measure->SetVisible(false);
        }
    }
    CSystem* column = LineColumn(0);
    CMeasure* measure = column ? column->GetMeasure(index) : nullptr;
    if (!measure)
        return nullptr;
    measure->SetVisible(true);
    // The rectangle's height spans four staff spaces, so 40 units give a spacing of 10; very flat
    // rectangles are held at 1.
    measure->SetParam(CMeasure::kStaffSpacing, std::max<std::int32_t>(1, (rect.bottom - rect.top) / 4));
    // The column only ever widens, so it ends up as wide as the widest staff. That makes it the
    // width of the whole line only while the line is still unsplit, so staves have to be added
    // before barlines.
    if (column->GetWidth() < rect.right - rect.left)
        column->SetWidth(rect.right - rect.left);
    // SelectStaff counts these entries in the order of adding, which need not match the score
    // staff index.
    m_lines[static_cast<std::size_t>(m_line)].staves.push_back({index, niffStaff, rect});
    return measure;
}

const std::vector<CNiffScoreBuilder::TLineStaff>& CNiffScoreBuilder::GetLineStaves() const
{
    static const std::vector<TLineStaff> none;
    // The reference points into m_lines, so it must not be kept across NewLine, which may move the
    // lines in memory.
    return m_line < 0 ? none : m_lines[static_cast<std::size_t>(m_line)].staves;
}

void CNiffScoreBuilder::SelectStaff(int n)
{
    // Stored unchecked; GetCurrentStaff and MapX test the range when they use it.
    m_staffEntry = n;
}

CStaff* CNiffScoreBuilder::GetCurrentStaff() const
{
    const std::vector<TLineStaff>& staves = GetLineStaves();
    if (m_staffEntry < 0 || m_staffEntry >= static_cast<int>(staves.size()))
        return nullptr;
    return m_grid.GetStaff(staves[static_cast<std::size_t>(m_staffEntry)].scoreStaff);
}

std::int32_t CNiffScoreBuilder::Hold32(std::int64_t x)
{
    // With equal scales nothing but the clamp is left.
    return Scale(x, 1, 1);
}

std::int32_t CNiffScoreBuilder::MapX(std::int64_t x, const TNiffRect& niff) const
{
    const std::vector<TLineStaff>& staves = GetLineStaves();
    if (m_staffEntry < 0 || m_staffEntry >= static_cast<int>(staves.size()))
        return Scale(x, 1, 1);
    // The ratio of the two rectangle widths does the mapping: with a NIFF width of 2000 and a
    // recorded width of 1000, a length of 500 becomes 250. Without a selected staff the length is
    // only clamped.
    const TNiffRect& scaled = staves[static_cast<std::size_t>(m_staffEntry)].rect;
    return Scale(x, scaled.right - scaled.left, niff.right - niff.left);
}

// ---- columns ----

CSystem* CNiffScoreBuilder::FindColumn(std::int32_t x, std::int32_t& relative) const
{
    relative = x;
    if (m_line < 0)
        return nullptr;
    if (x < 0)
        return LineColumn(0);
    std::int64_t start = 0;
    for (int n = 0; CSystem* column = LineColumn(n); ++n) {
        const std::int64_t end = start + column->GetWidth();
        // Each column includes its start and excludes its end. With widths 300 and 200, x = 300
        // lies in the second column at 0, and x = 500 is past the line.
        if (x >= start && x < end) {
            relative = static_cast<std::int32_t>(x - start);
            return column;
        }
        start = end;
    }
    return nullptr;
}

std::int32_t CNiffScoreBuilder::XToPosition(const CMeasure& measure, std::int32_t x)
{
    // The model's measures have no leading space of their own: positions count from the column's start.
    const CSystem* column = measure.GetSystem();
    const std::int32_t width = column ? column->GetWidth() : 0;
    if (width <= 0)
        return 0;
    // Computed in double because x times 32768 would overflow 32 bits from 65536 on. A distance of
    // 64 in a column 256 wide gives 8192.
    return static_cast<std::int32_t>(static_cast<double>(x) * 32768.0 / static_cast<double>(width));
}

CMeasure* CNiffScoreBuilder::FindMeasure(std::int32_t x, std::int32_t& position) const
{
    // Needs both a current line and a selected staff. When the answer is null, the caller's
    // position is left untouched.
    std::int32_t relative = 0;
    CSystem* column = FindColumn(x, relative);
    CStaff* staff = GetCurrentStaff();
    if (!column || !staff)
        return nullptr;
    CMeasure* measure = column->GetMeasure(m_grid.IndexOfStaff(staff));
    if (!measure)
        return nullptr;
    // The clamp matters for a negative x, which FindColumn passes on unchanged with the first
    // column: it lands at 0.
    position = std::clamp(XToPosition(*measure, relative), 0, 32768);
    return measure;
}

// Inserts a column to the right of column n and divides the width between them, so the line stays
// as long as before. Nothing here moves chunks across, and positions are worked out from a
// column's width at the time, so barlines inside a line belong before the content around them.
CSystem* CNiffScoreBuilder::SplitColumn(int n, std::int32_t relative)
{
    CSystem* column = LineColumn(n);
    const int index = m_grid.IndexOfSystem(column);
    CSystem* added = m_grid.InsertSystem(NewId(), NewId(), index + 1, false);
    if (!added)
        return nullptr;
    for (int s = 0; s < m_grid.GetStaffCount(); ++s) {
        // Only cells the inserted column lacks are made; each takes its settings and visibility
        // from the cell to its left, so hidden staves stay hidden.
        if (added->GetMeasure(s))
            continue;
        CMeasure* measure
            = CMeasure::Attach(std::make_unique<CMeasure>(NewId()), added, m_grid.GetStaff(s));
        const CMeasure* model = column->GetMeasure(s);
        if (measure && model) {
            for (int kind = CMeasure::kSpaceAbove; kind <= CMeasure::kLyricsPosition; ++kind)
                measure->SetParam(kind, model->GetParam(kind));
            measure->SetVisible(model->IsVisible());
        }
    }
    for (int kind = 0; kind <= CSystem::kTimeLock; ++kind)
        added->SetParam(kind, column->GetParam(kind));
    // The new width must be taken before the old column is cut: 500 split at 200 gives 300 here
    // and 200 on the next line.
    added->SetWidth(column->GetWidth() - relative);
    column->SetWidth(relative);
    ++m_lines[static_cast<std::size_t>(m_line)].columnCount;
    // The columns of the later lines (made by the geometry pass) move one place on in the grid.
    for (std::size_t later = static_cast<std::size_t>(m_line) + 1; later < m_lines.size(); ++later)
        ++m_lines[later].firstColumn;
    return added;
}

// Walks the line's columns from the left and takes the first match. An inner boundary is met first
// as the end of the column on its left, so the begin barline is returned only near the line's left
// edge. No staff has to be selected.
CBarlineChunk* CNiffScoreBuilder::GetBarline(std::int32_t x)
{
    CSystem* first = LineColumn(0);
    if (!first)
        return nullptr;
    // A barline within a note-head width of a column boundary is that boundary's.
    const CMeasure* model = first->GetMeasure(0);
    // The width comes from the first staff's cell: a spacing of 8 gives 8 * 9 / 8 = 9 units either
    // way.
    const std::int32_t tolerance
        = (model ? model->GetParam(CMeasure::kStaffSpacing) : CMeasure::kDefaultStaffSpacing) * 9 / 8;
    std::int64_t start = 0;
    for (int n = 0; CSystem* column = LineColumn(n); ++n) {
        const std::int64_t width = column->GetWidth();
        if (std::llabs(start - x) <= tolerance)
            return column->GetBeginBarline();
        if (std::llabs(start + width - x) <= tolerance)
            return column->GetEndBarline();
        if (start < x && x < start + width) {
            // After the split this column is the left part and ends exactly at x, so its end
            // barline is the one asked for. With widths 300 and 200 and a tolerance of 9, x = 295
            // answers the first column's end without a split, while x = 120 cuts that column into
            // 120 and 180.
            if (!SplitColumn(n, static_cast<std::int32_t>(x - start)))
                return nullptr;
            return column->GetEndBarline();
        }
        start += width;
    }
    return nullptr;
}

// ---- signatures ----

bool CNiffScoreBuilder::CreateClef(std::int32_t x, std::uint8_t type, bool hidden)
{
    std::int32_t position = 0;
    CMeasure* measure = FindMeasure(x, position);
    if (!measure)
        return false;
    // Positions up to 6552 become 0; 6553 and above stay as they are.
    if (position < kClefAtStart)
        position = 0;
    auto* clef = new CClefChunk(NewId(), type);
    clef->SetPosition(position);
    clef->SetHidden(hidden);
    measure->AddChunk(clef);
    return true;
}

bool CNiffScoreBuilder::CreateKeySignature(std::int32_t x, std::uint8_t count, std::uint8_t mode, bool hidden)
{
    // A key signature applies to a whole measure, so x only chooses the measure and the position
    // found is not used.
    std::int32_t position = 0;
    CMeasure* measure = FindMeasure(x, position);
    if (!measure)
        return false;
    auto* key = new CKeySignatureChunk(NewId());
    key->SetValues(count, mode, 1);
    key->SetHidden(hidden);
    key->AddMeasure(measure);
    return true;
}

bool CNiffScoreBuilder::CreateTimeSignature(std::int32_t x, std::int32_t top, std::int32_t bottom, bool hidden)
{
    // Time signatures belong to a column, not to one staff, so no staff needs to be selected. A
    // second one in the same column is turned down, which makes false an ordinary answer when
    // several staves carry the same signature.
    std::int32_t relative = 0;
    CSystem* column = FindColumn(x, relative);
    if (!column || column->TimeSignatureStartsHere())
        return false;
    // A trial object that only tests the values and is destroyed on return. The grid is asked for
    // the real one, under the same id, after the values have been accepted, so a bad signature
    // leaves no trace in the score.
    auto signature = std::make_unique<CTimeSignatureChunk>(NewId());
    if (!signature->SetValues(top, bottom, true))
        return false;
    CTimeSignatureChunk* made = m_grid.NewTimeSignature(signature->GetId(), column);
    made->SetValues(top, bottom, true);
    made->SetHidden(hidden);
    return true;
}

// ---- events ----

CVerticalEventChunk* CNiffScoreBuilder::CreateVerticalEvent(std::int32_t x, bool grace)
{
    // The position is fixed here from the column's present width; stems and rests added later take
    // their place from this event.
    std::int32_t position = 0;
    CMeasure* measure = FindMeasure(x, position);
    if (!measure)
        return nullptr;
    auto* event = new CVerticalEventChunk(NewId());
    event->SetGrace(grace);
    event->SetPosition(position);
    measure->AddChunk(event);
    return event;
}

namespace {

// Puts the duration object into the voice slot, or into any free slot when that one is taken; false (the object
// still the caller's) when the event is full.
bool Seat(CVerticalEventChunk* event, CDurationChunk* chunk, int voice)
{
    if (voice >= 0 && event->AddVoiceChunk(chunk, voice)) {
        // The file's voice holds when the measure orders its voices.
        chunk->SetPermanentVoice(voice);
        return true;
    }
    // A chunk that lands in another slot gets no permanent voice, since the file's voice was not
    // the one it received.
    return event->AddVoiceChunk(chunk, -1);
}

void SetSource(CDurationChunk* chunk, std::int32_t x)
{
    CChunkRef ref;
    ref.CopyWithTag(0, x, 0, x, 0);
    chunk->SetSourceRect(ref);
}

} // namespace

CRestChunk* CNiffScoreBuilder::CreateRest(CVerticalEventChunk* event, int voice, std::int32_t code,
                                          std::int32_t dots, std::int32_t x)
{
    if (!event)
        return nullptr;
    auto rest = std::make_unique<CRestChunk>(NewId(), 4, 0);
    // The unique_ptr keeps the rest until it is seated, so a full event frees it; ownership is
    // released only after success.
    if (!Seat(event, rest.get(), voice))
        return nullptr;
    CRestChunk* made = rest.release();
    // Code 132 makes the column count as 132 - 128 = 4 measures. Code 128 itself is not above the
    // limit and goes to the other branch as a plain duration.
    if (code > kMultiRest) {
        // A rest over several measures: a whole rest in a column that spans that many measures.
        made->SetDurationChain(2);
        if (CSystem* column = made->GetMeasure() ? made->GetMeasure()->GetSystem() : nullptr)
            column->SetMeasureCount(code - kMultiRest);
    } else {
        made->SetDurationChain(code);
    }
    made->SetDots(dots);
    SetSource(made, x);
    return made;
}

namespace {

// The stem before `stem` in its voice along the staff, passing over rests; null when none.
CStemChunk* FindPreviousStemInVoice(const CStemChunk* stem)
{
    // The voice is read from the stem, not from the file, because Seat may have put it in another
    // slot. Only events already created are seen, so the stems of a voice must arrive from left to
    // right for beaming to work.
    const int voice = stem->GetVoice();
    const CVerticalEventChunk* event = stem->GetOwnerEvent();
    for (const CVerticalEventChunk* e = event ? event->GetNeighbourEvent(false, false) : nullptr; e;
         e = e->GetNeighbourEvent(false, false)) {
        if (auto* found = dynamic_cast<CStemChunk*>(e->GetVoiceChunk(voice)))
            return found;
    }
    return nullptr;
}

} // namespace

// Seats the stem first and then sets its length in a fixed order: duration, grace reduction,
// direction. Joining the beam comes last, because it searches by the voice the stem was actually
// given.
CStemChunk* CNiffScoreBuilder::CreateStem(CVerticalEventChunk* event, int voice, std::int32_t code,
                                          std::int32_t dots, bool up, bool beamContinues, std::int32_t x)
{
    if (!event)
        return nullptr;
    auto owned = std::make_unique<CStemChunk>(NewId(), code, dots);
    if (!Seat(event, owned.get(), voice))
        return nullptr;
    CStemChunk* stem = owned.release();
    stem->SetDurationChain(code);
    stem->SetDots(dots);
    SetSource(stem, x);
    if (event->IsGrace()) {
        // Grace stems get half the usual length, or none for codes up to 2. This runs while the
        // length still has its original sign, before the direction is applied.
        stem->SetStoredLength(code <= 2 ? 0 : stem->GetStoredLength() / 2);
        stem->ComputeNoteLayout();
    }
    // The sign of the stored length carries the direction: a down stem has the up stem's length
    // negated.
    if (!up)
        stem->SetStoredLength(-stem->GetStoredLength());
    if (beamContinues) {
        CStemChunk* previous = FindPreviousStemInVoice(stem);
        // Without an earlier stem of code 5 or above in the voice, the request is dropped and the
        // stem stays unbeamed.
        if (previous && previous->GetDurationCode() >= 5) {
            CBeamChunkData* beam = previous->GetBeam();
            if (!beam) {
                // The earlier stem was made before anyone knew a beam would follow, so the beam
                // starts here with that stem as its first member. Later stems find it through
                // GetBeam and join it.
                beam = new CBeamChunkData(NewId());
                beam->SetStaff(previous->GetMeasure() ? previous->GetMeasure()->GetStaff() : nullptr);
                beam->AddStem(previous);
            }
            beam->AddStem(stem);
            beam->FitStems(m_transaction);
        }
    }
    return stem;
}

CNoteChunk* CNiffScoreBuilder::CreateNote(CStemChunk* stem, std::int32_t word)
{
    if (!stem)
        return nullptr;
    CNoteChunk* note = stem->AddNote(NewId(), word);
    // The beam was fitted before this note existed, so it is fitted again after each one.
    if (CBeamChunkData* beam = stem->GetBeam())
        beam->FitStems(m_transaction);
    return note;
}

namespace {

std::string TupletText(int n, int m)
{
    // Ratios in this table show the first number alone, others show both: 3 and 2 give "3", 5 and
    // 3 give "5:3".
    static const int kShort[][2] = { { 2, 3 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 4 }, { 7, 2 } };
    for (const auto& pair : kShort) {
        if (pair[0] == n && pair[1] == m)
            return std::to_string(n);
    }
    return std::to_string(n) + ":" + std::to_string(m);
}

} // namespace

void CNiffScoreBuilder::CreateTuplet(CStemChunk* stem, int id, int n, int m)
{
    CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    if (!measure || n < 1 || m < 1)
        return;
    const std::int32_t position = stem->GetEventPosition();
    // The span starts as a bracket one unit to each side of the stem, so a stem at 8192 gives 8191
    // to 8193. At position 0 the start is held at 0.
    CTupletChunkData* tuplet
        = CreateTupletWithUndo(m_transaction, measure, std::max(0, position - 1), measure, position + 1);
    if (!tuplet)
        return;
    tuplet->SetRatio(n, m, TupletText(n, m));
    tuplet->SetVoice(stem->GetVoice());
    if (CStaff* staff = measure->GetStaff())
        staff->BuildSpanningSegments();
    // Registered only after creation has succeeded; using an id again on the same line replaces
    // the earlier entry.
    m_tuplets[id] = tuplet;
}

void CNiffScoreBuilder::ExtendTuplet(CStemChunk* stem, int id)
{
    auto found = m_tuplets.find(id);
    CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    if (found == m_tuplets.end() || !measure)
        return;
    CTupletChunkData* tuplet = found->second;
    CLongChunkEnd* end = tuplet->GetEndMarker();
    // The end moves only within its own measure: a stem in another measure leaves the tuplet as it
    // is.
    if (!end || end->GetMeasure() != measure)
        return;
    const std::int32_t position = stem->GetEventPosition() + 1;
    // The end only ever moves right, to one unit past the stem: a stem at 16384 puts it at 16385,
    // and an earlier stem changes nothing.
    if (position > end->GetPosition()) {
        measure->TakeChunk(end);
        end->SetPosition(position);
        measure->AddChunk(end);
    }
    if (CStaff* staff = measure->GetStaff())
        staff->BuildSpanningSegments();
}

// ---- finishing ----

void CNiffScoreBuilder::Finish()
{
    // A second call does nothing, so the transaction is not ended twice.
    if (m_finished)
        return;
    m_finished = true;
    for (int s = 0; s < m_grid.GetStaffCount(); ++s) {
        CStaff* staff = m_grid.GetStaff(s);
        // Links and clef chains are built before the useless signatures are removed. The removals
        // record into the transaction, so they must come before End.
        staff->LinkKeySignatures();
        staff->UpdateClefChains();
        // A file repeats the clef and key at the start of every line: the repeats are the layout's, not the
        // music's.
        staff->RemoveUselessKeySignatures(m_transaction);
        staff->RemoveUselessClefs(m_transaction);
        staff->BuildSpanningSegments();
    }
    m_grid.LinkTimeSignatures();
    // Runs after all rests are in, since a rest over several measures has changed the measure
    // count of its column.
    m_grid.RenumberMeasures();
    for (int k = 0; k < m_grid.GetSystemCount(); ++k) {
        CSystem* column = m_grid.GetSystem(k);
        for (int s = 0; s < column->GetSlotCount(); ++s) {
            if (CMeasure* measure = column->GetMeasure(s)) {
                // Chunks were added in file order, so they are sorted before the events are
                // updated and the clefs handed to them.
                measure->SortChunks();
                measure->UpdateVerticalEvents();
                measure->HandClefsToEvents();
            }
        }
    }
    // Pagination waits until the measures are complete, and the transaction closes after it so
    // that the whole import is one operation.
    m_score.Repaginate();
    m_transaction.End();
}
