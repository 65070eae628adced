/*
 * Turns the trill, glissando and two-note tremolo marks into played notes. Each Render reads its
 * settings from the score partner, opens a run on the group's generated events, shortens the
 * source note, requests the further notes in time order, each linked to the one before, and closes
 * the run, which drops earlier notes that were not requested again. The trill works measure by
 * measure. The other two treat both notes as one run, done from the first note's measure, and
 * finally move the second note to the end of the pattern.
 */
#include "midi/MidiSpanOrnaments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiStaccatoTenuto.h"
#include "midi/MidiSystem.h"
#include "midi/MidiStemOrnaments.h"
#include "midi/PerformanceTwins.h"
#include "score/ScoreSyncObject.h"

// ---- Trill ----

CMidiTrill::CMidiTrill(std::int32_t id) : CMidiNormalNoteAddingGroup(id, kKind) {}

// With length 480, division 480 and rate 8 this gives 4 pairs, and with rate 3 the 1.5 pairs round
// up to 2. The range is tested on the double, before the cast, because converting a value that
// does not fit would be undefined.
std::int32_t CMidiTrill::PairCount(std::int32_t length, std::int32_t division, int rate)
{
    if (length <= 0 || division <= 0 || rate <= 0)
        return 0;
    const double pairs = std::ceil(static_cast<double>(length) / division * rate * 0.5);
    return pairs >= 1 && pairs < 0x7FFFFFFF ? static_cast<std::int32_t>(pairs) : 0;
}

void CMidiTrill::Render(CMidiMeasure& measure)
{
    const auto* trill = dynamic_cast<const ITrillTwin*>(GetScorePartner());
    if (!trill) {
        Generated().DeleteAll();
        return;
    }
    Generated().BeginRun(&measure);
    const int rate = trill->GetRate();
    // A copy: dividing a note changes no group list, but the loop must not depend on that.
    const std::vector<CMidiTrackEvent*> notes = GetNotes();
    for (CMidiTrackEvent* event : notes) {
        auto* source = dynamic_cast<CMidiNote*>(event);
        // Skipping a note inside the open run requests nothing for it, so notes made for it
        // earlier go when the run ends.
        if (!source || source->GetMeasure() != &measure || !IsGroupActive(*source, *this))
            continue;
        const int auxiliary = trill->GetTrillPitch(*source);
        if (auxiliary < 0)
            continue;
        const std::int32_t length = source->GetLength();
        const CMidi* midi = source->GetMidi();
        const std::int32_t pairs = PairCount(length, midi ? midi->GetDivision() : 120, rate);
        if (pairs <= 0)
            continue;  // no pair to play: the note stays as written
        // The division rounds down, so ticks can be left over: length 100 with 4 pairs gives h =
        // 12, and eight notes fill only 96.
        const std::int32_t h = static_cast<std::int32_t>(length / (2 * std::int64_t{pairs}));
        if (h <= 0 || h >= length)
            continue;
        const std::int32_t start = source->GetAbsoluteTime();
        const std::int64_t end = std::int64_t{start} + length;
        const int main = source->GetPitch();
        CMidiNote* saved = BeginDivision(*source, h, Generated());
        CMidiNote* last = source;
        int k = 1;
        // The source plays slot 0, so odd slots take the auxiliary and even ones the main pitch.
        // The bound is the end time, not the pair count, so leftover ticks that amount to a whole
        // h give further notes.
        for (std::int64_t t = std::int64_t{start} + h; t + h <= end; t += h, ++k) {
            CMidiNote* next = NextGeneratedNote(Generated(), *source, k % 2 == 1 ? auxiliary : main,
                                                static_cast<std::int32_t>(t), h, last);
            if (!next)
                break;
            last = next;
        }
        // The last note absorbs the remaining ticks: in the case of length 100 it starts at 84 and
        // grows from 12 to 16.
        if (last != source && std::int64_t{last->GetAbsoluteTime()} + last->GetLength() < end)
            SetPlayedLength(*last, static_cast<std::int32_t>(end - last->GetAbsoluteTime()), &Generated());
        // An even number of slots ends on the auxiliary, which cannot be tied to a following note
        // of the main pitch. The tie therefore needs equal pitch and touching times; otherwise the
        // saved note is only chained.
        const bool tie = saved && saved->GetPitch() == last->GetPitch() &&
                         std::int64_t{last->GetAbsoluteTime()} + last->GetLength() == saved->GetAbsoluteTime();
        EndDivision(*last, saved, tie);
    }
    Generated().EndRun();
}

// ---- Glissando ----

bool CMidiTwoNoteGroup::RemoveNote(CMidiTrackEvent* event)
{
    const bool removed = CMidiNormalNoteAddingGroup::RemoveNote(event);
    Generated().DeleteAll();
    return removed;
}

void CMidiTwoNoteGroup::OnMeasureChanged(CMidiMeasure* /*measure*/)
{
    MarkMeasures();
}

CMidiGlissando::CMidiGlissando(std::int32_t id) : CMidiTwoNoteGroup(id, kKind) {}

// Falls back to the base class's start while the partner gives no placed first note.
std::int32_t CMidiGlissando::GetStartTime() const
{
    const auto* gliss = dynamic_cast<const IGlissandoTwin*>(GetScorePartner());
    const CMidiNote* first = gliss ? gliss->GetFirstMidiNote() : nullptr;
    return first && first->IsPlaced() ? first->GetAbsoluteTime() : CMidiNormalNoteAddingGroup::GetStartTime();
}

void CMidiGlissando::Render(CMidiMeasure& measure)
{
    const auto* gliss = dynamic_cast<const IGlissandoTwin*>(GetScorePartner());
    CMidiNote* first = gliss ? gliss->GetFirstMidiNote() : nullptr;
    CMidiNote* second = gliss ? gliss->GetSecondMidiNote() : nullptr;
    if (!first || !second || !first->IsPlaced() || !second->IsPlaced()) {
        Generated().DeleteAll();
        return;
    }
    // The measure is compared only when the notes lie in two measures; the second one's render
    // must leave the run alone.
    if (first->GetMeasure() != second->GetMeasure() && &measure != first->GetMeasure())
        return;  // rendered by the first note's measure
    // The run covers generated notes in all measures, since the slots may cross a bar line. It is
    // opened before the checks below, so a pair that is tied, inactive or at most a semitone apart
    // ends with an empty run and loses its old notes.
    Generated().BeginRunAll();
    const bool usable = !IsTiedForward(*first) && !second->GetPreviousPiece() && IsGroupActive(*first, *this) &&
                        IsGroupActive(*second, *this);
    const int p1 = first->GetPitch();
    const int p2 = second->GetPitch();
    const std::int32_t secondLength = second->GetLength();
    const std::int64_t e = first->GetAbsoluteTime();
    std::int64_t f = second->GetAbsoluteTime();
    if (usable && std::abs(p1 - p2) > 1) {
        // The slots share the time from e to f, where f is the second note's end, or its middle
        // when the glissando runs into it. With the first note at 0, the second at 480 with length
        // 480, and pitches 60 to 64, f is 960 or 720; five slots then last 192 or 144 ticks.
        f += secondLength;
        if (f - e > 0) {
            if (gliss->SecondStartsGlissando())
                f -= secondLength / 2;
            const int direction = p1 < p2 ? 1 : -1;
            const int slotCount = std::abs(p2 - p1) + 1;
            const double step = static_cast<double>(f - e) / slotCount;
            const double dv = static_cast<double>(second->GetVelocity() - first->GetVelocity()) / slotCount;
            // Rounded up so that the first note keeps at least one tick even when the slots are
            // narrower than that.
            const auto firstLength = static_cast<std::int32_t>(std::ceil(step));
            const std::int64_t secondEnd = std::int64_t{second->GetAbsoluteTime()} + secondLength;
            SetPlayedLength(*first, firstLength, &Generated());
            std::int64_t u = e + firstLength;
            double boundary = static_cast<double>(u) + step;
            double velocity = first->GetVelocity();
            CMidiNote* previous = first;
            for (int pitch = p1 + direction; pitch != p2; pitch += direction) {
                const std::int32_t b = NearestTick(boundary);
                // A slot that rounds to no ticks makes no note, but boundary and velocity still
                // advance, so later pitches keep their place. Boundaries are summed unrounded,
                // which keeps rounding errors from adding up.
                if (b != u) {
                    CMidiNote* note = NextGeneratedNote(Generated(), *first, pitch, static_cast<std::int32_t>(u),
                                                        static_cast<std::int32_t>(b - u), previous);
                    if (!note)
                        break;
                    note->SetPlayedVelocity(std::clamp(NearestTick(velocity), 0, 127), true);
                    previous = note;
                    u = b;
                }
                boundary += step;
                velocity += dv;
            }
            // The second note keeps its end and starts after the last slot.
            if (second->GetSystem() && u >= second->GetSystem()->GetStart()) {
                // The offset counts from the start of the second note's system. In the 144-tick
                // case u ends at 576, so the second note plays from there for 384 ticks, up to its
                // old end at 960.
                const auto offset = static_cast<std::int32_t>(u - second->GetSystem()->GetStart());
                MovePlayedInMeasure(*second, offset, static_cast<std::int32_t>(secondEnd - u));
            }
            if (previous != first)
                previous->SetPerformanceNext(second);
        }
    }
    Generated().EndRun();
}

// ---- Two-note tremolo ----

CMidiAltTremolo::CMidiAltTremolo(std::int32_t id) : CMidiTwoNoteGroup(id, kKind) {}

void CMidiAltTremolo::Render(CMidiMeasure& measure)
{
    const auto* tremolo = dynamic_cast<const ILongTremoloTwin*>(GetScorePartner());
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : GetNotes())
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->IsPlaced())
            notes.push_back(note);
    // Written times: a render again over notes this one already played differently gives the same notes.
    if (notes.size() == 2 && notes[1]->GetAbsoluteWrittenStart() < notes[0]->GetAbsoluteWrittenStart())
        std::swap(notes[0], notes[1]);
    CMidiNote* first = notes.size() == 2 ? notes[0] : nullptr;
    CMidiNote* second = notes.size() == 2 ? notes[1] : nullptr;
    // Testing first also guards second, as both are set together. Times are the written ones,
    // because a previous render has already changed the played ones.
    if (!tremolo || !first || IsTiedForward(*first) || second->GetPreviousPiece() ||
        std::int64_t{first->GetAbsoluteWrittenStart()} + first->GetWrittenLength() !=
            second->GetAbsoluteWrittenStart()) {
        Generated().DeleteAll();
        return;
    }
    if (&measure != first->GetMeasure())
        return;  // rendered by the first note's measure
    Generated().BeginRunAll();
    const CMidi* midi = first->GetMidi();
    const double quarter = midi ? midi->GetDivision() : 120;
    // Division 480 and three strokes give a step of 60 and notes of 40 ticks. A negative stroke
    // count is taken as 0.
    const double step = quarter / std::pow(2.0, std::max(tremolo->GetStrokeCount(), 0));
    const std::int32_t length = NearestTick(step - step / 3);
    const std::int64_t start = first->GetAbsoluteWrittenStart();
    // The last step is kept free for the second note. Two quarters of 480 from 0 give a limit of
    // 900: fourteen notes are made from 60 to 840, and the second note itself plays at 900.
    const double limit =
        static_cast<double>(start) + first->GetWrittenLength() + second->GetWrittenLength() - step;
    if (length > 0 && IsGroupActive(*first, *this) && IsGroupActive(*second, *this)) {
        SetPlayedLength(*first, length, &Generated());
        CMidiNote* previous = first;
        double t = static_cast<double>(start) + step;
        for (int k = 2; t < limit; ++k, t += step) {
            // The first note is number 1, so even numbers copy the second note and odd ones the
            // first.
            const CMidiNote& model = k % 2 == 0 ? *second : *first;
            CMidiNote* note =
                NextGeneratedNote(Generated(), model, model.GetPitch(), NearestTick(t), length, previous);
            if (!note)
                break;
            previous = note;
        }
        // The second note plays last; a note tied after it stays tied when it still begins where the second
        // note ends, else it follows in the performance chain.
        CMidiNote* saved = BeginDivision(*second, length, Generated());
        PlacePlayed(*second, NearestTick(t), length, &Generated());
        if (previous != first)
            previous->SetPerformanceNext(second);
        const bool tie = saved && std::int64_t{second->GetAbsoluteTime()} + second->GetLength() ==
                                      saved->GetAbsoluteTime();
        EndDivision(*second, saved, tie);
    }
    Generated().EndRun();
}
