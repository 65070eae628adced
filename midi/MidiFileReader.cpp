#include "midi/MidiFileReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "core/ObjectArena.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/ModelDocument.h"

namespace {

constexpr unsigned kFileMissing = 24668;
constexpr unsigned kNotMidi = 24674;
constexpr unsigned kWrongTrackHeader = 310;
constexpr unsigned kWrongStatus = 311;
constexpr unsigned kUnexpectedEnd = 312;
constexpr unsigned kOpenError = 313;
constexpr unsigned kCaption = 314;
constexpr unsigned kAtPosition = 315;
constexpr unsigned kDeltaTooBig = 316;
constexpr int kChannelPrefix = 0x20;
constexpr int kInstrumentName = 0x04;

bool IsChunkTagCharacter(std::uint8_t c)
{
    return c >= 0x20 && c < 0x7F;
}

}  // namespace

CMidiFileReader::CMidiFileReader(std::string fileName) : CMidiByteBuffer(std::move(fileName)) {}

CMidiFileReader::CMidiFileReader(CMidiByteBuffer& file) : CMidiByteBuffer(file.GetFileName()), m_inMemory(true)
{
    TakeBytes(file);
}

CMidiFileReader::~CMidiFileReader() = default;

bool CMidiFileReader::Fail(unsigned stringId)
{
    if (stringId)
        SetError(stringId);
    return false;
}

bool CMidiFileReader::Read(CMidi* target)
{
    // The events of the file are made in the model's arena: in large blocks, freed together.
    CObjectArena::CScope scope(target ? target->GetEventArena() : nullptr);
    const bool read = ReadFile(target);
    if (!read)
        m_failurePosition = GetPosition();
    return read;
}

bool CMidiFileReader::ReadFile(CMidi* target)
{
    SetMessage({});
    if (!target)
        return false;
    m_target = target;
    if (!(m_inMemory ? Seek(0) : LoadFile()) || GetSize() < 8)
        return Fail(kFileMissing);
    std::uint8_t tag[4];
    ReadBytes(4, tag);
    if (std::memcmp(tag, "RIFF", 4) != 0) {
        Seek(0);
    } else {
        // A RIFF "RMID" wrapper: skip its chunks up to "data", whose contents are the standard MIDI file.
        ReadU32LE();
        if (GetRemaining() < 4 || !ReadBytes(4, tag) || std::memcmp(tag, "RMID", 4) != 0)
            return false;
        std::uint32_t size = 0;
        bool found = false;
        bool first = true;
        while (GetRemaining() >= 8) {
            if (!first) {
                const std::int64_t next = std::int64_t{GetPosition()} + size + (size & 1);
                if (next > GetSize() || !Seek(static_cast<std::int32_t>(next)) || GetRemaining() < 8)
                    break;
            }
            first = false;
            ReadBytes(4, tag);
            size = ReadU32LE();
            if (std::memcmp(tag, "data", 4) == 0) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    if (!ReadHeader()) {
        m_target->RemoveAllParts();
        return false;
    }
    return true;
}

bool CMidiFileReader::ReadHeader()
{
    m_target->RemoveAllParts();
    m_targets.clear();
    m_cursors.clear();
    m_measureCells = 0;
    m_notePieces = 0;
    m_openNoteCount = 0;
    m_notePieceBudget = std::max<std::int64_t>(kMinNotePieceBudget, kNotePiecesPerFileByte * GetSize());
    std::uint32_t length = 0;
    if (!ReadChunkHeader("MThd", length) || length < 6 || length > static_cast<std::uint32_t>(GetRemaining()))
        return Fail(kNotMidi);
    const std::int32_t dataStart = GetPosition();
    std::uint16_t format = 0, trackCount = 0, division = 0;
    ReadU16(format);
    ReadU16(trackCount);
    ReadU16(division);
    // A division of 0 gives bars without length: the file cannot be placed in time.
    if (division == 0) {
        Seek(dataStart + 4);
        return Fail(kNotMidi);
    }
    m_target->SetDivision(division);
    if (trackCount == 0)
        return true;
    // The track chunks are found first: a count that the file does not back fails before anything is made.
    Seek(dataStart + static_cast<std::int32_t>(length));
    if (!ReadTrackHeaders(trackCount) || !CreateTracks(format, trackCount))
        return false;
    for (std::size_t k = 0; k < m_cursors.size(); ++k) {
        m_cursors[k].target = m_targets[k];
        if (m_target->KeepsEventsByTrack())
            m_targets[k]->MakeEventArena();
    }
    return ReadTracks();
}

bool CMidiFileReader::CreateTracks(int format, int trackCount)
{
    CMidiPart* first = m_target->AddPart(0);
    if (!first)
        return false;
    m_targets.push_back(first->GetTrack(0));
    for (int k = 0; k < trackCount - 1; ++k) {
        if (format >= 2) {
            CMidiPart* part = m_target->AddPart(k);
            if (!part)
                return false;
            m_targets.push_back(part->GetTrack(0));
        } else {
            auto track = std::make_unique<CMidiTrack>(m_target->NextObjectId(), first, false);
            CMidiTrack* added = track.get();
            if (!first->AppendTrack(std::move(track)))
                return false;
            m_targets.push_back(added);
        }
    }
    if (format == 0)
        m_target->SetFileFormat(0);
    // Every part starts with one system, so that events find measures on all its tracks.
    for (int p = 0; p < m_target->GetPartCount(); ++p) {
        CMidiPart* part = m_target->GetPart(p);
        if (!part->GetFirstSystem())
            part->AppendNewSystem(true);
        m_measureCells += std::int64_t{part->GetSystemCount()} * part->GetTrackCount();
    }
    return true;
}

bool CMidiFileReader::ReadTrackHeaders(int trackCount)
{
    for (int k = 0; k < trackCount; ++k) {
        std::uint32_t length = 0;
        for (;;) {
            const std::int32_t start = GetPosition();
            if (GetRemaining() < 8)
                return Fail(kWrongTrackHeader);
            if (ReadChunkHeader("MTrk", length))
                break;
            // Another chunk (an unknown kind that the format lets readers skip): a printable tag and a length
            // inside the file. Anything else is no track.
            std::uint8_t tag[4];
            ReadBytes(4, tag);
            std::uint32_t skip = 0;
            ReadU32(skip);
            if (!std::all_of(tag, tag + 4, IsChunkTagCharacter) || skip > static_cast<std::uint32_t>(GetRemaining())) {
                Seek(start);
                return Fail(kWrongTrackHeader);
            }
            Seek(GetPosition() + static_cast<std::int32_t>(skip));
        }
        if (length > static_cast<std::uint32_t>(GetRemaining())) {
            Seek(GetPosition() - 4);
            return Fail(kUnexpectedEnd);
        }
        CTrackCursor cursor;
        cursor.length = static_cast<std::int32_t>(length);
        cursor.endPosition = GetPosition() + cursor.length;
        if (length > 0) {
            std::uint32_t delta = 0;
            if (!ReadVarLen(delta) || GetPosition() > cursor.endPosition)
                return Fail(kUnexpectedEnd);
            cursor.time = static_cast<std::int32_t>(delta);
        }
        cursor.readPosition = GetPosition();
        m_cursors.push_back(cursor);
        Seek(cursor.endPosition);
    }
    return true;
}

bool CMidiFileReader::ReadTracks()
{
    // The tracks are merged in time order. Among tracks at one time the file's order holds, except that the track
    // just read goes first again (so a track's events at one time stay together): its rank sorts before every
    // earlier one.
    // Time and rank make one key that compares as the pair: the time in the high half, the rank (at least minus
    // the number of events, which the file's 32-bit size bounds) in the low half, each moved into unsigned order.
    // No track's key reaches kDone, the key of a track with no more events.
    constexpr std::uint64_t kDone = std::numeric_limits<std::uint64_t>::max();
    const auto keyOf = [](std::int32_t time, std::int64_t rank) {
        const auto high = static_cast<std::uint32_t>(time) ^ 0x80000000u;
        const auto low = static_cast<std::uint32_t>(rank - std::numeric_limits<std::int32_t>::min());
        return (std::uint64_t{high} << 32) | low;
    };
    // A tournament of the tracks (a loser tree over a power of two of leaves): every inner node keeps the track
    // that lost the match played there, and the winner (the earliest key) stands apart. The track just read plays
    // again only the matches on its way from its leaf to the root, one comparison a level.
    std::size_t leaves = 1;
    while (leaves < m_cursors.size())
        leaves *= 2;
    std::vector<std::uint64_t> keys(leaves, kDone);
    for (std::size_t k = 0; k < m_cursors.size(); ++k)
        if (m_cursors[k].readPosition < m_cursors[k].endPosition)
            keys[k] = keyOf(m_cursors[k].time, static_cast<std::int64_t>(k));
    std::vector<std::size_t> losers(leaves, 0);  // by inner node, 1 to leaves - 1
    std::size_t winner = 0;
    {
        std::vector<std::size_t> winners(2 * leaves);
        for (std::size_t k = 0; k < leaves; ++k)
            winners[leaves + k] = k;
        for (std::size_t node = leaves - 1; node >= 1; --node) {
            std::size_t first = winners[2 * node];
            std::size_t second = winners[2 * node + 1];
            if (keys[second] < keys[first])
                std::swap(first, second);
            winners[node] = first;
            losers[node] = second;
        }
        winner = leaves > 1 ? winners[1] : 0;
    }
    std::int64_t nextRank = -1;
    // The events of a track with an arena of its own take their room there; the scope changes with the track.
    std::optional<CObjectArena::CScope> trackRoom;
    const CMidiTrack* roomTrack = nullptr;
    while (keys[winner] != kDone) {
        CTrackCursor& cursor = m_cursors[winner];
        if (cursor.target != roomTrack) {
            trackRoom.reset();
            if (CObjectArena* arena = cursor.target->GetEventArena())
                trackRoom.emplace(arena);
            roomTrack = cursor.target;
        }
        if (cursor.time < 0 || !FindCursorSystem(cursor.time, cursor)) {
            // The track's time ran out of range: it is dropped, and the drop is reported.
            SetError(kDeltaTooBig);
            ++m_droppedTracks;
            keys[winner] = kDone;
        } else {
            if (!ReadEvent(cursor))
                return false;
            const bool more = cursor.readPosition < cursor.endPosition && !cursor.ended;
            keys[winner] = more ? keyOf(cursor.time, nextRank--) : kDone;
        }
        for (std::size_t node = (winner + leaves) / 2; node >= 1; node /= 2) {
            if (keys[losers[node]] < keys[winner])
                std::swap(losers[node], winner);
        }
    }
    // Notes that no note-off and no end of track ended keep a marker of no length.
    ReleaseOpenNotes();
    return true;
}

bool CMidiFileReader::ReadEvent(CTrackCursor& cursor)
{
    Seek(cursor.readPosition);
    std::uint8_t status = 0;
    if (!ReadByte(status))
        return Fail(kUnexpectedEnd);
    if (status & 0x80) {
        if (status < 0xF0)
            cursor.runningStatus = status;
    } else {
        if (cursor.runningStatus == 0) {
            Seek(cursor.readPosition);
            return Fail(kWrongStatus);
        }
        Seek(cursor.readPosition);
        status = cursor.runningStatus;
    }
    bool read = false;
    if (status < 0xF0) {
        read = ReadChannelEvent(cursor, status);
        cursor.lastChannel = status & 0x0F;
    } else if (status == 0xFF) {
        std::uint8_t type = 0;
        read = ReadByte(type) ? ReadMetaEvent(cursor, type) : Fail(kUnexpectedEnd);
        ++m_timelineGeneration;
    } else if (status == 0xF0 || status == 0xF7) {
        read = ReadSysEx(cursor, status);
    } else {
        Seek(cursor.readPosition);
        return Fail(kWrongStatus);
    }
    if (!read)
        return false;
    // The event's bytes must lie inside its track chunk.
    if (GetPosition() > cursor.endPosition)
        return Fail(kUnexpectedEnd);
    if (!cursor.ended && GetPosition() < cursor.endPosition) {
        // Most delta times take one byte, read here without the call.
        std::uint32_t delta = 0;
        const std::int32_t deltaStart = GetPosition();
        if (const std::uint8_t* first = ReadInPlace(1); first && *first < 0x80) {
            delta = *first;
        } else {
            Seek(deltaStart);
            if (!ReadVarLen(delta))
                return Fail(kUnexpectedEnd);
        }
        if (GetPosition() > cursor.endPosition)
            return Fail(kUnexpectedEnd);
        const std::int64_t time = std::int64_t{cursor.time} + delta;
        cursor.time = time > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(time);
    }
    cursor.readPosition = GetPosition();
    return true;
}

CMidiInstrument* CMidiFileReader::GetChannelInstrument(int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    CChannelState& state = m_channels[static_cast<std::size_t>(channel)];
    if (!state.instrument) {
        CMidiInstrument* instrument = m_target->GetInstrumentList().CreateInstrument();
        instrument->SetPort(0);
        instrument->SetChannel(channel);
        instrument->SetTransposition(0);
        instrument->SetLocked(true);
        instrument->SetPercussion(channel == 9);
        state.instrument = instrument;
    }
    return state.instrument;
}

bool CMidiFileReader::ReadChannelEvent(CTrackCursor& cursor, int status)
{
    const int channel = status & 0x0F;
    const int kind = status & 0xF0;
    const std::int32_t t = cursor.time;
    CChannelState& state = m_channels[static_cast<std::size_t>(channel)];
    CMidiInstrument* instrument = state.instrument ? state.instrument : GetChannelInstrument(channel);
    if (!instrument->HasProgramOverride())
        instrument->SetProgram(0);

    if (kind == CMidiTrackEvent::kNoteOn || kind == CMidiTrackEvent::kNoteOff) {
        // Key and velocity tell a note's start from its end (a note-on of velocity 0 ends one too, released at
        // the middle velocity). An end makes no event of its own: it sets the length of the open note it ends.
        const std::uint8_t* data = ReadInPlace(2);
        if (!data)
            return Fail(kUnexpectedEnd);
        const int velocity = std::min<int>(data[1], 127);
        auto& stack = state.openNotes[std::min<std::size_t>(data[0], 127)];
        if (kind == CMidiTrackEvent::kNoteOff || velocity == 0) {
            if (!stack.empty()) {
                CMidiNote* open = stack.back();
                stack.pop_back();
                --m_openNoteCount;
                open->SetOffVelocity(kind == CMidiTrackEvent::kNoteOff ? velocity : 64, false);
                if (!EndOpenNote(open, t - open->GetAbsoluteTime(), cursor))
                    return DropTrack(cursor);
            }
            return true;
        }
        // The note-off marker waits for the note's length (one placement instead of a zero-length marker moved
        // later); its id is drawn where placing the note would have drawn it. A note does nothing on attaching
        // but being listed, and is made with its time in the measure that takes it.
        const std::int32_t id = m_target->NextObjectId();
        CMidiMeasure* measure = FindMeasure(t, cursor);
        if (!measure || !measure->GetSystem())
            return Fail(0);
        auto* placed = new CMidiNote(id, instrument, data[0], velocity, t - measure->GetSystem()->GetStart());
        measure->AddNewEvent(placed);
        placed->ReserveEndEventId(m_target->NextObjectId());
        stack.push_back(placed);
        ++m_openNoteCount;
        return true;
    }

    std::unique_ptr<CMidiTrackEvent> created = NewMidiEvent(m_target->NextObjectId(), kind, 0);
    auto* event = dynamic_cast<CMidiEvent*>(created.get());
    if (!event)
        return Fail(kWrongStatus);
    event->SetInstrument(instrument);
    if (!event->Read(*this))
        return Fail(kUnexpectedEnd);
    // Only program changes and controllers need more (the casts are asked only of their kinds).
    auto* change = kind == CMidiTrackEvent::kProgramChange ? dynamic_cast<CMidiProgramChange*>(event) : nullptr;
    auto* control = kind == CMidiTrackEvent::kController ? dynamic_cast<CMidiControlEvent*>(event) : nullptr;
    if (change) {
        if (change->GetProgram() != instrument->GetProgram()) {
            state.instrument = nullptr;
            instrument = GetChannelInstrument(channel);
            change->SetInstrument(instrument);
        }
        instrument->SetProgram(change->GetProgram());
        change->SetFollowInstrument(true);
    } else if (control) {
        if (control->IsCoarse()) {
            state.pendingControllers[static_cast<std::size_t>(control->GetPairIndex())] = control;
        } else if (control->HasPairNumber()) {
            CMidiControlEvent*& pending = state.pendingControllers[static_cast<std::size_t>(control->GetPairIndex())];
            if (pending && pending->IsPlaced() && pending->GetAbsoluteTime() == t) {
                pending->SetFineValue(control->GetValue());
                pending = nullptr;
                return true;  // merged into its coarse event
            }
        }
    }
    return PlaceEvent(t, cursor, created.release());
}

bool CMidiFileReader::ReadDataLength(const CTrackCursor& cursor, std::int32_t& length)
{
    std::uint32_t value = 0;
    if (!ReadVarLen(value))
        return Fail(kUnexpectedEnd);
    if (std::int64_t{GetPosition()} + value > cursor.endPosition)
        return Fail(kUnexpectedEnd);
    length = static_cast<std::int32_t>(value);
    return true;
}

bool CMidiFileReader::SkipTo(const CTrackCursor& cursor, std::int32_t position)
{
    if (position > cursor.endPosition || position > GetSize())
        return Fail(kUnexpectedEnd);
    if (position > GetPosition())
        Seek(position);
    return true;
}

bool CMidiFileReader::ReadMetaEvent(CTrackCursor& cursor, int type)
{
    std::int32_t length = 0;
    if (!ReadDataLength(cursor, length))
        return false;
    const std::int32_t dataStart = GetPosition();
    const std::int32_t t = cursor.time;
    if (type == CMidiTrackEvent::kMetaEndOfTrack) {
        // Notes of this track still sounding end here, released as hard as they were struck.
        bool ended = true;
        for (CChannelState& state : m_channels)
            for (auto& stack : state.openNotes)
                for (auto note = stack.begin(); m_openNoteCount > 0 && note != stack.end();) {
                    if ((*note)->GetTrack() != cursor.target) {
                        ++note;
                        continue;
                    }
                    (*note)->SetOffVelocity((*note)->GetVelocity(), false);
                    ended = EndOpenNote(*note, t - (*note)->GetAbsoluteTime(), cursor) && ended;
                    note = stack.erase(note);
                    --m_openNoteCount;
                }
        if (!ended) {
            SetError(kDeltaTooBig);
            ++m_droppedTracks;
        }
        cursor.target->SetEndOfTrackTime(t);
        cursor.ended = true;
        return SkipTo(cursor, dataStart + length);
    }
    std::unique_ptr<CMidiTrackEvent> created = NewMidiEvent(m_target->NextObjectId(), CMidiTrackEvent::kMeta, type);
    auto* meta = dynamic_cast<CMidiMetaEvent*>(created.get());
    if (!meta)
        return false;
    if (!PlaceEvent(t, cursor, created.release()))
        return false;
    if (type == kInstrumentName && cursor.lastChannel < 16)
        static_cast<CMidiInstrumentNameText*>(meta)->SetInstrument(GetChannelInstrument(cursor.lastChannel));
    if (!meta->ReadData(length, *this)) {
        meta->Detach(meta->GetMeasure(), true);
        return false;
    }
    if (type == kChannelPrefix)
        cursor.lastChannel = static_cast<std::uint8_t>(meta->GetValue() & 0xFF);
    return SkipTo(cursor, dataStart + length);
}

bool CMidiFileReader::ReadSysEx(CTrackCursor& cursor, int status)
{
    std::int32_t length = 0;
    if (!ReadDataLength(cursor, length))
        return false;
    const std::int32_t dataStart = GetPosition();
    std::unique_ptr<CMidiTrackEvent> created = NewMidiEvent(m_target->NextObjectId(), status, status);
    auto* event = static_cast<CMidiSysExEvent*>(created.get());
    if (!PlaceEvent(cursor.time, cursor, created.release()))
        return false;
    if (!event->ReadData(length, *this)) {
        event->Detach(event->GetMeasure(), true);
        return false;
    }
    return SkipTo(cursor, dataStart + length);
}

CMidiSystem* CMidiFileReader::FindSystem(CMidiPart* part, std::int32_t tick, CMidiSystem*& cache)
{
    if (!part || tick < 0)
        return nullptr;
    // Most events fall into the system of the event before on their track. A system's length is asked once on
    // the way (it is worked out from the time signature each time).
    std::int64_t length = -1;
    if (cache) {
        length = cache->GetLengthTicks();
        if (cache->GetStart() <= tick && cache->GetStart() + length > tick)
            return cache;
    }
    CMidiSystem* system = cache ? cache : part->GetFirstSystem();
    if (!system)
        system = AppendSystem(*part);
    // A system moved behind a later time signature may lie after the tick: walk back to the one holding it.
    while (system->GetStart() > tick && system->GetPrevious()) {
        system = system->GetPrevious();
        length = -1;
    }
    if (length < 0)
        length = system->GetLengthTicks();
    // A tick that would need more systems than a part may get, or more measures than a file may make, is refused
    // before any system is appended.
    const std::int64_t tracks = std::max(part->GetTrackCount(), 1);
    const CMidiSystem* last = part->GetLastSystem();
    const std::int32_t lastLength = last->GetLengthTicks();
    // The last system ends after its length (GetEndTick without the search for a next one).
    if (const std::int32_t lastEnd = ClampTicks(std::int64_t{last->GetStart()} + lastLength);
        lastLength > 0 && tick >= lastEnd) {
        const std::int64_t more = (std::int64_t{tick} - lastEnd) / lastLength + 1;
        if (more + part->GetSystemCount() > kMaxSystems || m_measureCells + more * tracks > kMaxMeasureCells)
            return nullptr;
    }
    while (system->GetStart() + length <= tick) {
        CMidiSystem* next = system->GetNext();
        if (!next) {
            if (part->GetSystemCount() >= kMaxSystems || m_measureCells + tracks > kMaxMeasureCells || length <= 0)
                return nullptr;
            next = AppendSystem(*part);
            m_measureCells += tracks;
        }
        system = next;
        length = system->GetLengthTicks();
    }
    cache = system;
    return system;
}

CMidiSystem* CMidiFileReader::AppendSystem(CMidiPart& part)
{
    // The new measures, one for every track, are the model's: not in the arena of the track being read.
    const CObjectArena::CScope modelRoom(m_target->GetEventArena());
    return part.AppendNewSystem(true);
}

CMidiSystem* CMidiFileReader::FindCursorSystem(std::int32_t tick, CTrackCursor& cursor)
{
    if (cursor.cachedSystem && cursor.cachedGeneration == m_timelineGeneration && cursor.cachedStart <= tick &&
        cursor.cachedEnd > tick)
        return cursor.cachedSystem;
    return FindCursorSystemAgain(tick, cursor);
}

CMidiSystem* CMidiFileReader::FindCursorSystemAgain(std::int32_t tick, CTrackCursor& cursor)
{
    CMidiSystem* system = FindSystem(cursor.target->GetPart(), tick, cursor.cachedSystem);
    if (system) {
        cursor.cachedMeasure = system->GetMeasureOfTrack(cursor.target);
        cursor.cachedStart = system->GetStart();
        cursor.cachedEnd = std::int64_t{system->GetStart()} + system->GetLengthTicks();
        cursor.cachedGeneration = m_timelineGeneration;
    }
    return system;
}

CMidiMeasure* CMidiFileReader::FindMeasure(std::int32_t tick, CTrackCursor& cursor)
{
    return FindCursorSystem(tick, cursor) ? cursor.cachedMeasure : nullptr;
}

bool CMidiFileReader::PlaceEvent(std::int32_t tick, CTrackCursor& cursor, CMidiTrackEvent* event)
{
    std::unique_ptr<CMidiTrackEvent> owned(event);
    CMidiMeasure* measure = FindMeasure(tick, cursor);
    if (!measure || !measure->GetSystem())
        return Fail(0);
    CMidiSystem* system = measure->GetSystem();
    if (event->GetStatusKind() == CMidiTrackEvent::kMeta &&
        event->GetSubKind() == CMidiTrackEvent::kMetaTimeSignature &&
        tick - system->GetStart() > system->GetLengthTicks() / 2) {
        measure = FindMeasure(system->GetStart() + system->GetLengthTicks(), cursor);
        if (!measure || !measure->GetSystem())
            return Fail(0);
        system = measure->GetSystem();
        tick = system->GetStart();
    }
    const std::int32_t offset = tick - system->GetStart();
    event->SetTimes(offset, offset);
    // A channel event (a note among them, its end marker waiting) does nothing on attaching but being listed;
    // meta and system events may.
    if (event->GetStatusKind() < CMidiTrackEvent::kSysEx) {
        measure->AddNewEvent(owned.release());
        return true;
    }
    return measure->AddEvent(owned.release());
}

bool CMidiFileReader::EndOpenNote(CMidiNote* note, std::int32_t duration, const CTrackCursor& cursor)
{
    if (EndInOwnMeasure(note, duration, cursor))
        return true;
    const bool ended = SetOpenNoteLength(note, duration);
    // A note that keeps no length keeps a marker of none.
    note->ReleaseEndEvent();
    return ended;
}

bool CMidiFileReader::EndInOwnMeasure(CMidiNote* note, std::int32_t duration, const CTrackCursor& cursor)
{
    const CMidiMeasure* measure = note->GetMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    if (duration < 0 || !system)
        return false;
    // The length of the system of the cursor's time is known while no meta event may have changed it.
    const bool known = system == cursor.cachedSystem && cursor.cachedGeneration == m_timelineGeneration;
    const std::int64_t length = known ? cursor.cachedEnd - cursor.cachedStart : system->GetLengthTicks();
    const std::int64_t end = std::int64_t{note->GetStart()} + duration;
    if (end < length)
        return note->EndDeferredInMeasure(duration, static_cast<std::int32_t>(length));
    if (end > length)
        return EndInNextMeasure(note, duration, system, end - length);
    // A note that ends on the barline makes no piece either, but its end lies in the next system, which counts
    // towards the budget of pieces; only a next system that is already there and holds the end is taken here.
    const CMidiSystem* next = system->GetNext();
    if (!next || next->GetStart() != system->GetStart() + end || next->GetLengthTicks() <= 0)
        return false;
    const std::int64_t pieces = std::max(next->GetIndex() - system->GetIndex(), 0);
    if (m_notePieces + pieces > m_notePieceBudget ||
        !note->EndDeferredInMeasure(duration, static_cast<std::int32_t>(length)))
        return false;
    m_notePieces += pieces;
    return true;
}

bool CMidiFileReader::EndInNextMeasure(CMidiNote* note, std::int32_t duration, const CMidiSystem* system,
                                       std::int64_t rest)
{
    // The end lies inside the next system (not on its end, which FindSystem would take for the start of one
    // more): one piece, counted against the budget as SetOpenNoteLength counts it.
    const CMidiSystem* next = system->GetNext();
    if (!next || next->GetStart() != std::int64_t{system->GetStart()} + system->GetLengthTicks() ||
        rest >= next->GetLengthTicks())
        return false;
    const std::int64_t pieces = std::max(next->GetIndex() - system->GetIndex(), 0);
    if (m_notePieces + pieces > m_notePieceBudget || !note->EndDeferredInNextMeasure(duration))
        return false;
    m_notePieces += pieces;
    return true;
}

bool CMidiFileReader::SetOpenNoteLength(CMidiNote* note, std::int32_t duration)
{
    CMidiTrack* track = note->GetTrack();
    if (!track)
        return true;
    CMidiSystem* start = note->GetSystem();
    CMidiSystem* cache = start;
    const CMidiSystem* end = FindSystem(track->GetPart(), note->GetAbsoluteTime() + std::max(duration, 0), cache);
    if (!end)
        return true;
    // A note held over many measures gets a piece in each: the pieces a file may make are bounded by its size.
    const std::int64_t pieces = start ? std::max(end->GetIndex() - start->GetIndex(), 0) : 0;
    if (m_notePieces + pieces > m_notePieceBudget)
        return false;
    m_notePieces += pieces;
    track->SetNoteLength(note, std::max(duration, 0));
    return true;
}

void CMidiFileReader::ReleaseOpenNotes()
{
    for (CChannelState& state : m_channels)
        for (auto& stack : state.openNotes)
            for (CMidiNote* note : stack)
                note->ReleaseEndEvent();
}

bool CMidiFileReader::DropTrack(CTrackCursor& cursor)
{
    SetError(kDeltaTooBig);
    ++m_droppedTracks;
    cursor.ended = true;
    return true;
}

std::string CMidiFileReader::FormatFailure() const
{
    std::string text = GetMessage().empty() ? platform::LoadString(kOpenError) : GetMessage();
    char position[64];
    std::snprintf(position, sizeof position, platform::LoadString(kAtPosition).c_str(),
                  static_cast<unsigned>(m_failurePosition));
    return GetFileName() + "\n" + text + position;
}

std::string CMidiFileReader::FormatWarning() const
{
    return m_droppedTracks > 0 ? GetFileName() + "\n" + GetMessage() : std::string();
}

bool OpenMidiFileForDocument(CModelDocument& document, const std::string& path)
{
    IMidiPathRoot* previousRoot = document.GetMidiPathRoot();
    auto midi = std::make_unique<CMidi>();
    midi->SetDocument(&document);
    CMidiFileReader reader(path);
    if (!reader.Read(midi.get())) {
        midi.reset();
        document.AttachMidiPathRoot(previousRoot);
        platform::MessageRequest request;
        request.text = reader.FormatFailure();
        request.caption = platform::LoadString(kCaption);
        request.icon = platform::Icon::Error;
        platform::CurrentUi().ShowMessage(request);
        return false;
    }
    if (reader.GetDroppedTrackCount() > 0) {
        platform::MessageRequest request;
        request.text = reader.FormatWarning();
        request.caption = platform::LoadString(kCaption);
        request.icon = platform::Icon::Warning;
        platform::CurrentUi().ShowMessage(request);
    }
    document.SetMidi(std::move(midi));
    return true;
}
