#include "midi/convert/MidiPedalMarks.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TypeTags.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "score/Measure.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {

constexpr int kSustainController = 64;
constexpr int kDownFrom = 64;
constexpr std::int32_t kPress = 1;
constexpr std::int32_t kRelease = 0;

}  // namespace

void CMidiPedalMarks::Convert(const CMidiMeasure& midiMeasure, CMeasure& measure,
                              COperationTransaction& transaction)
{
    const CMidiSystem* system = midiMeasure.GetSystem();
    if (!system)
        return;
    // The marks are listed first: inserting a chunk does not touch the MIDI measure, but the walk stays plain.
    std::vector<std::pair<std::int32_t, std::int32_t>> marks;  // tick in the measure, kind
    const auto& events = midiMeasure.GetEvents();
    for (std::size_t i = 0; i < events.size();) {
        const auto* control = events[i]->AsControl();
        if (!control || control->GetController() != kSustainController) {
            ++i;
            continue;
        }
        // Every pedal event of one time: the last decides the state, a lift among them makes a change.
        const std::int32_t tick = control->GetStart();
        bool lifted = false;
        bool down = m_down;
        for (; i < events.size() && events[i]->GetStart() == tick; ++i) {
            const auto* same = events[i]->AsControl();
            if (!same || same->GetController() != kSustainController)
                continue;
            down = same->GetValue() >= kDownFrom;
            lifted = lifted || !down;
        }
        if (down && (!m_down || lifted))
            marks.emplace_back(tick, kPress);
        else if (!down && m_down)
            marks.emplace_back(tick, kRelease);
        m_down = down;
    }
    for (const auto& [tick, kind] : marks) {
        const auto time = static_cast<std::int32_t>(system->TicksToScoreUnits(tick));
        transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(&measure, MakeTag("pedl"), kind,
                                                                   transaction.NewObjectId(),
                                                                   measure.TimeToPosition(time)));
    }
}
