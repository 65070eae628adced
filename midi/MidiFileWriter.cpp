/*
 * Turns a MIDI model into the bytes of a standard MIDI file and saves them. WriteToBuffer leaves
 * room for the header, lets one of two walks append the track chunks, and fills the header in
 * last, when the number of tracks is known. Both walks hand their positions to WritePosition,
 * which decides what is written, and WriteEvent keeps the last tick and the byte length of the
 * track in m_records. The chunk lengths are patched from those records after the last track.
 */
#include "midi/MidiFileWriter.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiIterator.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/PlaySequence.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/ModelDocument.h"

namespace {

// Tag (4 bytes), length (4) and data (6) of the header chunk; the first track chunk starts right
// behind it.
constexpr std::int32_t kHeaderSize = 14;
constexpr unsigned kCaption = 314;
constexpr unsigned kWriteError = 24669;

// Whether a track holds anything but its end of track.
bool HasContent(const CMidiTrack& track)
{
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents())
            if (!event->IsEndOfTrack())
                return true;
    return false;
}

}  // namespace

CMidiFileWriter::CMidiFileWriter(CMidi* model) : m_model(model) {}

bool CMidiFileWriter::Write(bool notation, const std::string& fileName)
{
    SetFileName(fileName);
    if (!WriteToBuffer(notation))
        return false;
    if (!SaveToFile(true)) {
        SetError(kWriteError);
        return false;
    }
    return true;
}

bool CMidiFileWriter::WriteToBuffer(bool notation)
{
    SetMessage({});
    m_notation = notation;
    m_total = 0;
    m_records.clear();
    Resize(0);
    Seek(0);
    if (!m_model || !Reserve(1024) || !Seek(kHeaderSize)) {
        SetError(kWriteError);
        return false;
    }
    if (m_notation)
        m_model->SortAllEvents(1);
    const bool written = m_model->GetFileFormat() == 0 ? WriteFormat0() : WriteFormat1();
    // Undone before the result is tested, so that a failed write also leaves the events in the
    // order of variant 0.
    if (m_notation)
        m_model->SortAllEvents(0);
    if (!written || m_total > CMidiByteBuffer::kMaxVarLen) {
        SetError(kWriteError);
        return false;
    }
    // The sum already has 8 bytes of chunk header for each track: two tracks of 20 and 30 bytes
    // give 14 + 28 + 38 = 80.
    Resize(kHeaderSize + static_cast<std::int32_t>(m_total));
    return WriteHeader();
}

std::vector<CMidiTrack*> CMidiFileWriter::CollectTracks() const
{
    std::vector<CMidiTrack*> tracks;
    for (CMidiTrack* track = m_model->GetFirstTrack(); track; track = m_model->GetNextTrack(track)) {
        // The first track is kept even when empty, so it stays file track 0; in format 1 the place
        // of a track in this list is also its index in m_records.
        const bool firstMaster = track == m_model->GetFirstTrack();
        if (firstMaster || !track->IsMaster() || HasContent(*track))
            tracks.push_back(track);
    }
    return tracks;
}

bool CMidiFileWriter::BeginTrack()
{
    CTrackRecord record;
    // The position of the chunk's tag, not of its data; the length 0 written below holds the place
    // until WriteTrackHeaders.
    record.start = GetPosition();
    m_records.push_back(record);
    return Reserve(1024) && WriteChunkHeader("MTrk", 0);
}

bool CMidiFileWriter::WriteFormat1()
{
    const std::vector<CMidiTrack*> tracks = CollectTracks();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!WriteTrack(static_cast<int>(i), tracks[i]))
            return false;
    return WriteTrackHeaders();
}

bool CMidiFileWriter::WritePosition(int index, CMidiTrackEvent* event, std::int32_t tick,
                                    const CMidiTrackIterator& iterator, std::vector<CMidiDurationEvent*>& pending,
                                    bool holdEndOfTrack, CMidiTrackEvent*& end, std::int32_t& endTick)
{
    if (!event) {
        // A jump of the play sequence: chains still sounding end here.
        for (CMidiDurationEvent* first : pending) {
            const CMidiDurationEvent* last = first->GetLastPiece();
            if (last->GetEndEvent() && !WriteEvent(index, last->GetEndEvent(), tick))
                return false;
        }
        pending.clear();
        return true;
    }
    if (!event->IsWritten(Variant()))
        return true;
    if (event->HasDuration()) {
        auto* note = static_cast<CMidiDurationEvent*>(event);
        // A piece that continues a chain adds nothing when the piece before it was just played.
        // Reached over a jump, say into the second of two tied measures, it is written as an event
        // of its own and its chain is pending again.
        if (const CMidiDurationEvent* previous = note->GetPreviousPiece()) {
            if (previous->GetMeasure() == note->GetMeasure() ||
                (previous->GetSystem() && previous->GetSystem() == iterator.GetPreviousPlayedSystem()))
                return true;  // the chain goes on sounding
        }
        CMidiDurationEvent* first = note->GetFirstPiece();
        if (std::find(pending.begin(), pending.end(), first) == pending.end())
            pending.push_back(first);
        return WriteEvent(index, event, tick);
    }
    if (auto* marker = dynamic_cast<CMidiDurationEndEvent*>(event)) {
        // The chain has its end now; left in the list, it would be ended a second time at the next
        // jump.
        if (CMidiDurationEvent* owner = marker->GetOwnerEvent())
            std::erase(pending, owner->GetFirstPiece());
        return WriteEvent(index, event, tick);
    }
    // A later end of track replaces an earlier one, so a merged walk over several tracks keeps the
    // last.
    if (event->IsEndOfTrack()) {
        end = event;
        endTick = tick;
        if (holdEndOfTrack)
            return true;
    }
    return WriteEvent(index, event, tick);
}

bool CMidiFileWriter::WriteTrack(int index, CMidiTrack* track)
{
    // BeginTrack appends the record, so `index` must be the number of tracks written before this
    // one.
    if (!BeginTrack())
        return false;
    std::unique_ptr<CPlaySequence> sequence = track->GetPart() ? BuildPlaySequence(*track->GetPart()) : nullptr;
    CMidiTrackIterator iterator(1, track, sequence.get(), false);
    iterator.Seek(Variant(), -1);
    std::vector<CMidiDurationEvent*> pending;
    CMidiTrackEvent* end = nullptr;
    std::int32_t endTick = 0;
    while (iterator.Next()) {
        if (!WritePosition(index, iterator.GetPosition().GetEvent(), iterator.GetTime(Variant()), iterator, pending,
                           true, end, endTick))
            return false;
    }
    // The end of track goes last, even when an event of the same tick was listed after it.
    const std::int32_t last = m_records[static_cast<std::size_t>(index)].lastTick;
    // With an end at tick 960 and a last event at 1000 the end is written at 1000, with a delta of
    // 0.
    if (end ? !WriteEvent(index, end, std::max(endTick, last)) : !WriteEndOfTrack(index, last))
        return false;
    m_total += m_records[static_cast<std::size_t>(index)].length + 8;
    return true;
}

bool CMidiFileWriter::WriteFormat0()
{
    const std::vector<CMidiTrack*> tracks = CollectTracks();
    if (!BeginTrack())
        return false;
    // One list for each part, since a jump in one part's play sequence ends only the chains of
    // that part. At least one list is made, which also serves tracks without a part.
    std::vector<std::vector<CMidiDurationEvent*>> pending(static_cast<std::size_t>(std::max(m_model->GetPartCount(), 1)));
    CMidiTrackEvent* end = nullptr;
    std::int32_t endTick = 0;
    {
        CMidiFlatIterator iterator(1, tracks, true);
        iterator.Seek(Variant(), -1);
        while (iterator.Next()) {
            const CMidiTrackIterator* current = iterator.GetCurrentIterator();
            const CMidiPart* part = current->GetTrack()->GetPart();
            const auto p = static_cast<std::size_t>(std::clamp(part ? part->GetIndex() : 0, 0,
                                                              static_cast<int>(pending.size()) - 1));
            if (!WritePosition(0, iterator.GetPosition().GetEvent(), iterator.GetTime(Variant()), *current,
                               pending[p], true, end, endTick))
                return false;
        }
    }
    const std::int32_t last = m_records[0].lastTick;
    if (end ? !WriteEvent(0, end, std::max(endTick, last)) : !WriteEndOfTrack(0, last))
        return false;
    m_total += m_records[0].length + 8;
    return WriteTrackHeaders();
}

bool CMidiFileWriter::WriteEvent(int index, const CMidiTrackEvent* event, std::int32_t tick)
{
    // Tested here as well, because the end events written at a jump come without the test in
    // WritePosition.
    if (!event->IsWritten(Variant()))
        return true;
    CTrackRecord& record = m_records[static_cast<std::size_t>(index)];
    const std::int32_t start = GetPosition();
    // Deltas do not go negative: after tick 480, an event at 720 gets 240, while one at 400 gets 0
    // and leaves lastTick at 480.
    const std::int32_t delta = std::max(tick - record.lastTick, 0);
    if (!WriteVarLen(delta) || !event->Write(*this, Variant()))
        return false;
    record.lastTick = std::max(tick, record.lastTick);
    record.lastStatus = static_cast<int>(event->GetStatus(event->MessageCount()) & 0xFF);
    record.length += GetPosition() - start;
    return true;
}

bool CMidiFileWriter::WriteEndOfTrack(int index, std::int32_t tick)
{
    const CMidiMetaEOT end(-1);
    return WriteEvent(index, &end, tick);
}

bool CMidiFileWriter::WriteHeader()
{
    const std::int32_t end = GetPosition();
    if (!Seek(0))
        return false;
    const bool written = WriteChunkHeader("MThd", 6) && WriteU16(m_model->GetFileFormat() == 0 ? 0 : 1) &&
                         WriteU16(static_cast<std::uint32_t>(m_records.size())) &&
                         WriteU16(static_cast<std::uint32_t>(m_model->GetDivision()));
    // The buffer was cut to its final size before this call, so the old position may lie past its
    // end.
    Seek(std::min(end, GetSize()));
    return written;
}

bool CMidiFileWriter::WriteTrackHeaders()
{
    const std::int32_t end = GetPosition();
    for (const CTrackRecord& record : m_records) {
        if (!Seek(record.start) || !WriteChunkHeader("MTrk", static_cast<std::uint32_t>(record.length)))
            return false;
    }
    return Seek(end);
}

bool SaveMidiFileForDocument(CModelDocument& document, const std::string& path, int format, bool notation)
{
    CMidi* midi = document.GetMidi();
    if (!midi)
        return false;
    const int previous = midi->GetFileFormat();
    // The writer takes the format from the model, so it is set there for the write; a `format`
    // other than 0 gives 1.
    midi->SetFileFormat(format == 0 ? 0 : 1);
    CMidiFileWriter writer(midi);
    const bool written = writer.Write(notation, path);
    midi->SetFileFormat(previous);
    if (!written) {
        platform::MessageRequest request;
        request.text = path + "\n" + writer.GetMessage();
        request.caption = platform::LoadString(kCaption);
        request.icon = platform::Icon::Error;
        platform::CurrentUi().ShowMessage(request);
    }
    return written;
}
