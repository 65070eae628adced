// A part's channel events take the channel record of the program change in force on their channel and port.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "midi/MidiEventChange.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiIterator.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kStepChangeMidiChannel = 44140;

using ChannelKey = std::pair<int, int>;  // port, channel
using ChannelTable = std::map<ChannelKey, CMidiInstrument*>;

}  // namespace

bool CMidiPart::ReassignInstrumentsFromProgramChanges(COperationTransaction& transaction)
{
    std::vector<CMidiTrack*> tracks;
    for (int t = 0; t < GetTrackCount(); ++t)
        tracks.push_back(GetTrack(t));
    // A program change rules its own track first; other tracks fall back on the latest one of the whole part.
    std::map<const CMidiTrack*, ChannelTable> byTrack;
    ChannelTable wholePart;
    bool changed = false;
    transaction.Begin(kStepChangeMidiChannel);
    {
        CMidiFlatIterator iterator(1, tracks, false);
        iterator.Seek(0, -1);
        while (iterator.Next()) {
            CMidiTrackEvent* event = iterator.GetPosition().GetEvent();
            CMidiInstrument* own = event ? event->GetChannelInstrument() : nullptr;
            if (own == nullptr)
                continue;
            const ChannelKey key{own->GetPort(), own->GetChannel()};
            const CMidiTrack* track = iterator.GetCurrentIterator()->GetTrack();
            if (event->GetStatusKind() == CMidiTrackEvent::kProgramChange) {
                byTrack[track][key] = own;
                wholePart[key] = own;
                continue;
            }
            CMidiInstrument* ruling = nullptr;
            const ChannelTable& local = byTrack[track];
            if (const auto found = local.find(key); found != local.end())
                ruling = found->second;
            else if (const auto anywhere = wholePart.find(key); anywhere != wholePart.end())
                ruling = anywhere->second;
            if (ruling != nullptr && ruling != own && ChangeInstrument(transaction, event, ruling))
                changed = true;
        }
    }
    transaction.End();
    return changed;
}
