#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notation/MidiChunk.h"
#include "score/ControlChange.h"

// The kinds of MIDI chunk, one per event kind. Each names the record fields it uses and reads and writes its
// values after the voice byte of the record.

// Channel pressure ("chpr"): data 2 the pressure.
class CChanPressureChunk : public CMidiChunk {
public:
    explicit CChanPressureChunk(std::uint32_t id) : CMidiChunk(kTag, id) {}
    static constexpr std::uint32_t kTag = 0x63687072;  // "chpr"

    std::int32_t GetPressure() const { return Event().data2; }
    void SetPressureWithUndo(COperationTransaction& transaction, std::int32_t pressure);

protected:
    CChanPressureChunk(std::uint32_t tag, std::uint32_t id) : CMidiChunk(tag, id) {}
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// Key pressure ("kepr"): data 1 the key, data 2 the pressure; the record holds the pressure before the key.
class CKeyPressureChunk : public CChanPressureChunk {
public:
    explicit CKeyPressureChunk(std::uint32_t id) : CChanPressureChunk(kTag, id) {}
    static constexpr std::uint32_t kTag = 0x6B657072;  // "kepr"

    std::int32_t GetKey() const { return Event().data1; }
    void SetKeyWithUndo(COperationTransaction& transaction, std::int32_t key);

protected:
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// A controller change ("ctrl"): data 1 the controller, data 2 its value. It drives its controller like the
// other controller sources: one event in its voice, at its time, which the MIDI rendering makes and it keeps.
class CControlEvChunk : public CMidiChunk, public IControlChange {
public:
    explicit CControlEvChunk(std::uint32_t id) : CMidiChunk(kTag, id) {}
    ~CControlEvChunk() override;
    static constexpr std::uint32_t kTag = 0x6374726C;  // "ctrl"

    int GetEventCount() const override { return 1; }
    int GetEventVoice(int) const override { return GetVoice(); }
    int GetController() const override { return Event().data1; }
    int GetEventValue(int) const override { return Event().data2; }
    void SetValueWithUndo(COperationTransaction& transaction, int value) override;
    using CMidiChunk::GetEventTime;
    std::int32_t GetEventTime(int) const override { return Event().time; }
    void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) override
    {
        MoveToTimeWithUndo(transaction, system, time);
    }

protected:
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// A pitch bend ("bend"): data 1 the bend value.
class CPitchBendChunk : public CMidiChunk {
public:
    explicit CPitchBendChunk(std::uint32_t id) : CMidiChunk(kTag, id) {}
    static constexpr std::uint32_t kTag = 0x62656E64;  // "bend"

    std::int32_t GetBend() const { return Event().data1; }
    void SetBendWithUndo(COperationTransaction& transaction, std::int32_t bend);

protected:
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// A program change ("pchg"): data 1 the program, one byte in the record.
class CProgramChangeChunk : public CMidiChunk {
public:
    explicit CProgramChangeChunk(std::uint32_t id) : CMidiChunk(kTag, id) {}
    static constexpr std::uint32_t kTag = 0x70636867;  // "pchg"

    std::int32_t GetProgram() const { return Event().data1; }
    void SetProgramWithUndo(COperationTransaction& transaction, std::uint8_t program);

protected:
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// A meta event ("meta"): the parameter is its meta type, the data bytes what follows type and length.
class CMetaEvChunk : public CMidiChunk {
public:
    static constexpr std::uint32_t kTag = 0x6D657461;  // "meta"
    static constexpr std::int32_t kTrackName = 3;

    CMetaEvChunk(std::uint32_t id, std::int32_t type) : CMidiChunk(kTag, id, type) {}

    std::int32_t GetMetaType() const { return Event().parameter; }
    // The data bytes read as a text meta event of the chunk's type.
    std::string GetText() const override;
    // Replaces the data bytes by the text; a text longer than a record holds is refused and nothing changes.
    void SetText(const std::string& text) override;
    // False, and nothing recorded, for a text longer than a record holds.
    bool SetTextWithUndo(COperationTransaction& transaction, const std::string& text);

protected:
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// A system-exclusive message ("sysx"): the data bytes; the parameter is kept for its re-creation.
class CSysExEvChunk : public CMidiChunk {
public:
    static constexpr std::uint32_t kTag = 0x73797378;  // "sysx"

    CSysExEvChunk(std::uint32_t id, std::int32_t parameter) : CMidiChunk(kTag, id, parameter) {}

protected:
    void ReadValues(CEnfReader& reader) override;
    void WriteValues(CEnfWriter& writer) const override;
};

// The text of a text meta event of `type` as its data bytes, and back.
std::vector<std::uint8_t> EncodeMetaText(std::int32_t type, const std::string& text);
std::string DecodeMetaText(std::int32_t type, const std::vector<std::uint8_t>& bytes);

// Makes the MIDI chunk of a tag (null for another tag): the measure-chunk factory and the record factory use it.
CMidiChunk* MakeMidiChunk(std::uint32_t tag, std::uint32_t id, std::int32_t parameter);

// Creation with undo: inserts the chunk with the id at position 0 of the measure, then gives it its record; the
// new chunk, or null when it could not be made (and, for data blocks, when the block is longer than a record
// holds).
CMidiChunk* CreateMidiChunkWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                    const CMidiChunkEvent& event);
CChanPressureChunk* CreateChanPressureEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                    std::uint32_t id, std::int32_t time, int voice,
                                                    std::int32_t pressure);
CKeyPressureChunk* CreateKeyPressureEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                  std::uint32_t id, std::int32_t time, int voice,
                                                  std::int32_t pressure, std::int32_t key);
CControlEvChunk* CreateControlEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                            std::int32_t time, int voice, std::int32_t controller,
                                            std::int32_t value);
CPitchBendChunk* CreatePitchBendEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                              std::uint32_t id, std::int32_t time, int voice, std::int32_t bend);
CProgramChangeChunk* CreateProgramChangeEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                      std::uint32_t id, std::int32_t time, int voice,
                                                      std::uint8_t program);
CMetaEvChunk* CreateMetaEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                      std::int32_t type, std::int32_t time, const std::vector<std::uint8_t>& bytes);
CMetaEvChunk* CreateMetaTextEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                          std::int32_t type, std::int32_t time, const std::string& text);
CSysExEvChunk* CreateSysExEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                        std::int32_t parameter, std::int32_t time,
                                        const std::vector<std::uint8_t>& bytes);
