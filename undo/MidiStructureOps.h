#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "undo/MidiAtomOperation.h"

class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;

// Sets the division (ticks per quarter note) of the document's MIDI model; every part re-times itself.
class COpMidiDivisionChg : public CMidiAtomOperation {
public:
    COpMidiDivisionChg(CMidi* midi, std::int32_t division);
    // Takes the document's MIDI model when it has one.
    void SetDocument(CModelDocument* document) override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    CMidi* m_model;  // not owned
    std::int32_t m_oldDivision;
    std::int32_t m_newDivision;
};

// Inserts a new empty track with its id and name at an index of a part.
class COpMidiTrackIns : public CMidiAtomOperation {
public:
    COpMidiTrackIns(CMidiPart* part, std::int32_t id, int index, std::string name);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiTrackIns() = default;
    friend class COpMidiTrackDel;
    std::string m_name;
    int m_index = 0;
};

// Removes a track from its part and deletes it.
class COpMidiTrackDel : public CMidiAtomOperation {
public:
    explicit COpMidiTrackDel(CMidiTrack* track);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiTrackDel() = default;
    friend class COpMidiTrackIns;
    std::string m_name;
    int m_index = 0;
};

// What a removed system had of its own, for bringing it back.
struct TMidiSystemOwnValues {
    std::array<int, 4> signature{4, 4, 120, 8};  // numerator, denominator, clocks, thirty-seconds
    int measureCount = 1;
};

// Inserts a new system with its id at an index of a part: with the time signature of the system before it, or,
// undoing a removal, with the values the removed system had; the other systems keep theirs.
class COpMidiSystemIns : public CMidiAtomOperation {
public:
    COpMidiSystemIns(CMidiPart* part, std::int32_t id, int index);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiSystemIns() = default;
    friend class COpMidiSystemDel;
    int m_index = 0;
    std::optional<TMidiSystemOwnValues> m_restored;  // set for the undo of a removal
};

// Removes a system from its part and deletes it; its measures leave their tracks.
class COpMidiSystemDel : public CMidiAtomOperation {
public:
    explicit COpMidiSystemDel(CMidiSystem* system);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiSystemDel() = default;
    friend class COpMidiSystemIns;
    int m_index = 0;
    TMidiSystemOwnValues m_removed;  // taken again as the system goes
};

// Inserts a new empty measure with its id into a track, for a system.
class COpMidiMeasureIns : public CMidiAtomOperation {
public:
    COpMidiMeasureIns(CMidiTrack* track, CMidiSystem* system, std::int32_t id);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiMeasureIns() = default;
    friend class COpMidiMeasureDel;
};

// Removes a measure from its track and deletes it with its events.
class COpMidiMeasureDel : public CMidiAtomOperation {
public:
    explicit COpMidiMeasureDel(CMidiMeasure* measure);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiMeasureDel() = default;
    friend class COpMidiMeasureIns;
};

// Sets the four time-signature values of a system (and of the following ones up to one with its own event). Its
// undo gives every system the change reached the values it had before, each its own.
class COpMidiTimeSignatureChg : public CMidiAtomOperation {
public:
    COpMidiTimeSignatureChg(CMidiSystem* system, int numerator, int denominator, int clocks, int thirtySeconds);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    using TValues = std::array<int, 4>;
    COpMidiTimeSignatureChg() = default;
    TValues m_old{4, 4, 120, 8};
    TValues m_new{4, 4, 120, 8};
    // Set for an undo: the values to give the system and the ones after it, one each, instead of m_new.
    std::vector<TValues> m_restored;
    // The values of the systems the last execution changed, as they were before it.
    std::vector<TValues> m_replaced;
};
