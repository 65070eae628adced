/*
 * Reduces the music of a part to plain values a test can compare or print, without changing the
 * part. One view is a line of text for each measure, one a list of notes with tied heads joined
 * and times counted from the start of the part, and one a list of voices whose durations do not
 * add up to their measure. They all read events through EventsInTime, and the last two share
 * MeasureTicks, so both agree on how long a measure lasts.
 */
#include "tests/support/ScoreMusic.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace testsupport {

namespace {

// Whether the column plays its music as written (a pickup) rather than its time signature's length.
bool PlaysAsWritten(const CSystem& column)
{
    // A column without content falls back to its time signature even when its length is not
    // locked, so it still takes up time.
    return !column.IsLengthLocked() && column.GetContentDuration() > 0;
}

// The ticks one measure of the column lasts: its time signature's length, or the music as written.
std::int64_t MeasureTicks(const CSystem& column, const CMeasure* measure)
{
    if (PlaysAsWritten(column))
        return column.GetContentDuration();
    // Where the column has no such measure, the length of a whole note is assumed.
    return measure ? measure->GetMeasureTicks() : kScoreTicksPerWhole;
}

// The ticks a column lasts: all its measures.
std::int64_t ColumnTicks(const CSystem& column)
{
    const std::int64_t length = MeasureTicks(column, column.GetMeasure(0));
    // Content played as written counts once, while a length from the time signature is multiplied:
    // a measure count of 3 gives three times the length. The lower bound of 1 keeps a count of 0
    // from making the column vanish from the timeline.
    return PlaysAsWritten(column) ? length : length * std::max<std::int32_t>(1, column.GetMeasureCount());
}

// An undotted whole rest alone in its voice stands for a full measure in any time signature. In
// 3/4 its own duration would not match the measure, so UnfilledMeasures passes over such a voice.
bool IsLoneWholeRest(const std::vector<const CDurationChunk*>& chunks)
{
    return chunks.size() == 1 && dynamic_cast<const CRestChunk*>(chunks.front()) &&
           chunks.front()->GetDurationCode() == 2 && chunks.front()->GetDots() == 0;
}

}  // namespace

std::vector<const CVerticalEventChunk*> EventsInTime(const CMeasure& measure)
{
    std::vector<const CVerticalEventChunk*> events;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    // The chunk list is not taken to be in time order. The stable sort keeps events at the same
    // time in list order, so the text comes out the same on each run.
    std::stable_sort(events.begin(), events.end(), [](const auto* a, const auto* b) {
        return a->GetTimePosition() < b->GetTimePosition();
    });
    return events;
}

// What holds at the start of the measure comes before the bar sign, its chunks after it. A chord
// at time 0 in voice 0 with duration code 4, no dots, pitches 60 and 64 and a tie reads
// "0:0:4.0[60,64]~"; a rest in its place reads "0:0:rest 4.0".
std::string MeasureMusic(const CMeasure& measure)
{
    std::ostringstream out;
    if (const CClefChunk* clef = measure.GetStartClef())
        out << "clef " << int{clef->GetType()} << ' ';
    // A key signature without accidentals is left out, so it reads the same as no key signature at
    // all.
    if (const CKeySignatureChunk* key = measure.GetKeySignature(); key && key->GetCount() > 0)
        out << "key " << int{key->GetCount()} << '/' << int{key->GetMode()} << ' ';
    if (const CSystem* column = measure.GetSystem()) {
        if (const CTimeSignatureChunk* time = column->GetTimeSignature())
            out << "time " << time->GetNumerator() << '/' << time->GetDenominator() << ' ';
    }
    out << '|';
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            out << " clef " << int{clef->GetType()};
    }
    for (const CVerticalEventChunk* event : EventsInTime(measure)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* held = event->GetVoiceChunk(slot);
            if (!held)
                continue;
            out << ' ' << event->GetTimePosition() << ':' << held->GetVoice() << ':';
            const auto* stem = dynamic_cast<const CStemChunk*>(held);
            if (!stem)
                out << "rest ";
            out << held->GetDurationCode() << '.' << held->GetDots();
            if (!stem)
                continue;
            std::vector<int> pitches;
            bool tied = false;
            for (int n = 0; n < stem->GetNoteCount(); ++n) {
                pitches.push_back(stem->GetNote(n)->GetPitch());
                tied = tied || stem->GetNote(n)->GetTieOut();
            }
            // Sorted so that two chords of the same pitches compare equal however their heads are
            // stored.
            std::sort(pitches.begin(), pitches.end());
            out << '[';
            for (std::size_t p = 0; p < pitches.size(); ++p)
                out << (p ? "," : "") << pitches[p];
            out << ']' << (tied ? "~" : "");
        }
    }
    return out.str();
}

std::vector<std::string> PartMusic(const CPart& part)
{
    std::vector<std::string> lines;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CMeasure* measure = grid.GetSystem(k)->GetMeasure(s);
            // A missing measure still gets its line, so the line of column k and staff s is at k
            // times the staff count plus s.
            lines.push_back(std::to_string(k) + "/" + std::to_string(s) + ": " +
                            (measure ? MeasureMusic(*measure) : std::string("none")));
        }
    }
    return lines;
}

std::vector<SoundingNote> SoundingNotes(const CPart& part)
{
    const CSystemManager& grid = *part.GetSystemManager();
    // Where each head sounds from, so that a chain can be followed over barlines.
    std::map<const CNoteChunk*, std::int64_t> onsets;
    std::vector<std::pair<const CNoteChunk*, int>> heads;  // the first head of every chain, with its staff
    std::int64_t columnStart = 0;
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* column = grid.GetSystem(k);
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CMeasure* measure = column->GetMeasure(s);
            if (!measure)
                continue;
            for (const CVerticalEventChunk* event : EventsInTime(*measure)) {
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
                    for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
                        const CNoteChunk* note = stem->GetNote(n);
                        onsets[note] = columnStart + event->GetTimePosition();
                        // A head tied from an earlier one is a continuation and starts no note of
                        // its own; its length is added when the chain is followed below.
                        if (!note->GetTiedFromNote())
                            heads.emplace_back(note, s);
                    }
                }
            }
        }
        // Advanced after all staves of the column, since they share one starting time.
        columnStart += ColumnTicks(*column);
    }
    std::vector<SoundingNote> notes;
    for (const auto& [head, staff] : heads) {
        SoundingNote sounding;
        sounding.staff = staff;
        sounding.pitch = head->GetPitch();
        sounding.onset = onsets[head];
        // A chain is followed at most as far as there are heads, so that a tie loop cannot hang the test.
        std::size_t steps = 0;
        // Adds up the chain: a quarter tied to a half gives one note three quarters long, at the
        // onset of the quarter. A head without a stem adds nothing. The map holds every head
        // found, so its size bounds the steps.
        for (const CNoteChunk* note = head; note && steps <= onsets.size(); note = note->GetTiedToNote(), ++steps)
            sounding.length += note->GetStem() ? note->GetStem()->GetDurationTicks(true) : 0;
        notes.push_back(sounding);
    }
    return notes;
}

std::vector<std::string> UnfilledMeasures(const CPart& part)
{
    std::vector<std::string> faults;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CMeasure* measure = grid.GetSystem(k)->GetMeasure(s);
            if (!measure || !measure->IsVisible())
                continue;
            std::map<int, std::vector<const CDurationChunk*>> voices;
            for (const CVerticalEventChunk* event : EventsInTime(*measure)) {
                if (event->IsGrace())
                    continue;
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    if (const CDurationChunk* held = event->GetVoiceChunk(slot))
                        voices[held->GetVoice()].push_back(held);
                }
            }
            // Voices are judged one by one, in order of their number. A voice with nothing in this
            // measure has no entry and is not reported.
            for (const auto& [voice, chunks] : voices) {
                if (IsLoneWholeRest(chunks))
                    continue;
                std::int64_t sum = 0;
                for (const CDurationChunk* chunk : chunks)
                    sum += chunk->GetDurationTicks(true);
                // The sum is compared with one measure's length, not the whole column's, and the
                // positions of the events play no part. A fault reads like "4/1 voice 0: 300 of
                // 400": column, staff, voice, ticks found and ticks expected.
                const std::int64_t length = MeasureTicks(*grid.GetSystem(k), measure);
                if (sum != length) {
                    faults.push_back(std::to_string(k) + "/" + std::to_string(s) + " voice " + std::to_string(voice) +
                                     ": " + std::to_string(sum) + " of " + std::to_string(length));
                }
            }
        }
    }
    return faults;
}

}  // namespace testsupport
