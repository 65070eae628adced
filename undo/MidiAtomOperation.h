#pragma once

#include "undo/MidiPath.h"
#include "undo/Operation.h"

// Base of every operation on the MIDI model: it keeps the path of ids from the MIDI part down to its target and
// looks it up on every execution.
class CMidiAtomOperation : public CAtomOperation {
public:
    // The deepest level looked up: part, system, track, measure, event; negative looks nothing up.
    enum Depth { kToPart = 0, kToSystem = 1, kToTrack = 2, kToMeasure = 3, kToEvent = 4 };

    // Takes the document's MIDI model.
    void SetDocument(CModelDocument* document) override;
    // Same non-zero merge type, a MIDI operation, and the same five ids.
    bool IsSameTarget(const COperation& other) const override;
    TTargetKey GetTargetKey() const override;

    void SetMidi(IMidiPathRoot* midi) { m_midi = midi; }
    IMidiPathRoot* GetMidi() const { return m_midi; }
    const CMidiPath& GetPath() const { return m_path; }
    int GetDepth() const { return m_depth; }

    // Looks the path up in the MIDI model: true when every level in use within the depth was found.
    static bool ResolveTargets(const IMidiPathRoot* midi, CMidiPath& path, int depth);

    // Path setters store ids only. The MIDI types give their ids through GetId() and their owners through
    // GetPart(), GetTrack() and GetSystem().
    void SetPathId(int level, std::uint32_t id) { m_path.ids[level] = id; }
    template <class Part>
    void SetPathFromPart(Part* part)
    {
        SetPathId(CMidiPath::kPart, IdOf(part));
    }
    template <class Track>
    void SetPathFromTrack(Track* track)
    {
        SetPathId(CMidiPath::kTrack, IdOf(track));
        SetPathId(CMidiPath::kPart, IdOf(track->GetPart()));
    }
    template <class System>
    void SetPathFromSystem(System* system, bool withPart)
    {
        SetPathId(CMidiPath::kSystem, IdOf(system));
        if (withPart)
            SetPathId(CMidiPath::kPart, IdOf(system->GetPart()));
    }
    template <class Measure>
    void SetPathFromMeasure(Measure* measure)
    {
        SetPathId(CMidiPath::kMeasure, IdOf(measure));
        SetPathId(CMidiPath::kTrack, IdOf(measure->GetTrack()));
        SetPathId(CMidiPath::kPart, IdOf(measure->GetTrack()->GetPart()));
        SetPathId(CMidiPath::kSystem, IdOf(measure->GetSystem()));
    }

protected:
    void SetDepth(int depth) { m_depth = depth; }
    // The first step of every Execute: looks the path up; false when that fails.
    bool Resolve() { return ResolveTargets(m_midi, m_path, m_depth); }
    template <class T>
    T* Target(CMidiPath::Level level) const
    {
        return static_cast<T*>(m_path.targets[level]);
    }
    void CopyAddressTo(CMidiAtomOperation& inverse) const;

private:
    template <class T>
    static std::uint32_t IdOf(T* object)
    {
        return object ? static_cast<std::uint32_t>(object->GetId()) : 0;
    }

    CMidiPath m_path;
    IMidiPathRoot* m_midi = nullptr;  // not owned
    int m_depth = kToEvent;
};
