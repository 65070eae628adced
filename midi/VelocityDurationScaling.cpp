/*
 * Rescales the marked notes of a part in two passes: it gathers them from all tracks, then changes
 * each through the transaction. The first change that fails ends the run, with the earlier changes
 * still in the transaction.
 */
#include "midi/VelocityDurationScaling.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr double kLargestLength = 2147483647.0;

// Halves round up: 101 at factor 0.5 gives 50.5 and becomes 51. The clamp works on the double, so
// a huge product is cut to the limit before the cast could overflow.
std::int32_t Scaled(std::int32_t value, double factor, double high)
{
    const double scaled = std::floor(value * factor + 0.5);
    return static_cast<std::int32_t>(std::clamp(scaled, 1.0, high));
}

}  // namespace

bool ScaleVelocitiesDurations(COperationTransaction& transaction, CMidiPart& part, double lengthFactor,
                              double velocityFactor)
{
    if (lengthFactor == 1.0 && velocityFactor == 1.0)
        return true;
    // The notes are gathered first: a longer note may reach into a new system of the part.
    std::vector<CMidiNote*> notes;
    for (int t = 0; t < part.GetTrackCount(); ++t) {
        CMidiTrack* track = part.GetTrack(t);
        for (int m = 0; m < track->GetMeasureCount(); ++m)
            for (CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                auto* note = dynamic_cast<CMidiNote*>(event);
                // Only the first piece of a tie chain is taken, because the length used below
                // covers the whole chain. Notes owned by a group are left out.
                if (note && note->GetState() != 0 && !note->GetOwnerGroup() && !note->GetPreviousPiece())
                    notes.push_back(note);
            }
    }
    for (CMidiNote* note : notes) {
        if (velocityFactor != 1.0) {
            const int velocity = Scaled(note->GetWrittenVelocity(), velocityFactor, 127.0);
            // A velocity already at its limit, such as 127 scaled up, records no operation.
            if (velocity != note->GetWrittenVelocity() &&
                !transaction.Add(std::make_unique<COpMidiNoteChg>(note, note->GetPitch(), velocity)))
                return false;
        }
        if (lengthFactor != 1.0) {
            const std::int32_t length = note->GetTiedChainDuration(0);
            if (length > 0 && !note->ChangeLength(transaction, Scaled(length, lengthFactor, kLargestLength)))
                return false;
        }
    }
    return true;
}
