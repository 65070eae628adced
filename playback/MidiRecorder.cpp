/*
 * Turns timed MIDI input into notes and other events in the record tracks, either live or step by
 * step at the player's position. Begin sets up the tables and the transaction, ReadInput drains
 * the input buffer into RecordEvent, and End closes what Begin opened. RecordEvent picks a track
 * by key, finds its measure and instrument and inserts the event; a note is only remembered as
 * held until NoteOff knows its length. The lists of tracks, splits and values run in parallel, so
 * an index must mean the same track in each.
 */
#include "playback/MidiRecorder.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "playback/MidiKeyboardMap.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/PlaybackOptions.h"
#include "playback/engine/TimerLibrary.h"
#include "score/ModelDocument.h"
#include "score/Staff.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiEventOps.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr int kInputBufferSize = 4096;
constexpr std::int32_t kRecordMidiStep = 44167;
constexpr std::int32_t kRecordDrumStep = 44168;
constexpr std::int32_t kRecordStep = 44169;
constexpr std::int32_t kInsertEventStep = 44181;
// One above the highest MIDI key, 127, so a track with this split takes every key.
constexpr int kNoSplit = 128;
constexpr int kPercussionChannel = 9;
// One slot for each pair of channel and first data byte, at channel * 128 + data1: key 60 on
// channel 1 is slot 188. Held notes and controllers each have a table of this size.
constexpr int kKeySlots = 16 * 128;

// The factory lives inside the function, so it exists at its first use, whatever the order in
// which static objects are set up. It is empty until one is set, which is why Begin tests it
// before the call.
CMidiRecorder::StepWindowFactory& StepWindowMaker()
{
    static CMidiRecorder::StepWindowFactory factory;
    return factory;
}

std::unique_ptr<IMidiRecorder> MakeRecorder(CMidiPlayer& player)
{
    return std::make_unique<CMidiRecorder>(player);
}

// Many choices here hang on this result: for a track with a staff the track's value is a voice
// from 0 to 3, for others a channel from 0 to 15.
CStaff* StaffOf(const CMidiTrack* track)
{
    return track ? dynamic_cast<CStaff*>(track->GetScorePartner()) : nullptr;
}

// The step lengths of commands 310-322 as numerator and denominator of a quarter note.
struct TStepLength {
    int numerator;
    int denominator;
};
// OnStepCommand uses the command number as an index, so the order is fixed by the commands. At 480
// ticks to the quarter, {2, 3} is 320 ticks, {3, 2} is 720 and {1, 16} is 30.
constexpr TStepLength kStepLengths[] = {{2, 3}, {2, 6}, {2, 12}, {3, 1}, {3, 2}, {3, 4}, {4, 1},
                                        {2, 1}, {1, 1}, {1, 2},  {1, 4}, {1, 8}, {1, 16}};

}  // namespace

void CMidiRecorder::Install()
{
    CMidiPlayer::SetRecorderFactory(&MakeRecorder);
}

void CMidiRecorder::SetStepWindowFactory(StepWindowFactory factory)
{
    StepWindowMaker() = std::move(factory);
}

// Finds a recorder only while a step-time recording runs and its step window exists; in all other
// cases the result is null.
CMidiRecorder* CMidiRecorder::FindStepRecorder()
{
    const CMidiPlayback* playback = FindMidiPlayback();
    CMidiPlayer* player = playback && playback->IsRecording() ? playback->GetPlayer() : nullptr;
    auto* recorder = player ? dynamic_cast<CMidiRecorder*>(player->GetRecorder()) : nullptr;
    return recorder && recorder->m_type == kStepTime && recorder->m_stepWindow ? recorder : nullptr;
}

CMidiRecorder::CMidiRecorder(CMidiPlayer& player)
    : m_player(player), m_input(AllocCircularBuffer(kInputBufferSize)), m_pending(kKeySlots), m_controllers(kKeySlots)
{
}

// A transaction of the recorder's own that End has not closed is aborted. One borrowed from the
// model is left alone here.
CMidiRecorder::~CMidiRecorder()
{
    FreeCircularBuffer(m_input);
    m_stepWindow.reset();
    if (m_ownTransaction && m_ownTransaction->IsOpen())
        m_ownTransaction->Abort();
}

CMidi* CMidiRecorder::Midi() const
{
    return m_player.GetMidi();
}

bool CMidiRecorder::IsRecordingHere() const
{
    return m_player.IsRecording() && m_player.GetRecorder() == this;
}

// Handle 0 means that there is no buffer, so a failed allocation in the constructor is tried again
// here.
void CMidiRecorder::ClearInput()
{
    if (m_input == 0)
        m_input = AllocCircularBuffer(kInputBufferSize);
    ClearCircularBuffer(m_input);
}

// ---- record tracks ----

void CMidiRecorder::SetRecordTrack(CMidiTrack* track)
{
    // A single track needs no split and takes every key. Its value is the first free voice, which
    // is 0 for a track without a staff.
    m_tracks.assign(1, track);
    m_splits.assign(1, kNoSplit);
    m_keys.assign(1, FirstFreeVoice(track));
}

// The values are the split points, the highest key each track takes. If the lists differ in
// length, the surplus of the longer one is dropped so that the parallel lists stay equal.
void CMidiRecorder::SetRecordTracks(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& values)
{
    const std::size_t count = std::min(tracks.size(), values.size());
    m_tracks.assign(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(count));
    m_splits.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    m_keys.clear();
    for (CMidiTrack* track : m_tracks)
        m_keys.push_back(StaffOf(track) ? FirstFreeVoice(track) : FirstUnusedChannel());
}

// The limit depends on the track, voice 3 with a staff and channel 15 without; a value outside it
// is ignored.
void CMidiRecorder::SetTrackValue(CMidiTrack* track, int value)
{
    constexpr int kLastVoice = 3;
    constexpr int kLastChannel = 15;
    if (!track || value < 0 || value > (StaffOf(track) ? kLastVoice : kLastChannel))
        return;
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        if (m_tracks[i] == track)
            m_keys[i] = value;
}

// Runs from the back, since erasing moves the later entries down and a forward loop would skip
// one. All three lists lose the same index. With the last track gone there is nowhere to record,
// so a running recording stops.
void CMidiRecorder::RemoveTrack(CMidiTrack* track)
{
    for (std::size_t i = m_tracks.size(); i-- > 0;)
        if (m_tracks[i] == track) {
            m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(i));
            m_splits.erase(m_splits.begin() + static_cast<std::ptrdiff_t>(i));
            m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(i));
        }
    m_recorded.erase(std::remove(m_recorded.begin(), m_recorded.end(), track), m_recorded.end());
    if (m_tracks.empty() && IsRecordingHere())
        m_player.StopPlaying();
}

std::vector<CMidiTrack*> CMidiRecorder::GetRecordedTracks() const
{
    return m_recorded;
}

void CMidiRecorder::MarkRecorded(CMidiTrack* track)
{
    if (std::find(m_recorded.begin(), m_recorded.end(), track) == m_recorded.end())
        m_recorded.push_back(track);
}

// A voice is free if it has no instrument or one without notes. If all four are in use the result
// is voice 0, so the recording then joins existing notes.
int CMidiRecorder::FirstFreeVoice(const CMidiTrack* track)
{
    const CStaff* staff = StaffOf(track);
    if (!staff)
        return 0;
    for (int voice = 0; voice < 4; ++voice) {
        const CMidiInstrument* instrument = staff->FindInstrument(voice);
        if (!instrument || instrument->GetNoteUses() == 0)
            return voice;
    }
    return 0;
}

int CMidiRecorder::FirstUnusedChannel() const
{
    return FirstUnusedChannelOf(Midi());
}

// Channel 9, the percussion channel, is passed over. If the other fifteen are taken the result is
// 0, the same as for a model with a score, whose tracks are chosen by voice.
int CMidiRecorder::FirstUnusedChannelOf(CMidi* midi)
{
    if (!midi || midi->GetScore())
        return 0;
    const CMidiInstrumentList& list = midi->GetInstrumentList();
    for (int channel = 0; channel < 16; ++channel) {
        if (channel == kPercussionChannel)
            continue;
        bool taken = false;
        for (int i = 0; i < list.GetCount() && !taken; ++i)
            taken = list.GetAt(i)->GetChannel() == channel;
        if (!taken)
            return channel;
    }
    return 0;
}

int CMidiRecorder::TrackValueOf(const CMidiTrack* track)
{
    if (!track)
        return 0;
    if (StaffOf(track))
        return FirstFreeVoice(track);
    if (const CMidiInstrument* instrument = track->GetMainInstrument())
        return instrument->GetChannel();
    return FirstUnusedChannelOf(track->GetMidi());
}

// ---- set-up ----

std::int32_t CMidiRecorder::GetCountInOffset(int recordType) const
{
    // The count-in lies before tick 0: two measures of 1920 ticks give -3840. ReadInput drops what
    // is played at negative ticks, so notes from the count-in are not recorded. The first record
    // track's part sets the measure length, or the model's first part if there is no such track.
    const int measures = GetCountInMeasures(recordType);
    CMidi* midi = Midi();
    const CMidiPart* part = !m_tracks.empty() && m_tracks.front() ? m_tracks.front()->GetPart()
                                                                  : (midi && midi->GetPartCount() ? midi->GetPart(0) : nullptr);
    const CMidiSystem* system = part ? part->GetFirstSystem() : nullptr;
    if (measures <= 0 || !system)
        return 0;
    return -measures * system->GetTicksPerMeasure();
}

int CMidiRecorder::GetRecordPort() const
{
    if (m_type != kDrumKeyboard)
        return 255;
    const int port = GetMidiPortManager()->FirstOutputPortIndex();
    return port >= 0 ? port : 0;
}

// Looks for the first percussion channel of the record port and falls back to channel 9, counted
// from 0. For types other than drum recording the result is 255, as in GetRecordPort.
int CMidiRecorder::GetRecordChannel() const
{
    if (m_type != kDrumKeyboard)
        return 255;
    const CMidiPortManager* ports = GetMidiPortManager();
    const int port = GetRecordPort();
    // GetRecordPort gives 0 even if there is no output port, so the index must be checked against
    // the list.
    if (port >= 0 && port < static_cast<int>(ports->GetPorts().size()))
        for (int channel = 0; channel < 16; ++channel)
            if (ports->GetPorts()[static_cast<std::size_t>(port)].IsPercussionChannel(channel))
                return channel;
    return kPercussionChannel;
}

// The instrument cache gets a place for each input device listed now. A device with a higher index
// has no place until the next reset, and FindInstrument drops its input.
void CMidiRecorder::ResetTables()
{
    const std::size_t devices = GetMidiPortManager()->GetInputDevices().size();
    for (auto& cache : m_instrumentCache)
        cache.assign(devices, nullptr);
    for (auto& pending : m_pending)
        pending.clear();
    std::fill(m_controllers.begin(), m_controllers.end(), TControllerSlot{});
}

void CMidiRecorder::Begin(int recordType)
{
    SetPending_WM_INPUTEVENT(m_input, 0);
    m_type = recordType;
    m_recorded.clear();
    if (m_type == kDrumKeyboard) {
        GetMidiKeyboardMap()->Enable(CMidiKeyboardMap::kDrumMode);
        // The drums are recorded where the keyboard sounds them, unless the percussion has a place of its own.
        if (CMidi* midi = Midi()) {
            CMidiInstrument* drums = midi->GetInstrumentList().GetDefaultPercussion();
            // Only a default percussion without notes or events, and not locked, is moved;
            // otherwise drums already in the model would change their port and channel.
            if (drums->GetEventUses() == 0 && drums->GetNoteUses() == 0 && !drums->IsLocked()) {
                drums->SetPort(GetRecordPort());
                drums->SetChannel(GetRecordChannel());
            }
        }
    } else if (m_type == kStepTime) {
        // Step time starts with a step of one quarter note. No step is open yet; the first input
        // that changes the model opens one.
        m_stepNumerator = m_stepDenominator = 1;
        m_chord = true;
        m_stepOpen = false;
        if (StepWindowMaker())
            m_stepWindow = StepWindowMaker()();
        if (m_stepWindow)
            m_stepWindow->ShowWindow();
    }
    m_stepsDone = 0;
    ResetTables();
    CMidi* midi = Midi();
    CModelDocument* document = midi ? midi->GetDocument() : nullptr;
    m_transaction = nullptr;
    if (midi && midi->GetScore() && document) {
        // A score takes the recording into its twin without undo (a step that records undo may not change a twin
        // measure): the document's own step comes when the recorded tracks are rebuilt into notation. Step time
        // takes its notes back one by one itself.
        m_ownTransaction = std::make_unique<COperationTransaction>(document, nullptr, &document->GetObjectIdCounter());
        m_transaction = m_ownTransaction.get();
    } else if (midi) {
        m_transaction = midi->GetTransaction();
    }
    // Live recording is one single step from Begin to End. Step time opens a step for each note
    // instead, through OpenStep and CloseStep, so that the notes can be taken back singly.
    if (m_transaction && m_type != kStepTime)
        m_transaction->Begin(m_type == kDrumKeyboard ? kRecordDrumStep : kRecordMidiStep);
}

// Closes the transaction, then the keyboard mode or step window, and then the tables. In step time
// there may be no open step, and then nothing is ended or counted.
void CMidiRecorder::End()
{
    CMidi* midi = Midi();
    if (m_transaction) {
        // The clean-up must run before the transaction ends so that it belongs to the same step.
        if (midi && (m_type != kStepTime || m_stepOpen)) {
            // Instruments that the recording made and left without events go (the default percussion stays).
            midi->GetInstrumentList().DeleteUnusedOp(*m_transaction);
        }
        if (m_type != kStepTime || m_stepOpen) {
            m_transaction->End();
            ++m_stepsDone;
        }
    }
    m_stepOpen = false;
    if (m_type == kDrumKeyboard)
        GetMidiKeyboardMap()->Disable();
    else if (m_type == kStepTime)
        m_stepWindow.reset();
    // Keys still held are forgotten here: their notes would have been made by NoteOff, which has
    // not come.
    ResetTables();
    // The pointer may refer to the recorder's own transaction, so it is cleared before that is
    // freed.
    m_transaction = nullptr;
    m_ownTransaction.reset();
    m_directNotes.clear();
    ClearInput();
}

// ---- input ----

void CMidiRecorder::ReadInput()
{
    if (!IsRecordingHere())
        return;
    TTimerEvent record;
    while (GetEvent(m_input, record)) {
        if ((record.word & 0xFFu) == 0xFC) {
            // MIDI stop from the outside: the recording ends.
            m_player.StopPlaying();
            // Records behind the stop are not read, as the recording they belong to has ended.
            return;
        }
        const std::int32_t tick = record.time + m_player.GetTimeOffset();
        if (tick >= 0)
            RecordEvent(tick, record.word);
    }
    // One hint goes out after the whole batch rather than one for each event.
    if (CMidi* midi = Midi())
        midi->SendHint(0, nullptr);
}

// With splits 59 and 127, key 48 goes to track 0 and key 60 to track 1. The splits must rise,
// since the first one that reaches the key wins. A key above all of them goes to the last track;
// with no tracks the result is -1, so RecordEvent checks for that first.
int CMidiRecorder::TrackIndexForKey(int key) const
{
    for (std::size_t i = 0; i < m_splits.size(); ++i)
        if (m_splits[i] >= key)
            return static_cast<int>(i);
    return static_cast<int>(m_tracks.size()) - 1;
}

// Does nothing if a step is open already, so an instrument made for a note and the note itself
// share one step.
void CMidiRecorder::OpenStep()
{
    if (m_type == kStepTime && !m_stepOpen && m_transaction) {
        m_transaction->Begin(kRecordStep);
        m_stepOpen = true;
    }
}

void CMidiRecorder::CloseStep()
{
    if (m_type == kStepTime && m_stepOpen && m_transaction) {
        m_transaction->End();
        m_stepOpen = false;
        ++m_stepsDone;
    }
}

// Finds the instrument for input from one channel of one device and remembers it, so the search
// runs once for each pair. With a staff it is the instrument of the track's voice; otherwise it is
// one on the track's channel that this track already uses, or a new one. The result may be null.
CMidiInstrument* CMidiRecorder::FindInstrument(int trackIndex, int channel, std::uint32_t device)
{
    CMidi* midi = Midi();
    CMidiInstrumentList& list = midi->GetInstrumentList();
    if (m_type == kDrumKeyboard)
        return list.GetDefaultPercussion();
    // Input from a device the port manager does not list (the PC keyboard's notes outside drum recording among
    // them) has no slot: it is dropped.
    std::vector<CMidiInstrument*>& cache = m_instrumentCache[static_cast<std::size_t>(channel)];
    if (device >= cache.size())
        return nullptr;
    CMidiInstrument*& slot = cache[device];
    if (slot)
        return slot;
    CMidiTrack* track = m_tracks[static_cast<std::size_t>(trackIndex)];
    const int key = m_keys[static_cast<std::size_t>(trackIndex)];
    if (CStaff* staff = StaffOf(track)) {
        slot = staff->GetInstrument(key);
    } else {
        for (int i = 0; i < list.GetCount() && !slot; ++i) {
            CMidiInstrument* instrument = list.GetAt(i);
            if (instrument->GetChannel() == key && track->GetChannelRecordRefCount(instrument) > 0)
                slot = instrument;
        }
        // The step must be open before the instrument is made, so that taking the step back
        // removes the instrument too.
        if (!slot && m_transaction) {
            OpenStep();
            slot = CreateInstrumentForChannel(*midi, *m_transaction, key);
        }
    }
    return slot;
}

// Handles one message. The track must have a part, and the measure and the instrument must be
// found or made, before anything is stored; if one fails the message is dropped.
void CMidiRecorder::RecordEvent(std::int32_t tick, std::uint32_t word)
{
    CMidi* midi = Midi();
    if (!midi || !m_transaction || m_tracks.empty())
        return;
    // The status is the lowest byte, then come the two data bytes and the device. The word
    // 0x00643C90 is a note-on on channel 0 with key 60 and velocity 100 from device 0.
    const int status = static_cast<int>(word & 0xF0u);
    const int channel = static_cast<int>(word & 0x0Fu);
    const int data1 = static_cast<int>(word >> 8 & 0x7Fu);
    const int data2 = static_cast<int>(word >> 16 & 0x7Fu);
    const std::uint32_t device = word >> 24;
    // Drum and step-time recording take notes alone; controllers, bends and the like are ignored.
    if (m_type != kRecordMidi && status != 0x90 && status != 0x80)
        return;
    const int trackIndex = TrackIndexForKey(data1);
    CMidiTrack* track = m_tracks[static_cast<std::size_t>(trackIndex)];
    CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part)
        return;
    // Step time takes the player's position, not the moment of the key press. Live input is mapped
    // from linear time to the part's own time.
    const std::int32_t time = m_type == kStepTime ? std::max(m_player.GetCurrentTime(), 0)
                                                  : m_player.MapToPart(part->GetIndex(), tick);
    CMidiMeasure* measure = track->GetOrCreateMeasureAt(*m_transaction, time, false);
    CMidiInstrument* instrument = measure ? FindInstrument(trackIndex, channel, device) : nullptr;
    if (!instrument) {
        // FindInstrument may have opened a step before it failed. It is closed here, because no
        // note will come to do it.
        if (m_stepOpen && m_type == kStepTime)
            CloseStep();
        return;
    }
    const std::int32_t offset = time - measure->GetSystem()->GetStart();
    const int slot = channel * 128 + data1;
    switch (status) {
    case 0x90:
        // In MIDI a note-on with velocity 0 is a note-off, so it falls through to the next case. A
        // true note-on just records its time and velocity.
        if (data2 > 0) {
            m_pending[static_cast<std::size_t>(slot)].push_back({time, data2});
            m_chord = true;
            break;
        }
        [[fallthrough]];
    case 0x80:
        NoteOff(trackIndex, instrument, slot, time);
        break;
    case 0xA0:
        if (InsertKeyPressure(*m_transaction, measure, instrument, offset, data1, data2))
            MarkRecorded(track);
        break;
    case 0xD0:
        if (InsertPressure(*m_transaction, measure, instrument, offset, data1))
            MarkRecorded(track);
        break;
    case 0xE0:
        // The model keeps bends centred on 0: the message's 14-bit value d1 + d2 x 128 less 8192.
        if (InsertBend(*m_transaction, measure, instrument, offset, data1 + data2 * 128 - 8192))
            MarkRecorded(track);
        break;
    case 0xB0:
        Controller(track, instrument, channel, data1, data2, time);
        break;
    case 0xC0:
        instrument->SetProgramOp(*m_transaction, data1);
        // On a staff the program goes to the instrument alone, without an event in the track.
        if (!StaffOf(track) && InsertProgramChange(*m_transaction, measure, instrument, offset))
            MarkRecorded(track);
        break;
    default:
        break;
    }
    midi->GetInstrumentList().RefreshAssignments();
}

// Pairs a release with the latest press of the same key and channel and makes the note between
// them. The held entry is removed even if no note results, or it would be matched with a later
// release.
void CMidiRecorder::NoteOff(int trackIndex, CMidiInstrument* instrument, int slot, std::int32_t time)
{
    std::vector<TPending>& pending = m_pending[static_cast<std::size_t>(slot)];
    if (pending.empty())
        return;  // a note-off without its note-on
    const TPending held = pending.back();
    std::int32_t duration = time - held.start;
    std::size_t stillHeld = 0;
    if (m_type == kStepTime) {
        // The player's position stands still while keys are pressed, so a step's length is added.
        // Pressed and released at 960 with a quarter of 480, a note lasts 480. If the position was
        // moved on to 1440 while the key was held, the difference of 480 is already the length and
        // nothing is added.
        if (m_chord || time == held.start || duration <= 0)
            duration += GetStepTicks();
        // The count still includes the key being released, as its entry is removed further down.
        for (const auto& keys : m_pending)
            stillHeld += keys.size();
    }
    CMidiTrack* track = m_tracks[static_cast<std::size_t>(trackIndex)];
    if (duration > 0) {
        OpenStep();
        // The measure is looked up at the start of the note, not at its release, which may lie
        // several measures later.
        CMidiMeasure* measure = track->GetOrCreateMeasureAt(*m_transaction, held.start, false);
        const int key = slot % 128;
        const std::int32_t offset = measure ? held.start - measure->GetSystem()->GetStart() : 0;
        CMidiNote* note = nullptr;
        if (!measure) {
        } else if (m_transaction->RecordsUndo()) {
            note = InsertNote(*m_transaction, measure, instrument, offset, duration, key, held.velocity);
        } else {
            // A recording into a score's twin records no undo (the notation made from it afterwards does): the
            // note is made directly, as the twin's own measures are.
            note = MakeNote(track, measure, instrument, offset, duration, key, held.velocity);
            // The id is kept rather than the pointer, and RemoveDirectNote uses it to find the
            // note again.
            if (note && m_type == kStepTime)
                m_directNotes.push_back({track, note->GetId()});
        }
        if (note) {
            MarkRecorded(track);
            // A long note can be a chain of tied pieces, and each of them needs the voice.
            if (StaffOf(track))
                for (CMidiDurationEvent* piece = note; piece; piece = piece->GetNextPiece())
                    if (auto* tied = dynamic_cast<CMidiNote*>(piece))
                        tied->SetVoice(m_keys[static_cast<std::size_t>(trackIndex)]);
        }
        // Each note closes its own step, so a chord of three notes counts as three steps to take
        // back.
        CloseStep();
    }
    pending.pop_back();
    // The position moves on once the last key is up. For three keys pressed at 960 the count is 3,
    // 2 and then 1, so the first two releases leave the position at 960 and the third moves it to
    // 1440.
    if (m_type == kStepTime && stillHeld <= 1)
        MoveTo(held.start + std::max(duration, 0));
}

// Creates the event under a new id, finds it again by that id and fills it in. The length comes
// last because setting it can continue the note in further pieces. Null means that no note was
// made, and NoteOff then does not mark the track as recorded.
CMidiNote* CMidiRecorder::MakeNote(CMidiTrack* track, CMidiMeasure* measure, CMidiInstrument* instrument,
                                   std::int32_t offset, std::int32_t length, int key, int velocity)
{
    const auto id = static_cast<std::int32_t>(m_transaction->NewObjectId());
    if (!CreateMidiEventInMeasure(measure, id, offset, CMidiTrackEvent::kNoteOn, 0))
        return nullptr;
    auto* note = dynamic_cast<CMidiNote*>(measure->FindEventById(id));
    if (!note)
        return nullptr;
    note->SetInstrument(instrument);
    note->SetPitch(key);
    note->SetVelocities(velocity, velocity, true);
    track->SetNoteLength(note, length);
    return note;
}

// Searches the track's measures for the id and stops at the first hit. If the note is gone
// already, nothing happens.
void CMidiRecorder::RemoveDirectNote(const TDirectNote& made)
{
    for (int m = 0; m < made.track->GetMeasureCount(); ++m) {
        CMidiMeasure* measure = made.track->GetMeasureByIndex(m);
        if (auto* note = dynamic_cast<CMidiNote*>(measure->FindEventById(made.id))) {
            made.track->SetNoteLength(note, 0);  // the later pieces of the chain go first
            note->Detach(measure, true);
            return;
        }
    }
}

void CMidiRecorder::Controller(CMidiTrack* track, CMidiInstrument* instrument, int channel, int controller,
                               int value, std::int32_t time)
{
    // Controllers 32 to 63 are the fine parts of 0 to 31, so 39 shares the slot of 7. That is how
    // the fine part finds the coarse event it completes.
    const bool fine = controller >= 32 && controller < 64;
    TControllerSlot& slot = m_controllers[static_cast<std::size_t>(channel * 128 + (fine ? controller - 32 : controller))];
    if (fine && slot.event && slot.event->IsCoarse() && slot.time == time) {
        // The fine partner of a coarse controller at the same moment: its low seven bits.
        m_transaction->Begin(kInsertEventStep);
        // A coarse 100 is stored as 12800; a fine 5 that follows replaces the low seven bits and
        // gives 12805. The existing event changes and no second one is added.
        m_transaction->Add(std::make_unique<COpMidiControlChg>(slot.event, slot.event->GetController(),
                                                               (slot.event->GetValue() & ~0x7F) | value));
        m_transaction->End();
        // The slot is emptied once the pair is complete, so a further fine message becomes an
        // event of its own.
        slot = {};
        return;
    }
    CMidiMeasure* measure = track->GetOrCreateMeasureAt(*m_transaction, time, false);
    if (!measure)
        return;
    // A coarse controller (0-31) holds a 14-bit value whose fine part may follow; the model keeps every other
    // controller as its seven bits.
    const bool coarse = controller < 32;
    CMidiControlEvent* event = InsertControl(*m_transaction, measure, instrument, time - measure->GetSystem()->GetStart(),
                                             controller, coarse ? value * 128 : value);
    if (event) {
        MarkRecorded(track);
        slot = {event, time};
    }
}

// ---- step time ----

std::int32_t CMidiRecorder::GetStepTicks() const
{
    // Multiplying before dividing keeps thirds exact: 2 * 480 / 3 is 320, while 480 / 3 first
    // would lose ticks with a division that 3 does not divide.
    const CMidi* midi = Midi();
    const std::int32_t division = midi ? midi->GetDivision() : CMidi::kDefaultDivision;
    return m_stepNumerator * division / std::max(m_stepDenominator, 1);
}

// Clearing m_chord on a real move tells NoteOff that the distance from the key press already
// counts as length. A move to the same place leaves the flag as it is.
void CMidiRecorder::MoveTo(std::int32_t time)
{
    time = std::max(time, 0);
    if (time != m_player.GetCurrentTime()) {
        m_chord = false;
        m_player.Locate(time);
    }
}

// Handles the three groups of commands: the step lengths, the step back and the moves by beat or
// system. It needs a running step-time recording and a current system.
void CMidiRecorder::OnStepCommand(int command)
{
    CMidi* midi = Midi();
    if (!midi || m_type != kStepTime || !IsRecordingHere() || !m_player.GetCurrentSystem())
        return;
    if (command >= kFirstStepCommand && command < kStepBack) {
        const TStepLength length = kStepLengths[command - kFirstStepCommand];
        m_stepNumerator = length.numerator;
        m_stepDenominator = length.denominator;
        return;
    }
    const std::int32_t b = std::max(m_player.GetCurrentTime(), 0);
    if (command == kStepBack) {
        // A key pressed but not released may have left a step open; it is aborted and is not part
        // of the count. Finished steps go through the undo stack if there is one, otherwise
        // through the list of notes made directly.
        if (m_stepOpen && m_transaction) {
            m_transaction->Abort();
            m_stepOpen = false;
        } else if (m_stepsDone > 0 && m_transaction && m_transaction->GetUndoStack()) {
            MoveTo(b - GetStepTicks());
            m_transaction->GetUndoStack()->Undo();
            --m_stepsDone;
        } else if (m_stepsDone > 0 && !m_directNotes.empty()) {
            MoveTo(b - GetStepTicks());
            RemoveDirectNote(m_directNotes.back());
            m_directNotes.pop_back();
            --m_stepsDone;
        }
        // The step taken back may have made an instrument: the cache is filled again as input comes.
        for (auto& cache : m_instrumentCache)
            std::fill(cache.begin(), cache.end(), nullptr);
        midi->SendHint(0, nullptr);
        return;
    }
    const CMidiPart* part = !m_tracks.empty() && m_tracks.front() ? m_tracks.front()->GetPart() : midi->GetPart(0);
    const CMidiSystem* system = part ? part->FindSystemAt(b, false) : nullptr;
    if (!system)
        return;
    const int index = part->GetSystemIndex(system);
    const bool last = index == part->GetSystemCount() - 1;
    const std::int32_t s = system->GetStart();
    // Lengths, beats and their number are held at 1 or more, since they are divisors below or
    // would put the last beat before the system.
    const std::int32_t L = std::max(system->GetLengthTicks(), 1);
    const std::int32_t d = std::max(system->GetTicksPerBeat(), 1);
    const std::int32_t beats = std::max(L / d, 1);
    // Past the end, the last system is thought of as repeating. With s = 0, L = 1920 and d = 480,
    // position 4320 gives k = 2 full passes and beat e = (4320 - 3840) / 480 = 1, counted from 0.
    const std::int32_t k = last && b >= s ? (b - s) / L : 0;
    const std::int32_t e = (b - k * L - s) / d;
    const CMidiSystem* previous = index > 0 ? part->GetSystem(index - 1) : nullptr;
    const CMidiSystem* next = last ? nullptr : part->GetSystem(index + 1);
    // A system at 1920 with 1440 ticks and beats of 480 has three beats, so its last one starts at
    // 1920 + 2 * 480 = 2880.
    const auto lastBeatOf = [](const CMidiSystem* other) {
        const std::int32_t beat = std::max(other->GetTicksPerBeat(), 1);
        return other->GetStart() + (std::max(other->GetLengthTicks() / beat, 1) - 1) * beat;
    };
    std::int32_t target = b;
    switch (command) {
    case kPreviousBeat:
        // Goes to the beat before the one that holds the position, even from inside a beat: 500
        // lies in beat 1, so the target is 0 and not 480.
        if (e > 0)
            target = s + k * L + (e - 1) * d;
        else if (k > 0)
            target = s + (k - 1) * L + (beats - 1) * d;
        else
            target = previous ? lastBeatOf(previous) : 0;
        break;
    case kNextBeat:
        if (e + 1 < beats)
            target = s + k * L + (e + 1) * d;
        else
            target = next ? next->GetStart() : s + (k + 1) * L;
        break;
    case kPreviousSystem:
        // Within the imagined repeats this goes back one pass; from the real system it goes to the
        // start of the one before, or to 0 if there is none.
        if (k > 0)
            target = s + (k - 1) * L;
        else
            target = previous ? previous->GetStart() : 0;
        break;
    case kNextSystem:
        target = next ? next->GetStart() : s + (k + 1) * L;
        break;
    default:
        return;
    }
    MoveTo(target);
}

// ---- instruments ----

CMidiInstrument* CreateInstrumentForChannel(CMidi& midi, COperationTransaction& transaction, int channel)
{
    // A missing output port becomes port 0, and the mask keeps the channel within 0 to 15. The
    // caller must have the transaction open, as FindInstrument does through OpenStep, and must
    // expect null.
    const int port = std::max(GetMidiPortManager()->FirstOutputPortIndex(), 0);
    CMidiInstrument* instrument = midi.GetInstrumentList().CreateInstrumentOp(transaction, 0, port, channel & 0x0F,
                                                                             false, false);
    if (instrument)
        instrument->SetTransposition(0);
    return instrument;
}
