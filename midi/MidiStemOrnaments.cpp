/*
 * Plays a chord's mordent, turn or one-note tremolo by splitting the MIDI note of its last head.
 * The base class's Render opens a run, finds the source and hands it to the kind's Divide, then
 * closes the run. Each Divide calls BeginDivision to shorten the source and detach what followed,
 * adds generated notes one after another, and gives the detached note back through EndDivision.
 * The two division helpers are shared with the spanning ornaments.
 */
#include "midi/MidiStemOrnaments.h"

#include <algorithm>
#include <cmath>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/PerformanceTwins.h"

namespace {

std::int32_t DivisionOf(const CMidiNote& note)
{
    const CMidi* midi = note.GetMidi();
    return midi ? midi->GetDivision() : 120;
}

}  // namespace

// Lengths and times must be read from the source before this call, which overwrites its played
// length. The answer is null when nothing followed or when the next piece belongs to a group. A
// real tie is undone before the length changes.
CMidiNote* BeginDivision(CMidiNote& source, std::int32_t firstLength, CGeneratedEvents& generated)
{
    auto* saved = dynamic_cast<CMidiNote*>(source.GetNextPiece());
    if (saved && saved->GetOwnerGroup())
        saved = nullptr;  // a piece made by a group is laid out again with the length
    else if (saved)
        source.SetNextPiece(nullptr);
    SetPlayedLength(source, firstLength, &generated);
    return saved;
}

void EndDivision(CMidiNote& last, CMidiNote* saved, bool tie)
{
    if (!saved)
        return;
    if (tie)
        last.SetNextPiece(saved);
    else
        last.SetPerformanceNext(saved);
}

// ---- Base ----

CMidiStemOrnament::CMidiStemOrnament(std::int32_t id, int kind, int variant)
    : CMidiArticulationNoteAddingGroup(id, kind, variant)
{
}

void CMidiStemOrnament::SetStem(IPerformanceStem* stem)
{
    // Compared before the base class stores the new stem; setting the same stem again keeps the
    // made notes.
    if (stem != GetStem())
        Generated().DeleteAll();
    CMidiArticulationNoteAddingGroup::SetStem(stem);
}

void CMidiStemOrnament::Render(CMidiMeasure& measure)
{
    if (!GetStem()) {
        Generated().DeleteAll();
        return;
    }
    Generated().BeginRun(&measure);
    // Without a usable source the run stays empty, so notes made earlier in this measure go.
    if (CMidiNote* source = Source(measure))
        Divide(*source);
    Generated().EndRun();
}

CMidiNote* CMidiStemOrnament::Source(const CMidiMeasure& measure) const
{
    const IPerformanceStem* stem = GetStem();
    if (!stem || stem->GetHeadCount() == 0)
        return nullptr;
    CMidiNote* note = stem->GetHeadMidiNote(stem->GetHeadCount() - 1);
    if (!note || note->GetMeasure() != &measure || !IsGroupActive(*note, *this))
        return nullptr;
    return note;
}

// ---- Mordent ----

CMidiMordent::CMidiMordent(std::int32_t id, int variant) : CMidiStemOrnament(id, variant == 0 ? 13 : 14, variant) {}

void CMidiMordent::Divide(CMidiNote& source)
{
    const std::int32_t length = source.GetLength();
    // Length 480 plays as 60, 60 and 360. The last note takes the rounding rest, so 100 gives 12,
    // 12 and 76 and the end stays exact, which is why the saved note can be tied on. Below 8 ticks
    // nothing is divided.
    const std::int32_t c = length / 8;
    if (c <= 0)
        return;  // too short: played as written
    const IPerformanceStem* stem = GetStem();
    const int neighbour = stem->GetAuxiliaryPitch(stem->GetHeadCount() - 1, GetVariant() == 0 ? 1 : -1);
    const std::int32_t start = source.GetAbsoluteTime();
    CMidiNote* saved = BeginDivision(source, c, Generated());
    CMidiNote* auxiliary = NextGeneratedNote(Generated(), source, neighbour, start + c, c, &source);
    CMidiNote* main = auxiliary ? NextGeneratedNote(Generated(), source, source.GetPitch(), start + 2 * c,
                                                    length - 2 * c, auxiliary)
                                : nullptr;
    if (main)
        EndDivision(*main, saved, true);
}

// ---- Turn ----

CMidiTurn::CMidiTurn(std::int32_t id) : CMidiStemOrnament(id, 17, 0) {}

void CMidiTurn::Divide(CMidiNote& source)
{
    const std::int32_t a = source.GetLength() / 5;
    if (a <= 0)
        return;
    const IPerformanceStem* stem = GetStem();
    const int last = stem->GetHeadCount() - 1;
    const int main = source.GetPitch();
    // The source itself plays the opening main note, so four pitches remain. Length 480 gives five
    // notes of 96 ticks.
    const int pitches[4] = {stem->GetAuxiliaryPitch(last, -1), main, stem->GetAuxiliaryPitch(last, 1), main};
    const std::int32_t start = source.GetAbsoluteTime();
    CMidiNote* saved = BeginDivision(source, a, Generated());
    CMidiNote* previous = &source;
    for (int k = 0; k < 4 && previous; ++k)
        previous = NextGeneratedNote(Generated(), source, pitches[k], start + (k + 1) * a, a, previous);
    if (previous)
        EndDivision(*previous, saved, true);
}

// ---- Tremolo ----

CMidiTremolo::CMidiTremolo(std::int32_t id) : CMidiStemOrnament(id, 15, 0) {}

void CMidiTremolo::Divide(CMidiNote& source)
{
    const int strokes = std::clamp(GetStem()->GetTremoloStrokes(), 0, 30);
    // With division 480 and two strokes d is 120 and each note lasts 80. A source of 480 ticks has
    // the limit 360, so notes at 120, 240 and 360 follow it.
    const double d = DivisionOf(source) / std::ldexp(1.0, strokes);
    const std::int32_t length = source.GetLength();
    if (d <= 0 || length <= d)
        return;
    const std::int32_t each = NearestTick(d - d / 3);
    if (each < 1)
        return;  // strokes finer than a tick: played as written
    const std::int32_t start = source.GetAbsoluteTime();
    const double limit = start + length - d;
    CMidiNote* saved = BeginDivision(source, each, Generated());
    CMidiNote* last = &source;
    for (double t = start + d; t <= limit; t += d) {
        CMidiNote* next = NextGeneratedNote(Generated(), source, source.GetPitch(), NearestTick(t), each, last);
        if (!next)
            break;
        last = next;
    }
    // The gap after each stroke usually keeps the last note from reaching the saved one: here it
    // ends at 440, not 480, so the two are chained rather than tied.
    const bool meets =
        saved && std::int64_t{last->GetAbsoluteTime()} + last->GetLength() == saved->GetAbsoluteTime();
    EndDivision(*last, saved, meets);
}
