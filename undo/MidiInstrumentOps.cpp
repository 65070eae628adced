/*
 * Carries out undoable changes to the instruments that MIDI events play on or name, to the length
 * of tied notes and to the model's instrument list. The event operations that set an instrument
 * climb from the event to its model, look up the recorded instrument there and pass the object to
 * one of the two setter callbacks. The list operations share a base that holds the model and an
 * instrument id; insertion and deletion are each other's inverse and carry the same id and values.
 * Throughout, id 0 stands for no instrument, and Execute or Apply answers false when a target is
 * not found or a value is refused.
 */
#include "undo/MidiInstrumentOps.h"

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/ModelDocument.h"

namespace {

// Null becomes 0, the id that FindInstrumentForOperation turns back into null, so having no
// instrument can be recorded and applied like any other state.
std::int32_t InstrumentIdOf(const CMidiInstrument* instrument)
{
    return instrument ? instrument->GetId() : 0;
}

}  // namespace

bool MidiEventApplyCallback(CMidiTrackEvent* event, CMidiInstrument* instrument)
{
    // The note test comes first, so that a note goes through its own setter, which takes the whole
    // tie chain, even if it would pass the second test too. A null event fails both casts and
    // gives false.
    if (auto* note = dynamic_cast<CMidiNote*>(event)) {
        note->SetInstrument(instrument);
        return true;
    }
    if (auto* channelEvent = dynamic_cast<CMidiEvent*>(event)) {
        channelEvent->SetInstrument(instrument);
        return true;
    }
    return false;
}

bool SetMidiMetaEventDataCallback(CMidiTrackEvent* event, CMidiInstrument* instrument)
{
    auto* text = dynamic_cast<CMidiInstrumentNameText*>(event);
    if (!text)
        return false;
    text->SetInstrument(instrument);
    return true;
}

CMidiInstrumentList* InstrumentListOf(const CMidiTrackEvent* event)
{
    // A missing link anywhere on the way up gives null, which the Apply methods below turn into a
    // refusal.
    const CMidiMeasure* measure = event ? event->GetMeasure() : nullptr;
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    CMidi* midi = track ? track->GetMidi() : nullptr;
    return midi ? &midi->GetInstrumentList() : nullptr;
}

bool FindInstrumentForOperation(CMidiInstrumentList* list, std::int32_t id, CMidiInstrument*& found)
{
    // Cleared before any test, so a failed look-up leaves null and not the caller's earlier
    // pointer.
    found = nullptr;
    if (!list)
        return false;
    // Tested after the list, so even taking an instrument away fails for an event outside a model.
    // Success with a null result is possible here; a caller that needs an instrument must test the
    // pointer as well.
    if (id == 0)
        return true;
    found = list->FindById(id);
    return found != nullptr;
}

// ---- The instrument of an event ----

COpMidiEventInstrChg::COpMidiEventInstrChg(CMidiTrackEvent* event, CMidiInstrument* instrument)
    : CMidiEventValueChg(event, InstrumentIdOf(instrument), InstrumentIdOf(event->GetChannelInstrument()))
{
}

// The left operand fills `instrument` before the right one uses it. With id 0 the callback gets
// null and the event is left without an instrument.
bool COpMidiEventInstrChg::Apply(CMidiTrackEvent& event, const std::int32_t& instrumentId)
{
    CMidiInstrument* instrument = nullptr;
    return FindInstrumentForOperation(InstrumentListOf(&event), instrumentId, instrument) &&
           MidiEventApplyCallback(&event, instrument);
}

// The new state has id 0, the old one the exact instrument. Moving an event from instrument 7 on
// channel 3 to channel 9 records {9, 0} as new and {3, 7} as old.
COpMidiEventChanChg::COpMidiEventChanChg(CMidiTrackEvent* event, int channel)
    : CMidiEventValueChg(event, CMidiChannelChoice{channel, 0},
                         CMidiChannelChoice{event->GetChannelInstrument() ? event->GetChannelInstrument()->GetChannel() : 0,
                                            InstrumentIdOf(event->GetChannelInstrument())})
{
}

bool COpMidiEventChanChg::Apply(CMidiTrackEvent& event, const CMidiChannelChoice& choice)
{
    CMidiInstrumentList* list = InstrumentListOf(&event);
    // Tested before the list is changed, so that no instrument is created for an event that cannot
    // take one.
    const bool hasInstrument = dynamic_cast<CMidiEvent*>(&event) || dynamic_cast<CMidiNote*>(&event);
    const int channel = choice.channel;
    if (!list || !hasInstrument || channel < 0 || channel > 15)
        return false;
    // The instrument the event had, when it is still in the list.
    CMidiInstrument* instrument = choice.instrumentId ? list->FindById(choice.instrumentId) : nullptr;
    // Reached with id 0, or when the recorded instrument has left the list. Undoing to {3, 7}
    // gives instrument 7 if it is there, and otherwise one found on channel 3.
    if (!instrument)
        instrument = list->FindByChannel(channel);
    if (!instrument) {
        instrument = list->CreateInstrument();
        instrument->SetChannel(channel);
    }
    return MidiEventApplyCallback(&event, instrument);
}

COpMidiTextInstrChg::COpMidiTextInstrChg(CMidiInstrumentNameText* event, CMidiInstrument* instrument)
    : CMidiEventValueChg(event, InstrumentIdOf(instrument), InstrumentIdOf(event->GetInstrument()))
{
}

// The event already has the type the callback casts to, so a false result can come only from the
// look-up.
bool COpMidiTextInstrChg::Apply(CMidiInstrumentNameText& event, const std::int32_t& instrumentId)
{
    CMidiInstrument* instrument = nullptr;
    return FindInstrumentForOperation(InstrumentListOf(&event), instrumentId, instrument) &&
           SetMidiMetaEventDataCallback(&event, instrument);
}

// ---- Note duration ----

COpMidiEventDurationChg::COpMidiEventDurationChg(CMidiNote* note, std::int32_t duration)
    : m_newDuration(duration), m_oldDuration(note->GetTiedChainDuration(0))
{
    // The class keeps no note pointer of its own; Execute finds the note again through this
    // address.
    AddressEvent(note);
}

// A change from 480 to 960 gives an inverse from 960 to 480, and the inverse of that is the first
// change again. The default constructor is private, hence the plain new in place of make_unique.
std::unique_ptr<COperation> COpMidiEventDurationChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiEventDurationChg>(new COpMidiEventDurationChg());
    CopyAddressTo(*inverse);
    inverse->m_newDuration = m_oldDuration;
    inverse->m_oldDuration = m_newDuration;
    return inverse;
}

bool COpMidiEventDurationChg::Execute()
{
    auto* note = ResolveAs<CMidiNote>();
    auto* track = Target<CMidiTrack>(CMidiPath::kTrack);
    // A negative length is refused here; zero is passed on, and SetNoteLength decides.
    return note && track && m_newDuration >= 0 && track->SetNoteLength(note, m_newDuration);
}

// ---- The instrument list ----

COpMidiInstrumentBase::COpMidiInstrumentBase(CMidi* midi, std::int32_t id) : m_model(midi), m_instrumentId(id)
{
    // No path level is resolved for these operations: they reach their instrument through m_model
    // and the id.
    SetDepth(-1);
    SetMidi(midi ? midi->GetPathRoot() : nullptr);
}

void COpMidiInstrumentBase::SetDocument(CModelDocument* document)
{
    CMidiAtomOperation::SetDocument(document);
    // The model given at construction stays when the document is null or has none. Inverses are
    // built from Model(), so they follow the model set here.
    if (document && document->GetMidi())
        m_model = document->GetMidi();
}

CMidiInstrumentList* COpMidiInstrumentBase::List() const
{
    return m_model ? &m_model->GetInstrumentList() : nullptr;
}

bool COpMidiInstrumentBase::ResolveInstrument(CMidiInstrument*& found) const
{
    return FindInstrumentForOperation(List(), m_instrumentId, found);
}

COpMidiInstrumentChg::COpMidiInstrumentChg(CMidi* midi, CMidiInstrument* instrument, int program)
    : COpMidiInstrumentChg(midi, InstrumentIdOf(instrument), program, instrument ? instrument->GetProgram() : 0)
{
}

// Takes both programs as recorded, so an inverse can be made without looking the instrument up.
// For id 3 changed from program 5 to 40, it is built with new program 5 and old program 40.
COpMidiInstrumentChg::COpMidiInstrumentChg(CMidi* midi, std::int32_t id, int newProgram, int oldProgram)
    : COpMidiInstrumentBase(midi, id), m_newProgram(newProgram), m_oldProgram(oldProgram)
{
}

std::unique_ptr<COperation> COpMidiInstrumentChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiInstrumentChg>(
        new COpMidiInstrumentChg(Model(), GetInstrumentId(), m_oldProgram, m_newProgram));
    CopyAddressTo(*inverse);
    return inverse;
}

bool COpMidiInstrumentChg::Execute()
{
    CMidiInstrument* instrument = nullptr;
    // Id 0 resolves successfully to null, so the pointer is tested too. Programs 0 to 127 pass;
    // 128 is refused before the instrument is touched.
    if (!ResolveInstrument(instrument) || !instrument || m_newProgram < 0 || m_newProgram > 127)
        return false;
    instrument->SetProgram(m_newProgram);
    return true;
}

namespace {

CMidiInstrumentValues ValuesOf(const CMidiInstrument& instrument)
{
    // A program of 255 (play the staff voice's program) is kept as it is, so that undo restores it exactly.
    const int program = instrument.HasProgramOverride() ? instrument.GetProgram() : CMidiInstrument::kFollowProgram;
    // The order must follow the members of CMidiInstrumentValues. Program, port and channel are
    // all int, so a swap would compile unnoticed.
    return {program, instrument.GetPort(),      instrument.GetChannel(),
            instrument.IsPercussion(), instrument.IsLocked(), instrument.GetName()};
}

}  // namespace

COpMidiInstrumentIns::COpMidiInstrumentIns(CMidi* midi, std::int32_t id, CMidiInstrumentValues values)
    : COpMidiInstrumentBase(midi, id), m_values(std::move(values))
{
}

std::unique_ptr<COperation> COpMidiInstrumentIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiInstrumentDel>(new COpMidiInstrumentDel(Model(), GetInstrumentId(), m_values));
    CopyAddressTo(*inverse);
    return inverse;
}

bool COpMidiInstrumentIns::Execute()
{
    CMidiInstrumentList* list = List();
    // Id 0 means no instrument to every look-up here, so nothing may be inserted under it.
    if (!list || GetInstrumentId() <= 0 || list->FindById(GetInstrumentId()))
        return false;  // ids stay unique
    auto instrument = std::make_unique<CMidiInstrument>(GetInstrumentId(), list);
    // The recorded program may be kFollowProgram, so it is set without the 0 to 127 test of
    // COpMidiInstrumentChg. The instrument is filled completely before the list takes ownership of
    // it.
    instrument->SetProgram(m_values.program);
    instrument->SetPort(m_values.port);
    instrument->SetChannel(m_values.channel);
    instrument->SetPercussion(m_values.percussion);
    instrument->SetLocked(m_values.locked);
    instrument->SetName(m_values.name);
    return list->AddInstrument(std::move(instrument));
}

// The values are copied now and not read again by Execute. A null instrument records id 0, which
// Execute refuses.
COpMidiInstrumentDel::COpMidiInstrumentDel(CMidi* midi, CMidiInstrument* instrument)
    : COpMidiInstrumentBase(midi, InstrumentIdOf(instrument)),
      m_values(instrument ? ValuesOf(*instrument) : CMidiInstrumentValues{})
{
}

COpMidiInstrumentDel::COpMidiInstrumentDel(CMidi* midi, std::int32_t id, CMidiInstrumentValues values)
    : COpMidiInstrumentBase(midi, id), m_values(std::move(values))
{
}

std::unique_ptr<COperation> COpMidiInstrumentDel::CreateInverse() const
{
    auto inverse = std::make_unique<COpMidiInstrumentIns>(Model(), GetInstrumentId(), m_values);
    CopyAddressTo(*inverse);
    return inverse;
}

bool COpMidiInstrumentDel::Execute()
{
    CMidiInstrument* instrument = nullptr;
    if (!ResolveInstrument(instrument) || !instrument)
        return false;
    // Notes and other events are counted separately, so both counts must be zero.
    if (instrument->GetEventUses() > 0 || instrument->GetNoteUses() > 0)
        return false;
    // List() cannot be null here, since ResolveInstrument fails without a list.
    List()->RemoveAndDelete(instrument);
    return true;
}
