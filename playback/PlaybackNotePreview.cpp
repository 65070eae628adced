#include "playback/PlaybackNotePreview.h"

#include <algorithm>

#include "midi/Midi.h"
#include "playback/MidiKeyboardMap.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"

namespace {

constexpr std::int32_t kQuarterUnits = 172032 / 4;
// The playback window's own division when no player is current (it times the preview with it).
constexpr std::int32_t kDefaultDivision = 120;

}  // namespace

std::int32_t CPlaybackNotePreview::ToTicks(std::int32_t length, std::int32_t division)
{
    if (length <= 0 || division <= 0)
        return 0;
    // At least one tick: a very short note still sounds.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(static_cast<std::int64_t>(length) * division /
                                                               kQuarterUnits));
}

void CPlaybackNotePreview::PreviewNote(int pitch, int /*velocity*/, std::int32_t length)
{
    if (!CMidiPlayback::IsMidiAvailable() || GetMidiPortManager()->GetOutputPortMask() == 0)
        return;
    CMidiPlayback* playback = GetMidiPlayback();
    if (playback->IsPlaying())
        return;
    const CMidiPlayer* player = playback->GetPlayer();
    const CMidi* midi = player ? player->GetMidi() : nullptr;
    const std::int32_t division = midi && midi->GetDivision() > 0 ? midi->GetDivision() : kDefaultDivision;
    PreviewMidiNote(pitch, ToTicks(length, division), nullptr, false);
}
