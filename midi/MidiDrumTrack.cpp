/*
 * Writes a score's drum arrangement into one track of a part as plain notes on the default
 * percussion instrument. SetMidiDrumPart decides which part has such a track, GetOrCreateDrumTrack
 * builds it, and FillDrumTrack and FillDrumMeasure look up the arrangement entry for a measure
 * number and pass it to FillMeasureFromDrumPattern, which rewrites the measure. The arrangement is
 * read through a cursor of its own: it is rewound to a measure number first and then moves
 * forward, so a fill visits the measures in rising order.
 */
#include "midi/MidiDrumTrack.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/drums/DrumPatternList.h"
#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/Strings.h"
#include "score/Score.h"

namespace {

constexpr int kStringDrumTrackName = 24762;  // "Automatic drum track"
constexpr int kPanController = 10;
constexpr int kVolumeController = 7;

// The 0-based measure number of the system's first measure in its part (a multi-measure rest counts as many).
std::int32_t MeasureNumberOf(const CMidiSystem& system)
{
    // With systems of 1, 4 and 1 measures before this one, the result is 6.
    std::int32_t number = 0;
    for (const CMidiSystem* before = system.GetPrevious(); before; before = before->GetPrevious())
        number += before->GetMeasureCount();
    return number;
}

CMidiControlEvent* TakeController(CMidiMeasure& measure, int controller)
{
    // Returns at once after the removal, since the loop must not run on over a list that has just
    // changed. The event itself stays alive, and the caller has to add it to a measure again.
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        auto* control = dynamic_cast<CMidiControlEvent*>(event);
        if (control && control->GetController() == controller) {
            measure.RemoveEvent(control, false);
            return control;
        }
    }
    return nullptr;
}

// Moves `entry` on to the arrangement's entry that holds the measure number; null past the last one.
CDrumData* AdvanceTo(CDrumPatternList& arrangement, CDrumData* entry, std::int32_t number)
{
    // An entry's last measure still belongs to it, so a number equal to GetLast() stays on the
    // entry. Nothing here moves back: a number before the current entry returns that entry
    // unchanged.
    while (entry && number > entry->GetLast()) {
        if (!arrangement.GetNext(entry))
            entry = nullptr;
    }
    return entry;
}

// The score whose arrangement the part's drum track plays; null for a track that is not a drum track.
CScore* DrumScoreOf(const CMidiTrack& track)
{
    // The track has to be registered with its part before it can be filled; until SetDrumTrack has
    // run, this gives null and the fill functions do nothing.
    const CMidiPart* part = track.GetPart();
    CMidi* midi = track.GetMidi();
    if (!part || part->GetDrumTrack() != &track || !midi)
        return nullptr;
    return midi->GetScore();
}

}  // namespace

void FillMeasureFromDrumPattern(CMidiMeasure& measure, CDrumData& entry)
{
    CMidiTrack* track = measure.GetTrack();
    CMidiSystem* system = measure.GetSystem();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    if (!midi || !system)
        return;
    CMidiInstrument* percussion = midi->GetInstrumentList().GetDefaultPercussion();
    // The pan and volume of the drums stand at the start of the track.
    std::vector<CMidiControlEvent*> controllers;
    // The two controllers are taken out before the measure is emptied, so that values already set
    // there survive a refill. Missing ones start from the percussion instrument's own pan and
    // volume.
    const bool first = track->GetFirstMeasure() == &measure;
    if (first) {
        for (const int controller : {kPanController, kVolumeController}) {
            CMidiControlEvent* control = TakeController(measure, controller);
            if (!control) {
                control = new CMidiControlEvent(midi->NextObjectId());
                control->SetController(controller);
                control->SetControllerValue(controller == kPanController ? percussion->GetPan()
                                                                         : percussion->GetChannelVolume());
                control->SetTimes(0, 0);
                control->SetInstrument(percussion);
            }
            controllers.push_back(control);
        }
    }
    // The groups go before the events, so that no group is left holding a note that the loop
    // deletes.
    measure.RemoveAllNoteGroups();
    while (!measure.GetEvents().empty())
        measure.RemoveEvent(measure.GetEvents().back(), true);
    for (CMidiControlEvent* control : controllers)
        measure.AddEvent(control);

    // Pattern times are converted with the measure's real length and beat count; a numerator below
    // 1 counts as one beat.
    const std::int64_t measureTicks = system->GetTicksPerMeasure();
    const std::int64_t beats = std::max(system->GetNumerator(), 1);
    const std::int32_t number = MeasureNumberOf(*system);
    // A system that stands for several measures gets the pattern of each in turn. With 1920 ticks
    // per measure and number 6, k = 2 seeks measure 8 and places its notes from tick 3840.
    for (int k = 0; k < system->GetMeasureCount(); ++k) {
        entry.Seek(number + k);
        while (const CDrumPatternEvent* event = entry.Next()) {
            // The first event at or past the bar line ends the measure. A note that would cross
            // the line is cut there: start 1800 with duration 240 in 1920 ticks leaves a length of
            // 120.
            const std::int64_t start = event->TimeToTicks(measureTicks, beats);
            if (start >= measureTicks)
                break;
            const std::int64_t length = std::min(event->DurationToTicks(measureTicks, beats), measureTicks - start);
            if (length < 1)
                continue;
            const auto at = static_cast<std::int32_t>(start + k * measureTicks);
            auto* note = new CMidiNote(midi->NextObjectId(), event->key, event->velocity, at,
                                       static_cast<std::int32_t>(length));
            note->SetInstrument(percussion);
            measure.AddEvent(note);
        }
    }
}

void FillDrumTrack(CMidiTrack& track, const CMidiSystem* from)
{
    CMidiPart* part = track.GetPart();
    CScore* score = DrumScoreOf(track);
    if (!score || track.GetMeasureCount() == 0)
        return;
    CDrumPatternList& arrangement = score->GetDrumPatterns();
    const CMidiSystem* start = from ? from : part->GetSystem(0);
    if (!start)
        return;
    // The cursor has to be set to the starting measure before the first GetNext, which then yields
    // the entry to begin with.
    arrangement.Rewind(MeasureNumberOf(*start));
    CDrumData* entry = nullptr;
    if (!arrangement.GetNext(entry) || !entry)
        return;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        CMidiMeasure* measure = track.GetMeasureByIndex(m);
        const CMidiSystem* system = measure->GetSystem();
        if (!system || system->GetIndex() < start->GetIndex())
            continue;
        entry = AdvanceTo(arrangement, entry, MeasureNumberOf(*system));
        if (!entry)
            break;
        FillMeasureFromDrumPattern(*measure, *entry);
    }
}

void FillDrumMeasure(CMidiMeasure& measure)
{
    CMidiTrack* track = measure.GetTrack();
    const CMidiSystem* system = measure.GetSystem();
    CScore* score = track ? DrumScoreOf(*track) : nullptr;
    // A system with a negative index has no place in a part yet, so no measure number can be
    // worked out for it.
    if (!score || !system || system->GetIndex() < 0)
        return;
    CDrumPatternList& arrangement = score->GetDrumPatterns();
    const std::int32_t number = MeasureNumberOf(*system);
    arrangement.Rewind(number);
    CDrumData* entry = nullptr;
    if (!arrangement.GetNext(entry))
        return;
    if ((entry = AdvanceTo(arrangement, entry, number)))
        FillMeasureFromDrumPattern(measure, *entry);
}

CMidiTrack* GetOrCreateDrumTrack(CMidiPart& part)
{
    if (CMidiTrack* track = part.GetDrumTrack()) {
        FillDrumTrack(*track, nullptr);
        return track;
    }
    CMidi* midi = part.GetMidi();
    if (!midi)
        return nullptr;
    // The raw pointer is taken first because AppendTrack receives the ownership.
    auto created = std::make_unique<CMidiTrack>(midi->NextObjectId(), &part, false);
    CMidiTrack* track = created.get();
    if (!part.AppendTrack(std::move(created)))
        return nullptr;
    track->SetOwnName(platform::LoadString(kStringDrumTrackName));
    for (int s = 0; s < part.GetSystemCount(); ++s)
        track->AppendMeasure(std::make_unique<CMidiMeasure>(midi->NextObjectId()), part.GetSystem(s));
    // Registration comes after the measures exist and before the fill: FillDrumTrack refuses a
    // track without measures as well as one that is not registered.
    part.SetDrumTrack(track);
    FillDrumTrack(*track, nullptr);
    return track;
}

void SetMidiDrumPart(CMidi& midi, CMidiPart* part)
{
    CScore* score = midi.GetScore();
    const bool plays = score && score->GetDrumPatterns().HasUsableEntries();
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* each = midi.GetPart(p);
        CMidiTrack* drums = each->GetDrumTrack();
        if (drums && (each != part || !plays)) {
            // The part forgets the track before it is removed, so that its drum track pointer
            // never refers to a removed track.
            each->SetDrumTrack(nullptr);
            each->RemoveTrack(drums, true);
        }
    }
    if (part && plays)
        GetOrCreateDrumTrack(*part);
}
