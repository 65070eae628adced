#include "midi/MidiArpeggio.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"

CMidiArpeggio::CMidiArpeggio(std::int32_t id) : CMidiNoteGroup(id, kGroupKind) {}

CMidiArpeggio::~CMidiArpeggio() = default;

void CMidiArpeggio::ForgetNotes()
{
    for (CMidiTrackEvent* event : GetNotes()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event))
            note->SetStartAndLength(note->GetWrittenStart(), note->GetWrittenLength());
    }
    RemoveAllNotes();
}

void CMidiArpeggio::AddMidiNote(CMidiNote* note)
{
    if (note)
        AddNote(note);
}

void CMidiArpeggio::SetTiming(int spread, bool downwards, bool plays)
{
    m_spread = std::clamp(spread, 0, 128);
    m_downwards = downwards;
    m_plays = plays;
}

void CMidiArpeggio::Rebuild()
{
    RegisterWithMeasures();
    MarkMeasures();
}

std::vector<std::int32_t> CMidiArpeggio::SpreadDelays(int count, std::int32_t duration, int spread)
{
    std::vector<std::int32_t> delays;
    if (count <= 0)
        return delays;
    const std::int64_t clamped = std::clamp(spread, 0, 128);
    for (int i = 0; i < count; ++i)
        delays.push_back(static_cast<std::int32_t>(i * static_cast<std::int64_t>(duration) * clamped / (128 * count)));
    return delays;
}

void CMidiArpeggio::Render(CMidiMeasure& measure)
{
    std::vector<CMidiNote*> notes;
    std::int32_t duration = 0;
    for (CMidiTrackEvent* event : GetNotes()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            notes.push_back(note);
            duration = std::max(duration, note->GetWrittenLength());
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [this](const CMidiNote* a, const CMidiNote* b) {
        return m_downwards ? a->GetPitch() > b->GetPitch() : a->GetPitch() < b->GetPitch();
    });
    const std::vector<std::int32_t> delays =
        SpreadDelays(static_cast<int>(notes.size()), duration, m_plays ? m_spread : 0);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        CMidiNote* note = notes[i];
        if (note->GetMeasure() != &measure)
            continue;
        const std::int32_t delay = std::min(delays[i], std::max(note->GetWrittenLength() - 1, 0));
        note->SetStartAndLength(note->GetWrittenStart() + delay, note->GetWrittenLength() - delay);
    }
}
