#pragma once

// Undoable changes of the values of one MIDI event: every operation keeps the event's ids and the old and new
// values, looks the event up anew on every execution, and is undone by the same class with the values swapped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The event classes are complete here, not only declared: each operation's Execute casts to its class in every
// file that makes the operation (a cast to a class that is only declared is refused by some compilers).
#include "midi/MidiEvent.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "undo/MidiAtomOperation.h"

// The common part: the path down to the event, and the look-up of the event as the class that an operation
// changes (null when the event is gone or is of another class).
class CMidiEventOperation : public CMidiAtomOperation {
protected:
    CMidiEventOperation() = default;
    void AddressEvent(const CMidiTrackEvent* event);
    CMidiTrackEvent* ResolveEvent();
    template <class E>
    E* ResolveAs()
    {
        return dynamic_cast<E*>(ResolveEvent());
    }
};

// One value pair of type V on an event of class E. `Self` gives `static bool Apply(E&, const V&)`.
template <class Self, class E, class V>
class CMidiEventValueChg : public CMidiEventOperation {
public:
    using Values = V;

    std::unique_ptr<COperation> CreateInverse() const override
    {
        auto inverse = std::unique_ptr<Self>(new Self());
        CopyAddressTo(*inverse);
        inverse->m_new = m_old;
        inverse->m_old = m_new;
        return inverse;
    }
    bool Execute() override
    {
        E* event = ResolveAs<E>();
        return event && Self::Apply(*event, m_new);
    }
    const V& GetNewValues() const { return m_new; }
    const V& GetOldValues() const { return m_old; }

protected:
    CMidiEventValueChg() = default;
    CMidiEventValueChg(const CMidiTrackEvent* event, V newValues, V oldValues)
        : m_new(std::move(newValues)), m_old(std::move(oldValues))
    {
        AddressEvent(event);
    }

private:
    V m_new{};
    V m_old{};
};

struct CMidiKeyVelocity {
    int key = 0;
    int velocity = 0;
};

// A note's key and note-on velocity (on the whole tie chain; a note without a score twin also moves its tied
// pieces to the new key).
class COpMidiNoteChg : public CMidiEventValueChg<COpMidiNoteChg, CMidiNote, CMidiKeyVelocity> {
public:
    COpMidiNoteChg(CMidiNote* note, int key, int velocity);
    static bool Apply(CMidiNote& note, const CMidiKeyVelocity& values);

private:
    friend class CMidiEventValueChg<COpMidiNoteChg, CMidiNote, CMidiKeyVelocity>;
    COpMidiNoteChg() = default;
};

struct CMidiControllerValue {
    int controller = 0;
    int value = 0;
};

// A controller's number and value (14 bits for controllers 0-31, 7 bits for others).
class COpMidiControlChg : public CMidiEventValueChg<COpMidiControlChg, CMidiControlEvent, CMidiControllerValue> {
public:
    COpMidiControlChg(CMidiControlEvent* event, int controller, int value);
    static bool Apply(CMidiControlEvent& event, const CMidiControllerValue& values);

private:
    friend class CMidiEventValueChg<COpMidiControlChg, CMidiControlEvent, CMidiControllerValue>;
    COpMidiControlChg() = default;
};

// The main value of a channel pressure event.
class COpMidiChannelPressureChg : public CMidiEventValueChg<COpMidiChannelPressureChg, CMidiChannelPressure, int> {
public:
    COpMidiChannelPressureChg(CMidiChannelPressure* event, int pressure);
    static bool Apply(CMidiChannelPressure& event, const int& pressure);

private:
    friend class CMidiEventValueChg<COpMidiChannelPressureChg, CMidiChannelPressure, int>;
    COpMidiChannelPressureChg() = default;
};

struct CMidiPressureKey {
    int pressure = 0;
    int key = 0;
};

// A key pressure event's pressure and key.
class COpMidiKeyPressureChg : public CMidiEventValueChg<COpMidiKeyPressureChg, CMidiKeyPressure, CMidiPressureKey> {
public:
    COpMidiKeyPressureChg(CMidiKeyPressure* event, int pressure, int key);
    static bool Apply(CMidiKeyPressure& event, const CMidiPressureKey& values);

private:
    friend class CMidiEventValueChg<COpMidiKeyPressureChg, CMidiKeyPressure, CMidiPressureKey>;
    COpMidiKeyPressureChg() = default;
};

// A pitch bend's value (-8192..8191).
class COpMidiPitchBendChg : public CMidiEventValueChg<COpMidiPitchBendChg, CMidiPitchBend, int> {
public:
    COpMidiPitchBendChg(CMidiPitchBend* event, int value);
    static bool Apply(CMidiPitchBend& event, const int& value);

private:
    friend class CMidiEventValueChg<COpMidiPitchBendChg, CMidiPitchBend, int>;
    COpMidiPitchBendChg() = default;
};

// A tempo event's microseconds per quarter note; a tempo of 0 or less is refused (it has no speed).
class COpMidiTempoChg : public CMidiEventValueChg<COpMidiTempoChg, CMidiTempo, int> {
public:
    COpMidiTempoChg(CMidiTempo* event, int microseconds);
    static bool Apply(CMidiTempo& event, const int& microseconds);

private:
    friend class CMidiEventValueChg<COpMidiTempoChg, CMidiTempo, int>;
    COpMidiTempoChg() = default;
};

struct CMidiKeyMode {
    int sharps = 0;  // negative for flats
    int mode = 0;    // 0 major, 1 minor
};

// A key signature event's sharps or flats (-7..7) and mode (other modes than 1 give major).
class COpMidiKeySignatureChg
    : public CMidiEventValueChg<COpMidiKeySignatureChg, CMidiMetaKeySignature, CMidiKeyMode> {
public:
    COpMidiKeySignatureChg(CMidiMetaKeySignature* event, int sharps, int mode);
    static bool Apply(CMidiMetaKeySignature& event, const CMidiKeyMode& values);

private:
    friend class CMidiEventValueChg<COpMidiKeySignatureChg, CMidiMetaKeySignature, CMidiKeyMode>;
    COpMidiKeySignatureChg() = default;
};

struct CMidiSmpteTime {
    std::uint32_t time = 0;  // hours, minutes, seconds, frames from the high byte down
    int fraction = 0;
};

// An SMPTE offset's time word and fractional frames.
class COpMidiSMPTEChg : public CMidiEventValueChg<COpMidiSMPTEChg, CMidiMetaSMPTE, CMidiSmpteTime> {
public:
    COpMidiSMPTEChg(CMidiMetaSMPTE* event, std::uint32_t time, int fraction);
    static bool Apply(CMidiMetaSMPTE& event, const CMidiSmpteTime& values);
    static std::uint32_t TimeWord(const CMidiMetaSMPTE& event);

private:
    friend class CMidiEventValueChg<COpMidiSMPTEChg, CMidiMetaSMPTE, CMidiSmpteTime>;
    COpMidiSMPTEChg() = default;
};

// The text of a text meta event of any kind.
class COpMidiTextChg : public CMidiEventValueChg<COpMidiTextChg, CMidiMetaText, std::string> {
public:
    COpMidiTextChg(CMidiMetaText* event, std::string text);
    // With the text that undo restores given: for an event made in the same step, whose own text is empty.
    COpMidiTextChg(CMidiMetaText* event, std::string text, std::string oldText);
    static bool Apply(CMidiMetaText& event, const std::string& text);

private:
    friend class CMidiEventValueChg<COpMidiTextChg, CMidiMetaText, std::string>;
    COpMidiTextChg() = default;
};

// The data bytes of a meta event that keeps raw data.
class COpMidiMetaDataChg
    : public CMidiEventValueChg<COpMidiMetaDataChg, CMidiMetaEvent, std::vector<std::uint8_t>> {
public:
    COpMidiMetaDataChg(CMidiMetaEvent* event, std::vector<std::uint8_t> bytes);
    static bool Apply(CMidiMetaEvent& event, const std::vector<std::uint8_t>& bytes);

private:
    friend class CMidiEventValueChg<COpMidiMetaDataChg, CMidiMetaEvent, std::vector<std::uint8_t>>;
    COpMidiMetaDataChg() = default;
};

// The data bytes of a system-exclusive or system event.
class COpMidiSysExChg : public CMidiEventValueChg<COpMidiSysExChg, CMidiSysExEvent, std::vector<std::uint8_t>> {
public:
    COpMidiSysExChg(CMidiSysExEvent* event, std::vector<std::uint8_t> bytes);
    static bool Apply(CMidiSysExEvent& event, const std::vector<std::uint8_t>& bytes);

private:
    friend class CMidiEventValueChg<COpMidiSysExChg, CMidiSysExEvent, std::vector<std::uint8_t>>;
    COpMidiSysExChg() = default;
};

// The number of a sequence-number, channel-prefix or port meta event.
class COpMidiMetaNumberChg : public CMidiEventValueChg<COpMidiMetaNumberChg, CMidiMetaNumber, int> {
public:
    COpMidiMetaNumberChg(CMidiMetaNumber* event, int number);
    static bool Apply(CMidiMetaNumber& event, const int& number);

private:
    friend class CMidiEventValueChg<COpMidiMetaNumberChg, CMidiMetaNumber, int>;
    COpMidiMetaNumberChg() = default;
};

struct CMidiProgramFollow {
    int program = 0;
    std::uint8_t follow = 0;
    int instrumentProgram = -1;  // the instrument's own program (255: the staff voice's) in this state; -1: none
};

// A program change's program and whether it follows its instrument (then the instrument's program changes too;
// undo gives the instrument its program back).
class COpMidiPChChg : public CMidiEventValueChg<COpMidiPChChg, CMidiProgramChange, CMidiProgramFollow> {
public:
    COpMidiPChChg(CMidiProgramChange* event, int program, bool follow);
    static bool Apply(CMidiProgramChange& event, const CMidiProgramFollow& values);

private:
    friend class CMidiEventValueChg<COpMidiPChChg, CMidiProgramChange, CMidiProgramFollow>;
    COpMidiPChChg() = default;
};
