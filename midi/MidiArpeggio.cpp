/*
 * Rolls a chord by delaying the played starts of its notes while their ends stay put. The owner
 * fills the group with AddMidiNote, sets the roll with SetTiming and calls Rebuild to get the
 * measures rendered. Render then changes the notes themselves, keeping their written starts, from
 * which ForgetNotes later undoes the roll.
 */
#include "midi/MidiArpeggio.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiGroupBases.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"

CMidiArpeggio::CMidiArpeggio(std::int32_t id) : CMidiNoteGroup(id, kGroupKind) {}

CMidiArpeggio::~CMidiArpeggio() = default;

void CMidiArpeggio::ForgetNotes()
{
    // The starts must be restored before RemoveAllNotes, after which the group no longer knows its
    // notes.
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
    m_spread = std::clamp(spread, 0, 255);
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
    // Four notes of 480 ticks at spread 32 give 0, 30, 60 and 90.
    return delays;
}

void CMidiArpeggio::OnMeasureChanged(CMidiMeasure* /*measure*/)
{
    MarkMeasures();
}

void CMidiArpeggio::Render(CMidiMeasure& /*measure*/)
{
    if (!m_plays)
        return;
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : GetNotes()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->IsPlaced())
            notes.push_back(note);
    }
    if (notes.empty())
        return;
    const std::int32_t start = notes.front()->GetAbsoluteTime();
    std::int64_t earliestEnd = std::int64_t{start} + notes.front()->GetLength();
    for (const CMidiNote* note : notes) {
        // Notes that an earlier run has rolled apart also stop here, so they are not rolled a
        // second time.
        if (note->GetAbsoluteTime() != start)
            return;  // not a chord
        earliestEnd = std::min(earliestEnd, std::int64_t{start} + note->GetLength());
    }
    // Three pitches over 480 ticks at spread 32 share 120 ticks: the step is 40 and the delays are
    // 0, 40 and 80.
    const std::int64_t spread = (earliestEnd - start) * m_spread / 128;
    std::stable_sort(notes.begin(), notes.end(), [](const CMidiNote* a, const CMidiNote* b) {
        if (a->GetPitch() != b->GetPitch())
            return a->GetPitch() < b->GetPitch();
        return EventBeforeInTrack(a, b);
    });
    if (m_downwards)
        std::reverse(notes.begin(), notes.end());
    if (notes.front()->GetPitch() == notes.back()->GetPitch() || spread <= 0)
        return;
    // Equal pitches are neighbours after the sort, so counting changes counts distinct pitches;
    // unisons share one start.
    int pitches = 1;
    for (std::size_t i = 1; i < notes.size(); ++i)
        pitches += notes[i]->GetPitch() != notes[i - 1]->GetPitch() ? 1 : 0;
    const double step = static_cast<double>(spread) / pitches;
    double t = start;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        CMidiNote* note = notes[i];
        if (i > 0 && note->GetPitch() != notes[i - 1]->GetPitch())
            t += step;
        // A later piece of a tie chain continues a sounding note, so its start must not move.
        if (note->GetPreviousPiece() || !IsGroupActive(*note, *this))
            continue;
        // The sum `t` stays unrounded, so rounding errors do not build up from note to note.
        const std::int32_t rolled = NearestTick(t);
        const std::int64_t length = std::int64_t{note->GetAbsoluteTime()} + note->GetLength() - rolled;
        // A spread above 128 can push a start to or past the note's own end; such a note keeps its
        // place.
        if (length <= 0)
            continue;
        // The note keeps its end, so it stays in its measure and its tie chain stays as it is.
        const std::int32_t writtenStart = note->GetWrittenStart();
        const std::int32_t offset = note->GetStart() + (rolled - note->GetAbsoluteTime());
        note->SetStartAndLength(offset, static_cast<std::int32_t>(length));
        note->SetWrittenStart(writtenStart);
        // The later start can change the note's order among the measure's events, so it is sorted
        // in again.
        note->GetMeasure()->InsertEventSorted(note, nullptr);
    }
}
