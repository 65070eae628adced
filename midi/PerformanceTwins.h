#pragma once

#include <cstdint>
#include <vector>

class CMidiMeasure;
class CMidiNote;

// What the performance groups ask of the score marks they twin. The notation objects implement these; a group
// finds its mark through its twin link (dynamic_cast of the partner) or through the stem or chunk it was given,
// so the groups themselves need no score and can be driven by any object that answers the questions.

// A chord whose articulation marks make groups: its note heads in the chord's order and the MIDI options of its
// marks.
class IPerformanceStem {
public:
    // Which option byte of the articulation record.
    enum Option { kStaccatoOption = 0, kTenutoOption = 1, kAccentOption = 2 };

    virtual ~IPerformanceStem() = default;
    virtual int GetHeadCount() const = 0;
    // The MIDI twin of note head n; null when it has none.
    virtual CMidiNote* GetHeadMidiNote(int n) const = 0;
    // The velocity written on note head n (85 by default).
    virtual int GetHeadVelocity(int n) const = 0;
    // The option byte as stored: bit 7 set = the option is switched off, bits 0-6 a percentage.
    virtual int GetOption(Option option) const = 0;
    // The MIDI pitch one staff step above (+1) or below (-1) note head n, with the record's accidental of the
    // upper or lower auxiliary note; -1 when there is no such head.
    virtual int GetAuxiliaryPitch(int n, int direction) const = 0;
    // The tremolo byte: the number of strokes.
    virtual int GetTremoloStrokes() const = 0;
    // The MIDI measure of the chord's score measure; null without one.
    virtual CMidiMeasure* GetStemMidiMeasure() const = 0;
};

// A hairpin or dynamics line: the velocities at its two ends.
class IDynamicsSpanTwin {
public:
    virtual ~IDynamicsSpanTwin() = default;
    virtual int GetSpanBeginVelocity() const = 0;
    virtual int GetSpanEndVelocity() const = 0;
};

// A slur: whether playback lengthens its notes, and by how many percent.
class ISlurTwin {
public:
    virtual ~ISlurTwin() = default;
    virtual bool IsExtensionOff() const = 0;
    virtual int GetExtensionPercentage() const = 0;
};

// A stem or rest that carries a fermata.
class IFermataSource {
public:
    virtual ~IFermataSource() = default;
    virtual bool HasFermata() const = 0;
    // The signed percentage of the tempo that remains under the fermata; 0 or below: no slowing down.
    virtual int GetFermataPercentage() const = 0;
    // The MIDI measure of the chunk's score measure; null without one.
    virtual CMidiMeasure* GetFermataMidiMeasure() const = 0;
    // The chunk's time from the start of its measure and its length, in ticks of that MIDI measure.
    virtual std::int32_t GetFermataOffsetTicks() const = 0;
    virtual std::int32_t GetFermataLengthTicks() const = 0;
    // The MIDI notes of the chunk's note heads (none for a rest).
    virtual std::vector<CMidiNote*> GetFermataNotes() const = 0;
};

// An accelerando or ritardando line: its tempi at both ends in percent of the tempo in force where it begins, and
// the absolute ticks where it begins and ends.
class ITempoSpanTwin {
public:
    virtual ~ITempoSpanTwin() = default;
    virtual int GetBeginPercent() const = 0;
    virtual int GetEndPercent() const = 0;
    virtual std::int32_t GetBeginTick() const = 0;
    virtual std::int32_t GetEndTick() const = 0;
};

// A trill line: its rate (notes per quarter) and the auxiliary pitch of a note under it.
class ITrillTwin {
public:
    virtual ~ITrillTwin() = default;
    virtual int GetRate() const = 0;
    // The pitch one step above the note's score note with the trill's accidental; -1 when the MIDI note has no
    // score note.
    virtual int GetTrillPitch(const CMidiNote& note) const = 0;
};

// A glissando between two notes.
class IGlissandoTwin {
public:
    virtual ~IGlissandoTwin() = default;
    virtual CMidiNote* GetFirstMidiNote() const = 0;
    virtual CMidiNote* GetSecondMidiNote() const = 0;
    // Whether the second note starts a further glissando.
    virtual bool SecondStartsGlissando() const = 0;
};

// A two-note tremolo: its stroke count.
class ILongTremoloTwin {
public:
    virtual ~ILongTremoloTwin() = default;
    virtual int GetStrokeCount() const = 0;
};
