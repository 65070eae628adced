/*
 * Turns computer keys into percussion notes for the MIDI timer and, separately, auditions single
 * notes through the playback object. The key map is filled from the settings when its instance is
 * made, and keys are taken only while it is enabled. A preview keeps its note and instrument in
 * one shared record: starting it registers the instrument with the port manager, and its end gives
 * the instrument back. A new preview stops the one before it.
 */
#include "playback/MidiKeyboardMap.h"

#include <algorithm>
#include <memory>

#include "core/SettingsOwners.h"
#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "playback/MidiPlayback.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"

namespace {

constexpr int kFirstKeySetting = 1301;  // the key of note 0; 1428 the key of note 127
constexpr int kSpaceKey = 0x20;         // Qt::Key_Space
constexpr std::uint32_t kKeyMask = 0x01FFFFFFu;  // the Qt key without its modifier bits
constexpr int kPreviewVelocity = 85;

std::unique_ptr<CMidiKeyboardMap>& Instance()
{
    static std::unique_ptr<CMidiKeyboardMap> instance;
    return instance;
}

// The note that previews sound, and the instrument it was registered with (not owned).
struct TPreview {
    std::unique_ptr<CMidiNote> note;
    CMidiInstrument* instrument = nullptr;
    const CMidi* midi = nullptr;  // the model of the instrument when the preview began (not owned)
};

TPreview& Preview()
{
    static TPreview preview;
    return preview;
}

// One preview can get here twice, from the ended handler and again from StopMidiNotePreview; the
// cleared instrument pointer makes the second call do nothing, so the reference is given back
// once.
void ReleasePreviewInstrument()
{
    TPreview& preview = Preview();
    if (!preview.instrument)
        return;
    if (CMidi* midi = preview.instrument->GetMidi())
        GetMidiPortManager()->ReleaseAll(*midi);
    else
        GetMidiPortManager()->Release(preview.instrument);
    preview.instrument = nullptr;
    preview.midi = nullptr;
    if (preview.note)
        preview.note->SetInstrument(nullptr);
}

}  // namespace

CMidiKeyboardMap* GetMidiKeyboardMap()
{
    if (!Instance()) {
        Instance() = std::make_unique<CMidiKeyboardMap>();
    }
    return Instance().get();
}

void DeleteMidiKeyboardMap()
{
    Instance().reset();
}

CMidiKeyboardMap::CMidiKeyboardMap()
{
    Load();
}

void CMidiKeyboardMap::Load()
{
    m_keys.clear();
    // Without a setting set every key reads as 0, which leaves the map empty.
    const bool stored = AppProperties().GetSettingSet() != nullptr;
    for (int note = 0; note < 128; ++note) {
        const std::uint32_t key = stored ? AppProperties().GetSettingColor(kFirstKeySetting + note) : 0;
        if (key != 0)
            m_keys[key] = note;
    }
}

void CMidiKeyboardMap::Enable(int mode)
{
    m_enabled = true;
    m_mode = mode;
    // The port is looked up only here, so a later change of ports takes effect at the next Enable.
    m_port = GetMidiPortManager()->FirstOutputPortIndex();
}

void CMidiKeyboardMap::Disable()
{
    m_enabled = false;
}

int CMidiKeyboardMap::FindNote(std::uint32_t keyCode) const
{
    const auto found = m_keys.find(keyCode);
    return found != m_keys.end() ? found->second : -1;
}

bool CMidiKeyboardMap::OnKey(bool down, std::uint32_t keyCode, bool autoRepeat)
{
    // The modifier bits are masked off first, so Shift+Space (0x02000020) is left to others just
    // like the plain space bar.
    if (!IsEnabled() || (keyCode & kKeyMask) == kSpaceKey)
        return false;
    if (!(down && autoRepeat))
        Send(keyCode, down);
    return true;
}

void CMidiKeyboardMap::Send(std::uint32_t keyCode, bool down) const
{
    const int note = FindNote(keyCode);
    if (note < 0 || m_port < 0)
        return;
    // Status and channel in the low byte, then note, then velocity: note 36 going down gives
    // 0x552499, coming up 0x552489.
    const std::uint32_t message = (down ? 0x90u : 0x80u) | kDrumChannel | static_cast<std::uint32_t>(note) << 8 |
                                  static_cast<std::uint32_t>(kVelocity) << 16;
    MidiMessage(MakeTimerWord(TimerCommand::kKeyboardNote, message), 1u << m_port);
}

// ---- note preview ----

bool PreviewMidiNote(int key, std::int32_t length, CMidiInstrument* instrument, bool hold)
{
    StopMidiNotePreview();
    if (length <= 0 && !hold)
        return false;
    TPreview& preview = Preview();
    preview.note = std::make_unique<CMidiNote>(0, key & 0x7F, kPreviewVelocity, 0, std::max(length, 0));
    if (instrument) {
        preview.note->SetInstrument(instrument);
        preview.instrument = instrument;
        preview.midi = instrument->GetMidi();
        if (CMidi* midi = instrument->GetMidi())
            GetMidiPortManager()->RegisterAll(*midi);
        else
            GetMidiPortManager()->AddReference(instrument);
    }
    CMidiPlayback* playback = GetMidiPlayback();
    // However the note stops (its length on the window's timer, the next preview, Stop), its instrument is
    // given back to the port manager then.
    playback->SetPreviewEndedHandler([](CMidiDurationEvent* ended) {
        // The comparison keeps a report about some other note from releasing the current
        // instrument.
        if (ended && ended == Preview().note.get())
            ReleasePreviewInstrument();
    });
    playback->BeginNotePreview(preview.note.get(), hold);
    // The note counts as started only if the playback object now names it as its preview.
    return playback->GetPreviewNote() == preview.note.get();
}

void StopMidiNotePreview()
{
    TPreview& preview = Preview();
    if (CMidiPlayback* playback = FindMidiPlayback(); playback && preview.note &&
                                                    playback->GetPreviewNote() == preview.note.get())
        playback->EndNotePreview(preview.note.get());
    // The instrument goes back before the note is destroyed, because the release also clears the
    // note's instrument pointer.
    ReleasePreviewInstrument();
    preview.note.reset();
}

void OnMidiDestroyed(const CMidi* midi)
{
    const TPreview& preview = Preview();
    // Compares with the model remembered at the start, so the instrument need not be asked.
    if (midi && preview.instrument && preview.midi == midi)
        StopMidiNotePreview();
}
