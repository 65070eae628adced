#pragma once

#include <cstdint>

#include "notation/MidiChunkEvent.h"
#include "score/Chunk.h"

class CMidiSystem;
class CMidiTrackEvent;

// Base of the MIDI events placed in a measure without notation (pressures, controllers, bends, program changes,
// meta and system-exclusive events): one event record, saved with the measure and played through the chunk's
// MIDI twin event. Not drawn, without layout rectangles, handles or palette tool. The measure owns it through
// its chunk list; the twin event belongs to the MIDI measure.
class CMidiChunk : public CMeasureChunk {
public:
    // The largest data block whose record still fits the record length field: 65535 less the record header (10),
    // the fixed fields (17) and the block's length (2).
    static constexpr std::size_t kMaxDataBytes = 65535 - 10 - 17 - 2;

    CMidiChunk(std::uint32_t tag, std::uint32_t id, std::int32_t parameter = 0);
    ~CMidiChunk() override;

    // The parameter, so that a deletion keeps the meta type or the system-exclusive parameter.
    int GetCreateParam() const override { return m_event.parameter; }
    // Measure and position, then parameter, time and voice, then the kind's values.
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // Records its own record first, so that undo gives the re-created chunk its values back.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    void SetVoice(int voice) override { m_event.voice = voice; }
    int GetVoice() const override { return m_event.voice; }
    std::int32_t GetToolId() const override { return 0; }
    // The same kind in `measure` (or the following ones when the offset runs past its end) at the same place in
    // time, with a new id; a track name is never pasted.
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

    const CMidiChunkEvent& Event() const { return m_event; }
    CMidiChunkEvent GetEvent() const { return m_event; }
    // Copies the record in and lets the MIDI twin event take the new values.
    virtual void SetEvent(const CMidiChunkEvent& event);
    // Adds the change of the whole record to `event`.
    void RecordEventChange(COperationTransaction& transaction, const CMidiChunkEvent& event);

    std::int32_t GetChunkTime() const { return m_event.time; }
    // Stores the time and sets the position from it (position 0 without a measure).
    void SetTime(std::int32_t time);
    void SetVoiceWithUndo(COperationTransaction& transaction, int voice);
    // Replaces the data bytes; false, and nothing recorded, for a block longer than a record holds.
    bool SetDataWithUndo(COperationTransaction& transaction, const std::vector<std::uint8_t>& bytes);
    // Moves the chunk into the measure of its staff in the score column twinned with `system` (when that differs
    // from its own) and to the time, with undo.
    void MoveToTimeWithUndo(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time);
    // The MIDI twin event, or null.
    CMidiTrackEvent* GetMidiEvent() const;
    // Gives the twin event the values of the record (nothing without a twin).
    void UpdateTwinEvent();

protected:
    // The kind's values after the voice byte.
    virtual void ReadValues(CEnfReader& reader) = 0;
    virtual void WriteValues(CEnfWriter& writer) const = 0;
    // Changes one value with undo: nothing when it is already that value.
    void ChangeWithUndo(COperationTransaction& transaction, std::int32_t CMidiChunkEvent::*field, std::int32_t value);
    CMidiChunkEvent& MutableEvent() { return m_event; }

private:
    CMidiChunkEvent m_event;
};
