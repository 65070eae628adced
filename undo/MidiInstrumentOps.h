#pragma once

// Undoable changes of which instrument (channel record) an event plays on, and of the instrument list itself.
// Instruments are named by id, so that operations recorded later find an instrument again after its deletion
// has been undone.

#include <cstdint>
#include <memory>
#include <string>

#include "undo/MidiEventChangeOps.h"

class CMidi;
class CMidiInstrument;
class CMidiInstrumentList;
class CMidiInstrumentNameText;

// The instrument setter of an event (a note takes the whole tie chain); false for an event without one. The
// direct form of COpMidiEventInstrChg, for transactions without undo.
bool MidiEventApplyCallback(CMidiTrackEvent* event, CMidiInstrument* instrument);
// Names `instrument` in an instrument-name event; false for other events. The direct form of COpMidiTextInstrChg.
bool SetMidiMetaEventDataCallback(CMidiTrackEvent* event, CMidiInstrument* instrument);
// The instrument list of the model that holds `event`; null for an event outside a model.
CMidiInstrumentList* InstrumentListOf(const CMidiTrackEvent* event);

// Finds an instrument by id for an operation: id 0 succeeds with none; an id that is not in the list fails.
bool FindInstrumentForOperation(CMidiInstrumentList* list, std::int32_t id, CMidiInstrument*& found);

// The instrument an event plays on.
class COpMidiEventInstrChg : public CMidiEventValueChg<COpMidiEventInstrChg, CMidiTrackEvent, std::int32_t> {
public:
    COpMidiEventInstrChg(CMidiTrackEvent* event, CMidiInstrument* instrument);
    static bool Apply(CMidiTrackEvent& event, const std::int32_t& instrumentId);

private:
    friend class CMidiEventValueChg<COpMidiEventInstrChg, CMidiTrackEvent, std::int32_t>;
    COpMidiEventInstrChg() = default;
};

// The channel an event plays on: it takes the instrument of that channel, which is created when the list has
// none (undo leaves the created instrument in the list, unused).
// The channel and, for the state before the change, the very instrument: several instruments may share a
// channel, and undo gives the event back the one it had.
struct CMidiChannelChoice {
    int channel = 0;
    std::int32_t instrumentId = 0;  // 0: the first instrument of the channel
};
class COpMidiEventChanChg : public CMidiEventValueChg<COpMidiEventChanChg, CMidiTrackEvent, CMidiChannelChoice> {
public:
    COpMidiEventChanChg(CMidiTrackEvent* event, int channel);
    static bool Apply(CMidiTrackEvent& event, const CMidiChannelChoice& choice);

private:
    friend class CMidiEventValueChg<COpMidiEventChanChg, CMidiTrackEvent, CMidiChannelChoice>;
    COpMidiEventChanChg() = default;
};

// The instrument an instrument-name event names.
class COpMidiTextInstrChg
    : public CMidiEventValueChg<COpMidiTextInstrChg, CMidiInstrumentNameText, std::int32_t> {
public:
    COpMidiTextInstrChg(CMidiInstrumentNameText* event, CMidiInstrument* instrument);
    static bool Apply(CMidiInstrumentNameText& event, const std::int32_t& instrumentId);

private:
    friend class CMidiEventValueChg<COpMidiTextInstrChg, CMidiInstrumentNameText, std::int32_t>;
    COpMidiTextInstrChg() = default;
};

// The sounding length of a note's whole tie chain; the chain is laid out anew across the track's measures.
class COpMidiEventDurationChg : public CMidiEventOperation {
public:
    COpMidiEventDurationChg(CMidiNote* note, std::int32_t duration);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiEventDurationChg() = default;
    std::int32_t m_newDuration = 0;
    std::int32_t m_oldDuration = 0;
};

// The base of the operations on the instrument list: the model, and the instrument's id.
class COpMidiInstrumentBase : public CMidiAtomOperation {
public:
    void SetDocument(CModelDocument* document) override;
    std::int32_t SetInstrumentId(std::int32_t id)
    {
        m_instrumentId = id;
        return id;
    }
    std::int32_t GetInstrumentId() const { return m_instrumentId; }

protected:
    explicit COpMidiInstrumentBase(CMidi* midi, std::int32_t id);
    CMidiInstrumentList* List() const;
    // Finds the instrument by id (none for id 0); false without a model or when the id is not in the list.
    bool ResolveInstrument(CMidiInstrument*& found) const;
    CMidi* Model() const { return m_model; }

private:
    CMidi* m_model = nullptr;  // not owned
    std::int32_t m_instrumentId = 0;
};

// An instrument's own program.
class COpMidiInstrumentChg : public COpMidiInstrumentBase {
public:
    COpMidiInstrumentChg(CMidi* midi, CMidiInstrument* instrument, int program);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiInstrumentChg(CMidi* midi, std::int32_t id, int newProgram, int oldProgram);
    int m_newProgram = 0;
    int m_oldProgram = 0;
};

// What an instrument deletion records, so that undo brings the instrument back as it was.
struct CMidiInstrumentValues {
    int program = 0;
    int port = 0;
    int channel = 0;
    bool percussion = false;
    bool locked = false;
    std::string name;
};

// Adds an instrument with a recorded id and values; refused when the id is taken.
class COpMidiInstrumentIns : public COpMidiInstrumentBase {
public:
    COpMidiInstrumentIns(CMidi* midi, std::int32_t id, CMidiInstrumentValues values);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    CMidiInstrumentValues m_values;
};

// Removes and deletes an instrument; refused while events still play on it, since they would be left pointing
// at a deleted instrument (the deleting command moves or deletes them first).
class COpMidiInstrumentDel : public COpMidiInstrumentBase {
public:
    COpMidiInstrumentDel(CMidi* midi, CMidiInstrument* instrument);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiInstrumentDel(CMidi* midi, std::int32_t id, CMidiInstrumentValues values);
    friend class COpMidiInstrumentIns;
    CMidiInstrumentValues m_values;
};
