/*
 * Finds the stretches of one voice of a measure that are to be written as triplets and writes
 * notes and rests across them. VoiceTripletSpans chooses the spans from where the voice's notes
 * start and end; CTripletSpans takes such spans and cuts each note or rest at their edges. A part
 * outside a span goes to the caller's straight writer in plain units, a part inside to a writer
 * kept for that span, in written triplet units. MarkTuplets comes last, because it brackets the
 * events that those span writers report having written.
 */
#include "midi/convert/TripletSpans.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "notation/NoteChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"

namespace {

// The voice's notes as (start, end) in ticks.
std::vector<TTickSpan> NoteSpans(const std::vector<CMidiTrackEvent*>& events)
{
    std::vector<TTickSpan> notes;
    for (const CMidiTrackEvent* event : events) {
        if (const auto* note = event->AsNote())
            notes.push_back({note->GetWrittenStart(), std::int64_t{note->GetWrittenStart()} + note->GetWrittenLength()});
    }
    return notes;
}

// Strict at both ends, so a note that merely touches a cell's edge does not count as lying in the
// cell.
bool Inside(std::int64_t tick, std::int64_t from, std::int64_t to)
{
    return tick > from && tick < to;
}

}  // namespace

// A cell becomes a triplet cell when a note of the voice starts or ends on a line that only the
// triplet grid has. The spans come out in ascending order and without overlap, which
// CTripletSpans::Pieces relies on.
std::vector<TTickSpan> VoiceTripletSpans(const std::vector<CMidiTrackEvent*>& events, const CMidiMeasure& measure,
                                         const CTripletGrid& grid)
{
    std::vector<TTickSpan> spans;
    if (!grid.IsOn())
        return spans;
    const std::int64_t cellCount = measure.GetLengthTicks() / grid.cell;
    const std::vector<TTickSpan> notes = NoteSpans(events);
    std::vector<bool> triplet(static_cast<std::size_t>(std::max<std::int64_t>(cellCount, 0)), false);
    for (const TTickSpan& note : notes) {
        for (const std::int64_t tick : {note.from, note.to}) {
            const std::int64_t k = tick / grid.cell;
            // Division truncates toward zero, so without the test for negative ticks a note edge
            // just before the measure would count for cell 0. An edge at the end of the last whole
            // cell gives k == cellCount and is dropped. An edge on a border between cells has
            // offset 0, which lies on both grids, and marks neither cell.
            if (tick >= 0 && k < cellCount && grid.IsTripletOnly(tick - k * grid.cell))
                triplet[static_cast<std::size_t>(k)] = true;
        }
    }
    for (std::int64_t k = 0; k < cellCount; ++k) {
        if (!triplet[static_cast<std::size_t>(k)])
            continue;
        const std::int64_t from = k * grid.cell;
        const std::int64_t middle = from + grid.cell;
        const std::int64_t to = middle + grid.cell;
        // Two neighbouring triplet cells merge when a note runs from inside the first into the
        // second, as in quarter triplets. With cells of 480 ticks, notes at 0..320, 320..640 and
        // 640..960 mark both cells, and the middle one crosses 480, so one span 0..960 results.
        // Pairs begin on even cells only, so they stay aligned with the measure's start.
        const bool pair = k % 2 == 0 && k + 1 < cellCount && triplet[static_cast<std::size_t>(k + 1)] &&
                          std::any_of(notes.begin(), notes.end(), [&](const TTickSpan& note) {
                              return Inside(note.from, from, middle) && Inside(note.to, middle, to);
                          });
        spans.push_back({from, pair ? to : middle});
        if (pair)
            ++k;
    }
    return spans;
}

// Writers are matched to spans by index and start out empty; SpanWriter creates each on first use.
// The event starts collected here serve only as cut points for the span writers, so none are
// needed without spans. A whole of at least one tick keeps the division in Written valid.
CTripletSpans::CTripletSpans(CMeasure& measure, COperationTransaction& transaction, int voice,
                             std::vector<TTickSpan> spans, const std::vector<CMidiTrackEvent*>& events,
                             std::function<std::int32_t(std::int64_t)> units, std::int64_t ticksPerWhole)
    : m_measure(measure), m_transaction(transaction), m_voice(voice), m_spans(std::move(spans)),
      m_units(std::move(units)), m_ticksPerWhole(std::max<std::int64_t>(1, ticksPerWhole))
{
    m_writers.resize(m_spans.size());
    if (m_spans.empty())
        return;
    for (const CMidiTrackEvent* event : events)
        m_times.push_back(event->GetWrittenStart());
}

// Defaulted here, where the writer type is complete, as the owning pointers need in order to
// delete it.
CTripletSpans::~CTripletSpans() = default;

std::int32_t CTripletSpans::Written(int span, std::int64_t ticks) const
{
    // Written wholes / 512 from the span's start: three written steps sound in the time of two.
    const std::int64_t offset = ticks - m_spans[static_cast<std::size_t>(span)].from;
    // 768 is 512 × 3 / 2, and half the divisor is added to round to the nearest unit. With 1920
    // ticks to the whole, a beat of 480 ticks gives 192 units, three written eighths of 64, and a
    // triplet step of 160 ticks gives 64.
    return static_cast<std::int32_t>((offset * 768 + m_ticksPerWhole / 2) / m_ticksPerWhole);
}

// One writer serves all notes and rests of a span, so its first and last positions cover
// everything written there when MarkTuplets reads them.
CMidiVoiceWriter& CTripletSpans::SpanWriter(int span)
{
    auto& writer = m_writers[static_cast<std::size_t>(span)];
    if (!writer) {
        const TTickSpan& at = m_spans[static_cast<std::size_t>(span)];
        std::vector<std::int32_t> boundaries;
        for (const std::int64_t time : m_times) {
            // Times on the span's own edges may be included: the writer cuts only at boundaries
            // strictly inside a note or rest.
            if (time >= at.from && time <= at.to)
                boundaries.push_back(Written(span, time));
        }
        // The span divides into three written steps: three eighths over a beat, three quarters over two.
        CMidiVoiceWriter::TTripletSpan frame;
        frame.origin = m_units(at.from);
        frame.length = Written(span, at.to);
        frame.step = frame.length / 3;
        writer = std::make_unique<CMidiVoiceWriter>(m_measure, m_transaction, m_voice, frame, std::move(boundaries));
    }
    return *writer;
}

// Divides from..to into consecutive pieces without gaps, each with its span's index or -1 for
// straight time. With one span 480..960, a note 240..1200 gives 240..480 (-1), 480..960 (0) and
// 960..1200 (-1). An empty or reversed range gives no pieces.
std::vector<CTripletSpans::TPiece> CTripletSpans::Pieces(std::int64_t from, std::int64_t to) const
{
    std::vector<TPiece> pieces;
    std::int64_t at = from;
    for (std::size_t s = 0; s < m_spans.size() && at < to; ++s) {
        const TTickSpan& span = m_spans[s];
        if (span.to <= at || span.from >= to)
            continue;
        if (span.from > at)
            pieces.push_back({at, span.from, -1});
        const std::int64_t end = std::min(to, span.to);
        pieces.push_back({std::max(at, span.from), end, static_cast<int>(s)});
        at = end;
    }
    if (at < to)
        pieces.push_back({at, to, -1});
    return pieces;
}

void CTripletSpans::WriteRests(CMidiVoiceWriter& straight, std::int64_t from, std::int64_t to, bool toEnd)
{
    const std::vector<TPiece> pieces = Pieces(from, to);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TPiece& piece = pieces[i];
        if (piece.span >= 0) {
            const std::int32_t start = Written(piece.span, piece.from);
            // The length is the difference of two rounded positions rather than a rounded length,
            // so neighbouring pieces meet exactly.
            SpanWriter(piece.span).WriteRests(start, Written(piece.span, piece.to) - start);
            continue;
        }
        const std::int32_t start = m_units(piece.from);
        // With toEnd, a final straight piece runs to the writer's full measure length, whatever
        // unit its last tick converts to. A piece whose two ends convert to the same unit is
        // skipped below.
        const std::int32_t end = toEnd && i + 1 == pieces.size() ? straight.GetMeasureLength() : m_units(piece.to);
        if (end > start)
            straight.WriteRests(start, end - start);
    }
}

// Each piece is given the last note written so far as the one to tie from, so a note that crosses
// a span's edge continues as tied notes although different writers produce them.
void CTripletSpans::WriteNote(CMidiVoiceWriter& straight, int pitch, int letter, std::int64_t start,
                              std::int64_t end, CNoteChunk*& first, CNoteChunk*& last)
{
    first = nullptr;
    last = nullptr;
    for (const TPiece& piece : Pieces(start, end)) {
        CNoteChunk* pieceFirst = nullptr;
        CNoteChunk* pieceLast = nullptr;
        if (piece.span >= 0) {
            const std::int32_t from = Written(piece.span, piece.from);
            SpanWriter(piece.span).WriteNote(pitch, letter, from, Written(piece.span, piece.to) - from, pieceFirst,
                                             pieceLast, last);
        } else {
            const std::int32_t from = m_units(piece.from);
            straight.WriteNote(pitch, letter, from, m_units(piece.to) - from, pieceFirst, pieceLast, last);
        }
        if (!first)
            first = pieceFirst;
        if (pieceLast)
            last = pieceLast;
    }
}

// Call once the voice's notes and rests are written. A span whose writer was never created, or
// inserted nothing, gets no tuplet.
void CTripletSpans::MarkTuplets()
{
    for (std::size_t s = 0; s < m_writers.size(); ++s) {
        const CMidiVoiceWriter* writer = m_writers[s].get();
        if (!writer || writer->GetFirstPosition() < 0)
            continue;
        std::int32_t begin = writer->GetFirstPosition() - 1;
        if (begin < 0) {
            // The marker stands before its first member: an event at the very start of the measure moves on by
            // one position unit, the marker takes its place.
            for (CMeasureChunk* chunk : m_measure.GetChunks()) {
                if (chunk->GetPosition() == 0 && chunk->AsVerticalEvent())
                    chunk->SetPosition(1);
            }
            // Positions were changed in place, so the chunks are put back in order before the
            // tuplet is created at position 0.
            m_measure.SortChunks();
            begin = 0;
        }
        // The tuplet reaches from one position unit before the first member to one after the last,
        // so its ends enclose the members. The ratio is three in the time of two for a merged pair
        // of cells as well, since its step is twice as long.
        CTupletChunkData* tuplet = CreateTupletWithUndo(m_transaction, &m_measure, begin, &m_measure,
                                                        writer->GetLastPosition() + 1);
        if (!tuplet)
            continue;
        tuplet->SetDataWithUndo(m_transaction, 3, 2, FormatTupletText(3, 2));
        tuplet->SetVoice(m_voice);
        tuplet->RecollectMembers();
    }
}
