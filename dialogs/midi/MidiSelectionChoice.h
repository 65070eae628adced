#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMidi;
class CMidiTrack;

// What the MIDI selection dialog chooses, and the rules that keep its parts consistent: a time range (from, to in
// ticks, within minimum and maximum), the tracks, and the channels (sixteen) or, for a score's twin, the voices
// (four). The dialog shows it and calls the handlers below for the user's actions; Apply marks the events.
// It refers to the model's tracks without owning them.
class CMidiSelectionChoice {
public:
    // The model's time snapped to a grid relative to a reference time (a MIDI view's snapping); none: unchanged.
    using TSnap = std::function<std::int32_t(std::int32_t time, std::int32_t reference)>;

    // Minimum 0, maximum the model's end, the tracks in model order (chosen when marked), one entry per voice or
    // channel, all channels on.
    void Open(CMidi& midi);

    // After a time was shown: whole time follows the range; a range with no track chooses every track, an empty
    // range with tracks chosen chooses none.
    void AfterTimesShown();
    // Whole time checked: the full range; unchecked: an empty range at the minimum.
    void OnWholeTime(bool checked);
    // The track choice changed: a range that was empty becomes the whole piece, no track empties the range.
    void OnTracksChanged();
    void OnAllTracks(bool checked);
    // All channels checked: no channel entry chosen; unchecked: the first one.
    void OnAllChannels(bool checked);
    // The channel choice changed: with none left, all channels again.
    void OnChannelsChanged();
    // One step of the end's scroll bar: `up` adds `step`, else subtracts it (not below 0); snapped relative to the
    // old value, limited, and the other end follows when the range would turn over.
    void Step(bool toEnd, bool up, std::int32_t step, const TSnap& snap);
    // A typed time while typing: taken as it is (false: the text names no time and is refused).
    bool Type(bool toEnd, const std::string& text);
    // The edit lost the focus: the typed time is snapped (relative to 0), limited, and the other end follows. A
    // time whose snap would make a non-empty range empty is taken unsnapped.
    bool Leave(bool toEnd, const std::string& text, const TSnap& snap);
    // Whole time and all tracks, as the "select all" button does before OK.
    void ChooseEverything();
    // Unmarks everything, then marks the chosen tracks' events in the range on the chosen channels.
    void Apply() const;

    std::string FormatTime(std::int32_t t) const;
    std::int32_t Limit(std::int32_t t) const;
    // The channel mask Apply uses: all bits when all channels is on or no entry is chosen.
    std::uint32_t ChannelMask() const;

    std::int32_t from = -1;
    std::int32_t to = -1;
    std::int32_t minimum = -1;
    std::int32_t maximum = -1;
    bool wholeTime = false;
    bool allTracks = false;
    bool allChannels = true;
    bool voices = false;  // the entries are the four voices of a score's twin
    std::vector<CMidiTrack*> tracks;  // not owned
    std::vector<bool> chosenTracks;
    std::vector<bool> chosenChannels;

private:
    void FollowOtherEnd(bool toEnd);
    bool AnyTrackChosen() const;
    void ChooseAllTracks(bool chosen);

    CMidi* m_midi = nullptr;  // not owned
};
