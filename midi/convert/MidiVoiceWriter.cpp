#include "midi/convert/MidiVoiceWriter.h"

#include <algorithm>

#include "midi/convert/MidiTrackConversion.h"
#include "midi/convert/NoteTables.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"

namespace {

// A whole note in the score's ticks over a whole note in wholes / 512.
constexpr std::int64_t kScoreTicksPerUnit = 172032 / 512;
// The shortest note value, a 128th, in wholes / 512; shorter pieces cannot be written.
constexpr std::int32_t kShortestValue = 4;
// A breve with every dot a duration can carry.
constexpr std::int32_t kLongestValue = 2047;

std::int32_t FloorTo(std::int32_t value, std::int32_t level)
{
    return value - value % level;
}

std::int32_t CeilTo(std::int32_t value, std::int32_t level)
{
    const std::int32_t rest = value % level;
    return rest ? value - rest + level : value;
}

}  // namespace

bool IsSingleNoteValue(std::int32_t length)
{
    if (length < kShortestValue || length > kLongestValue)
        return false;
    // One unbroken run of set bits: adding the lowest set bit clears the whole run.
    const std::uint32_t bits = static_cast<std::uint32_t>(length);
    const std::uint32_t lowest = bits & (~bits + 1);
    if (((bits + lowest) & bits) != 0)
        return false;
    int run = 0;
    for (std::uint32_t b = bits; b; b >>= 1)
        run += b & 1;
    return run - 1 <= CDurationChunk::kMaxDots;
}

CMidiVoiceWriter::CMidiVoiceWriter(CMeasure& measure, COperationTransaction& transaction, int voice, int numerator,
                                   int denominator, std::vector<std::int32_t> boundaries)
    : m_measure(measure), m_transaction(transaction), m_voice(voice),
      m_beat(denominator > 0 ? std::max(1, 512 / denominator) : 128),
      m_measureLength(denominator > 0 ? numerator * 512 / denominator : 512), m_boundaries(std::move(boundaries))
{
    m_group = m_beat * std::max(1, GetBeamGroupBeats(numerator, denominator > 0 ? denominator : 4));
    std::sort(m_boundaries.begin(), m_boundaries.end());
    m_boundaries.erase(std::unique(m_boundaries.begin(), m_boundaries.end()), m_boundaries.end());
}

CMidiVoiceWriter::CMidiVoiceWriter(CMeasure& measure, COperationTransaction& transaction, int voice,
                                   const TTripletSpan& span, std::vector<std::int32_t> boundaries)
    : m_measure(measure), m_transaction(transaction), m_voice(voice), m_beat(std::max(1, span.step)),
      m_measureLength(span.length), m_group(std::max(1, span.length)), m_boundaries(std::move(boundaries)),
      m_origin(std::int64_t{span.origin} * kScoreTicksPerUnit), m_scale(2)
{
    std::sort(m_boundaries.begin(), m_boundaries.end());
    m_boundaries.erase(std::unique(m_boundaries.begin(), m_boundaries.end()), m_boundaries.end());
}

void CMidiVoiceWriter::NoteEvent(const CMeasureChunk* event)
{
    if (!event)
        return;
    const std::int32_t position = event->GetPosition();
    if (m_firstPosition < 0 || position < m_firstPosition)
        m_firstPosition = position;
    m_lastPosition = std::max(m_lastPosition, position);
}

double CMidiVoiceWriter::Fraction(std::int32_t position) const
{
    // A score tick is a 172032th of a whole: a written unit is 336 ticks, two thirds of that in a triplet span.
    const std::int64_t ticks = m_origin + std::int64_t{position} * kScoreTicksPerUnit * m_scale / 3;
    const std::int32_t measureTicks = m_measure.GetMeasureTicks();
    if (ticks <= 0 || measureTicks <= 0)
        return 0.0;
    // The insertion rounds fraction × length up: a quarter of a tick below the time keeps floating-point error
    // from pushing it one tick later.
    return (static_cast<double>(ticks) - 0.25) / measureTicks;
}

std::vector<std::pair<std::int32_t, std::int32_t>> CMidiVoiceWriter::CutAtBoundaries(std::int32_t start,
                                                                                      std::int32_t length) const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pieces;
    const std::int32_t end = start + length;
    std::int32_t from = start;
    for (std::int32_t boundary : m_boundaries) {
        if (boundary <= from || boundary >= end)
            continue;
        pieces.emplace_back(from, boundary - from);
        from = boundary;
    }
    pieces.emplace_back(from, end - from);
    return pieces;
}

// ---- notes ----

void CMidiVoiceWriter::WriteNote(int pitch, int letter, std::int32_t start, std::int32_t length, CNoteChunk*& first,
                                 CNoteChunk*& last, CNoteChunk* tieFrom)
{
    m_pitch = pitch;
    m_letter = letter;
    m_first = nullptr;
    m_previous = tieFrom;
    // A note held under other notes of the voice is cut where they start and end before it is split at the
    // beats: each piece then splits as the notes beside it do, and joins their stems.
    for (const auto& [from, piece] : CutAtBoundaries(start, length))
        SplitNote(from, piece, m_beat);
    first = m_first;
    last = m_previous;
}

void CMidiVoiceWriter::SplitNote(std::int32_t s, std::int32_t length, std::int32_t level)
{
    if (level <= 0 || length <= 0)
        return;
    const std::int32_t e = FloorTo(s, level);
    const std::int32_t f = FloorTo(s + length, level);
    if (e == f) {
        PlaceNote(s, length, level);
    } else if (f == e + level) {
        PlaceNote(s, f - s, level);
        PlaceNote(f, s + length - f, level);
    } else {
        const std::int32_t g = CeilTo(s, level);
        PlaceNote(s, g - s, level);
        PlaceNote(g, f - g, level);
        PlaceNote(f, s + length - f, level);
    }
}

void CMidiVoiceWriter::PlaceNote(std::int32_t s, std::int32_t length, std::int32_t level)
{
    if (level <= 0 || length <= 0)
        return;
    if (IsSingleNoteValue(length)) {
        EmitNote(s, length, level);
    } else if (s % level == 0 && length % level == 0) {
        // Splitting at a finer level would find the same span again (it starts and ends on that level's
        // boundaries too), and every level down to nothing: the span is divided into values here.
        for (const auto& [from, piece] : AlignedPieces(s, length, level))
            EmitNote(from, piece, level);
    } else {
        SplitNote(s, length, level / 2);
    }
}

std::vector<std::pair<std::int32_t, std::int32_t>> CMidiVoiceWriter::AlignedPieces(std::int32_t start,
                                                                                    std::int32_t length,
                                                                                    std::int32_t level) const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pieces;
    const std::int32_t end = start + length;
    std::int32_t from = start;
    while (from < end) {
        // The longest value from here that ends on a beat group's boundary (or at the span's end), else the
        // longest that ends on a boundary of the level.
        std::int32_t best = 0;
        std::int32_t bestOnGroup = 0;
        for (std::int32_t to = from + level; to <= end; to += level) {
            if (!IsSingleNoteValue(to - from))
                continue;
            best = to;
            if (to == end || to % m_group == 0)
                bestOnGroup = to;
        }
        const std::int32_t to = bestOnGroup ? bestOnGroup : best;
        if (!to)
            break;  // shorter than the shortest value: nothing can be written
        pieces.emplace_back(from, to - from);
        from = to;
    }
    return pieces;
}

void CMidiVoiceWriter::EmitNote(std::int32_t s, std::int32_t length, std::int32_t level)
{
    for (const auto& [from, piece] : CutAtBoundaries(s, length)) {
        if (IsSingleNoteValue(piece))
            InsertNotePiece(from, piece);
        else if (piece < length)
            SplitNote(from, piece, level);
        else
            SplitNote(from, piece, level / 2);  // uncut and not one value: only a finer level can divide it
    }
}

void CMidiVoiceWriter::InsertNotePiece(std::int32_t start, std::int32_t length)
{
    CNoteChunk* note = m_measure.InsertNoteAt(m_transaction, m_pitch, Fraction(start),
                                              static_cast<std::uint32_t>(length), m_voice);
    if (!note) {
        // The slot holds something else there: the piece is left out, and no tie runs across the gap.
        m_previous = nullptr;
        return;
    }
    // A note is spelled against the accidentals in force before its event, which a new event learns only when
    // the events before it are threaded (the conversion holds the measure's threading back until the measure is
    // written): the pitch is set once more after that, with the letter the line chose.
    m_measure.UpdateAccidentalsBefore(note->GetOwnerEvent());
    note->SetPitchWithUndo(m_pitch, m_transaction, m_letter);
    if (m_previous)
        m_previous->TieTo(m_transaction, note, false);
    if (!m_first)
        m_first = note;
    m_previous = note;
    NoteEvent(note->GetOwnerEvent());
}

// ---- rests ----

void CMidiVoiceWriter::WriteRests(std::int32_t start, std::int32_t length)
{
    WriteRestsAt(start, length, 512);
}

void CMidiVoiceWriter::WriteRestsAt(std::int32_t s, std::int32_t length, std::int32_t level)
{
    while (level > 0 && length > 0) {
        const std::int32_t e = FloorTo(s, level);
        const std::int32_t f = FloorTo(s + length, level);
        if (e == f) {
            if (IsSingleNoteValue(length)) {
                EmitRests(s, length, level);
                return;
            }
            level /= 2;
            continue;
        }
        if (f != e + level) {
            const std::int32_t g = CeilTo(s, level);
            if (g > s) {
                if (IsSingleNoteValue(g - s))
                    EmitRests(s, g - s, level);
                else
                    WriteRestsAt(s, g - s, level / 2);
            }
            // The middle runs from one boundary of the level to another: a finer level would divide it no
            // further, so it is divided into values here.
            for (const auto& [from, piece] : AlignedPieces(g, f - g, level))
                EmitRests(from, piece, level);
        } else if (f > s) {
            if (IsSingleNoteValue(f - s))
                EmitRests(s, f - s, level);
            else
                WriteRestsAt(s, f - s, level / 2);
        }
        const std::int32_t after = s + length - f;
        if (after <= 0)
            return;
        if (IsSingleNoteValue(after)) {
            EmitRests(f, after, level);
            return;
        }
        s = f;
        length = after;
        level /= 2;
    }
}

void CMidiVoiceWriter::EmitRests(std::int32_t s, std::int32_t length, std::int32_t level)
{
    for (const auto& [from, piece] : CutAtBoundaries(s, length)) {
        if (IsSingleNoteValue(piece)) {
            if (const CDurationChunk* rest =
                    m_measure.InsertRestAt(m_transaction, Fraction(from), static_cast<std::uint32_t>(piece), m_voice))
                NoteEvent(rest->GetOwnerEvent());
        } else if (piece < length)
            WriteRestsAt(from, piece, level);
        else
            WriteRestsAt(from, piece, level / 2);
    }
}
