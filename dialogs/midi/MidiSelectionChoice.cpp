/*
 * Keeps a time range, a track choice and a channel choice consistent while they are edited, then
 * turns the result into marks on the model's events. Open has to come first, because it fills the
 * track list and sizes the flag vectors that the handlers work on. Time changes other than Type
 * end in AfterTimesShown and track changes go through OnTracksChanged; between them a non-empty
 * range keeps a chosen track and an empty one keeps none. The handlers change this object alone,
 * and Apply carries the settled state into the model.
 */
#include "dialogs/midi/MidiSelectionChoice.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiTrack.h"

namespace {

constexpr int kVoices = 4;
constexpr int kChannels = 16;
constexpr std::uint32_t kAllChannels = 0xFFFFFFFFu;

}  // namespace

void CMidiSelectionChoice::Open(CMidi& midi)
{
    m_midi = &midi;
    minimum = 0;
    maximum = midi.GetEndTicks();
    tracks.clear();
    chosenTracks.clear();
    // Passing null asks for the first track. Both vectors grow in the same pass, so index i means
    // the same track in each, which Apply relies on.
    for (CMidiTrack* track = midi.GetNextTrack(nullptr); track; track = midi.GetNextTrack(track)) {
        tracks.push_back(track);
        chosenTracks.push_back(track->IsMarked());
    }
    allTracks = !tracks.empty() && std::all_of(chosenTracks.begin(), chosenTracks.end(), [](bool c) { return c; });
    voices = midi.GetScore() != nullptr;
    // The vector has to be sized before OnAllChannels, which only resets entries that already
    // exist.
    chosenChannels.assign(voices ? kVoices : kChannels, false);
    OnAllChannels(true);
}

std::string CMidiSelectionChoice::FormatTime(std::int32_t t) const
{
    return m_midi ? m_midi->FormatTime(t) : std::to_string(t);
}

std::int32_t CMidiSelectionChoice::Limit(std::int32_t t) const
{
    // A negative bound means no bound. With bounds 0 and 1920, a time of 2000 becomes 1920.
    if (minimum >= 0)
        t = std::max(t, minimum);
    if (maximum >= 0)
        t = std::min(t, maximum);
    return t;
}

bool CMidiSelectionChoice::AnyTrackChosen() const
{
    return std::any_of(chosenTracks.begin(), chosenTracks.end(), [](bool c) { return c; });
}

void CMidiSelectionChoice::ChooseAllTracks(bool chosen)
{
    std::fill(chosenTracks.begin(), chosenTracks.end(), chosen);
}

void CMidiSelectionChoice::AfterTimesShown()
{
    // The flag is derived from the two ends, so typing exactly the full range turns it on as well.
    wholeTime = from == minimum && to == maximum;
    // Tracks are touched only when they contradict the range, so a partial choice survives a
    // change from one non-empty range to another.
    if (from < to && !AnyTrackChosen())
        ChooseAllTracks(true);
    else if (from >= to && AnyTrackChosen())
        ChooseAllTracks(false);
    allTracks = !tracks.empty() && !std::count(chosenTracks.begin(), chosenTracks.end(), false);
}

void CMidiSelectionChoice::OnWholeTime(bool checked)
{
    from = minimum;
    to = checked ? maximum : minimum;
    AfterTimesShown();
}

void CMidiSelectionChoice::OnTracksChanged()
{
    const bool any = AnyTrackChosen();
    // The test also covers ends that are both still -1. The tracks are already chosen here, so
    // AfterTimesShown leaves them alone and mainly refreshes wholeTime.
    if (any && from >= to) {
        from = minimum;
        to = maximum;
        AfterTimesShown();
    } else if (!any && from < to) {
        to = from;
        AfterTimesShown();
    }
    allTracks = !tracks.empty() && !std::count(chosenTracks.begin(), chosenTracks.end(), false);
}

void CMidiSelectionChoice::OnAllTracks(bool checked)
{
    ChooseAllTracks(checked);
    OnTracksChanged();
}

void CMidiSelectionChoice::OnAllChannels(bool checked)
{
    allChannels = checked;
    std::fill(chosenChannels.begin(), chosenChannels.end(), false);
    if (!checked && !chosenChannels.empty())
        chosenChannels[0] = true;
}

void CMidiSelectionChoice::OnChannelsChanged()
{
    if (std::none_of(chosenChannels.begin(), chosenChannels.end(), [](bool c) { return c; }))
        OnAllChannels(true);
}

// The end just moved wins and the other is pulled onto it: with from at 960, moving to down to 480
// sets from to 480 as well. The range is then empty, and AfterTimesShown lets the tracks go.
void CMidiSelectionChoice::FollowOtherEnd(bool toEnd)
{
    if (to >= from)
        return;
    if (toEnd)
        from = to;
    else
        to = from;
}

void CMidiSelectionChoice::Step(bool toEnd, bool up, std::int32_t step, const TSnap& snap)
{
    const std::int32_t old = toEnd ? to : from;
    // An unset end (-1) counts as 0, so a first step up of 480 gives 480. The sum is made in 64
    // bits because a late time plus a step could overflow 32 bits before the clamp.
    std::int64_t value = std::int64_t{std::max(old, 0)} + (up ? step : -std::int64_t{step});
    value = std::clamp<std::int64_t>(value, 0, INT32_MAX);
    auto t = static_cast<std::int32_t>(value);
    if (snap)
        t = snap(t, old);
    (toEnd ? to : from) = Limit(t);
    FollowOtherEnd(toEnd);
    AfterTimesShown();
}

bool CMidiSelectionChoice::Type(bool toEnd, const std::string& text)
{
    const std::int32_t t = m_midi ? m_midi->ParseTime(text) : -1;
    if (t < 0)
        return false;
    (toEnd ? to : from) = t;  // no limits while typing
    return true;
}

bool CMidiSelectionChoice::Leave(bool toEnd, const std::string& text, const TSnap& snap)
{
    std::int32_t t = m_midi ? m_midi->ParseTime(text) : -1;
    if (t < 0)
        return false;
    if (snap) {
        // A range shorter than half a grid step would snap to nothing: both ends on one grid line, every track
        // let go and nothing marked. The typed time stands where the snapped one would empty a range that was not
        // empty.
        const std::int32_t snapped = snap(t, 0);
        // With from at 480 and a typed end of 500, a snap back to 480 would empty the range, so
        // 500 is kept.
        const bool emptied = toEnd ? snapped <= from && t > from : snapped >= to && t < to;
        if (!emptied)
            t = snapped;
    }
    (toEnd ? to : from) = Limit(t);
    FollowOtherEnd(toEnd);
    AfterTimesShown();
    return true;
}

void CMidiSelectionChoice::ChooseEverything()
{
    OnWholeTime(true);
    OnAllTracks(true);
}

std::uint32_t CMidiSelectionChoice::ChannelMask() const
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < chosenChannels.size(); ++i)
        if (chosenChannels[i])
            mask |= 1u << i;
    // Entry i is bit i, so entries 0 and 3 give 0x9.
    return allChannels || mask == 0 ? kAllChannels : mask;
}

void CMidiSelectionChoice::Apply() const
{
    if (!m_midi)
        return;
    // Old marks go first, since the loop below only adds marks and would otherwise leave the
    // previous selection standing.
    m_midi->UnmarkAll(true);
    const std::int32_t start = wholeTime ? minimum : from;
    const std::int32_t end = wholeTime ? maximum : to;
    const std::uint32_t mask = ChannelMask();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!allTracks && !chosenTracks[i])
            continue;
        if (wholeTime)
            tracks[i]->MarkAll(true);
        else
            tracks[i]->MarkRange(start, end, mask);
    }
}
