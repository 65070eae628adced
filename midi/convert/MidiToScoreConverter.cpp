#include "midi/convert/MidiToScoreConverter.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/convert/TripletCells.h"
#include "undo/OperationTransaction.h"

namespace {

// The first piece of a note, or null for other events and for later pieces of a tie chain.
CMidiNote* FirstPieceNote(CMidiTrackEvent* event)
{
    CMidiNote* note = event ? event->AsNote() : nullptr;
    return note && !note->GetPreviousPiece() ? note : nullptr;
}

// The notes of a measure that start there (not tied from an earlier piece), in the measure's time order.
std::vector<const CMidiNote*> StartingNotes(const CMidiMeasure& measure)
{
    std::vector<const CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        if (const CMidiNote* note = FirstPieceNote(event))
            notes.push_back(note);
    }
    return notes;
}

std::int64_t FloorMod(std::int64_t value, std::int64_t grid)
{
    return ((value % grid) + grid) % grid;
}

std::int32_t ToTicks(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// For each measure of the track, the index of the next later measure in which a note starts (-1 when none). A
// held note passes many measures holding only its tied pieces: the chord cut jumps over them in one step.
std::vector<int> NextStartingMeasures(const CMidiTrack& track)
{
    const int count = track.GetMeasureCount();
    std::vector<int> next(static_cast<std::size_t>(std::max(count, 0)), -1);
    int following = -1;
    for (int m = count - 1; m >= 0; --m) {
        next[static_cast<std::size_t>(m)] = following;
        if (!StartingNotes(*track.GetMeasureByIndex(m)).empty())
            following = m;
    }
    return next;
}

}  // namespace

// What the chord pass keeps while it walks one track, so that the pass stays linear in the measures and pieces
// even when a note is held over thousands of measures.
struct CMidiToScoreConverter::TChordPassTrack {
    explicit TChordPassTrack(const CMidiTrack& t) : track(t), nextStarting(NextStartingMeasures(t)) {}

    // The length from `note` to the end of its tie chain (clamped like the chain's own length). Each piece is
    // summed once; the pass forgets every entry when it changes a note, so none outlives the piece it describes.
    std::int64_t ChainLength(const CMidiNote& note) { return std::min<std::int64_t>(FullChainLength(note), INT32_MAX); }
    // The same, not clamped.
    std::int64_t FullChainLength(const CMidiNote& note)
    {
        std::vector<const CMidiDurationEvent*> walked;
        std::int64_t rest = 0;
        for (const CMidiDurationEvent* piece = &note; piece; piece = piece->GetNextPiece()) {
            if (const auto known = remaining.find(piece); known != remaining.end()) {
                rest = known->second;
                break;
            }
            walked.push_back(piece);
        }
        for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
            rest += (*it)->GetLength();
            remaining[*it] = rest;
        }
        return rest;
    }
    void Forget() { remaining.clear(); }

    // The absolute time of the first note that starts in a later measure than `measure`, looking only as far as
    // the chord starting at `from` in it sounds; -1 when none starts there. A measure of the table that no longer
    // holds a starting note is passed over.
    std::int64_t NextChordStart(const CMidiMeasure& measure, std::int64_t from)
    {
        std::int64_t reach = from;
        for (const CMidiTrackEvent* event : measure.GetEvents()) {
            if (const auto* note = event->AsNote(); note && note->GetAbsoluteTime() == from)
                reach = std::max<std::int64_t>(reach, from + ChainLength(*note));
        }
        const int index = track.IndexOfMeasure(&measure);
        if (index < 0 || static_cast<std::size_t>(index) >= nextStarting.size())
            return -1;
        for (int later = nextStarting[static_cast<std::size_t>(index)];
             later >= 0 && later < track.GetMeasureCount(); later = nextStarting[static_cast<std::size_t>(later)]) {
            const std::vector<const CMidiNote*> starting = StartingNotes(*track.GetMeasureByIndex(later));
            if (starting.empty())
                continue;
            const std::int64_t start = starting.front()->GetAbsoluteTime();
            return start < reach ? start : -1;
        }
        return -1;
    }

    const CMidiTrack& track;
    const std::vector<int> nextStarting;
    std::unordered_map<const CMidiDurationEvent*, std::int64_t> remaining;
};

namespace {

// The notes among `work` that belong to a chord played rolled or ragged, each with the chord's mean start: notes of
// different keys starting within `window` of the chord's first note while that still sounds.
std::unordered_map<const CMidiNote*, std::int32_t> GatheredChordStarts(const std::vector<CMidiTrackEvent*>& work,
                                                                       std::int32_t window)
{
    std::vector<const CMidiNote*> notes;
    for (const CMidiTrackEvent* event : work) {
        if (const auto* note = event->AsNote())
            notes.push_back(note);
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const CMidiNote* x, const CMidiNote* y) { return x->GetStart() < y->GetStart(); });
    std::unordered_map<const CMidiNote*, std::int32_t> starts;
    for (std::size_t i = 0; i < notes.size();) {
        const CMidiNote* first = notes[i];
        const std::int64_t reach = std::int64_t{first->GetStart()} + first->GetTiedChainDuration(0);
        std::set<int> keys{first->GetPitch()};
        std::size_t j = i + 1;
        while (j < notes.size() && notes[j]->GetStart() - first->GetStart() <= window &&
               notes[j]->GetStart() < reach && keys.insert(notes[j]->GetPitch()).second)
            ++j;
        if (j - i > 1 && notes[j - 1]->GetStart() != first->GetStart()) {
            std::int64_t sum = 0;
            for (std::size_t k = i; k < j; ++k)
                sum += notes[k]->GetStart();
            const auto mean = static_cast<std::int32_t>(sum / static_cast<std::int64_t>(j - i));
            for (std::size_t k = i; k < j; ++k)
                starts[notes[k]] = mean;
        }
        i = j;
    }
    return starts;
}

}  // namespace

// ---- Rounding ----

std::int32_t CMidiToScoreConverter::RoundToNearest(std::int32_t value, std::int32_t grid)
{
    grid = std::max(grid, 1);
    const std::int64_t rest = FloorMod(value, grid);
    std::int64_t rounded = std::int64_t{value} - rest;
    if (rest > grid / 2)
        rounded += grid;
    return ToTicks(rounded);
}

std::int32_t CMidiToScoreConverter::RoundLength(std::int32_t value, std::int32_t grid) const
{
    grid = std::max(grid, 1);
    if (value < 0)
        return value / grid * grid;  // toward zero in every mode
    const std::int32_t rest = value % grid;
    const std::int64_t down = std::int64_t{value} - rest;
    switch (lengthMode) {
    case kShorten: return ToTicks(down);
    case kLengthen: return ToTicks(rest > 0 ? down + grid : down);
    default: return ToTicks(rest > grid / 2 ? down + grid : down);
    }
}

bool CMidiToScoreConverter::IsNear(std::int64_t value, std::int32_t x) const
{
    if (x < 1)
        return false;
    const std::int64_t rest = value % x;
    return rest > -tolerance && rest < tolerance;
}

bool CMidiToScoreConverter::Takes(const CMidiTrackEvent& event) const
{
    return !selectedOnly || event.GetState() != 0;
}

// ---- Changing the model ----

void CMidiToScoreConverter::PlaceNote(CMidiNote& note, std::int32_t tick, std::int32_t length) const
{
    if (transaction) {
        if (note.GetAbsoluteTime() != tick)
            note.MoveToTime(*transaction, tick);
        note.ChangeLength(*transaction, length);
    } else if (CMidiTrack* track = note.GetTrack()) {
        track->PlaceNote(&note, tick, length);
    }
}

void CMidiToScoreConverter::SetNoteLength(CMidiNote& note, std::int32_t length) const
{
    if (transaction)
        note.ChangeLength(*transaction, length);
    else if (CMidiTrack* track = note.GetTrack())
        track->SetNoteLength(&note, length);
}

void CMidiToScoreConverter::MoveEvent(CMidiTrackEvent& event, std::int32_t tick) const
{
    if (transaction)
        event.MoveToTime(*transaction, tick);
    else if (CMidiTrack* track = event.GetTrack())
        track->PlaceEvent(&event, tick, false);
}

// ---- Quantisation ----

void CMidiToScoreConverter::QuantizeOnOffAllParts(CMidi& midi, std::int32_t a, std::int32_t b) const
{
    QuantizeAllParts(midi, a, b, false);
}

void CMidiToScoreConverter::QuantizeOnDurationAllParts(CMidi& midi, std::int32_t a, std::int32_t b) const
{
    QuantizeAllParts(midi, a, b, true);
}

void CMidiToScoreConverter::QuantizeAllParts(CMidi& midi, std::int32_t a, std::int32_t b, bool byDuration) const
{
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            const std::vector<std::vector<bool>> cells = TrackTripletCells(*track);
            // A note may move into a system appended behind the last: the count is read anew every round.
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                const auto index = static_cast<std::size_t>(m);
                QuantizeMeasureCells(*track->GetMeasureByIndex(m), a, b, byDuration,
                                     index < cells.size() ? &cells[index] : nullptr);
            }
        }
    }
}

void CMidiToScoreConverter::QuantizeTrack(CMidiTrack& track, std::int32_t a, std::int32_t b) const
{
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        QuantizeMeasure(*track.GetMeasureByIndex(m), a, b, true);
}

std::vector<std::vector<bool>> CMidiToScoreConverter::TrackTripletCells(const CMidiTrack& track) const
{
    std::vector<std::vector<bool>> cells;
    if (!interpretTuplets || tripletGrid < 1)
        return cells;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        const CMidiMeasure& measure = *track.GetMeasureByIndex(m);
        const CMidiSystem* system = measure.GetSystem();
        std::vector<std::int64_t> onsets;
        for (const CMidiNote* note : StartingNotes(measure)) {
            if (Takes(*note))
                onsets.push_back(note->GetStart());
        }
        const CTripletGrid grid = TripletGridFor(tripletGrid, measure.GetTicksPerBeat(),
                                                 system ? system->GetNumerator() : 4,
                                                 system ? system->GetDenominator() : 4);
        cells.push_back(FindTripletCells(onsets, measure.GetLengthTicks(), grid));
    }
    return cells;
}

void CMidiToScoreConverter::QuantizeMeasure(CMidiMeasure& measure, std::int32_t a, std::int32_t b,
                                            bool byDuration) const
{
    QuantizeMeasureCells(measure, a, b, byDuration, nullptr);
}

void CMidiToScoreConverter::QuantizeMeasureCells(CMidiMeasure& measure, std::int32_t a, std::int32_t b,
                                                 bool byDuration, const std::vector<bool>* cells) const
{
    const CMidiSystem* system = measure.GetSystem();
    if (!system)
        return;
    a = std::max(a, 1);
    b = std::max(b, 1);
    const bool byCells = interpretTuplets && tripletGrid > 0;
    const std::set<const CMidiNote*> tuplets = interpretTuplets && !byCells
                                                   ? FindTupletNotes(measure, std::min(a, b))
                                                   : std::set<const CMidiNote*>();
    const CTripletGrid grid =
        byCells ? TripletGridFor(tripletGrid, measure.GetTicksPerBeat(), system->GetNumerator(),
                                 system->GetDenominator())
                : CTripletGrid{};
    // The grid a time of the measure goes to: the triplet grid in a triplet cell, `straight` elsewhere (and past
    // the measure's end).
    const auto gridAt = [&](std::int64_t tick, std::int32_t straight) {
        if (!cells || !grid.IsOn() || tick < 0)
            return straight;
        const std::int64_t k = tick / grid.cell;
        return k < static_cast<std::int64_t>(cells->size()) && (*cells)[static_cast<std::size_t>(k)] ? grid.triplet
                                                                                                    : straight;
    };

    // The work is listed before anything changes: moving a note re-hangs its end marker, so the measure's list
    // cannot be walked while the notes move.
    std::vector<CMidiTrackEvent*> work;
    // The starts (in the measure) and keys of the notes that stay where they are and of those placed so far, each
    // with the start the note had: two notes of one key that the grid would bring together go apart, the later
    // one to the next free grid line; notes that started together (a unison of two voices) stay together.
    std::map<std::pair<std::int64_t, int>, std::int32_t> taken;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        if (event->AsDurationEnd() || event->IsEndOfTrack())
            continue;
        auto* note = event->AsNote();
        if (!Takes(*event) || (note && (note->GetPreviousPiece() || tuplets.count(note)))) {
            if (note)
                taken.try_emplace({note->GetStart(), note->GetPitch()}, note->GetStart());
            continue;
        }
        work.push_back(event);
    }
    const std::unordered_map<const CMidiNote*, std::int32_t> chordStarts =
        GatheredChordStarts(work, std::max<std::int32_t>(1, std::min(measure.GetTicksPerBeat() / 8, a / 2)));

    const std::int64_t systemStart = system->GetStart();
    for (CMidiTrackEvent* event : work) {
        const std::int32_t start = event->GetStart();
        auto* note = event->AsNote();
        const auto gathered = note ? chordStarts.find(note) : chordStarts.end();
        const std::int32_t from = gathered != chordStarts.end() ? gathered->second : start;
        const std::int32_t step = gridAt(from, a);
        std::int64_t rounded = RoundToNearest(from, step);
        if (!note) {
            if (rounded != start)
                MoveEvent(*event, ToTicks(systemStart + rounded));
            continue;
        }
        for (auto at = taken.try_emplace({rounded, note->GetPitch()}, from); !at.second && at.first->second != from;
             at = taken.try_emplace({rounded, note->GetPitch()}, from))
            rounded += step;
        const std::int32_t length = note->GetTiedChainDuration(0);
        const std::int64_t end = std::int64_t{start} + length;
        const std::int32_t endStep = byDuration ? gridAt(rounded, b) : gridAt(end, b);
        std::int64_t newLength =
            byDuration ? RoundLength(length, endStep)
                       : std::int64_t{RoundToNearest(ToTicks(end), endStep)} - rounded;
        if (newLength <= 0) {
            // Shorter than the grid allows: the note keeps the shortest length the grid gives it, to the next
            // line of the end grid after its start.
            newLength = byDuration ? endStep : endStep - FloorMod(rounded, endStep);
        }
        PlaceNote(*note, ToTicks(systemStart + rounded), ToTicks(newLength));
    }
    measure.SortEvents();
}

// ---- Tuplet protection ----

std::set<const CMidiNote*> CMidiToScoreConverter::FindTupletNotes(const CMidiMeasure& measure, std::int32_t g) const
{
    std::set<const CMidiNote*> protectedNotes;
    g = std::max(g, 1);
    const std::int32_t unit = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::int64_t{g} * 2 / 3));
    const std::vector<const CMidiNote*> notes = StartingNotes(measure);
    std::vector<const CMidiNote*> candidates;
    for (const CMidiNote* note : notes) {
        if (IsNear(note->GetTiedChainDuration(0), g))
            candidates.push_back(note);
    }

    std::size_t cursor = 0;
    while (cursor < candidates.size()) {
        const CMidiNote* first = candidates[cursor++];
        const std::int64_t start = first->GetStart();
        std::vector<const CMidiNote*> members{first};
        int memberCount = 1;  // rests count as members too
        std::int64_t groupStart = start;
        std::int64_t total = RoundLength(first->GetTiedChainDuration(0), unit);

        if (!IsNear(start, g)) {
            // Off the grid: the group needs a leading rest from the end of the note before it.
            std::int64_t previousEnd = 0;
            for (const CMidiNote* note : notes) {
                if (note->GetStart() < start)
                    previousEnd = std::int64_t{note->GetStart()} + note->GetLength();
            }
            const std::int64_t gap = start - previousEnd;
            if (gap < 1 || gap < tolerance || !IsNear(gap, unit))
                continue;
            const std::int32_t rest = RoundLength(ToTicks(gap), unit);
            if (rest >= 1) {
                total += rest;
                groupStart -= rest;
                ++memberCount;
            }
        }

        auto complete = [&] { return IsNear(total, g) && memberCount >= 2; };
        while (!complete() && cursor < candidates.size()) {
            const CMidiNote* next = candidates[cursor];
            const std::int64_t gap = next->GetStart() - (groupStart + total);
            if (gap <= -tolerance || gap >= tolerance) {
                // A rest fills the gap; below 0 (a further note of a chord) it shortens the total.
                if (const std::int32_t rest = RoundLength(ToTicks(gap), unit); rest != 0) {
                    total += rest;
                    ++memberCount;
                    if (complete())
                        break;
                }
            }
            members.push_back(next);
            total += RoundLength(next->GetTiedChainDuration(0), unit);
            ++memberCount;
            ++cursor;
        }

        if (!IsNear(total, g)) {
            const std::int64_t end = groupStart + total;
            std::int64_t nextStart = measure.GetLengthTicks();
            for (const CMidiNote* note : notes) {
                if (note->GetStart() >= end) {
                    nextStart = note->GetStart();
                    break;
                }
            }
            const std::int32_t rest = RoundLength(ToTicks(nextStart - end), unit);
            if (rest < 1)
                continue;
            total += rest;
        }
        if (IsNear(total, g))
            protectedNotes.insert(members.begin(), members.end());
    }
    return protectedNotes;
}

// ---- Single-voice chords ----

void CMidiToScoreConverter::ApplyToAllParts(CMidi& midi, bool equalise, std::int32_t grid) const
{
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            TChordPassTrack pass(*track);
            for (int m = 0; m < track->GetMeasureCount(); ++m)
                ApplyToMeasure(pass, *track->GetMeasureByIndex(m), equalise, std::max(grid, 0));
        }
    }
}

void CMidiToScoreConverter::ApplyToMeasure(TChordPassTrack& pass, CMidiMeasure& measure, bool equalise,
                                           std::int32_t grid) const
{
    // Notes tied from a note of this measure are parts of it; a piece continued from an earlier measure counts.
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        auto* note = event->AsNote();
        if (note && (!note->GetPreviousPiece() || note->GetPreviousPiece()->GetMeasure() != &measure))
            notes.push_back(note);
    }

    auto settle = [&](std::vector<CMidiNote*>& chord, bool hasNext, std::int32_t nextStart) {
        const std::int64_t start = chord.front()->GetStart();
        std::int64_t reach = 0;
        std::int64_t sum = 0;
        std::int64_t shortest = INT32_MAX;
        for (const CMidiNote* note : chord) {
            const std::int64_t length = pass.ChainLength(*note);
            reach = std::max(reach, length);
            shortest = std::min(shortest, length);
            sum += length;
        }
        // Notes that end within one grid step of each other end together; notes further apart keep their
        // lengths, and the notation ties the longer ones on past the shorter.
        if (equalise && chord.size() > 1 && reach - shortest <= grid) {
            // Justifying takes their mean brought to the grid: the lengths were quantised already, and the mean
            // itself may fall between the grid's lines (a sixteenth and an eighth would make a dotted 32nd).
            const std::int64_t mean = sum / static_cast<std::int64_t>(chord.size());
            const std::int64_t nearest = grid > 0 ? RoundLength(ToTicks(mean), grid) : mean;
            const std::int64_t common = lengthMode == kLengthen  ? reach
                                        : lengthMode == kShorten ? shortest
                                                                 : nearest;
            for (CMidiNote* note : chord) {
                // A note that has the common length already keeps its chain: laying a chain of a piece per measure
                // out again, for each note of a chord held over thousands of measures, was most of the conversion.
                if (Takes(*note) && common > 0 && pass.FullChainLength(*note) != ToTicks(common)) {
                    pass.Forget();
                    SetNoteLength(*note, ToTicks(common));
                }
            }
            reach = common;
        }
        if (hasNext && start + reach > nextStart) {
            // A note that sounds into the next chord by a grid step at most ends where it starts (a legato
            // overlap); one held longer keeps its length and is tied on through the chords under it. Cutting
            // only shortens: a note that already ends before the next start keeps its length.
            const std::int32_t cut = ToTicks(nextStart - start);
            for (CMidiNote* note : chord) {
                const std::int64_t length = pass.ChainLength(*note);
                if (Takes(*note) && length > cut && length - cut <= grid) {
                    pass.Forget();
                    SetNoteLength(*note, cut);
                }
            }
        }
    };

    std::vector<CMidiNote*> chord;
    for (CMidiNote* note : notes) {
        if (!chord.empty() && note->GetStart() != chord.front()->GetStart()) {
            settle(chord, true, note->GetStart());
            chord.clear();
        }
        chord.push_back(note);
    }
    if (!chord.empty()) {
        // The last chord is cut where the next chord starts in a later measure: one voice holds one chord at a
        // time, over the barline as within the measure.
        const std::int64_t measureStart = chord.front()->GetAbsoluteTime() - chord.front()->GetStart();
        const std::int64_t next = pass.NextChordStart(measure, chord.front()->GetAbsoluteTime());
        settle(chord, next >= 0, next >= 0 ? ToTicks(next - measureStart) : 0);
    }
    measure.SortEvents();
}
