/*
 * Flattens a score into a grid of measure columns by staves, with the staves of all parts side by
 * side. Parts are taken in order; each is brought up to date, widens every column by its own
 * staves and then fills them from its systems. The running count music.staves is both the width
 * filled so far and the offset of the current part, so it moves on only when a part is done. Each
 * measure's events are appended by a helper that walks the voice slots.
 */
#include "tools/ScoreMusic.h"

#include <algorithm>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tools/ScoreComparison.h"

namespace scorecompare {

namespace {

using measuremusic::TEvent;
using measuremusic::TStaffMeasure;
using measuremusic::TWholeFraction;

// Times become fractions of a whole note: with 172032 units to the whole, 43008 stands for a
// quarter.
TWholeFraction Ticks(std::int64_t ticks)
{
    return {ticks, CDurationChunk::kWholeNote};
}

// Each head of a chord becomes its own event, so a three-note chord gives three that share voice,
// onset and duration.
void ReadEvents(const CMeasure& measure, TStaffMeasure& out)
{
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    for (const CVerticalEventChunk* event : events) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (!voice)
                continue;
            TEvent note;
            note.voice = slot;
            note.grace = event->IsGrace() || voice->IsGrace();
            note.onset = Ticks(event->GetTimePosition());
            // Grace notes carry the default fraction as their duration, whatever their chunk says.
            note.duration = note.grace ? TWholeFraction() : Ticks(voice->GetDurationTicks(true));
            if (const auto* stem = dynamic_cast<const CStemChunk*>(voice)) {
                for (int n = 0; n < stem->GetNoteCount(); ++n) {
                    const CNoteChunk& head = *stem->GetNote(n);
                    // The octave shift is taken back out at 12 semitones each: a computed pitch of
                    // 84 with a shift of 1 is stored as 72.
                    note.pitch = head.GetMidiPitch(head.GetPosition(), 0) - 12 * stem->GetOctaveShift();
                    note.tieOut = head.GetTieOut() != nullptr;
                    out.events.push_back(note);
                }
            } else if (!note.grace) {
                // A voice chunk that is no stem counts as a rest, and one marked as grace is
                // dropped.
                note.rest = true;
                out.events.push_back(note);
            }
        }
    }
}

}  // namespace

measuremusic::TMusic ReadScoreMusic(CScore& score)
{
    measuremusic::TMusic music;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CPart& part = *score.GetPart(p);
        RefreshDerivedState(part);
        const CSystemManager& grid = *part.GetSystemManager();
        const std::vector<int> numbers = MainStaffNumbers(grid);
        const int staves = static_cast<int>(std::count_if(numbers.begin(), numbers.end(), [](int n) { return n >= 0; }));
        // Columns added by a longer part start with empty measures for the staves of earlier
        // parts, which keeps this part's offset the same in every column.
        if (static_cast<int>(music.measures.size()) < grid.GetSystemCount())
            music.measures.resize(static_cast<std::size_t>(grid.GetSystemCount()),
                                  std::vector<TStaffMeasure>(static_cast<std::size_t>(music.staves)));
        for (std::size_t k = 0; k < music.measures.size(); ++k) {
            std::vector<TStaffMeasure>& column = music.measures[k];
            // This also runs for columns past the part's end, so all columns stay equally wide.
            column.resize(static_cast<std::size_t>(music.staves + staves));
            const CSystem* system = static_cast<int>(k) < grid.GetSystemCount() ? grid.GetSystem(static_cast<int>(k))
                                                                                : nullptr;
            if (!system)
                continue;
            for (int s = 0; s < grid.GetStaffCount(); ++s) {
                if (numbers[static_cast<std::size_t>(s)] < 0)
                    continue;
                // After a part with two staves, staff number 0 of the next part lands at index 2.
                TStaffMeasure& out = column[static_cast<std::size_t>(music.staves + numbers[static_cast<std::size_t>(s)])];
                // The time signature belongs to the system, so it is set before the measure is
                // looked up and a staff without a measure still gets it.
                if (const CTimeSignatureChunk* time = system->GetTimeSignature())
                    time->GetValues(out.timeNumerator, out.timeDenominator);
                const CMeasure* measure = system->GetMeasure(s);
                if (!measure)
                    continue;
                if (const CClefChunk* clef = measure->GetStartClef())
                    out.clef = clef->GetEffectiveType();
                if (const CKeySignatureChunk* key = measure->GetKeySignature())
                    out.key = key->GetMidiKey();
                ReadEvents(*measure, out);
            }
        }
        music.staves += staves;
    }
    return music;
}

}  // namespace scorecompare
